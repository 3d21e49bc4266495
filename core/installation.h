// Program start and installation.
#pragma once

#include <stdint.h>

#include "platform/platform.h"
#include "platform/saved_vectors.h"

enum : uint16_t { stack_reserve_bytes = 1700 };

struct BaudEntry {
    const char* text;
    // Zero marks the end row, so real rates start at 1.
    uint8_t code;
};
extern const BaudEntry baud_table[];

extern uint16_t stack_reserve;

int start_program(int argc, char** argv);
void measure_system_speed();
// 9600 n 8 1 packs to 7*32 + 2*8 + 0*4 + 3 = 243; 0 means refused.
uint8_t parse_serial_arguments(int argc, char** argv);
[[noreturn]] void install_resident();
uint16_t finish_installation();
