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
// A write failed: removes the temporary file, says " Error n in writing
// file, target. " and returns 0; the target is untouched.
uint16_t safe_save_failed(SafeSave& save, uint16_t error, const char* target);
// The error number of the part of a file that holds the byte at offset.
typedef uint16_t (*ErrorAt)(uint16_t offset);
// Closes the temporary file, reads it back (a disk may say it wrote what it
// did not: it must hold the first length bytes of file_image, and no more)
// and puts it in the target's place. Returns 1 when done; otherwise says why
// (a byte read back otherwise is an error in writing the part error_at
// names), removes the temporary file and returns 0, and the target is as it
// was.
uint16_t safe_save_commit(SafeSave& save, const char* target, uint16_t length, ErrorAt error_at);
