// The help and text reader on any file, with keys: the first two bytes give
// the file's length, the file follows, the rest are keys.
#include <string.h>

#include "files/text_reader.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t length = (size_t)(data[0] | data[1] << 8);
    if (length > size - 2) length = size - 2;
    sim::Machine& m = fuzz::booted();
    fuzz::write_file("FUZZ.TXT", data + 2, length);
    static char name[] = "FUZZ.TXT";
    m.run_in_program([] { text_reader(name); });
    fuzz::press_keys(m, data + 2 + length, size - 2 - length);
    return 0;
}
