// Program start and installation.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

enum : uint16_t { stack_reserve_bytes = 1700, version_major_default = 1, version_minor_default = 8 };

struct BaudEntry {
    const char* text;
    uint8_t code;
};
extern const BaudEntry baud_table[];

extern uint16_t stack_reserve;
extern uint16_t version_major;
extern uint16_t version_minor;

// Vectors saved at installation, in the order they are saved.
enum SavedVector : uint8_t {
    saved_timer,             // 8
    saved_keyboard,          // 9
    saved_serial,            // 14h
    saved_printer,           // 17h
    saved_disk,              // 13h
    saved_video,             // 10h
    saved_keyboard_service,  // 16h
    saved_idle,              // 28h
    saved_vector_count
};
extern FarPtr saved_vectors[saved_vector_count];

int start_program(int argc, char** argv);
void measure_system_speed();
uint8_t parse_serial_arguments(int argc, char** argv);
[[noreturn]] void install_resident();
uint16_t finish_installation();
