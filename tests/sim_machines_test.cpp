// Many simulated PCs in one process, one after another: each starts from the
// same state whatever ran in the ones before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/keyboard.h"
#include "platform/sim/machine.h"

namespace {

std::vector<std::string> keys_typing(const std::string& text) {
    std::vector<std::string> keys;
    for (char c : text) {
        std::string name;
        EXPECT_TRUE(sim::key_name_for_char(c, name));
        keys.push_back(name);
    }
    return keys;
}

// Direct reading at the prompt, as the scenario of that name plays it: what
// the synthesizer received from the first key on.
std::string direct_word_reading() {
    sim::Machine m;
    m.run_tick_limit = 1000;
    if (m.start_orvo("other 1") != sim::ProgramState::resident) return "<not resident>";
    size_t installed = m.serial_output(0).size();
    std::vector<std::string> lines;
    m.start_application(sim::apps::prompt(&lines));
    std::vector<std::string> keys = keys_typing("echo one two");
    for (const char* k : {"ctrl+shift+q", "Shift_L", "Control_L", "ctrl+KP_Left"}) keys.push_back(k);
    for (const std::string& k : keys) {
        m.key(k);
        m.ticks(1);
        m.run();
        if (m.limit_reached() != sim::Machine::Limit::none) return "<still busy after " + k + ">";
    }
    return m.serial_output(0).substr(installed);
}

// Machines left in the middle of something: review mode, a reading held at
// its limit while it waits for a voice that never answers.
void left_in_review_mode() {
    sim::Machine m;
    m.start_orvo("other 1");
    std::vector<uint16_t> keys;
    m.start_application(sim::apps::key_reader(&keys));
    m.keys({"ctrl+shift+q", "shift+Return", "Right"});
    m.run();
}

void left_waiting_for_the_voice() {
    sim::Machine m;
    m.run_tick_limit = 100;
    m.start_orvo("");
    m.start_application(sim::apps::line_editor("one two three four five six seven eight.  nine"));
    m.keys({"ctrl+apostrophe", "ctrl+apostrophe", "ctrl+shift+i", "Home", "alt+KP_Multiply"});
    m.run();
    EXPECT_EQ(m.limit_reached(), sim::Machine::Limit::ticks);
}

TEST(SimMachines, TheSameCaseGivesTheSameResultInEachOfManyMachines) {
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE("machine " + std::to_string(i + 1));
        ASSERT_EQ(direct_word_reading(), "two \r ");
    }
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE("after a machine left busy, round " + std::to_string(i + 1));
        left_in_review_mode();
        ASSERT_EQ(direct_word_reading(), "two \r ");
        left_waiting_for_the_voice();
        ASSERT_EQ(direct_word_reading(), "two \r ");
    }
}

// A machine made and ended while another one is in use leaves the other
// one's resident data as it was.
TEST(SimMachines, AMachineMadeInsideTheUseOfAnotherLeavesItsDataAlone) {
    sim::Machine outer;
    ASSERT_EQ(outer.start_orvo("other 1"), sim::ProgramState::resident);
    size_t installed = outer.serial_output(0).size();
    std::vector<std::string> lines;
    outer.start_application(sim::apps::prompt(&lines));
    outer.keys(keys_typing("echo one two"));
    outer.run();
    outer.keys({"ctrl+shift+q"});  // direct reading on in this one only
    outer.run();
    {
        sim::Machine inner;
        inner.start_orvo("other 1");  // direct reading off there
    }
    outer.keys({"Shift_L", "Control_L", "ctrl+KP_Left"});
    outer.run();
    EXPECT_EQ(outer.serial_output(0).substr(installed), "two \r ") << "still on, and its own screen read";
}

// Sessions started from one snapshot of a booted machine each see the
// machine as it was when it was taken, whatever the one before did.
TEST(SimMachines, EachSessionFromASnapshotStartsFromTheSameState) {
    sim::Machine m;
    ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
    sim::Machine::Snapshot* booted = m.save();
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE("session " + std::to_string(i + 1));
        m.restore(*booted);
        m.clear_output();
        std::vector<std::string> lines;
        m.start_application(sim::apps::prompt(&lines));
        m.keys(keys_typing("echo one two"));
        m.keys({"ctrl+shift+q", "ctrl+KP_Left"});  // toggled on in each
        m.run();
        EXPECT_EQ(m.serial_output(0), "two \r ");
    }
    sim::Machine::forget(booted);
}

}  // namespace
