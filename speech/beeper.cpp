#include "speech/beeper.h"

#include "platform/bios_calls.h"
#include "platform/platform.h"
#include "speech/speech.h"

RESIDENT int32_t beep_length = 11;
RESIDENT int32_t beep_pitch = 15;
RESIDENT int32_t beep_separation = 15;
RESIDENT uint16_t system_speed = default_system_speed;

RESIDENT uint8_t tone_busy = 0;
RESIDENT uint8_t tones_busy = 0;

namespace {

enum : uint8_t { timer2_gate = 0x01, speaker_data = 0x02 };
enum : uint16_t { key_keypad_plus = 0x4E2B, key_keypad_minus = 0x4A2D };

// A setting from a configuration file may be 0 or negative: such a value
// counts as 0 here rather than as a huge unsigned count.
uint32_t as_count(int32_t value) { return value > 0 ? (uint32_t)value : 0; }

// a * b, held at the 32-bit limit instead of wrapping (settings have no
// upper bound, and there is no 64-bit arithmetic in the resident program).
uint32_t product(uint32_t a, uint32_t b) {
    if (a != 0 && b > 0xFFFFFFFFu / a) return 0xFFFFFFFFu;
    return a * b;
}

uint32_t at_most(int32_t value, int32_t most) { return value > most ? (uint32_t)most : as_count(value); }

// system_speed * 1000 counts last about a second.
uint32_t separation_count() {
    return product(product(system_speed, at_most(beep_separation, beep_separation_max)), 10);
}

}  // namespace

void tone() {
    // A request from an interrupt that finds the flag held would wait for
    // code that cannot run underneath it: it is dropped instead.
    if (tone_busy) return;
    tone_busy = 1;
    uint32_t half_period = product(system_speed, at_most(beep_pitch, beep_pitch_max)) / 10;
    uint32_t cycles = beep_length > 0 ? system_speed / (uint32_t)beep_length : system_speed;
    if (half_period && cycles > product(system_speed, 250) / half_period)
        cycles = product(system_speed, 250) / half_period;
    disable_interrupts();
    uint8_t v = (uint8_t)(port_in(speaker_port) & ~timer2_gate);
    for (uint32_t i = 0; i < cycles; i++) {
        port_out(speaker_port, (uint8_t)(v | speaker_data));
        spin(half_period);
        port_out(speaker_port, (uint8_t)(v & ~speaker_data));
        spin(half_period);
    }
    enable_interrupts();
    tone_busy = 0;
}

void tones(uint16_t count) {
    if (tones_busy) return;
    tones_busy = 1;
    uint32_t separation = separation_count();
    for (uint16_t i = 0; i < count; i++) {
        tone();
        spin(separation);
    }
    spin(separation);
    tones_busy = 0;
}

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
