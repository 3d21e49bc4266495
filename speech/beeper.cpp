#include "speech/beeper.h"

#include "platform/platform.h"

RESIDENT int32_t beep_length = 11;
RESIDENT int32_t beep_pitch = 15;
RESIDENT int32_t beep_separation = 15;
RESIDENT uint16_t system_speed = default_system_speed;

RESIDENT uint8_t tone_busy = 0;
RESIDENT uint8_t tones_busy = 0;

namespace {

enum : uint8_t { timer2_gate = 0x01, speaker_data = 0x02 };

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
