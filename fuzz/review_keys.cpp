// Keys in review mode, entered first with Shift+Enter.
#include "fuzz/harness.h"

// Feeds each input as key presses to a restored simulated PC running a key-reading application,
// whose static key list is emptied first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sim::Machine& m = fuzz::booted();
    static std::vector<uint16_t> keys;
    keys.clear();
    m.put_text(1, 3, "Hello there.  How are you?  .a b");
    m.start_application(sim::apps::key_reader(&keys));
    m.key("shift+Return");
    m.ticks(1);
    m.run();
    fuzz::press_keys(m, data, size);
    return 0;
}
