// The keyboard as the simulated PC sees it: xdotool key names to the bytes a
// PC keyboard sends on port 60h (scan code set 1), and the BIOS translation of
// a make code to the key word int 16h function 0 returns.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace sim {

// Port 60h bytes for one xdotool key with its modifiers ("ctrl+shift+s",
// "alt+KP_Add", "A", "question"): modifier makes, the key's make and break
// (E0 before both for grey keys), then the modifier breaks in reverse order.
// Letters in upper case and shifted punctuation names add the left shift
// unless a shift is named. A modifier alone ("ctrl", "Shift_R") is a key too.
// Appends to scan_bytes; false (nothing appended) for an unknown name.
// With modifiers_up_first the modifiers are let go before the key, as a
// quick hand often does: their breaks come between the key's make and break.
bool translate_key_name(const std::string& xdotool_name, std::vector<uint8_t>& scan_bytes,
                        bool modifiers_up_first = false);

// The xdotool key name that types this character ("a", "A", "space",
// "question", "Return" for CR or LF); false when no single key types it.
bool key_name_for_char(char c, std::string& xdotool_name);

// Key word the BIOS stores for a make code under a shift-state byte
// (0040:0017 bits), as int 16h function 0 returns it: scan code high, character
// low. e0_prefix marks a grey key (cursor block, keypad Enter and slash).
// 0 for what function 0 never returns: releases, prefixes, modifiers, lock
// keys, combinations the BIOS ignores and keys only the enhanced functions see.
uint16_t scan_to_key_word(uint8_t scan, uint8_t shift_state, bool e0_prefix);

}  // namespace sim
