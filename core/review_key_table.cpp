#include "core/key_tables.h"
#include "core/review_mode.h"
#include "review/line_reading.h"
#include "review/review_cursor.h"
#include "speech/beeper.h"
#include "speech/speech_keys.h"

// Matched by the whole key word, so both cases of a letter have a row and
// control keys match only their exact word. A key without a row sounds the
// one tone of an unknown command.
const ReviewKeyEntry review_key_table[] = {
    {0x0000, no_command, 0},  // row 0 is never examined
    {0x3062, beep_settings, 0},
    {0x3042, beep_settings, 0},
    {0x2E43, cursor_to_application, 0},
    {0x2E63, cursor_to_application, 0},
    {0x256B, toggle_key_echo, 0},
    {0x254B, toggle_key_echo, 0},
    {0x1970, toggle_phonetic, 0},
    {0x1950, toggle_phonetic, 0},
    {0x1F73, toggle_letter_by_letter, 0},
    {0x1F53, toggle_letter_by_letter, 0},
    {0x2D78, toggle_flow_control, 0},
    {0x2D58, toggle_flow_control, 0},
    {0x2004, no_command, 0},
    {0x7500, cursor_window_end, 0},
    {0x7700, cursor_window_home, 0},
    {0x5000, cursor_down, 0},
    {0x4800, cursor_up, 0},
    {0x4D00, cursor_right, 0},
    {0x4B00, cursor_left, 0},
    {0x1C0D, read_line_from_cursor, 0},
    {0x4700, cursor_line_start, 0},
    {0x4F00, cursor_line_end, 0},
    {0x342E, toggle_punctuation, 0},
    {0x3920, toggle_space_names, 0},
    {0x0000, nullptr, 0},
};
