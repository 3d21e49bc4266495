// The dialogs' edited answer: a spoken prompt, then keys read with get_key.
#pragma once

#include <stdint.h>

#include "platform/bios_calls.h"  // get_key and the key words

enum : uint16_t { line_input_max = 81 };

char* line_input(char* answer, uint16_t max_length, const char* prompt_format, ...);
