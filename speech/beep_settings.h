// The dialog that changes the tones' length, pitch and separation. It is
// brought in with the dialogs: resident code reaches it through its gate.
#pragma once

#include <stdint.h>

uint16_t beep_settings(uint16_t);
void adjust_beep(int32_t& setting, bool inverted);
