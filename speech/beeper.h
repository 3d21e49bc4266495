// Tones on the PC speaker, in loop counts scaled by the measured speed.
#pragma once

#include <stdint.h>

enum : uint16_t { speaker_port = 0x61, default_system_speed = 20 };

// Whatever a configuration holds, no tone or pause holds the machine for
// more than half a second: a pitch setting above beep_pitch_max sounds as
// that one (the lowest tone), a separation above beep_separation_max pauses
// as that one, and a longer tone is cut to half a second.
enum : int32_t { beep_pitch_max = 2500, beep_separation_max = 50 };

extern int32_t beep_length;
extern int32_t beep_pitch;
extern int32_t beep_separation;
extern uint16_t system_speed;
// Held while a tone, or a run of tones, sounds. A request that finds its flag
// held (an interrupt arriving mid-tone) is dropped, not waited for.
extern uint8_t tone_busy;
extern uint8_t tones_busy;

void tone();
void tones(uint16_t count);
