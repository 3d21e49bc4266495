#include "speech/brought_in.h"

#include "speech/beeper.h"
#include "speech/speech.h"

const char overlay_failure_text[] = " Orvo cannot load this command from its file. ";

// The group whose command is running: its code must stay in the area until
// the command returns.
static RESIDENT uint8_t group_running = overlay_none;

GATE uint16_t run_brought_in(OverlayGroup group, uint16_t (*command)(uint16_t), uint16_t param) {
    // A command of another group on the stack would be overwritten under it.
    if ((group_running != overlay_none && group_running != group) || !bring_in_overlay(group)) {
        speak_text(overlay_failure_text);
        tone();
        return 0;
    }
    uint8_t outer = group_running;
    group_running = group;
    uint16_t result = command(param);
    group_running = outer;
    return result;
}
