// Control of the resident copy by a later start.
#pragma once

#include <stdint.h>

extern char resident_signature[9];  // "ORVO1.06", at a fixed offset of the data
extern uint16_t command_vector;

enum : uint16_t { command_quit = 1, command_restart = 2, command_wait = 3, command_presence = 0x0101 };

uint16_t find_resident_copy(const char* signature);
void send_resident_command(uint16_t vector, int argc, char** argv);
uint16_t quit_command(uint16_t di);
uint16_t restart_command(uint16_t di);
uint16_t wait_command(uint16_t di);
uint16_t presence_command(uint16_t di);
void uninstall();
