// Keys at the DOS-like prompt, hot keys among them.
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sim::Machine& m = fuzz::booted();
    static std::vector<std::string> lines;
    lines.clear();
    m.put_text(1, 3, "Hello there.  How are you?  .a b");
    m.start_application(sim::apps::prompt(&lines));
    fuzz::press_keys(m, data, size);
    return 0;
}
