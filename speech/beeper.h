// Tones on the PC speaker, in loop counts scaled by the measured speed.
#pragma once

#include <stdint.h>

enum : uint16_t { speaker_port = 0x61, default_system_speed = 20 };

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
uint16_t beep_settings(uint16_t);
void adjust_beep(int32_t& setting, bool inverted);
