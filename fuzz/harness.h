// What every fuzz target shares: a booted simulated PC restored before each
// input (never a fresh boot), its sandbox, and keys taken from input bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace fuzz {

// ORVO resident on the other synthesizer, nothing else running, an empty
// sandbox, nothing recorded: the snapshot restored and the sandbox emptied.
sim::Machine& booted();
// The same PC before ORVO was started.
sim::Machine& bare();

void write_file(const std::string& name, const uint8_t* data, size_t size);
// Aborts when the input held the machine (tones and pauses, each spin count
// a poll of the clock) for more than ten seconds: on a PC, DOS would freeze.
void check_hold(const sim::Machine& m);
const std::string& sandbox();  // the host directory that holds the files

// Every key name a hot key or review key can use: the keys of the keyboard
// under each modifier combination.
const std::vector<std::string>& key_names();
// Two input bytes a key, each followed by a tick, the machine run after each;
// past the named keys come those with a modifier once more, the modifier let
// go before the key.
void press_keys(sim::Machine& m, const uint8_t* data, size_t size);
// The bytes press_keys reads as this key name (for seeds); false if unknown.
bool key_bytes(const std::string& name, std::string& bytes);

}  // namespace fuzz
