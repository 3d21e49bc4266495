// Character, key and punctuation naming, and the one place a character
// becomes speech.
#pragma once

#include <stdint.h>

struct NameEntry {
    uint8_t key;
    uint8_t zero;
    const char* text;
};

extern const NameEntry phonetic_names[];
extern const NameEntry character_names[];
extern const NameEntry key_names[];

// The text of the first row whose key equals key, or null (key 0, the end
// row, or no table).
const char* find_name(const NameEntry* table, uint8_t key);

uint16_t speak_char(uint16_t word);
// The echo of an extended key (character code 0): its name from key_names,
// sent raw and ended as a phrase. Returns 0, saying nothing, for a scan code
// without a name.
uint16_t speak_key_name(uint8_t scan_code);
void caps_on();
void caps_off();
