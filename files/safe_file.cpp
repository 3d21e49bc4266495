#include "files/safe_file.h"

#include "platform/dos_calls.h"
#include "platform/text.h"
#include "speech/speech.h"

namespace {

enum : int { dos_file_not_found = 2, attribute_read_only = 0x01, attribute_directory = 0x10 };

// The target's directory (up to its last backslash or colon) followed by
// name. False when it does not fit.
BROUGHT_IN(write) bool beside(char* out, const char* target, const char* name) {
    uint16_t directory = 0;
    for (uint16_t i = 0; target[i]; i++)
        if (target[i] == '\\' || target[i] == ':') directory = (uint16_t)(i + 1);
    if (!copy_text(out, file_name_size, target)) return false;
    out[directory] = '\0';
    return append_text(out, file_name_size, name);
}

// Where the old file steps aside while the new one takes its name.
BROUGHT_IN(write) bool old_name(char* out, const char* target) { return beside(out, target, BROUGHT_IN_TEXT(write, "ORVO$OLD.$$$")); }

// DOS names ignore case.
BROUGHT_IN(write) bool same_name(const char* a, const char* b) {
    for (;; a++, b++) {
        if ((*a | 0x20) != (*b | 0x20)) return false;
        if (!*a) return true;
    }
}

// The new file is not whole: it goes, and the target stays as it was.
BROUGHT_IN(write) uint16_t written_badly(SafeSave& save, uint16_t error, const char* target) {
    dos_delete(save.temp);
    speak_format(BROUGHT_IN_TEXT(write, " Error %d in writing file, %s. "), error, target);
    return 0;
}

}  // namespace

BROUGHT_IN(write) bool safe_save_begin(SafeSave& save, const char* target) {
    // Both names are tried now, so that a commit cannot fail for want of room.
    char old[file_name_size];
    if (!beside(save.temp, target, BROUGHT_IN_TEXT(write, "ORVO$NEW.$$$")) || !old_name(old, target)) return false;
    // A file of one of those names is never the one saved to.
    if (same_name(save.temp, target) || same_name(old, target)) return false;
    // The rename below would get round the attribute.
    int attributes = dos_get_attributes(target);
    if (attributes >= 0 && (attributes & (attribute_read_only | attribute_directory))) return false;
    save.handle = dos_create(save.temp);
    return save.handle >= 0;
}

BROUGHT_IN(write) bool safe_save_room(SafeSave& save, uint16_t bytes, const char* target) {
    const uint8_t drive = target[0] && target[1] == ':' ? (uint8_t)(target[0] & 0x1F) : 0;  // A: or a: is 1
    const long free = dos_free_bytes(drive);
    if (free < 0 || free >= bytes) return true;
    safe_save_failed(save, 1, target);
    return false;
}

BROUGHT_IN(write) uint16_t safe_save_failed(SafeSave& save, uint16_t error, const char* target) {
    dos_close(save.handle);
    return written_badly(save, error, target);
}

BROUGHT_IN(write) uint16_t safe_save_commit(SafeSave& save, const char* target, uint16_t length) {
    const char* failure = BROUGHT_IN_TEXT(write, " Unable to close file, %s. ");
    int handle = -1;
    if (dos_close(save.handle) >= 0 && (handle = dos_open(save.temp, 0)) < 0) return written_badly(save, 1, target);
    // The size DOS keeps for it, opened afresh.
    const long size = handle < 0 ? 0 : dos_seek(handle, 0, 2);
    if (handle >= 0 && dos_close(handle) >= 0) {
        if (size != length) return written_badly(save, 1, target);
        // DOS renames only to a free name: the old file steps aside first and
        // comes back if the new one cannot take its place.
        failure = BROUGHT_IN_TEXT(write, " Unable to replace file, %s. ");
        char old[file_name_size];
        old_name(old, target);
        dos_delete(old);  // left by a save that was cut off
        int aside = dos_rename(target, old);
        if (aside >= 0 || aside == -dos_file_not_found) {
            if (dos_rename(save.temp, target) >= 0) {
                if (aside >= 0) dos_delete(old);
                return 1;
            }
            if (aside >= 0) dos_rename(old, target);
        }
    }
    dos_delete(save.temp);
    speak_format(failure, target);
    return 0;
}
