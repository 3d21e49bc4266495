#include "core/overlay_gates.h"

#include "files/disk_menu.h"
#include "files/inquiry.h"
#include "files/text_reader.h"
#include "review/positions.h"
#include "speech/beeper.h"
#include "speech/speech.h"
#include "windows/colours.h"
#include "windows/monitor.h"
#include "windows/text_search.h"
#include "windows/window_commands.h"

const char overlay_failure_text[] = " Orvo cannot load this command from its file. ";

// The group whose command is running: its code must stay in the area until
// the command returns.
static RESIDENT uint8_t group_running = overlay_none;

namespace {

// Kept apart from the commands so that the only calls into the area are
// these, each after its group is in.
#define GATE __attribute__((section(".text.overlay_gates"), noinline))

GATE uint16_t run_brought_in(OverlayGroup group, uint16_t (*command)(uint16_t), uint16_t param) {
    // A command of another group on the stack would be overwritten under it.
    if ((group_running != overlay_none && group_running != group) || !bring_in_overlay(group)) {
        speak_text(overlay_failure_text);
        tone();
        return 0;
    }
    uint8_t outer = group_running;
    group_running = group;
    uint16_t result = command(param);
    group_running = outer;
    return result;
}

}  // namespace

GATE uint16_t disk_menu_gate(uint16_t param) { return run_brought_in(overlay_files, disk_menu, param); }
GATE uint16_t read_help_gate(uint16_t param) { return run_brought_in(overlay_files, read_help, param); }
GATE uint16_t inquire_gate(uint16_t param) { return run_brought_in(overlay_dialogs, inquire, param); }
GATE uint16_t define_window_gate(uint16_t param) { return run_brought_in(overlay_windows, define_window, param); }
GATE uint16_t choose_colour_gate(uint16_t param) { return run_brought_in(overlay_windows, choose_colour, param); }
GATE uint16_t find_colour_gate(uint16_t param) { return run_brought_in(overlay_windows, find_colour, param); }
GATE uint16_t enter_window_gate(uint16_t param) { return run_brought_in(overlay_windows, enter_window, param); }
GATE uint16_t find_text_gate(uint16_t param) { return run_brought_in(overlay_windows, find_text, param); }
GATE uint16_t find_again_gate(uint16_t param) { return run_brought_in(overlay_windows, find_again, param); }
GATE uint16_t send_message_gate(uint16_t param) { return run_brought_in(overlay_dialogs, send_message, param); }
GATE uint16_t jump_to_column_gate(uint16_t param) { return run_brought_in(overlay_dialogs, jump_to_column, param); }
GATE uint16_t go_to_marker_gate(uint16_t param) { return run_brought_in(overlay_dialogs, go_to_marker, param); }
GATE uint16_t set_marker_gate(uint16_t param) { return run_brought_in(overlay_dialogs, set_marker, param); }
GATE uint16_t beep_settings_gate(uint16_t param) { return run_brought_in(overlay_dialogs, beep_settings, param); }
GATE uint16_t set_monitor_time_gate(uint16_t param) { return run_brought_in(overlay_dialogs, set_monitor_time, param); }
GATE uint16_t set_tracking_time_gate(uint16_t param) { return run_brought_in(overlay_dialogs, set_tracking_time, param); }
GATE uint16_t set_echo_timeout_gate(uint16_t param) { return run_brought_in(overlay_dialogs, set_echo_timeout, param); }
