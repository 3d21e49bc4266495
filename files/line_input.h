// Dialog helpers: one key, an edited answer, a completed file name.
#pragma once

#include <stdint.h>

enum : uint16_t {
    key_enter = 0x1C0D,
    key_escape = 0x011B,
    key_backspace = 0x0E08,
    key_left = 0x4B00,
    key_home = 0x4700,
    key_page_up = 0x4900,
    key_page_down = 0x5100,
    path_prefix_size = 80,
    file_name_size = 80,
    line_input_max = 81,
    prompt_max = 76,
};

extern char path_prefix[path_prefix_size];

// Above 0 while a dialog or reader of ours waits in get_key: it gets the keys
// the user pressed, never a reading script's.
extern uint8_t dialog_waiting;

uint16_t get_key();
char* line_input(char* answer, uint16_t max_length, const char* prompt_format, ...);
// Returns false (name unchanged) when the completed name would not fit in
// file_name_size - 1 characters.
bool add_default_extension(char* name, const char* extension);
