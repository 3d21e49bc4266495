// The configuration file: the user's whole set-up as a fixed binary image.
#pragma once

#include <stdint.h>

enum : uint16_t {
    config_name_max = 50,
    config_name_size = config_name_max + 1,
    config_description_max = 80,
    config_description_size = config_description_max + 1,
    config_file_size = 1148,
    config_synth_offset = 778,  // where current_synth and the definition begin
};

// Room for a whole file read before any of it is taken (the configuration,
// or a definition read from its text form).
extern uint8_t file_image[config_file_size];

// Checks an image of a configuration file, length bytes of it, as a load
// takes it: with the synthesizer part (current_synth and the definition) or
// without. Returns 0 when every field is there and good, otherwise the error
// number of the first field that is missing or refused.
uint16_t check_config_image(const uint8_t* image, uint16_t length, bool with_synth);

// The version a configuration's first two fields hold; the start's banner
// gives it too.
enum : uint16_t { version_major_default = 1, version_minor_default = 8 };
extern uint16_t version_major;
extern uint16_t version_minor;

// The name as the user typed it (no path prefix, no default extension).
extern char config_name[config_name_size];
// Stored in the file's 80-byte field; the last byte here stays NUL.
extern char config_description[config_description_size];

// Disk-menu dialogs. save_menu returns 1 when something was saved, 0
// otherwise; load_menu returns the result of the load it ran (1 success, 0
// failure or cancel). Both run inside review mode (they read keys and use
// DOS files).
uint16_t save_menu();
uint16_t load_menu();

// Loads the file of this name (already completed with the path prefix and
// extension). Inside review mode's command loop it first asks whether to load
// the synthesizer data; otherwise it loads it. Nothing changes unless the
// whole file is good. Returns 1 on success, 0 on failure (spoken) or cancel.
uint16_t load_config(const char* name);
// Loads the configuration config_name names, completed with the path prefix
// and extension; its group brought in first (the start's way to it).
uint16_t load_named_config_gate(uint16_t);
// Writes the configuration to the file of this name, speaking any failure.
// The old file is replaced only by a whole new one. Returns 1 when saved, 0
// otherwise (the old file then stands as it was).
uint16_t write_config(const char* name);
