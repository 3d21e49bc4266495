#include "files/inquiry.h"

#include "files/config_file.h"
#include "platform/bios_calls.h"
#include "platform/platform.h"
#include "review/window_table.h"
#include "speech/beeper.h"
#include "speech/speech.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"
#include "windows/monitor.h"

// Until a window inquiry chooses, the range is window 0 under bank 1.
RESIDENT uint8_t inquiry_first_bank = 0;
RESIDENT uint8_t inquiry_last_bank = 0;
RESIDENT uint8_t inquiry_first_slot = 1;
RESIDENT uint8_t inquiry_last_slot = 1;
RESIDENT uint8_t inquiry_window = 0;

namespace {

// Asked of the keyboard service beneath ours, so that neither the reading
// engine nor the echo sees the key, and it stays for the command loop.
BROUGHT_IN(inquiry) bool key_waiting() {
    bool none = true;
    raw_key_service(0x0100, &none);
    return !none;
}

// The answer to a question, or 0 after Escape (speech stopped, tones sounded).
BROUGHT_IN(inquiry) uint16_t ask(const char* question, uint16_t escape_tones) {
    speak_text(question);
    uint16_t key = get_key();
    stop_speech(0);
    if (key != key_escape) return key;
    if (escape_tones == 1)
        tone();
    else
        tones(escape_tones);
    return 0;
}

BROUGHT_IN(inquiry) uint8_t lower(uint16_t key) {
    uint8_t c = (uint8_t)key;
    return c >= 'A' && c <= 'Z' ? (uint8_t)(c + ('a' - 'A')) : c;
}

// Windows are named by their table number, as entering and defining them
// name them, whichever bank's heading they come under.
BROUGHT_IN(inquiry) void report_window(uint16_t number) {
    const ScreenWindow& w = window_table[number < window_count ? number : 0];
    if (number == 0) {
        speak_text(BROUGHT_IN_TEXT(inquiry, " Now in full screen. "));
    } else {
        if (w.top == 1 && w.left == 1 && w.bottom == 25 && w.right == 80 && w.related == 0) {
            speak_format(BROUGHT_IN_TEXT(inquiry, " Window %d undefined. "), (int)number);
        } else {
            speak_format(BROUGHT_IN_TEXT(inquiry, " Window %d, from line %d, column %d to line %d, column %d.\r"), (int)number, w.top, w.left,
                         w.bottom, w.right);
            if (w.monitored == 1) {
                speak_format(BROUGHT_IN_TEXT(inquiry, " reads window %d. "), w.related);
            } else if (w.related != 0) {
                speak_format(BROUGHT_IN_TEXT(inquiry, " Tracking color %d,"), w.related);
                speak_format(BROUGHT_IN_TEXT(inquiry, " at line %d, column %d. "), w.bar_row, w.bar_column);
            }
        }
    }
    end_phrase();
}

// False when a key cut the report short.
BROUGHT_IN(inquiry) bool report_windows() {
    speak_text(BROUGHT_IN_TEXT(inquiry, "Press any key to cancel. "));
    for (uint8_t bank = inquiry_first_bank; bank <= inquiry_last_bank && bank < bank_count; bank++) {
        speak_format(BROUGHT_IN_TEXT(inquiry, "Bank %d. "), bank + 1);
        end_phrase();
        uint8_t first = inquiry_first_slot, last = inquiry_last_slot;
        if (inquiry_window != inquiry_slot_range) first = last = 0;
        for (uint8_t slot = first; slot <= last && slot <= windows_per_bank; slot++) {
            if (key_waiting()) {
                stop_speech(0);
                return false;
            }
            report_window(inquiry_window != inquiry_slot_range ? inquiry_window
                                                                : (uint16_t)(bank * windows_per_bank + slot));
        }
    }
    return true;
}

// Chooses the windows to report. False when the inquiry ends here.
BROUGHT_IN(inquiry) bool choose_windows() {
    uint16_t key = ask(BROUGHT_IN_TEXT(inquiry, " Press C, for current window, W, to inquire about a window by number, B, for a bank, A, "
                       "for all windows, or escape to cancel. "),
                       2);
    if (!key) return false;
    uint8_t bank = current_bank < bank_count ? (uint8_t)current_bank : 0;
    switch (lower(key)) {
    case 'a':
        inquiry_first_bank = 0;
        inquiry_last_bank = bank_count - 1;
        inquiry_first_slot = 1;
        inquiry_last_slot = windows_per_bank;
        inquiry_window = inquiry_slot_range;
        break;
    case 'w': {
        uint16_t answer = ask(BROUGHT_IN_TEXT(inquiry, " Enter window number. "), 1);
        if (!answer) return false;
        uint8_t digit = (uint8_t)answer;
        // A key that names no slot is refused, as Escape would be.
        if (digit < '0' || digit > '9') {
            tone();
            return false;
        }
        uint8_t slot = digit == '0' ? (uint8_t)windows_per_bank : (uint8_t)(digit - '0');
        inquiry_first_bank = inquiry_last_bank = bank;
        inquiry_first_slot = inquiry_last_slot = slot;
        inquiry_window = inquiry_slot_range;
        break;
    }
    case 'b': {
        uint16_t answer = ask(BROUGHT_IN_TEXT(inquiry, " Enter bank number. "), 1);
        if (!answer) return false;
        uint8_t digit = (uint8_t)answer;
        if (digit < '1' || digit > '0' + bank_count) {
            tone();
            return false;
        }
        inquiry_first_bank = inquiry_last_bank = (uint8_t)(digit - '1');
        inquiry_first_slot = 1;
        inquiry_last_slot = windows_per_bank;
        inquiry_window = inquiry_slot_range;
        break;
    }
    case 'c':
        inquiry_window = current_window < window_count ? (uint8_t)current_window : 0;
        // Under the heading of the bank that holds it, which after a bank
        // switch is not the current one.
        inquiry_first_bank = inquiry_last_bank =
            inquiry_window ? (uint8_t)((inquiry_window - 1) / windows_per_bank) : bank;
        break;
    default:
        // Any other key: the windows the previous inquiry chose.
        break;
    }
    return true;
}

BROUGHT_IN(inquiry) void report_configuration() {
    speak_format(BROUGHT_IN_TEXT(inquiry, " The configuration file is %s. "), config_name);
    speak_format(BROUGHT_IN_TEXT(inquiry, " The description is: %s. "), config_description);
    // The definition's name may fill its field with no terminator.
    char name[sizeof current_definition().name + 1];
    for (uint16_t i = 0; i < sizeof name - 1; i++) name[i] = current_definition().name[i];
    name[sizeof name - 1] = '\0';
    speak_format(BROUGHT_IN_TEXT(inquiry, " The synthesizer is %s. "), name);
    if (current_window)
        speak_format(BROUGHT_IN_TEXT(inquiry, " window %d. "), current_window);
    else
        speak_format(BROUGHT_IN_TEXT(inquiry, " in full screen. "));
    uint16_t t = monitor_period / 2;
    speak_format(BROUGHT_IN_TEXT(inquiry, " Monitor window timing is %d point %d seconds. "), t / 10, t % 10);
    t = tracking_period / 2;
    speak_format(BROUGHT_IN_TEXT(inquiry, " Tracking window timing is %d point %d seconds. "), t / 10, t % 10);
    speak_format(BROUGHT_IN_TEXT(inquiry, " Beeper length, %ld, pitch, %ld, separation, %ld. "), beep_length, beep_pitch, beep_separation);
    speak_format(BROUGHT_IN_TEXT(inquiry, " Speech rate is %d. "), speech_rate);
    speak_format(BROUGHT_IN_TEXT(inquiry, " Keyboard in mode %d. "), reader_mode + 1);
    end_phrase();
}

}  // namespace

BROUGHT_IN(inquiry) uint16_t inquire(uint16_t) {
    uint16_t key = ask(BROUGHT_IN_TEXT(inquiry, " Press W, to inquire about windows, C, for configuration data, escape to cancel. "), 1);
    if (!key) return 0;
    switch (lower(key)) {
    case 'w':
        if (!choose_windows() || !report_windows()) return 0;
        break;
    case 'c':
        report_configuration();
        break;
    default:
        break;
    }
    speak_text(BROUGHT_IN_TEXT(inquiry, "You are now in review mode. "));
    return 0;
}
