#include "files/definition_text.h"

#include <stddef.h>

#include "core/text.h"
#include "platform/dos_calls.h"
#include "speech/synth_definition.h"

namespace {

enum : uint8_t { kind_text, kind_byte, kind_word };

struct DefinitionLine {
    uint16_t offset;  // in SynthDefinition
    uint8_t kind;
    uint8_t size;   // of a text field
    uint8_t limit;  // characters the reader takes, less one
};

#define TEXT_LINE(field, limit) \
    { offsetof(SynthDefinition, field), kind_text, sizeof(SynthDefinition::field), limit }
#define PRESET_LINE(n, limit) \
    { (uint16_t)(offsetof(SynthDefinition, rate_preset_text) + (n) * 9), kind_text, 9, limit }
#define NUMBER_LINE(field, kind, limit) \
    { offsetof(SynthDefinition, field), kind, 0, limit }

const DefinitionLine definition_layout[definition_lines] = {
    TEXT_LINE(name, 16),
    TEXT_LINE(init_text, 80),
    TEXT_LINE(stop_text, 12),
    TEXT_LINE(end_phrase_text, 12),
    PRESET_LINE(0, 9),
    PRESET_LINE(1, 9),
    PRESET_LINE(2, 9),
    NUMBER_LINE(line_control, kind_byte, 3),
    TEXT_LINE(caps_on_text, 9),
    TEXT_LINE(caps_off_text, 9),
    NUMBER_LINE(port, kind_word, 1),
    NUMBER_LINE(rate_min, kind_word, 3),
    NUMBER_LINE(rate_max, kind_word, 3),
    NUMBER_LINE(default_rate, kind_word, 3),
    NUMBER_LINE(rate_step, kind_byte, 3),
    TEXT_LINE(rate_prefix, 12),
    TEXT_LINE(rate_suffix, 12),
    TEXT_LINE(faster_text, 9),
    TEXT_LINE(slower_text, 9),
    NUMBER_LINE(spare_byte, kind_byte, 2),
    TEXT_LINE(ctrl_plus_text, 9),
    TEXT_LINE(ctrl_minus_text, 9),
    NUMBER_LINE(xon_xoff, kind_word, 1),
    TEXT_LINE(reset_text, 9),
    TEXT_LINE(ctrl_shift_plus_text, 16),
    TEXT_LINE(ctrl_shift_minus_text, 16),
    TEXT_LINE(alt_shift_plus_text, 16),
    TEXT_LINE(alt_shift_minus_text, 16),
};

static_assert(sizeof(SynthDefinition::rate_preset_text[0]) == 9, "preset texts are 9 bytes");

enum : uint16_t { line_buffer_size = 80 + 4 };  // longest text, backslash, CR, LF, NUL

}  // namespace

int text_file_next(TextFile& file) {
    if (file.pushed >= 0) {
        int c = file.pushed;
        file.pushed = -1;
        return c;
    }
    if (file.used == file.filled) {
        int got = dos_read(file.handle, file.buffer, sizeof file.buffer);
        if (got <= 0) return -1;
        file.filled = (uint8_t)got;
        file.used = 0;
    }
    return file.buffer[file.used++];
}

char* read_field(char* buffer, uint16_t limit, TextFile& file, uint16_t buffer_size) {
    // Characters past the buffer are taken but not kept, so that a line
    // too long for its field ends where the reader's limit says.
    uint16_t taken = 0, kept = 0;
    for (;;) {
        int c = text_file_next(file);
        if (c < 0) break;
        if (c == '\\') {
            int next = text_file_next(file);
            if (next == '\\') continue;
            if (next == '\r') {
                int after = text_file_next(file);
                if (after == '\n') break;
                next = after;
            }
            file.pushed = (int16_t)next;
        }
        if (kept + 1 < buffer_size) buffer[kept++] = (char)c;
        if (++taken == limit + 1) break;
    }
    if (buffer_size > 0) buffer[kept] = '\0';
    return buffer;
}

uint16_t save_definition_text(const char* name) {
    int handle = dos_create(name);
    if (handle < 0) {
        dos_print("Cannot open file for output.\n");
        return 1;
    }
    const uint8_t* def = (const uint8_t*)&current_definition();
    for (const DefinitionLine& line : definition_layout) {
        char text[line_buffer_size];
        const uint8_t* field = def + line.offset;
        size_t length = 0;
        if (line.kind == kind_text) {
            while (length < line.size && field[length]) {
                text[length] = (char)field[length];
                length++;
            }
        } else {
            int32_t value = line.kind == kind_byte ? field[0] : (int16_t)(field[0] | field[1] << 8);
            length = decimal_text(text, sizeof text, value);
        }
        text[length++] = '\\';
        text[length++] = '\r';
        text[length++] = '\n';
        dos_write(handle, text, (uint16_t)length);
    }
    dos_close(handle);
    return 1;
}

uint16_t load_definition_text(const char* name) {
    TextFile file;
    file.handle = dos_open(name, 0);
    if (file.handle < 0) {
        dos_print("Cannot open file for input");
        return 1;
    }
    file.pushed = -1;
    file.used = file.filled = 0;
    uint8_t* def = (uint8_t*)&current_definition();
    for (const DefinitionLine& line : definition_layout) {
        uint8_t* field = def + line.offset;
        if (line.kind == kind_text) {
            // Cleared first, so that an imported text leaves nothing of the
            // old one behind its terminator.
            for (uint8_t i = 0; i < line.size; i++) field[i] = 0;
            read_field((char*)field, line.limit, file, line.size);
            continue;
        }
        char number[definition_number_buffer];
        int32_t value = number_from_text(read_field(number, line.limit, file, sizeof number));
        field[0] = (uint8_t)value;
        if (line.kind == kind_word) field[1] = (uint8_t)(value >> 8);
    }
    dos_close(file.handle);
    return 1;
}
