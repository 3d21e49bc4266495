#include "files/definition_text.h"

#include <stddef.h>

#include "files/safe_file.h"
#include "platform/dos_calls.h"
#include "platform/text.h"
#include "speech/speech.h"
#include "speech/synth_definition.h"

namespace {

#define TEXT_LINE(field, limit) \
    { offsetof(SynthDefinition, field), kind_text, sizeof(SynthDefinition::field), limit }
#define PRESET_LINE(n, limit) \
    { (uint16_t)(offsetof(SynthDefinition, rate_preset_text) + (n) * 9), kind_text, 9, limit }
#define NUMBER_LINE(field, kind, limit) \
    { offsetof(SynthDefinition, field), kind, 0, limit }

}  // namespace

// The table, once for the host tools and a copy in each group that reads
// or writes the text form, so that none of it stays resident on DOS.
#define DEFINITION_LAYOUT \
    { \
        TEXT_LINE(name, 16), \
        TEXT_LINE(init_text, 80), \
        TEXT_LINE(stop_text, 12), \
        TEXT_LINE(end_phrase_text, 12), \
        PRESET_LINE(0, 9), \
        PRESET_LINE(1, 9), \
        PRESET_LINE(2, 9), \
        NUMBER_LINE(line_control, kind_byte, 3), \
        TEXT_LINE(caps_on_text, 9), \
        TEXT_LINE(caps_off_text, 9), \
        NUMBER_LINE(port, kind_word, 1), \
        NUMBER_LINE(rate_min, kind_word, 3), \
        NUMBER_LINE(rate_max, kind_word, 3), \
        NUMBER_LINE(default_rate, kind_word, 3), \
        NUMBER_LINE(rate_step, kind_byte, 3), \
        TEXT_LINE(rate_prefix, 12), \
        TEXT_LINE(rate_suffix, 12), \
        TEXT_LINE(faster_text, 9), \
        TEXT_LINE(slower_text, 9), \
        NUMBER_LINE(spare_byte, kind_byte, 2), \
        TEXT_LINE(ctrl_plus_text, 9), \
        TEXT_LINE(ctrl_minus_text, 9), \
        NUMBER_LINE(xon_xoff, kind_word, 1), \
        TEXT_LINE(reset_text, 9), \
        TEXT_LINE(ctrl_shift_plus_text, 16), \
        TEXT_LINE(ctrl_shift_minus_text, 16), \
        TEXT_LINE(alt_shift_plus_text, 16), \
        TEXT_LINE(alt_shift_minus_text, 16), \
    }

const DefinitionLine definition_layout[definition_lines] = DEFINITION_LAYOUT;

namespace {

BROUGHT_IN_CONST(write) const DefinitionLine layout_to_save[definition_lines] = DEFINITION_LAYOUT;
BROUGHT_IN_CONST(definition) const DefinitionLine layout_to_load[definition_lines] = DEFINITION_LAYOUT;

}  // namespace

static_assert(sizeof(SynthDefinition::rate_preset_text[0]) == 9, "preset texts are 9 bytes");

namespace {

// The longest text with a CR after each backslash, then backslash, CR, LF.
enum : uint16_t { line_buffer_size = 2 * 80 + 3 };

// Whether a number line holds what a save writes: nothing (0), or an
// optional minus and digits, of a value the field holds.
BROUGHT_IN(definition) bool number_line_ok(const char* text, uint8_t kind) {
    const char* c = text;
    if (*c == '-') c++;
    if (!*c) return c == text;
    for (; *c; c++)
        if (*c < '0' || *c > '9') return false;
    int32_t value = number_from_text(text);
    return kind == kind_byte ? value >= 0 && value <= 0xFF : value >= -0x8000 && value <= 0xFFFF;
}

// Like read_field; true only when the field ended at its end marker, with
// every character kept (not cut by the limit, the buffer or the file's end).
BROUGHT_IN(definition) bool read_whole_field(char* buffer, uint16_t limit, TextFile& file, uint16_t buffer_size) {
    // Characters past the buffer are taken but not kept, so that a line
    // too long for its field ends where the reader's limit says.
    uint16_t taken = 0, kept = 0;
    bool whole = false;
    for (;;) {
        int c = text_file_next(file);
        if (c < 0) break;
        if (c == '\\') {
            int next = text_file_next(file);
            if (next == '\\') continue;
            if (next == '\r') {
                int after = text_file_next(file);
                if (after == '\n') {
                    whole = true;
                    break;
                }
                next = after;
            }
            file.pushed = (int16_t)next;
        }
        if (kept + 1 < buffer_size) buffer[kept++] = (char)c;
        if (++taken == limit + 1) break;
    }
    if (buffer_size > 0) buffer[kept] = '\0';
    return whole && kept == taken;
}

}  // namespace

BROUGHT_IN(definition) int text_file_next(TextFile& file) {
    if (file.pushed >= 0) {
        int c = file.pushed;
        file.pushed = -1;
        return c;
    }
    if (file.handle < 0) {
        if (file.memory_left == 0) {
            file.ended = 1;
            return -1;
        }
        file.memory_left--;
        uint8_t c = *file.memory++;
        if (c == 0) file.nul_seen = 1;
        return c;
    }
    if (file.used == file.filled) {
        int got = file.ended ? 0 : dos_read(file.handle, file.buffer, sizeof file.buffer);
        if (got <= 0) {
            file.ended = 1;
            return -1;
        }
        file.filled = (uint8_t)got;
        file.used = 0;
    }
    uint8_t c = file.buffer[file.used++];
    if (c == 0) file.nul_seen = 1;
    return c;
}

TextFile text_in_memory(const uint8_t* bytes, uint16_t length) {
    return TextFile{-1, -1, 0, 0, {}, 0, 0, bytes, length};
}

BROUGHT_IN(definition) char* read_field(char* buffer, uint16_t limit, TextFile& file, uint16_t buffer_size) {
    read_whole_field(buffer, limit, file, buffer_size);
    return buffer;
}

namespace {

// A definition read aside, over a copy of the current one.
BROUGHT_IN_SCRATCH(definition) SynthDefinition definition_read;

// One line of the text form as a save makes it.
BROUGHT_IN_SCRATCH(write) char definition_line[line_buffer_size];

}  // namespace

BROUGHT_IN(write) uint16_t save_definition_text(const char* name) {
    SafeSave save;
    if (!safe_save_begin(save, name)) {
        dos_print(BROUGHT_IN_TEXT(write, "Cannot open file for output.\n"));
        return 1;
    }
    // Room for the longest text form (under 700 bytes), asked before it is made.
    if (!safe_save_room(save, 700, name)) return 0;
    // Made one line at a time (the longest takes line_buffer_size bytes).
    const uint8_t* def = (const uint8_t*)&current_definition();
    uint16_t at = 0;
    for (uint16_t n = 0; n < definition_lines; n++) {
        const DefinitionLine& line = layout_to_save[n];
        char* text = definition_line;
        const uint8_t* field = def + line.offset;
        uint16_t length = 0, characters = 0;
        if (line.kind == kind_text) {
            for (uint16_t i = 0; i < line.size && field[i]; i++, characters++) {
                text[length++] = (char)field[i];
                // The reader takes a backslash before a backslash or before
                // the line's end for part of an escape; before a CR it keeps
                // it and drops the CR. Before a LF it is safe alone.
                if (field[i] == '\\' && !(i + 1 < line.size && field[i + 1] == '\n')) text[length++] = '\r';
            }
            // A text that fills its field reads back a byte short.
            if (characters >= line.size) characters = 0xFF;
        } else {
            int32_t value = line.kind == kind_byte ? field[0] : (int16_t)(field[0] | field[1] << 8);
            characters = length = (uint16_t)decimal_text(text, line_buffer_size, value);
        }
        text[length++] = '\\';
        text[length++] = '\r';
        text[length++] = '\n';
        // A line longer than the reader takes would move the ones after it.
        if (characters > line.limit || dos_write(save.handle, text, length) != (int)length)
            return safe_save_failed(save, (uint16_t)(n + 1), name);
        at = (uint16_t)(at + length);
    }
    return safe_save_commit(save, name, at);
}

BROUGHT_IN(definition) uint16_t parse_definition_text(TextFile& file, SynthDefinition& definition) {
    uint8_t* def = (uint8_t*)&definition;
    for (uint16_t n = 0; n < definition_lines; n++) {
        const DefinitionLine& line = layout_to_load[n];
        uint8_t* field = def + line.offset;
        if (line.kind == kind_text) {
            // Cleared first, so that an imported text leaves nothing of the
            // old one behind its terminator.
            for (uint8_t i = 0; i < line.size; i++) field[i] = 0;
            // A line cut short by its limit or its field would move every
            // line after it by one.
            if (!read_whole_field((char*)field, line.limit, file, line.size)) return (uint16_t)(n + 1);
        } else {
            char number[definition_number_buffer];
            if (!read_whole_field(number, line.limit, file, sizeof number) || !number_line_ok(number, line.kind))
                return (uint16_t)(n + 1);
            int32_t value = number_from_text(number);
            field[0] = (uint8_t)value;
            if (line.kind == kind_word) field[1] = (uint8_t)(value >> 8);
        }
        // A line the end of the file cuts off is missing; a NUL is never in
        // a definition (a text holds none, and it ends the text when used).
        if (file.ended || file.nul_seen) return (uint16_t)(n + 1);
    }
    return 0;
}

BROUGHT_IN(definition) uint16_t load_definition_text(const char* name) {
    TextFile file = {dos_open(name, 0), -1, 0, 0, {}, 0, 0, nullptr, 0};
    if (file.handle < 0) {
        dos_print(BROUGHT_IN_TEXT(definition, "Cannot open file for input"));
        return 1;
    }
    // Read aside, over a copy of the current definition so that the fields
    // the text form does not hold keep their values.
    __builtin_memcpy(&definition_read, &current_definition(), sizeof(SynthDefinition));
    uint16_t bad_line = parse_definition_text(file, definition_read);
    if (dos_close(file.handle) < 0 && !bad_line) {
        speak_format(BROUGHT_IN_TEXT(definition, " Unable to close file, %s. "), name);
        return 0;
    }
    if (bad_line) {
        speak_format(BROUGHT_IN_TEXT(definition, " Error %d reading file, %s. "), bad_line, name);
        return 0;
    }
    __builtin_memcpy(&current_definition(), &definition_read, sizeof(SynthDefinition));
    return 1;
}
