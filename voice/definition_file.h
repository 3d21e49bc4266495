// Synthesizer definitions in their text form, read by Orvo's own reader.
#pragma once

#include <string>

#include "speech/synth_definition.h"

namespace voice {

// Reads the 28-line text form. False, with the reason in error, when the
// file cannot be read or Orvo's reader would refuse it.
bool load_definition_file(const std::string& path, SynthDefinition& out, std::string& error);
// The definition a configuration file holds, as Orvo loads it.
bool load_configuration_definition(const std::string& path, SynthDefinition& out, std::string& error);
bool parse_definition_text(const std::string& text, SynthDefinition& out);

// synths/VOICE.DEF, built in: the dialect the stream shows with ^A.
const SynthDefinition* voice_definition();

}  // namespace voice
