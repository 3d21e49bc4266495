#include "speech/synth_start.h"

#include <stddef.h>

#include "speech/port_driver.h"
#include "speech/speech.h"
#include "speech/speech_keys.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"

namespace {

// A name loaded from a file may fill its field with no terminator; such a
// name matches nothing.
bool name_is(const char (&name)[16], const char* wanted) {
    for (size_t i = 0; i < sizeof name; i++) {
        if (name[i] != wanted[i]) return false;
        if (name[i] == '\0') return true;
    }
    return false;
}

}  // namespace

void start_synthesizer() {
    SynthDefinition& def = current_definition();
    is_accent_mini = 0;
    is_dectalk = 0;
    if (name_is(def.name, "dectalk"))
        is_dectalk = 1;
    else if (name_is(def.name, "accent mini"))
        is_accent_mini = 1;
    init_synth_port(def.port, def.line_control);
    // A synthesizer just started knows nothing of the rate we last set.
    const uint16_t rate = configured_rate != rate_unknown && configured_rate >= def.rate_min &&
                                  configured_rate <= def.rate_max
                              ? configured_rate
                              : def.default_rate;
    configured_rate = rate_unknown;
    speech_rate = rate_unknown;
    set_rate(rate);
    send_field(def.init_text);
}
