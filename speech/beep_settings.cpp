#include "speech/beep_settings.h"

#include "platform/bios_calls.h"
#include "platform/platform.h"
#include "speech/beeper.h"
#include "speech/speech.h"

namespace {

enum : uint16_t { key_keypad_plus = 0x4E2B, key_keypad_minus = 0x4A2D };

}  // namespace

BROUGHT_IN(dialogs) uint16_t beep_settings(uint16_t) {
    speak_text(BROUGHT_IN_TEXT(dialogs, "Type l, to set beep length, p, to set pitch, s, to set separation. "));
    uint16_t key = get_key();
    stop_speech(0);
    if (key == key_escape) return 1;
    switch ((char)(key & 0xFF)) {
    case 'l':
    case 'L':
        adjust_beep(beep_length, true);
        break;
    case 'p':
    case 'P':
        adjust_beep(beep_pitch, true);
        break;
    case 's':
    case 'S':
        adjust_beep(beep_separation, false);
        break;
    default:
        break;
    }
    return 1;
}

BROUGHT_IN(dialogs) void adjust_beep(int32_t& setting, bool inverted) {
    const int32_t remembered = setting;
    speak_text(BROUGHT_IN_TEXT(dialogs, "Change beep sound with plus and minus keys. "));
    speak_text(BROUGHT_IN_TEXT(dialogs, "Press return to accept or escape to cancel changes. "));
    tones(3);
    for (;;) {
        uint16_t key = get_key();
        if (key == key_enter) return;
        // The first key cuts the instructions short.
        if (setting == remembered) stop_speech(0);
        if (key == key_escape) {
            setting = remembered;
            return;
        }
        uint16_t raise_key = inverted ? key_keypad_minus : key_keypad_plus;
        uint16_t lower_key = inverted ? key_keypad_plus : key_keypad_minus;
        if (key == raise_key) {
            if (setting < INT32_MAX) setting++;
        } else if (key == lower_key) {
            if (setting > 1) setting--;
        }
        // Only the separation is not inverted: three tones show its new
        // spacing, one tone the new length or pitch.
        if (inverted)
            tone();
        else
            tones(3);
    }
}
