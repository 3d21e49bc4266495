// The installation command line: any tail, then a second ORVO with another.
#include <string>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string tails[2];
    size_t split = 0;
    while (split < size && data[split] != '\n') split++;
    tails[0].assign((const char*)data, split);
    if (split < size) tails[1].assign((const char*)data + split + 1, size - split - 1);
    sim::Machine& m = fuzz::bare();
    for (std::string& tail : tails) {
        // DOS ends the tail at its carriage return.
        size_t cr = tail.find('\r');
        if (cr != std::string::npos) tail.resize(cr);
        m.start_orvo(tail);
    }
    return 0;
}
