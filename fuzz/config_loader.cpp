// The configuration loader on any file, then a line spoken and review mode's
// tones with what it left; no value may hold the machine long.
#include "files/config_file.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sim::Machine& m = fuzz::booted();
    fuzz::write_file("FUZZ.CFG", data, size);
    m.run_in_program([] { load_config("FUZZ.CFG"); });
    m.put_text(1, 1, "Hello there.  How are you?");
    m.key("alt+Return");
    m.ticks(2);
    m.run();
    // Review mode's tones and the restart's rate tone, with what it left.
    m.key("shift+Return");
    m.key("Escape");
    m.key("alt+shift+Escape");
    m.ticks(2);
    m.run();
    fuzz::check_hold(m);
    return 0;
}
