// The definition text form read from any file, then a line spoken with it.
#include "files/definition_text.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sim::Machine& m = fuzz::booted();
    fuzz::write_file("FUZZ.TXT", data, size);
    m.run_in_program([] { load_definition_text("FUZZ.TXT"); });
    m.put_text(1, 1, "Hello there.  How are you?");
    m.key("alt+Return");
    m.ticks(2);
    m.run();
    return 0;
}
