// The synthesizer definition as a text file, one field per line.
#pragma once

#include <stdint.h>

enum : uint16_t { definition_lines = 28, definition_number_buffer = 82 };

struct SynthDefinition;

// The lines of the text form, in order: where each field is and how much of
// a line the reader takes for it.
enum : uint8_t { kind_text, kind_byte, kind_word };
struct DefinitionLine {
    uint16_t offset;  // in SynthDefinition
    uint8_t kind;
    uint8_t size;   // of a text field
    uint8_t limit;  // characters the reader takes, less one
};
extern const DefinitionLine definition_layout[definition_lines];

// The name is used as given. A file that cannot be opened is reported on
// standard output ("Cannot open file for output." / "Cannot open file for
// input") and the result is 1, as if it had been done. Other failures are
// spoken and give 0.
// The old file is replaced only by a whole new one that reads back as the
// definition saved; a definition the text form cannot hold (a number too
// long for its line, a text that fills its field) is refused with the number
// of its first such line, as a failed write is.
uint16_t save_definition_text(const char* name);
// Reads the whole file first: the current definition changes only when the
// file is a definition (every line there, no binary byte).
uint16_t load_definition_text(const char* name);

// A text file read one byte at a time, with one byte of look-back; or, with
// no handle, bytes in memory (a host tool's file read whole).
struct TextFile {
    int handle;
    int16_t pushed;  // a byte given back, or -1
    uint8_t used, filled;
    uint8_t buffer[32];
    uint8_t ended;     // set once the end (or a read failure) was met
    uint8_t nul_seen;  // set once a NUL byte was taken
    const uint8_t* memory;
    uint16_t memory_left;
};
int text_file_next(TextFile& file);  // next byte, or -1 at the end
TextFile text_in_memory(const uint8_t* bytes, uint16_t length);

// Reads the 28 lines into the definition (the fields the text form does not
// hold are left alone). Returns 0, or the number of the first line that is
// missing, cut off by the end of the file, holds a byte no definition line
// can hold, does not end at its backslash, CR, LF within its read limit and
// its field (it would move the lines after it), or is a number line that is
// not empty or an optional minus and decimal digits of a value its field
// holds; the definition is then partly changed.
uint16_t parse_definition_text(TextFile& file, SynthDefinition& definition);

// Reads one field, up to limit + 1 characters, into buffer (which holds
// buffer_size bytes: nothing is stored beyond it) and terminates it.
char* read_field(char* buffer, uint16_t limit, TextFile& file, uint16_t buffer_size);
