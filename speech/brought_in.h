// Running code that is brought in (platform/overlay.h): its group is brought
// into the area first, or the user hears why not and the error tone.
#pragma once

#include "platform/overlay.h"

// The only functions that call into the area: run_brought_in and the gates
// built on it, each named NAME_gate (the DOS build checks that).
#define GATE __attribute__((section(".text.overlay_gates"), noinline))

// The command's result, or 0 when its group cannot be brought in.
uint16_t run_brought_in(OverlayGroup group, uint16_t (*command)(uint16_t), uint16_t param);

// What is said when a group cannot be brought in, before the error tone.
extern const char overlay_failure_text[];
