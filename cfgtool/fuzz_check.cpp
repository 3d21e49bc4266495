// Fuzz target for "orvo-cfg check": any bytes, read as a configuration and
// as a definition text, must give an answer, never a crash, a hang or a read
// past a buffer (in Orvo's loaders or in the tool).
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "cfgtool/cfg_tool.h"

// The files each check writes go to a directory in memory where there is
// one: on disk, creating, renaming and removing them took a fifth of the time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    struct stat st;
    if (!getenv("TMPDIR") && stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0)
        setenv("TMPDIR", "/dev/shm", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes((const char*)data, size);
    std::string report;
    cfgtool::check_image(bytes, false, report);
    cfgtool::check_image(bytes, true, report);
    return 0;
}

// Short allocation traces: the tool allocates for every check, and a full
// trace for each took a tenth of the time.
extern "C" const char* __asan_default_options() { return "malloc_context_size=8"; }
