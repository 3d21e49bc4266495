// Character, key and punctuation names.
#pragma once

#include <stdint.h>

enum NameList : uint8_t { phonetic_names, character_names, key_names };

// Room for a name, which is put together there (stored without its blanks,
// and some made by rule: Control and a letter, Alt and a letter or a digit,
// the function keys): a call nested from an interrupt must not change the
// name an interrupted call is still sending, so it is the caller's.
enum : uint8_t { name_room = 24 };

// The name of code in the list, in room, or null (code 0, or no name). The
// phonetic words are for the small letters.
const char* find_name(NameList list, uint8_t code, char (&room)[name_room]);
