#include "review/reading_engine.h"

#include "platform/platform.h"
#include "speech/naming.h"
#include "speech/speech.h"
#include "speech/speech_state.h"

RESIDENT EngineStep engine_running = nullptr;
RESIDENT uint16_t engine_stop_request = 0;
RESIDENT uint16_t engine_stall_count = 10;

uint16_t silence(uint16_t) {
    // A running script is stopped by the engine itself at its next step, so
    // its state changes only from inside the engine.
    if (engine_running)
        engine_stop_request = 1;
    else
        stop_speech(0);
    abort_text = 1;
    // Forced, so the capital-letter voice is switched back whatever we think
    // was sent; capital sequences go out whole, so the abort does not cut it.
    caps_voice_on = 1;
    caps_off();
    return 1;
}
