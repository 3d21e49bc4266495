// The built-in synthesizer definitions and starting a synthesizer: what each
// one sends to its port.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/sim/machine.h"
#include "speech/port_driver.h"
#include "speech/speech_keys.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"
#include "speech/synth_start.h"
#include "tests/resident_fixture.h"

namespace {

const std::string esc = "\x1b";

using fixture::Pc;

struct SynthTest : ::testing::Test {
    Pc pc;
    sim::Machine& m = pc.m;
    const uint8_t* record(uint16_t slot) { return reinterpret_cast<const uint8_t*>(&synth_definitions[slot]); }
};

// Raw bytes at offsets of the stored record: what a configuration file holds.
struct RecordBytes {
    uint16_t slot;
    uint16_t offset;
    std::string bytes;  // the field's bytes up to and including its NUL, or a number
};

const RecordBytes record_bytes[] = {
    {0, 0, std::string("accent mini\0", 12)},
    {0, 16, "\x1bYX\x1b" "YZ\x1b" "A3\x1bR9\x1b=B\x1bOp\x1b=F  Orvo and accent mini, ready." + std::string(1, '\0')},
    {0, 96, std::string("\x1b=x\0", 4)},
    {0, 108, std::string("\x1bOP\0", 4)},
    {0, 120, std::string("\x1bOp\0", 4)},
    {0, 132, std::string(".\r \0", 4)},
    {0, 140, std::string("\x1bR4\0\0\0\0\0\0\x1bR9\0\0\0\0\0\0\x1bRf\0", 22)},
    {0, 176, std::string("\xe2\x1bV7\0", 5)},
    {0, 186, std::string("\x1bV5\0", 4)},
    {0, 195, std::string("\0\x06\0\0\0\x0f\0\0\0\x09\0\x0d\0\x01\x1bR\0", 17)},
    {0, 233, std::string("\x1b+R\0", 4)},
    {0, 242, std::string("\x1b-R\0", 4)},
    {0, 251, std::string("\x05\x1b+A\0", 5)},
    {0, 261, std::string("\x1b-A\0", 4)},
    {0, 270, std::string("\0\0\x1b=X\0", 6)},
    {0, 281, std::string("\x1b+P\0", 4)},
    {0, 297, std::string("\x1b-P\0", 4)},
    {0, 313, std::string("\x1b+V\0", 4)},
    {0, 329, std::string("\x1b-V\0", 4)},
    {1, 0, std::string("other\0", 6)},
    {1, 16, std::string(" Orvo and other synthesizer, ready.\r\0", 37)},
    {1, 96, std::string("\0", 1)},
    {1, 132, std::string("\r \0", 3)},
    {1, 176, std::string("\xe2 cap \0", 7)},
    {1, 186, std::string("\0", 1)},
    {1, 195, std::string(14, '\0')},
    {1, 270, std::string("\x01\0", 2)},
};

TEST_F(SynthTest, BuiltInRecordsHoldTheirBytesAtTheirOffsets) {
    for (const RecordBytes& c : record_bytes) {
        std::string actual(reinterpret_cast<const char*>(record(c.slot)) + c.offset, c.bytes.size());
        EXPECT_EQ(actual, c.bytes) << "slot " << c.slot << " offset " << c.offset;
    }
    // The reserved tail is zero in both.
    for (uint16_t slot = 0; slot < synth_slot_count; slot++)
        for (int i = 345; i < 364; i++) EXPECT_EQ(record(slot)[i], 0) << slot << " " << i;
}

TEST_F(SynthTest, StartingTheOtherDefinitionSendsTheRateThenItsReadyText) {
    ASSERT_EQ(current_synth, synth_other);
    start_synthesizer();
    // The rate 0 differs from the initial 3, so it goes out with no prefix.
    EXPECT_EQ(m.serial_output(0), "0 Orvo and other synthesizer, ready.\r");
    EXPECT_TRUE(m.serial_initialised(0));
    EXPECT_EQ(m.serial_line_control(0), 0xE2);
    EXPECT_EQ(m.tones().size(), 1u);  // the rate click
}

TEST_F(SynthTest, EveryStartSendsTheRateEvenWhenItIsTheRateAlreadyHeld) {
    // A synthesizer just started (or just chosen) knows nothing of the rate
    // last set: a default equal to it must still go out.
    for (uint16_t held : {(uint16_t)3, (uint16_t)0}) {
        SCOPED_TRACE(held);
        m.clear_output();
        speech_rate = held;
        current_definition().default_rate = held;
        start_synthesizer();
        EXPECT_EQ(m.serial_output(0).substr(0, 2), std::to_string(held) + " ");
        EXPECT_EQ(speech_rate, held);
    }
}

TEST_F(SynthTest, StartingTheAccentMiniPrintsOnLpt3AndInitialisesNoSerialPort) {
    current_synth = synth_accent_mini;
    start_synthesizer();
    EXPECT_EQ(m.printer_output(2), esc + "Rd" + esc + "YX" + esc + "YZ" + esc + "A3" + esc + "R9" + esc + "=B" +
                                       esc + "Op" + esc + "=F  Orvo and accent mini, ready.");
    for (int port = 0; port < 4; port++) EXPECT_FALSE(m.serial_initialised(port)) << port;
    // The accent mini's preset-rate key goes to the application.
    EXPECT_EQ(next_preset_rate(0), 0u);
}

struct NameCase {
    const char* name;
    const char* rate_sent;  // default rate 13: decimal only for a dectalk
    bool accent_mini;
};

const NameCase name_cases[] = {
    {"dectalk", "13", false},      {"accent mini", "d", true},   {"Dectalk", "d", false},
    {"dectalk ", "d", false},      {"accent mini ", "d", false}, {"Accent Mini", "d", false},
    {"accent", "d", false},        {"", "d", false},
};

TEST(SynthStart, OnlyTheExactNamesClassifyTheDefinition) {
    for (const NameCase& c : name_cases) {
        Pc pc;
        sim::Machine& fresh = pc.m;
        SynthDefinition& def = synth_definitions[synth_other];
        memset(def.name, 0, sizeof def.name);
        strcpy(def.name, c.name);
        def.default_rate = 13;
        def.xon_xoff = 0;
        start_synthesizer();
        EXPECT_EQ(fresh.serial_output(0), std::string(c.rate_sent) + " Orvo and other synthesizer, ready.\r")
            << c.name;
        // next_preset_rate refuses (0) only with the accent mini.
        EXPECT_EQ(next_preset_rate(0), c.accent_mini ? 0u : 1u) << c.name;
    }
}

TEST_F(SynthTest, ANameFillingItsWholeFieldMatchesNothing) {
    SynthDefinition& def = synth_definitions[synth_other];
    memcpy(def.name, "accent mini     ", 16);  // no terminator
    start_synthesizer();
    EXPECT_EQ(is_accent_mini, 0);
    EXPECT_EQ(is_dectalk, 0);
}

TEST(SynthStart, OnAParallelOrConsolePortNothingIsInitialised) {
    for (uint16_t port : {4, 5, 6, 7, 8}) {
        Pc pc;
        sim::Machine& fresh = pc.m;
        synth_definitions[synth_other].port = port;
        start_synthesizer();
        for (int serial = 0; serial < 4; serial++) EXPECT_FALSE(fresh.serial_initialised(serial)) << port;
    }
}

TEST_F(SynthTest, AnOutOfRangeSelectionStaysInsideTheTable) {
    for (uint16_t slot : {2, 3, 0xFFFF}) {
        current_synth = slot;
        EXPECT_EQ(&current_definition(), &synth_definitions[synth_other]) << slot;
    }
    current_synth = synth_accent_mini;
    EXPECT_EQ(&current_definition(), &synth_definitions[synth_accent_mini]);
}

}  // namespace
