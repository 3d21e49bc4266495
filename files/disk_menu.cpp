#include "files/disk_menu.h"

#include "platform/platform.h"

#include "files/config_file.h"
#include "files/file_names.h"
#include "files/menu_reader_mode.h"
#include "files/text_reader.h"
#include "platform/text.h"
#include "speech/beeper.h"
#include "speech/brought_in.h"
#include "speech/line_input.h"
#include "speech/speech.h"
#include "speech/speech_state.h"
#include "windows/monitor.h"

RESIDENT char synth_message[synth_message_size] = "";

namespace {

const char* const menu_lines[] = {
    " Orvo disk access menu. ",
    " Press R to read a text file. ",
    " Press S to save the current configuration, ",
    " Press L to load a new configuration. ",
    " Press P to set the DOS path. ",
    " Press escape to exit. ",
};

// The menu stays resident and brings in each choice: reading a file, a load
// or a save brings in its questions, then the group that reads or writes
// the file (read_text_file, load_menu, save_menu).
BROUGHT_IN(dialogs) uint16_t path_choice(uint16_t) { return set_path(); }

GATE uint16_t path_choice_gate(uint16_t param) { return run_brought_in(overlay_dialogs, path_choice, param); }

}  // namespace

uint16_t disk_menu(uint16_t) {
    mode_outside_menu = reader_mode;
    menu_running = 1;
    reader_mode = 2;
    for (;;) {
        for (const char* line : menu_lines) speak_text(line);
        uint16_t key = get_key();
        stop_speech(0);
        if (key == key_escape) break;
        uint8_t c = (uint8_t)key;
        if (c >= 'A' && c <= 'Z') c = (uint8_t)(c + 'a' - 'A');
        uint16_t done = 0;
        if (c == 'l')
            done = load_menu();
        else if (c == 's')
            done = save_menu();
        else if (c == 'p')
            done = path_choice_gate(0);
        else if (c == 'r')
            done = read_text_file(0);
        else
            tone();
        if (done == 1) break;
    }
    speak_text(" Disk menu ended.  Now in review mode. ");
    // Also over a value a configuration loaded from the menu brought.
    reader_mode = mode_outside_menu;
    menu_running = 0;
    return 0;
}

BROUGHT_IN(dialogs) uint16_t set_path() {
    char path[path_prefix_size];
    copy_text(path, sizeof path, path_prefix);
    speak_text(BROUGHT_IN_TEXT(dialogs, " The path is, "));
    spell_text(path);
    if (!line_input(path, path_input_max, BROUGHT_IN_TEXT(dialogs, " What is the new path you want to set? "))) {
        speak_text(BROUGHT_IN_TEXT(dialogs, " Path unchanged. "));
        return 0;
    }
    // A plain prefix: no separator is added, the user types the whole of it.
    copy_text(path_prefix, path_prefix_size, path);
    stop_speech(0);
    speak_text(BROUGHT_IN_TEXT(dialogs, " Path set to. "));
    spell_text(path_prefix);
    return 1;
}

BROUGHT_IN(dialogs) uint16_t send_message(uint16_t) {
    speak_text(BROUGHT_IN_TEXT(dialogs, " Type in your message now. Use control left square bracket to put an escape in your message."));
    if (line_input(synth_message, synth_message_max, BROUGHT_IN_TEXT(dialogs, " Use control M, for the return character. "))) {
        // Unaltered, so that the synthesizer's own escape sequences reach it.
        send_raw(synth_message);
        tone();
    } else {
        speak_text(BROUGHT_IN_TEXT(dialogs, " message not sent. "));
    }
    return 0;
}
