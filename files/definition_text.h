// The synthesizer definition as a text file, one field per line.
#pragma once

#include <stdint.h>

enum : uint16_t { definition_lines = 28, definition_number_buffer = 82 };

// Both always return 1; a file that cannot be opened is reported on standard
// output ("Cannot open file for output." / "Cannot open file for input").
// The name is used as given.
uint16_t save_definition_text(const char* name);
// Reads into the current definition slot, in place.
uint16_t load_definition_text(const char* name);

// A text file read one byte at a time, with one byte of look-back.
struct TextFile {
    int handle;
    int16_t pushed;  // a byte given back, or -1
    uint8_t used, filled;
    uint8_t buffer[32];
};
int text_file_next(TextFile& file);  // next byte, or -1 at the end

// Reads one field, up to limit + 1 characters, into buffer (which holds
// buffer_size bytes: nothing is stored beyond it) and terminates it.
char* read_field(char* buffer, uint16_t limit, TextFile& file, uint16_t buffer_size);
