#include "files/config_file.h"

#include "files/definition_text.h"
#include "files/file_names.h"
#include "files/menu_reader_mode.h"
#include "files/safe_file.h"
#include "platform/dos_calls.h"
#include "platform/shared_state.h"
#include "platform/text.h"
#include "review/positions.h"
#include "review/review_cursor.h"
#include "review/window_table.h"
#include "speech/beeper.h"
#include "speech/brought_in.h"
#include "speech/line_input.h"
#include "speech/speech.h"
#include "speech/speech_keys.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"
#include "speech/synth_start.h"
#include "windows/monitor.h"
#include "windows/new_text.h"

// The version words are ordinary fields of the file, so a successful load replaces them with the
// values stored there.
RESIDENT uint16_t version_major = version_major_default;
RESIDENT uint16_t version_minor = version_minor_default;

// Holds the name as typed, before any extension is added, and is offered as the starting answer at
// the next prompt.
RESIDENT char config_name[config_name_size] = "orvo.cfg";
RESIDENT char config_description[config_description_size] = "Orvo version ";

BROUGHT_IN_SCRATCH(load) uint8_t file_image[config_file_size];

namespace {

// The trailer's second word, unread by older copies: bit 0 switches the
// reading of new text on.
enum : uint16_t { trailer_mark = 255, trailer_new_text = 0x0001 };

// A field whose values index a table, place something on the screen or name
// a mode is checked one unit at a time (index: the unit's place in the field).
enum : uint8_t { any_value, window_number, bank_number, reader_mode_value, synth_slot, screen_marker, window_rectangle };

struct ConfigField {
    void* data;
    uint16_t size;
    uint8_t check = any_value;
};

bool in_range(uint8_t low, uint8_t high, uint8_t limit) { return low >= 1 && low <= high && high <= limit; }

// Made into each check (see check_image).
__attribute__((always_inline)) inline bool unit_ok(uint8_t check, const uint8_t* unit, uint16_t index) {
    // Tests, not a switch: a jump table would stay resident.
    const uint16_t word = (uint16_t)(unit[0] | unit[1] << 8);
    if (check == window_number) return word < window_count;
    if (check == bank_number) return word < bank_count;
    if (check == reader_mode_value) return word <= 2;
    if (check == synth_slot) return word < synth_slot_count;
    if (check == screen_marker) return in_range(unit[0], unit[0], screen_rows) && in_range(unit[1], unit[1], 80);
    ScreenWindow w;
    __builtin_memcpy(&w, unit, sizeof w);
    if (index == 0) {
        // The full screen, which is never redefined.
        return w.top == 1 && w.bottom == screen_rows && w.left == 1 && w.right == 80 && w.monitored == 0 &&
               w.related == 0;
    }
    return in_range(w.top, w.bottom, screen_rows) && in_range(w.left, w.right, 80);
}

static_assert(sizeof window_table == 612, "51 windows of 12 bytes");
static_assert(sizeof markers == 52, "26 markers of 2 bytes");
static_assert(sizeof(ScreenMarker) == 2, "a marker is checked as a unit of 2 bytes");

// The file in order; a field's error number is its place in this table
// counted from 1, and the definition that follows is field 20.
const ConfigField config_fields[] = {
    {&version_major, 2},
    {&version_minor, 2},
    {config_description, config_description_max},
    {window_table, sizeof window_table, window_rectangle},
    {&caps_marking, 2},
    {&punctuation_names, 2},
    {&key_echo, 2},
    {&screen_write_echo, 2},
    {&current_window, 2, window_number},
    {&current_bank, 2, bank_number},
    {&speech_rate, 2},
    {&reader_mode, 2, reader_mode_value},
    {&tracking_period, 1},
    {&monitor_period, 1},
    {&beep_pitch, 4},
    {&beep_length, 4},
    {&beep_separation, 4},
    {&markers, sizeof markers, screen_marker},
    {&current_synth, 2, synth_slot},
};
// With 19 fields, synth_field is index 18, definition_error is 20 and trailer_error is 21. Code
// that stops at synth_field relies on current_synth staying last in the table.
enum : uint16_t {
    field_count = sizeof config_fields / sizeof config_fields[0],
    synth_field = field_count - 1,
    definition_error = field_count + 1,
    trailer_error = definition_error + 1,
};

// Copies the checked image into the variables; the definition goes into the
// slot the image names.
BROUGHT_IN(load) void apply_image(bool with_synth) {
    const uint8_t* in = file_image;
    for (uint16_t i = 0; i < field_count; i++) {
        const ConfigField& field = config_fields[i];
        if (i == synth_field && !with_synth) return;
        __builtin_memcpy(field.data, in, field.size);
        in += field.size;
    }
    __builtin_memcpy(&synth_definitions[current_synth], in, sizeof(SynthDefinition));
}

// Compares only the character byte, in either case; subtracting 32 turns a lowercase ASCII letter
// into its capital.
bool is_key(uint16_t key, char lower) {
    return (uint8_t)key == (uint8_t)lower || (uint8_t)key == (uint8_t)(lower - 32);
}

BROUGHT_IN(questions) bool is_yes(uint16_t key) { return key == 0x1579 || key == 0x1559; }

// Asks for a new file name, starting from config_name, which takes the name
// as typed on acceptance (the group that reads or writes the file completes
// it). Returns false when cancelled.
BROUGHT_IN(questions) bool ask_file_name() {
    char working[file_name_size];
    copy_text(working, file_name_size, config_name);
    speak_text(BROUGHT_IN_TEXT(questions, " The current file name is, "));
    spell_text(working);
    if (!line_input(working, config_name_max, BROUGHT_IN_TEXT(questions, "Press return to use this name or type in a new one.")))
        return false;
    copy_text(config_name, sizeof config_name, working);
    return true;
}

void unable_to_open(const char* name) { speak_format(" Unable to open file, %s. ", name); }

// The check, made into each group that checks an image (the load's and the
// questions'), so that none of it stays resident.
__attribute__((always_inline)) inline uint16_t check_image(const uint8_t* image, uint16_t length, bool with_synth) {
    uint16_t at = 0;
    for (uint16_t i = 0; i < field_count; i++) {
        const ConfigField& field = config_fields[i];
        if (i == synth_field && !with_synth) return 0;
        if (length < at + field.size) return (uint16_t)(i + 1);
        if (field.check != any_value) {
            const uint16_t unit = field.check == window_rectangle ? sizeof(ScreenWindow) : 2;
            for (uint16_t u = 0; u < field.size; u = (uint16_t)(u + unit))
                if (!unit_ok(field.check, image + at + u, (uint16_t)(u / unit))) return (uint16_t)(i + 1);
        }
        at = (uint16_t)(at + field.size);
    }
    return length < at + sizeof(SynthDefinition) ? definition_error : 0;
}

BROUGHT_IN(load) uint16_t check_loaded_image(const uint8_t* image, uint16_t length, bool with_synth) {
    return check_image(image, length, with_synth);
}

// What the save's questions chose: the file is written by another group.
enum : uint16_t { save_nothing = 0, save_definition = 2, save_configuration = 3 };

BROUGHT_IN(questions) uint16_t save_aborted() {
    stop_speech(0);
    speak_text(BROUGHT_IN_TEXT(questions, " Save aborted. "));
    return save_nothing;
}

// The part of a file before its synthesizer data, read to tell whether a
// definition would replace a configuration.
BROUGHT_IN_SCRATCH(questions) uint8_t file_head[config_synth_offset];

// True when the file holds a configuration (its part before the
// synthesizer data reads as one).
BROUGHT_IN(questions) bool holds_configuration(const char* name) {
    int handle = dos_open(name, 0);
    if (handle < 0) return false;
    int got = dos_read(handle, file_head, config_synth_offset);
    dos_close(handle);
    return got == config_synth_offset && check_image(file_head, config_synth_offset, false) == 0;
}

}  // namespace

uint16_t check_config_image(const uint8_t* image, uint16_t length, bool with_synth) {
    return check_image(image, length, with_synth);
}

BROUGHT_IN(write) uint16_t write_config(const char* name) {
    SafeSave save;
    if (!safe_save_begin(save, name)) {
        unable_to_open(name);
        return 0;
    }
    if (!safe_save_room(save, config_file_size, name)) return 0;
    // The mode the user chose, not the one the disk menu holds while it runs.
    const uint16_t mode = user_reader_mode();
    uint16_t error = 0;
    for (uint16_t i = 0; i < field_count && !error; i++) {
        const void* data = config_fields[i].data == &reader_mode ? &mode : config_fields[i].data;
        if (dos_write(save.handle, data, config_fields[i].size) != config_fields[i].size) error = (uint16_t)(i + 1);
    }
    if (!error && dos_write(save.handle, &current_definition(), sizeof(SynthDefinition)) != sizeof(SynthDefinition))
        error = definition_error;
    const uint16_t trailer[2] = {trailer_mark, (uint16_t)(new_text_reading ? trailer_new_text : 0)};
    if (!error && dos_write(save.handle, trailer, sizeof trailer) != sizeof trailer) error = trailer_error;
    if (error) return safe_save_failed(save, error, name);
    if (!safe_save_commit(save, name, config_file_size)) return 0;
    speak_text(BROUGHT_IN_TEXT(write, " File saved. "));
    return 1;
}

BROUGHT_IN(load) uint16_t load_config(const char* name) {
    uint16_t answer = 'y';
    if (review_loop_depth != 0) {
        speak_text(BROUGHT_IN_TEXT(load,
            "If you want to load synthesizer dependent data, type y, for yes. otherwise, it will not be "
            "loaded. "));
        answer = get_key();
        stop_speech(0);
        if (answer == key_escape) return 0;
    }
    const bool with_synth = is_key(answer, 'y');
    int handle = dos_open(name, 0);
    if (handle < 0) {
        unable_to_open(name);
        return 0;
    }
    // The whole file is read and checked before anything changes.
    // The trailer too, where the file has one: it holds a switch.
    int got = dos_read(handle, file_image, config_file_size);
    uint16_t error = got < 0 ? 1 : check_loaded_image(file_image, (uint16_t)got, with_synth);
    if (error) {
        dos_close(handle);
        speak_format(BROUGHT_IN_TEXT(load, " Error %d reading file, %s. "), error, name);
        return 0;
    }
    if (dos_close(handle) < 0) {
        speak_format(BROUGHT_IN_TEXT(load, " Unable to close file, %s. "), name);
        return 0;
    }
    apply_image(with_synth);
    new_text_reading = got == config_file_size && (file_image[config_file_size - 2] & trailer_new_text) ? 1 : 0;
    if (new_text_reading) new_text_baseline();
    // The rate the user had when saving, for the synthesizer's start.
    configured_rate = speech_rate;
    // The reader is off exactly when its mode is 0, whatever the file said.
    reader_lock = reader_mode == 0 ? 1 : 0;
    speak_text(BROUGHT_IN_TEXT(load, " File red successfully. "));
    return 1;
}

namespace {

// The name, what to save and the description; config_name then holds the
// name as typed.
BROUGHT_IN(questions) uint16_t ask_what_to_save(uint16_t) {
    if (!ask_file_name()) return save_aborted();
    stop_speech(0);
    speak_text(BROUGHT_IN_TEXT(questions, " Type S, to save a synthesizer definition, or C, to save the entire configuration. "));
    if (is_key(get_key(), 's')) {
        // The text form goes to the name as typed, which may be the
        // configuration itself (the default answer is orvo.cfg).
        if (holds_configuration(config_name)) {
            stop_speech(0);
            speak_format(BROUGHT_IN_TEXT(questions, " %s is a configuration file. To replace it with the synthesizer definition, type y, for yes. "),
                         config_name);
            if (!is_yes(get_key())) return save_aborted();
            stop_speech(0);
        }
        return save_definition;
    }
    stop_speech(0);
    speak_format(BROUGHT_IN_TEXT(questions, " The current description of this configuration is %s. "), config_description);
    if (!line_input(config_description, config_description_max,
                    BROUGHT_IN_TEXT(questions, "Enter a new description, press return to keep this one, or hit escape to cancel.")))
        return save_aborted();
    stop_speech(0);
    return save_configuration;
}

BROUGHT_IN(write) uint16_t write_chosen(uint16_t chosen) {
    if (chosen == save_definition) return save_definition_text(config_name);
    // Completed with the path prefix and the extension.
    char working[file_name_size];
    copy_text(working, sizeof working, config_name);
    if (!add_default_extension(working, ".cfg")) {
        unable_to_open(working);
        return 0;
    }
    return write_config(working);
}

GATE uint16_t ask_what_to_save_gate(uint16_t param) { return run_brought_in(overlay_questions, ask_what_to_save, param); }
GATE uint16_t write_chosen_gate(uint16_t chosen) { return run_brought_in(overlay_write, write_chosen, chosen); }

}  // namespace

uint16_t save_menu() {
    uint16_t chosen = ask_what_to_save_gate(0);
    return chosen == save_nothing ? 0 : write_chosen_gate(chosen);
}

BROUGHT_IN(load) uint16_t load_named_config(uint16_t) {
    // Completed with the path prefix and the extension.
    char working[file_name_size];
    copy_text(working, sizeof working, config_name);
    if (!add_default_extension(working, ".cfg")) {
        unable_to_open(working);
        return 0;
    }
    return load_config(working);
}

GATE uint16_t load_named_config_gate(uint16_t param) { return run_brought_in(overlay_load, load_named_config, param); }

namespace {

// What the load's questions chose.
enum : uint16_t { load_nothing = 0, load_definition = 2, load_configuration = 3 };

// The name and what to load; config_name then holds the name as typed.
BROUGHT_IN(questions) uint16_t ask_what_to_load(uint16_t) {
    if (!ask_file_name()) {
        speak_text(BROUGHT_IN_TEXT(questions, " Load aborted. "));
        return load_nothing;
    }
    stop_speech(0);
    speak_text(BROUGHT_IN_TEXT(questions, " Type S, to load a synthesizer definition, or C, to load an entire configuration. "));
    uint16_t key = get_key();
    stop_speech(0);
    return is_key(key, 's') ? load_definition : load_configuration;
}

BROUGHT_IN(definition) uint16_t load_named_definition(uint16_t) { return load_definition_text(config_name); }

GATE uint16_t ask_what_to_load_gate(uint16_t param) { return run_brought_in(overlay_questions, ask_what_to_load, param); }
GATE uint16_t load_named_definition_gate(uint16_t param) {
    return run_brought_in(overlay_definition, load_named_definition, param);
}

}  // namespace

uint16_t load_menu() {
    uint16_t chosen = ask_what_to_load_gate(0);
    if (chosen == load_nothing) return 0;
    uint16_t result = chosen == load_definition ? load_named_definition_gate(0) : load_named_config_gate(0);
    tracking_enabled = 0;
    monitoring_enabled = 0;
    bar_relative_reading = 0;
    start_synthesizer();
    speak_text(config_description);
    return result;
}
