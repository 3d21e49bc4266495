// Files replaced only once their new contents are whole: written beside the
// target under a temporary name, then renamed over it.
#pragma once

#include <stdint.h>

#include "files/file_names.h"

struct SafeSave {
    int handle;  // of the temporary file, open for writing
    char temp[file_name_size];
};

// Creates the temporary file in the target's directory. False: nothing was
// created (the name does not fit, DOS refused, or the target is read-only,
// which a plain create would refuse too).
bool safe_save_begin(SafeSave& save, const char* target);
// False when the target's drive has no room for the bytes (a full disk's
// DOS may report writes it did not make): the temporary file is then
// removed and " Error 1 in writing file, target. " said.
bool safe_save_room(SafeSave& save, uint16_t bytes, const char* target);
// A write failed: removes the temporary file, says " Error n in writing
// file, target. " and returns 0; the target is untouched.
uint16_t safe_save_failed(SafeSave& save, uint16_t error, const char* target);
// Closes the temporary file, checks that DOS keeps it at length bytes (a
// disk may say it wrote what it did not) and puts it in the target's place.
// Returns 1 when done; otherwise says why (a file of another size is an
// error 1 in writing it), removes the temporary file and returns 0, and the
// target is as it was.
uint16_t safe_save_commit(SafeSave& save, const char* target, uint16_t length);
