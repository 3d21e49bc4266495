#include "files/file_names.h"

#include "platform/platform.h"
#include "platform/text.h"

RESIDENT char path_prefix[path_prefix_size] = "";

bool add_default_extension(char* name, const char* extension) {
    // Built aside and committed only when whole: a name that would not fit
    // in its buffer stays as it was.
    char built[file_name_size];
    size_t name_length = 0;
    while (name_length < file_name_size && name[name_length]) name_length++;
    if (name_length >= file_name_size) return false;

    built[0] = '\0';
    if (!find_char(name, '\\') && !find_char(name, ':')) {
        if (!copy_text(built, sizeof built, path_prefix)) return false;
    }
    if (!append_text(built, sizeof built, name)) return false;
    if (!find_char(built, '.') && !append_text(built, sizeof built, extension)) return false;
    copy_text(name, file_name_size, built);
    return true;
}
