// Restoring a snapshot gives back the whole memory as it was, whichever
// snapshot the machine held before and whatever was written since (a restore
// copies back only the pages touched when it can).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace {

// The resident data of Orvo's copy is among it, guard zones and all under
// the address sanitizer: read unchecked.
#if defined(__SANITIZE_ADDRESS__)
__attribute__((no_sanitize_address))
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
__attribute__((no_sanitize_address))
#endif
#endif
std::vector<uint8_t> whole_memory(sim::Machine& m) {
    std::vector<uint8_t> bytes(1u << 20);
    for (uint32_t a = 0; a < bytes.size(); a++) bytes[a] = m.byte_at(a);
    return bytes;
}

// Writes of every kind the simulated PC takes, each alone: the screen, a
// vector, the BIOS data, raw bytes in low and high memory, a session.
struct Write {
    const char* what;
    void (*write)(sim::Machine& m);
};
const Write writes[] = {
    {"screen", [](sim::Machine& m) { m.put_text(1, 5, "scribbled"); }},
    {"vector", [](sim::Machine& m) { m.set_vector(0x61, FarPtr{0x1234, 0x5678}); }},
    {"shift state", [](sim::Machine& m) { m.set_shift_state(0x13); }},
    {"low memory", [](sim::Machine& m) { m.byte_at(0x7000) = 0xA5; }},
    {"top of memory", [](sim::Machine& m) { m.byte_at(0xFFFFF) = 0x5A; }},
    {"session", [](sim::Machine& m) {
         std::vector<std::string> lines;
         m.start_application(sim::apps::prompt(&lines));
         m.keys({"e", "c", "h", "o", "Return"});
         m.run();
     }},
};

TEST(SimSnapshot, ARestoreGivesBackEveryByteOfEitherSnapshot) {
    sim::Machine m;
    sim::Machine::Snapshot* bare = m.save();
    const std::vector<uint8_t> bare_memory = whole_memory(m);
    ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
    sim::Machine::Snapshot* booted = m.save();
    const std::vector<uint8_t> booted_memory = whole_memory(m);
    ASSERT_NE(bare_memory, booted_memory);

    // From one snapshot to the same (pages touched only) or to the other
    // (the whole memory). Reading the memory touches all of it, so each
    // write starts from a restore.
    struct Step {
        const sim::Machine::Snapshot* from;
        const sim::Machine::Snapshot* to;
    };
    for (const Step& step : {Step{booted, booted}, Step{bare, bare}, Step{bare, booted}, Step{booted, bare}}) {
        for (const Write& w : writes) {
            SCOPED_TRACE(std::string(w.what) + (step.from == bare ? ", from bare" : ", from booted") +
                         (step.to == bare ? " to bare" : " to booted"));
            m.restore(*step.from);
            w.write(m);
            m.restore(*step.to);
            EXPECT_TRUE(whole_memory(m) == (step.to == bare ? bare_memory : booted_memory));
        }
    }
    sim::Machine::forget(booted);
    sim::Machine::forget(bare);
}

}  // namespace
