/*
 * Lets a review key run a command whose code must first be brought in. A gate takes and returns a
 * uint16_t like the other handlers in review_key_table, so the table can name it exactly where it
 * would name a command that needs no bringing in. The gate passes its overlay, its command and the
 * unchanged param to run_brought_in, and hands that call's result back to the key loop.
 */
#include "core/overlay_gates.h"

#include "files/disk_menu.h"
#include "files/inquiry.h"
#include "files/text_reader.h"
#include "review/line_reading.h"
#include "review/positions.h"
#include "speech/beep_settings.h"
#include "speech/brought_in.h"
#include "windows/colours.h"
#include "windows/monitor.h"
#include "windows/text_search.h"
#include "windows/window_commands.h"


// The overlay and the command must be changed together: the first argument names the group to
// bring in, and the second is run from it.
GATE uint16_t read_help_gate(uint16_t param) { return run_brought_in(overlay_reader, read_help, param); }
GATE uint16_t inquire_gate(uint16_t param) { return run_brought_in(overlay_inquiry, inquire, param); }
GATE uint16_t define_window_gate(uint16_t param) { return run_brought_in(overlay_windows, define_window, param); }
// Both colour commands share overlay_search with find_text and find_again.
GATE uint16_t choose_colour_gate(uint16_t param) { return run_brought_in(overlay_search, choose_colour, param); }
GATE uint16_t find_colour_gate(uint16_t param) { return run_brought_in(overlay_search, find_colour, param); }
GATE uint16_t enter_window_gate(uint16_t param) { return run_brought_in(overlay_windows, enter_window, param); }
GATE uint16_t find_text_gate(uint16_t param) { return run_brought_in(overlay_search, find_text, param); }
GATE uint16_t find_again_gate(uint16_t param) { return run_brought_in(overlay_search, find_again, param); }
GATE uint16_t send_message_gate(uint16_t param) { return run_brought_in(overlay_dialogs, send_message, param); }
GATE uint16_t jump_to_line_gate(uint16_t param) { return run_brought_in(overlay_positions, jump_to_line, param); }
GATE uint16_t read_numbered_line_gate(uint16_t param) { return run_brought_in(overlay_positions, read_numbered_line, param); }
GATE uint16_t jump_to_column_gate(uint16_t param) { return run_brought_in(overlay_positions, jump_to_column, param); }
GATE uint16_t go_to_marker_gate(uint16_t param) { return run_brought_in(overlay_positions, go_to_marker, param); }
GATE uint16_t set_marker_gate(uint16_t param) { return run_brought_in(overlay_positions, set_marker, param); }
GATE uint16_t beep_settings_gate(uint16_t param) { return run_brought_in(overlay_dialogs, beep_settings, param); }
// A command's subject does not tell its overlay: these time settings share overlay_dialogs with
// send_message and beep_settings.
GATE uint16_t set_monitor_time_gate(uint16_t param) { return run_brought_in(overlay_dialogs, set_monitor_time, param); }
GATE uint16_t set_tracking_time_gate(uint16_t param) { return run_brought_in(overlay_dialogs, set_tracking_time, param); }
GATE uint16_t set_echo_timeout_gate(uint16_t param) { return run_brought_in(overlay_dialogs, set_echo_timeout, param); }
