// Dialog helpers: an edited answer, a completed file name.
#pragma once

#include <stdint.h>

#include "platform/bios_calls.h"  // get_key and the key words

enum : uint16_t {
    path_prefix_size = 80,
    file_name_size = 80,
    line_input_max = 81,
    prompt_max = 76,
};

extern char path_prefix[path_prefix_size];

char* line_input(char* answer, uint16_t max_length, const char* prompt_format, ...);
// Returns false (name unchanged) when the completed name would not fit in
// file_name_size - 1 characters.
bool add_default_extension(char* name, const char* extension);
