/*
 * Sounds three tones at pitch values 15, 30 and 60, leaving beep_length and beep_pitch changed.
 */
#include "core/refusal_tones.h"

#include <stdint.h>

#include "platform/platform.h"
#include "speech/beeper.h"

START_ONLY void refusal_tones() {
    beep_length = 5;
    for (int32_t pitch = 15; pitch <= 60; pitch *= 2) {
        beep_pitch = pitch;
        tone();
        spin((uint32_t)system_speed * 150);
    }
}
