#include "files/config_file.h"

#include "core/installation.h"
#include "core/review_mode.h"
#include "core/text.h"
#include "core/timer_hook.h"
#include "files/definition_text.h"
#include "files/line_input.h"
#include "platform/dos_calls.h"
#include "review/positions.h"
#include "review/review_cursor.h"
#include "speech/beeper.h"
#include "speech/speech.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"
#include "windows/monitor.h"
#include "windows/window_table.h"

RESIDENT char config_name[config_name_size] = "orvo.cfg";
RESIDENT char config_description[config_description_size] = "Orvo version ";

namespace {

enum : uint16_t { trailer_mark = 255 };

// A field whose values index a table (or place something on the screen) is
// read aside one unit at a time and refused at the first unit out of range,
// so that nothing ever holds an index a file made up.
typedef bool (*UnitCheck)(const uint8_t* unit);

struct ConfigField {
    void* data;
    uint16_t size;
    UnitCheck check = nullptr;  // null: read straight in
    uint8_t unit = 0;           // bytes the check looks at
};

uint16_t word_at(const uint8_t* unit) { return (uint16_t)(unit[0] | unit[1] << 8); }
bool window_ok(const uint8_t* unit) { return word_at(unit) < window_count; }
bool bank_ok(const uint8_t* unit) { return word_at(unit) < bank_count; }
bool synth_ok(const uint8_t* unit) { return word_at(unit) < synth_slot_count; }
bool in_range(uint8_t low, uint8_t high, uint8_t limit) { return low >= 1 && low <= high && high <= limit; }
bool marker_ok(const uint8_t* unit) {
    return in_range(unit[0], unit[0], screen_rows) && in_range(unit[1], unit[1], 80);
}
bool rectangle_ok(const uint8_t* unit) {
    const ScreenWindow& w = *(const ScreenWindow*)unit;
    return in_range(w.top, w.bottom, screen_rows) && in_range(w.left, w.right, 80);
}

static_assert(sizeof window_table == 612, "51 windows of 12 bytes");

// The file in order; a field's error number is its place in this table
// counted from 1, and the definition that follows is field 20.
const ConfigField config_fields[] = {
    {&version_major, 2},
    {&version_minor, 2},
    {config_description, config_description_max},
    {window_table, sizeof window_table, rectangle_ok, sizeof(ScreenWindow)},
    {&caps_marking, 2},
    {&punctuation_names, 2},
    {&key_echo, 2},
    {&screen_write_echo, 2},
    {&current_window, 2, window_ok, 2},
    {&current_bank, 2, bank_ok, 2},
    {&speech_rate, 2},
    {&reader_mode, 2},
    {&tracking_period, 1},
    {&monitor_period, 1},
    {&beep_pitch, 4},
    {&beep_length, 4},
    {&beep_separation, 4},
    {&markers, sizeof markers, marker_ok, sizeof(ScreenMarker)},
    {&current_synth, 2, synth_ok, 2},
};
enum : uint16_t {
    field_count = sizeof config_fields / sizeof config_fields[0],
    synth_field = field_count - 1,
    definition_error = field_count + 1,
};

// Reads fields [first, end); returns the error number of the first one not
// read whole (or refused), or 0.
uint16_t read_fields(int handle, uint16_t first, uint16_t end) {
    for (uint16_t i = first; i < end; i++) {
        const ConfigField& field = config_fields[i];
        if (!field.check) {
            if (dos_read(handle, field.data, field.size) != field.size) return (uint16_t)(i + 1);
            continue;
        }
        uint8_t* out = (uint8_t*)field.data;
        for (uint16_t at = 0; at < field.size; at += field.unit) {
            uint8_t unit[sizeof(ScreenWindow)];
            if (dos_read(handle, unit, field.unit) != field.unit || !field.check(unit)) return (uint16_t)(i + 1);
            for (uint16_t b = 0; b < field.unit; b++) out[at + b] = unit[b];
        }
    }
    return 0;
}

bool is_key(uint16_t key, char lower) {
    return (uint8_t)key == (uint8_t)lower || (uint8_t)key == (uint8_t)(lower - 32);
}

// Asks for a new file name, starting from config_name; on acceptance
// config_name takes the name as typed and working the completed one.
// Returns false when cancelled.
bool ask_file_name(char* working, bool& completed) {
    copy_text(working, file_name_size, config_name);
    speak_text(" The current file name is, ");
    spell_text(working);
    if (!line_input(working, config_name_max, "Press return to use this name or type in a new one.")) return false;
    copy_text(config_name, sizeof config_name, working);
    completed = add_default_extension(working, ".cfg");
    return true;
}

void unable_to_open(const char* name) { speak_format(" Unable to open file, %s. ", name); }

uint16_t save_aborted() {
    stop_speech(0);
    speak_text(" Save aborted. ");
    return 0;
}

}  // namespace

uint16_t write_config(const char* name) {
    int handle = dos_create(name);
    if (handle < 0) {
        unable_to_open(name);
        return 0;
    }
    uint16_t error = 0;
    for (uint16_t i = 0; i < field_count && !error; i++)
        if (dos_write(handle, config_fields[i].data, config_fields[i].size) != config_fields[i].size)
            error = (uint16_t)(i + 1);
    if (!error && dos_write(handle, &current_definition(), sizeof(SynthDefinition)) != sizeof(SynthDefinition))
        error = definition_error;
    if (error) {
        dos_close(handle);
        speak_format(" Error %d in writing file, %s. ", error, name);
        return 0;
    }
    const uint16_t trailer[2] = {trailer_mark, 0};
    dos_write(handle, trailer, sizeof trailer);
    if (dos_close(handle) < 0) {
        speak_format(" Unable to close file, %s. ", name);
        return 0;
    }
    speak_text(" File saved. ");
    return 1;
}

uint16_t load_config(const char* name) {
    uint16_t answer = 'y';
    if (review_loop_depth != 0) {
        speak_text(
            "If you want to load synthesizer dependent data, type y, for yes. otherwise, it will not be "
            "loaded. ");
        answer = get_key();
        stop_speech(0);
        if (answer == key_escape) return 0;
    }
    int handle = dos_open(name, 0);
    if (handle < 0) {
        unable_to_open(name);
        return 0;
    }
    uint16_t error = read_fields(handle, 0, synth_field);
    if (!error && is_key(answer, 'y')) {
        error = read_fields(handle, synth_field, field_count);
        if (!error && dos_read(handle, &synth_definitions[current_synth], sizeof(SynthDefinition)) !=
                          (int)sizeof(SynthDefinition))
            error = definition_error;
    }
    // The reader is off exactly when its mode is 0, whatever the file said.
    reader_lock = reader_mode == 0 ? 1 : 0;
    if (error) {
        dos_close(handle);
        speak_format(" Error %d reading file, %s. ", error, name);
        return 0;
    }
    if (dos_close(handle) < 0) {
        speak_format(" Unable to close file, %s. ", name);
        return 0;
    }
    speak_text(" File red successfully. ");
    return 1;
}

uint16_t save_menu() {
    char working[file_name_size];
    bool completed = false;
    if (!ask_file_name(working, completed)) return save_aborted();
    stop_speech(0);
    speak_text(" Type S, to save a synthesizer definition, or C, to save the entire configuration. ");
    if (is_key(get_key(), 's')) return save_definition_text(config_name);
    stop_speech(0);
    speak_format(" The current description of this configuration is %s. ", config_description);
    if (!line_input(config_description, config_description_max,
                    "Enter a new description, press return to keep this one, or hit escape to cancel."))
        return save_aborted();
    stop_speech(0);
    if (!completed) {
        unable_to_open(working);
        return 0;
    }
    return write_config(working);
}

uint16_t load_menu() {
    char working[file_name_size];
    bool completed = false;
    if (!ask_file_name(working, completed)) {
        speak_text(" Load aborted. ");
        return 0;
    }
    stop_speech(0);
    speak_text(" Type S, to load a synthesizer definition, or C, to load an entire configuration. ");
    uint16_t key = get_key();
    stop_speech(0);
    uint16_t result;
    if (is_key(key, 's')) {
        result = load_definition_text(config_name);
    } else if (completed) {
        result = load_config(working);
    } else {
        unable_to_open(working);
        result = 0;
    }
    tracking_enabled = 0;
    monitoring_enabled = 0;
    bar_relative_reading = 0;
    start_synthesizer();
    speak_text(config_description);
    return result;
}
