#include "core/key_tables.h"
#include "core/review_mode.h"
#include "review/reading_engine.h"
#include "review/review_cursor.h"
#include "speech/speech.h"
#include "speech/speech_keys.h"
#include "windows/colours.h"

namespace {

// Shift masks: exact, so Ctrl with both shifts matches neither shift's row.
enum : uint16_t {
    none = 0x0,
    right_shift = 0x1,
    left_shift = 0x2,
    ctrl = 0x4,
    ctrl_right_shift = 0x5,
    ctrl_left_shift = 0x6,
    alt = 0x8,
    alt_right_shift = 0x9,
    alt_left_shift = 0xA,
};

}  // namespace

// Matched by scan code (high byte of the key word) and shift mask; the low
// byte only records the character the key usually gives.
const HotKeyEntry hot_key_table[] = {
    {0x1C0D, left_shift, review_mode_key},
    {0x1C0D, right_shift, review_mode_key},
    {0x2827, ctrl, reader_mode_up},
    {0x273B, ctrl, reader_mode_down},
    {0x011B, alt_left_shift, restart_synthesizer},
    {0x1E61, ctrl_left_shift, speak_attribute},
    {0x1E61, ctrl_right_shift, speak_attribute},
    {0x3062, ctrl_left_shift, toggle_click_on_stop},
    {0x3062, ctrl_right_shift, toggle_click_on_stop},
    {0x2E63, ctrl_left_shift, toggle_caps_marking},
    {0x2E63, ctrl_right_shift, toggle_caps_marking},
    {0x2064, ctrl_left_shift, toggle_screen_write_echo},
    {0x2064, ctrl_right_shift, toggle_screen_write_echo},
    {0x2267, ctrl_left_shift, toggle_high_characters},
    {0x2267, ctrl_right_shift, toggle_high_characters},
    {0x2368, ctrl_left_shift, help_key},
    {0x2348, ctrl_right_shift, help_key},
    {0x1769, ctrl_left_shift, toggle_index_pacing},
    {0x1769, ctrl_right_shift, toggle_index_pacing},
    {0x256B, ctrl_left_shift, toggle_key_echo},
    {0x256B, ctrl_right_shift, toggle_key_echo},
    {0x1970, ctrl_left_shift, toggle_phonetic},
    {0x1970, ctrl_right_shift, toggle_phonetic},
    {0x1372, ctrl_left_shift, next_preset_rate},
    {0x1372, ctrl_right_shift, next_preset_rate},
    {0x1F73, ctrl_left_shift, toggle_letter_by_letter},
    {0x1F73, ctrl_right_shift, toggle_letter_by_letter},
    {0x1177, ctrl_left_shift, toggle_attribute_changes},
    {0x1177, ctrl_right_shift, toggle_attribute_changes},
    {0x2C7A, ctrl_left_shift, toggle_shift_silences},
    {0x2C7A, ctrl_right_shift, toggle_shift_silences},
    {0x3920, ctrl_left_shift, toggle_space_names},
    {0x3920, ctrl_right_shift, toggle_space_names},
    {0x342E, ctrl_left_shift, toggle_punctuation},
    {0x342E, ctrl_right_shift, toggle_punctuation},
    // Keypad plus and minus.
    {0x4E2B, alt, faster},
    {0x4E2B, ctrl, ctrl_plus_key},
    {0x4E2B, ctrl_left_shift, ctrl_shift_plus_key},
    {0x4E2B, ctrl_right_shift, ctrl_shift_plus_key},
    {0x4E2B, alt_left_shift, alt_shift_plus_key},
    {0x4E2B, alt_right_shift, alt_shift_plus_key},
    {0x4A2D, alt, slower},
    {0x4A2D, ctrl, ctrl_minus_key},
    {0x4A2D, ctrl_left_shift, ctrl_shift_minus_key},
    {0x4A2D, ctrl_right_shift, ctrl_shift_minus_key},
    {0x4A2D, alt_left_shift, alt_shift_minus_key},
    {0x4A2D, alt_right_shift, alt_shift_minus_key},
    // Ins and Del: the plain keys act only in review mode; with Alt or Ctrl
    // Ins stops speech and still reaches the application.
    {0x5200, none, review_silence_key},
    {0x5230, alt, stop_speech},
    {0x5230, ctrl, stop_speech},
    {0x5300, none, review_silence_key},
    {0x532E, alt, silence},
    {0x0000, 0, nullptr},
};
