// The disk menu, the DOS path and messages typed to the synthesizer.
#pragma once

#include <stdint.h>

enum : uint16_t { synth_message_size = 82, synth_message_max = 80, path_input_max = 50 };

extern char synth_message[synth_message_size];

uint16_t disk_menu(uint16_t);
uint16_t set_path();
uint16_t send_message(uint16_t);
