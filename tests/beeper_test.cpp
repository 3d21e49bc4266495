// Tones on the PC speaker and the beep settings dialog, by the square waves
// the speaker port receives.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/config_file.h"
#include "platform/sim/machine.h"
#include "speech/beep_settings.h"
#include "speech/beeper.h"
#include "speech/port_driver.h"
#include "speech/speech_state.h"
#include "tests/resident_fixture.h"

namespace {

// Each test gets its own machine and relies on it starting with length 11 and separation 15, which
// these tests never set: 1000 / 11 gives the 90 cycles they expect. The speed is fixed at 1000 so
// that the counts can be worked out by hand.
struct BeepTest : ::testing::Test {
    sim::Machine m;
    void SetUp() override { system_speed = 1000; }
    const std::vector<sim::Tone>& heard() const { return m.tones(); }
};

// The settings come first, then the counts they must give. Cycles are speed / length and the half
// period is speed * pitch / 10, held to speed * 250; the cycles are then cut to what fits in half
// a second. For 1000, 0, 15 the half period is 1500, so a cycle takes 3000 counts and 500000 /
// 3000 leaves 166.
struct ToneCase {
    uint16_t speed;
    int32_t length, pitch;
    uint32_t cycles, half_period;
};

// A tone lasts at most half a second: speed * 500 counts, two a cycle.
const ToneCase tone_cases[] = {
    {1000, 11, 15, 90, 1500},
    {1000, 0, 15, 166, 1500},  // length 0: as many cycles as the speed, cut to half a second
    {1000, 1, 1, 1000, 100},
    {default_system_speed, 11, 15, 1, 30},
    {65535, 7, 20, 125, 131070},  // 9362 cycles would take 37 seconds
    {1000, 10, -5, 100, 0},       // a negative pitch counts as 0
    {1000, 10, beep_pitch_max, 1, 250000},  // the lowest tone: one cycle of half a second
    {1000, 10, INT32_MAX, 1, 250000},       // sounds as the lowest
    {65535, 1, INT32_MAX, 1, 65535u * 250},
};

// The settings are written after the machine is made, so that nothing its start sets up replaces a
// case's values.
TEST(Tone, CountsFollowTheSpeedLengthAndPitch) {
    for (const ToneCase& c : tone_cases) {
        sim::Machine m;
        system_speed = c.speed;
        beep_length = c.length;
        beep_pitch = c.pitch;
        tone();
        ASSERT_EQ(m.tones().size(), 1u) << c.speed << " " << c.length << " " << c.pitch;
        EXPECT_EQ(m.tones()[0].cycles, c.cycles) << c.speed << " " << c.length;
        EXPECT_EQ(m.tones()[0].half_period, c.half_period) << c.speed << " " << c.pitch;
        // A lone tone() adds no pause; the separations come from tones().
        EXPECT_EQ(m.tones()[0].pause_after, 0u);
    }
}

TEST_F(BeepTest, TonesAreSeparatedAndFollowedByOneMoreSeparation) {
    tones(3);
    ASSERT_EQ(heard().size(), 3u);
    // 150000 counts. The last tone is followed by two of these, its own and the closing one,
    // 300000 in all.
    const uint32_t separation = 1000 * 15 * 10;
    EXPECT_EQ(heard()[0].pause_after, separation);
    EXPECT_EQ(heard()[1].pause_after, separation);
    EXPECT_EQ(heard()[2].pause_after, 2 * separation);
    for (const sim::Tone& t : heard()) EXPECT_EQ(t.cycles, 90u);
}

// The first tone() gives the pause something to show on, since a pause is read here as the
// pause_after of the tone before it. With a count of 0 only the closing separation is left.
TEST_F(BeepTest, NoTonesStillWaitsOneSeparation) {
    tone();
    tones(0);
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].pause_after, 1000u * 15 * 10);
}

// tone_busy refuses a single tone, tones_busy a whole tones() request. Only one flag is held at a
// time, so each silence has one cause, and the single tone at the end shows that refused requests
// are not kept for later.
TEST_F(BeepTest, ARequestFindingItsFlagHeldIsDropped) {
    tone_busy = 1;
    tone();
    tones(2);  // each of its tones finds the flag held, the pauses remain
    EXPECT_TRUE(heard().empty());
    tone_busy = 0;
    tones_busy = 1;
    tones(2);
    EXPECT_TRUE(heard().empty());
    tones_busy = 0;
    tones(1);
    EXPECT_EQ(heard().size(), 1u);
}

struct DialogCase {
    const char* what;
    std::vector<std::string> keys;
    int32_t* setting;  // the setting that should change, or null
    int32_t start, after;
    size_t tones;      // with the stop click off
};

// Each sum starts with the three tones that answer the choice, then has one term per key: 1 for
// length or pitch, 3 for separation, which needs several tones to be heard. Return and Escape add
// none. KP_Add lowers length and pitch but raises separation; a key that leaves the value as it
// was still sounds.
const DialogCase dialog_cases[] = {
    {"plus shortens the tone", {"l", "KP_Add", "KP_Add", "Return"}, &beep_length, 11, 9, 3 + 1 + 1},
    {"minus lengthens it", {"L", "KP_Subtract", "Return"}, &beep_length, 11, 12, 3 + 1},
    {"plus raises the pitch", {"p", "KP_Add", "Return"}, &beep_pitch, 15, 14, 3 + 1},
    {"plus widens the separation", {"s", "KP_Add", "Return"}, &beep_separation, 15, 16, 3 + 3},
    {"minus narrows it", {"S", "KP_Subtract", "KP_Subtract", "Return"}, &beep_separation, 15, 13, 3 + 3 + 3},
    {"escape restores the value", {"p", "KP_Subtract", "KP_Subtract", "Escape"}, &beep_pitch, 15, 15, 3 + 1 + 1},
    {"lowering stops at 1", {"s", "KP_Subtract", "KP_Subtract", "Return"}, &beep_separation, 2, 1, 3 + 3 + 3},
    {"lowering 1 leaves 1", {"l", "KP_Add", "Return"}, &beep_length, 1, 1, 3 + 1},
    {"raising stops at the 32-bit limit", {"p", "KP_Subtract", "Return"}, &beep_pitch, INT32_MAX, INT32_MAX, 3 + 1},
    {"the main keyboard's plus and minus change nothing", {"s", "plus", "minus", "Return"}, &beep_separation, 15, 15,
     3 + 3 + 3},
    {"escape leaves the dialog", {"Escape"}, nullptr, 0, 0, 0},
    {"another key leaves it", {"x"}, nullptr, 0, 0, 0},
};

TEST(BeepSettings, AdjustTheChosenSettingWithTheKeypad) {
    for (const DialogCase& c : dialog_cases) {
        fixture::Pc pc;
        sim::Machine& m = pc.m;
        system_speed = 1000;
        // The stop click is a tone too and would be counted with the others.
        click_on_stop = 0;
        if (c.setting) *c.setting = c.start;
        // The keys are queued before the dialog runs, so it finds each one waiting.
        for (const std::string& k : c.keys) m.key(k);
        m.run_in_program([] { EXPECT_EQ(beep_settings(0), 1u); });
        if (c.setting) {
            EXPECT_EQ(*c.setting, c.after) << c.what;
        }
        EXPECT_EQ(m.tones().size(), c.tones) << c.what;
        std::string said = m.serial_output(0);
        EXPECT_EQ(said.rfind("Type l, to set beep length, p, to set pitch, s, to set separation. \r ", 0), 0u)
            << c.what;
        if (c.setting) {
            EXPECT_NE(said.find("Change beep sound with plus and minus keys. \r "
                                "Press return to accept or escape to cancel changes. \r "),
                      std::string::npos)
                << c.what;
        }
    }
}

TEST(BeepSettings, TheNewLengthIsHeardAfterEachKey) {
    sim::Machine m;
    system_speed = 1000;
    click_on_stop = 0;
    for (const char* k : {"l", "KP_Add", "KP_Add", "Return"}) m.key(k);
    m.run_in_program([] { beep_settings(0); });
    ASSERT_EQ(m.tones().size(), 5u);
    // Entries 0 to 2 are the choice's tones at the old length 11. The first plus makes it 10,
    // giving 100 cycles, the second 9, giving 111.
    EXPECT_EQ(m.tones()[3].cycles, 1000u / 10);
    EXPECT_EQ(m.tones()[4].cycles, 1000u / 9);
}

// click_on_stop is left as the machine starts it, because the clicks are what show that speech was
// cut: the nine tones include three of them.
TEST(BeepSettings, TheFirstKeyCutsTheInstructionsShort) {
    sim::Machine m;
    system_speed = 1000;
    for (const char* k : {"p", "x", "KP_Add", "KP_Add", "Return"}) m.key(k);
    m.run_in_program([] { beep_settings(0); });
    // The choice's click and three tones; x and the first plus each click
    // (the value is still the one chosen) and tone; the second plus only tones.
    EXPECT_EQ(m.tones().size(), 1u + 3 + 2 + 2 + 1);
}

}  // namespace

TEST(BeepBounds, NoValueAConfigurationHoldsKeepsTheMachineLong) {
    // Values a file may hold, loaded at the start (whose rate sends a tone)
    // and heard again on entering review mode.
    struct Case {
        const char* what;
        int32_t pitch, length, separation;
    };
    const Case cases[] = {
        {"a pitch of a million", 1000000, 11, 15},
        {"the largest pitch", 0x7FFFFFFF, 11, 15},
        {"a separation of a million", 15, 11, 1000000},
        {"the largest separation", 15, 11, 0x7FFFFFFF},
        {"the longest tone", 0x7FFFFFFF, -1, 0x7FFFFFFF},
    };
    char pattern[] = "/tmp/orvo_beeps_XXXXXX";
    const std::string dir = mkdtemp(pattern);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // This machine ends with its block, before the next one starts, so the values are
            // carried over by the file in the shared directory.
            sim::Machine m;
            m.set_sandbox(dir);
            ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
            beep_pitch = c.pitch;
            beep_length = c.length;
            beep_separation = c.separation;
            m.run_in_program([] { write_config("BEEPS.CFG"); });
        }
        sim::Machine m;
        m.set_sandbox(dir);
        ASSERT_EQ(m.start_orvo("beeps 1"), sim::ProgramState::resident);
        ASSERT_EQ(beep_pitch, c.pitch);
        // Counts in one second, in the unit where half a second is speed * 500. A tone and a
        // separation are each cut to half a second, so a tone followed by two separations takes
        // 1.5 seconds and stays under the limit of two.
        const uint64_t second = (uint64_t)system_speed * 1000;
        ASSERT_GT(second, 0u);
        EXPECT_LE(m.longest_hold(), 2 * second) << "at the start";
        std::vector<uint16_t> keys;
        m.start_application(sim::apps::key_reader(&keys));
        // This must also drop the tone sent at the start, or the count of one below would include
        // it.
        m.clear_output();
        m.key("shift+Return");
        m.ticks(1);
        m.run();
        ASSERT_EQ(m.tones().size(), 1u);
        EXPECT_LE(m.longest_hold(), 2 * second) << "entering review mode";
    }
    std::system(("rm -rf " + dir).c_str());
}
