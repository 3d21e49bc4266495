// Bare file names completed with the path prefix and a default extension.
#pragma once

#include <stdint.h>

enum : uint16_t {
    path_prefix_size = 80,
    file_name_size = 80,
};

extern char path_prefix[path_prefix_size];

// Returns false (name unchanged) when the completed name would not fit in
// file_name_size - 1 characters.
bool add_default_extension(char* name, const char* extension);
