// The reader mode the user chose. The disk menu runs in mode 2 and keeps the
// user's mode aside meanwhile: a configuration saved from the menu keeps the
// user's.
#pragma once

#include <stdint.h>

extern uint8_t menu_running;
extern uint16_t mode_outside_menu;

uint16_t user_reader_mode();
