/*
 * Maps the keys typed in review mode to their commands. review_loop looks up the key word with
 * find_table_row, then calls that row's handler with the row's third value; the handler's result
 * is not used there. The high byte is the scan code and the low byte the character, so on one key
 * 0x1E61 (a) and 0x1E41 (A) choose a colour while 0x1E01 (Ctrl+A) finds one. The help hot key
 * sends 0x2368 through the same lookup, so that row must stay for it to work. Escape ends the loop
 * before the lookup, so a row for it would not be reached.
 */
#include "core/key_tables.h"
#include "core/overlay_gates.h"
#include "core/review_mode.h"
#include "files/disk_menu.h"
#include "files/inquiry.h"
#include "files/text_reader.h"
#include "review/line_reading.h"
#include "review/positions.h"
#include "review/review_cursor.h"
#include "speech/beeper.h"
#include "speech/speech_keys.h"
#include "windows/colours.h"
#include "windows/monitor.h"
#include "windows/text_search.h"
#include "windows/window_commands.h"

// Matched by the whole key word, so both cases of a letter have a row and
// control keys match only their exact word. A key without a row sounds the
// one tone of an unknown command.
NEAR_TABLE_ROWS(ReviewKeyRow, review_key_table) = {
    {0x0000, no_command, 0},  // row 0 is never examined
    {0x1E61, choose_colour_gate, 0},
    {0x1E41, choose_colour_gate, 0},
    {0x3062, beep_settings_gate, 0},
    {0x3042, beep_settings_gate, 0},
    {0x2E43, cursor_to_application, 0},
    {0x2E63, cursor_to_application, 0},
    {0x2064, disk_menu, 0},
    {0x2044, disk_menu, 0},
    {0x1265, enter_window_gate, 0},
    {0x1245, enter_window_gate, 0},
    {0x2166, find_text_gate, 0},
    {0x2146, find_text_gate, 0},
    {0x2106, find_again_gate, 0},
    {0x2267, go_to_marker_gate, 0},
    {0x2247, go_to_marker_gate, 0},
    {0x2368, read_help_gate, 0},
    {0x2348, read_help_gate, 0},
    {0x1769, inquire_gate, 0},
    {0x1749, inquire_gate, 0},
    {0x246A, jump_to_line_gate, 0},
    {0x244A, jump_to_line_gate, 0},
    {0x256B, toggle_key_echo, 0},
    {0x254B, toggle_key_echo, 0},
    {0x326D, set_marker_gate, 0},
    {0x324D, set_marker_gate, 0},
    {0x186F, send_message_gate, 0},
    {0x184F, send_message_gate, 0},
    {0x1970, toggle_phonetic, 0},
    {0x1950, toggle_phonetic, 0},
    {0x1352, read_numbered_line_gate, 0},
    {0x1372, read_numbered_line_gate, 0},
    {0x1F73, toggle_letter_by_letter, 0},
    {0x1F53, toggle_letter_by_letter, 0},
    {0x1454, set_echo_timeout_gate, 0},
    {0x1474, set_echo_timeout_gate, 0},
    {0x1177, define_window_gate, 0},
    {0x1157, define_window_gate, 0},
    {0x2D78, toggle_flow_control, 0},
    {0x2D58, toggle_flow_control, 0},
    {0x1E01, find_colour_gate, 0},
    {0x2004, no_command, 0},
    {0x320D, set_monitor_time_gate, 0},
    {0x1414, set_tracking_time_gate, 0},
    {0x7500, cursor_window_end, 0},
    {0x7700, cursor_window_home, 0},
    {0x5000, cursor_down, 0},
    {0x4800, cursor_up, 0},
    {0x4D00, cursor_right, 0},
    {0x4B00, cursor_left, 0},
    {0x1C0D, read_line_from_cursor, 0},
    {0x1C0A, read_previous_line, 0},
    {0x4700, cursor_line_start, 0},
    {0x4F00, cursor_line_end, 0},
    {0x342E, toggle_punctuation, 0},
    {0x332C, jump_to_column_gate, 0},
    {0x352F, report_position, 0},
    {0x3920, toggle_space_names, 0},
    {0x0000, nullptr, 0},
};
// A new key's row belongs between row 0 and the closing null row, because review_loop takes index
// 0 to mean that no row matched. A key given no_command, such as 0x2004, still has a row and so
// stays silent.
REVIEW_KEY_TABLE_EMIT(review_key_table)
