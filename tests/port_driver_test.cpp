// The synthesizer port driver: bytes on the serial, parallel and console
// paths, XON/XOFF flow control and index marks.
#include <gtest/gtest.h>

#include <string>

#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "review/reading_engine.h"
#include "speech/port_driver.h"
#include "speech/speech.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"
#include "tests/resident_fixture.h"

namespace {

using fixture::Pc;

// The accent mini on a parallel port with every pacing flag on.
void pace() {
    current_synth = synth_accent_mini;
    is_accent_mini = 1;
    index_pacing = 1;
    pacing_active = 1;
}

struct DriverTest : ::testing::Test {
    Pc pc;
    sim::Machine& m = pc.m;
    SynthDefinition& other = synth_definitions[synth_other];
    SynthDefinition& accent = synth_definitions[synth_accent_mini];
    void put(const std::string& bytes) {
        for (char c : bytes) synth_put((uint8_t)c);
    }
};

TEST_F(DriverTest, WithoutFlowControlNoReceiveRequestIsMade) {
    other.xon_xoff = 0;
    m.serial_input(0, "\x13");  // an XOFF that must not be looked at
    put("hello");
    EXPECT_EQ(m.serial_output(0), "hello");
    EXPECT_EQ(m.serial_receive_polls(0), 0u);
}

TEST_F(DriverTest, XoffHoldsTheByteUntilXonAndTheNextByteCostsOnePoll) {
    m.serial_input(0, "\x13");
    m.serial_input_after(0, 3, 0x11);
    put("a");
    EXPECT_EQ(m.serial_output(0), "a");
    EXPECT_TRUE(m.tones().empty());
    uint32_t polls = m.serial_receive_polls(0);
    put("b");
    EXPECT_EQ(m.serial_output(0), "ab");
    EXPECT_EQ(m.serial_receive_polls(0) - polls, 1u);
}

TEST_F(DriverTest, AFlowControlTimeOutSoundsOneToneAndLosesTheByte) {
    m.serial_input(0, "\x13");
    put("a");
    EXPECT_EQ(m.serial_output(0), "");
    EXPECT_EQ(m.tones().size(), 1u);
    EXPECT_EQ(xoff_received, 1u);
    // Still waiting for XON: the next byte times out as well, then XON frees
    // the one after.
    put("b");
    EXPECT_EQ(m.tones().size(), 2u);
    m.serial_input(0, "\x11");
    put("c");
    EXPECT_EQ(m.serial_output(0), "c");
}

TEST_F(DriverTest, OtherReceivedBytesAreDropped) {
    m.serial_input(0, "xy\x13");
    put("ab");
    // x and y are consumed, one a byte; the XOFF behind them is seen by the
    // third byte, which times out.
    EXPECT_EQ(m.serial_output(0), "ab");
    put("c");
    EXPECT_EQ(m.serial_output(0), "ab");
    EXPECT_EQ(m.tones().size(), 1u);
}

TEST(PortPaths, EachPortNumberReachesItsOwnDevice) {
    struct Case {
        uint16_t port;
        int serial, printer;  // unit that gets the bytes, or -1
        bool console;
    };
    const Case cases[] = {
        {0, 0, -1, false}, {3, 3, -1, false}, {4, -1, 0, false}, {7, -1, 3, false},
        {8, -1, -1, true}, {9, -1, -1, false}, {0xFFFF, -1, -1, false},
    };
    for (const Case& c : cases) {
        Pc pc;
        sim::Machine& fresh = pc.m;
        synth_definitions[synth_other].port = c.port;
        synth_definitions[synth_other].xon_xoff = 0;
        for (char ch : std::string("hi\r")) synth_put((uint8_t)ch);
        for (int unit = 0; unit < 4; unit++) {
            EXPECT_EQ(fresh.serial_output(unit), unit == c.serial ? "hi\r" : "") << c.port << " COM" << unit + 1;
            EXPECT_EQ(fresh.printer_output(unit), unit == c.printer ? "hi\r" : "") << c.port << " LPT" << unit + 1;
        }
        EXPECT_EQ(fresh.console(), c.console ? "hi\r" : "") << c.port;
    }
}

TEST_F(DriverTest, InitialisingSetsUpSerialPortsOnly) {
    for (uint16_t port = 0; port <= 9; port++) EXPECT_EQ(init_synth_port(port, 0x83), 0u);
    for (int unit = 0; unit < 4; unit++) {
        EXPECT_TRUE(m.serial_initialised(unit)) << unit;
        EXPECT_EQ(m.serial_line_control(unit), 0x83) << unit;
    }
    EXPECT_EQ(m.printer_output(0), "");
    EXPECT_EQ(m.console(), "");
}

TEST(IndexMarks, MarksFollowSeparatorsOnlyWhilePacingIsActive) {
    struct Case {
        const char* what;
        uint8_t pacing_active, index_pacing, accent_mini;
        const char* printed;
    };
    const Case cases[] = {
        {"all three on", 1, 1, 1, "a \x06" "b,\x06(\x06" "c)\x06"},
        {"no paced reading", 0, 1, 1, "a b,\x06(c)"},
        {"pacing option off", 1, 0, 1, "a b,\x06(c)"},
        {"not an accent mini", 1, 1, 0, "a b,\x06(c)"},
    };
    for (const Case& c : cases) {
        Pc pc;
        sim::Machine& fresh = pc.m;
        current_synth = synth_accent_mini;
        pacing_active = c.pacing_active;
        index_pacing = c.index_pacing;
        is_accent_mini = c.accent_mini;
        // A comma is no separator; the 06 after it is sent by us as data.
        for (char ch : std::string("a b,\x06(c)")) synth_put((uint8_t)ch);
        EXPECT_EQ(fresh.printer_output(2), c.printed) << c.what;
    }
}

TEST_F(DriverTest, ARawSendNeverProducesMarks) {
    pace();
    send_raw("\x1b" "R5 (x)");
    EXPECT_EQ(m.printer_output(2), "\x1bR5 (x)");
    EXPECT_EQ(pacing_active, 1);  // restored after the send
    synth_put(' ');
    EXPECT_EQ(m.printer_output(2), "\x1bR5 (x) \x06");
}

TEST_F(DriverTest, EverySeparatorAndNothingElseIsASeparator) {
    const std::string separators = " !@#^&*()_+|\\;`~/?><[]{}";
    ASSERT_EQ(separators.size(), 24u);
    for (int c = 0; c < 256; c++)
        EXPECT_EQ(is_separator((uint8_t)c), c != 0 && separators.find((char)c) != std::string::npos) << c;
}

bool at_wait_point() { return true; }

struct PacingWait {
    const char* what;
    int16_t sent, heard;
    uint8_t reported;  // marks the interface reports at the first status
    uint16_t stop_requested;
    uint32_t ticks_waited;
};

const PacingWait pacing_waits[] = {
    {"five outstanding: no wait", 5, 0, 0, 0, 0},
    {"six outstanding, two reported: one tick", 6, 0, 2, 0, 1},
    {"stop requested: no wait", 9, 0, 0, 1, 0},
};

TEST(IndexMarks, AtAWaitPointPrintingWaitsForTheVoice) {
    for (const PacingWait& c : pacing_waits) {
        Pc pc;
        sim::Machine& fresh = pc.m;
        pace();
        pacing_wait_point = at_wait_point;
        engine_stall_count = 1;
        marks_sent = c.sent;
        marks_heard = c.heard;
        engine_stop_request = c.stop_requested;
        fresh.set_printer_marks(2, c.reported);
        uint32_t before = bios_tick_count();
        synth_put('x');
        EXPECT_EQ(bios_tick_count() - before, c.ticks_waited) << c.what;
        EXPECT_EQ(fresh.printer_output(2), "x") << c.what;
        pacing_wait_point = nullptr;
    }
}

TEST_F(DriverTest, APacedReadingThatHasNotStalledDoesNotWait) {
    pace();
    pacing_wait_point = at_wait_point;
    engine_stall_count = 0;
    marks_sent = 20;
    uint32_t before = bios_tick_count();
    synth_put(' ');
    EXPECT_EQ(bios_tick_count(), before);
    EXPECT_EQ(m.printer_output(2), " \x06");
    pacing_wait_point = nullptr;
}

// --- a synthesizer that does not answer -------------------------------------

enum : uint32_t { timeout_wait = 18 };  // about a second, as a stock DOSBox waits

struct Silent {
    const char* what;
    uint16_t port;     // the definition's port
    uint8_t xon_xoff;  // serial only
};

const Silent silent_ports[] = {
    {"COM1, no flow control", 0, 0},
    {"COM1 with XON/XOFF", 0, 1},
    {"LPT3 (the accent mini's port)", 6, 0},
};

void set_answers(sim::Machine& m, uint16_t port, bool answers) {
    if (port <= 3)
        m.serial_answers(port, answers, timeout_wait);
    else
        m.printer_answers(port - 4, answers, timeout_wait);
}

uint32_t timeouts(const sim::Machine& m, uint16_t port) {
    return port <= 3 ? m.serial_timeouts(port) : m.printer_timeouts(port - 4);
}

std::string received(const sim::Machine& m, uint16_t port) {
    return port <= 3 ? m.serial_output(port) : m.printer_output(port - 4);
}

TEST(NoAnswer, OneTimeOutThenQuietForAFewSecondsThenOneTryAgain) {
    for (const Silent& c : silent_ports) {
        Pc pc;
        sim::Machine& m = pc.m;
        current_synth = c.port <= 3 ? synth_other : synth_accent_mini;
        current_definition().port = c.port;
        current_definition().xon_xoff = c.xon_xoff;
        click_on_stop = 0;
        set_answers(m, c.port, false);

        uint32_t start = bios_tick_count();
        speak_text("The rest of this text is dropped.");
        EXPECT_EQ(timeouts(m, c.port), 1u) << c.what;
        EXPECT_EQ(bios_tick_count() - start, (uint32_t)timeout_wait) << c.what;
        EXPECT_EQ(m.tones().size(), 1u) << c.what;

        // Within the quiet spell nothing reaches the BIOS: no wait, no tone,
        // not even for the stop sequence.
        m.ticks(quiet_after_timeout_ticks - 1);
        m.run();
        uint32_t before = bios_tick_count();
        speak_text("Still nobody there.");
        stop_speech(0);
        EXPECT_EQ(timeouts(m, c.port), 1u) << c.what;
        EXPECT_EQ(bios_tick_count(), before) << c.what;
        EXPECT_EQ(m.tones().size(), 1u) << c.what;

        // Once it has passed the next byte tries again, once.
        m.ticks(1);
        m.run();
        speak_text("Anyone?");
        EXPECT_EQ(timeouts(m, c.port), 2u) << c.what;
        EXPECT_EQ(m.tones().size(), 2u) << c.what;

        // The synthesizer switched on: after the spell everything goes out.
        set_answers(m, c.port, true);
        m.ticks(quiet_after_timeout_ticks);
        m.run();
        speak_text("hello");
        EXPECT_EQ(received(m, c.port), "hello" + std::string(current_definition().end_phrase_text)) << c.what;
        EXPECT_EQ(m.tones().size(), 2u) << c.what;
        click_on_stop = 1;
    }
}

void set_tick_count(sim::Machine& m, uint32_t count) {
    for (uint32_t i = 0; i < 4; i++) m.byte_at(0x46C + i) = (uint8_t)(count >> (8 * i));
}

TEST(NoAnswer, TheQuietSpellEndsWhenTheClockPassesMidnight) {
    Pc pc;
    sim::Machine& m = pc.m;
    current_definition().xon_xoff = 0;
    m.serial_answers(0, false, timeout_wait);
    set_tick_count(m, 0x1800B0 - 30);  // the BIOS count starts again from 0 at midnight
    speak_text("late");
    ASSERT_EQ(m.serial_timeouts(0), 1u);
    set_tick_count(m, 80);  // well past the spell, and past midnight
    speak_text("early");
    EXPECT_EQ(m.serial_timeouts(0), 2u);
}

// What a stock DOSBox showed: a start whose synthesizer never answers waited
// a second for every byte of the set-up and the ready message.
TEST(NoAnswer, AStartWithNoSynthesizerWaitsOnce) {
    struct Case {
        const char* tail;
        uint16_t port;
    };
    const Case cases[] = {{"other 1", 0}, {"", 6}};
    for (const Case& c : cases) {
        uint32_t usual = 0;  // the start's own clock use (it measures the machine)
        size_t usual_tones = 0;
        {
            sim::Machine m;
            ASSERT_EQ(m.start_orvo(c.tail), sim::ProgramState::resident) << c.tail;
            usual = bios_tick_count();
            usual_tones = m.tones().size();
            ASSERT_NE(received(m, c.port), "") << c.tail;
        }
        sim::Machine m;
        set_answers(m, c.port, false);
        ASSERT_EQ(m.start_orvo(c.tail), sim::ProgramState::resident) << c.tail;
        EXPECT_EQ(timeouts(m, c.port), 1u) << c.tail;
        EXPECT_EQ(bios_tick_count(), usual + timeout_wait) << c.tail;
        EXPECT_EQ(received(m, c.port), "") << c.tail;
        EXPECT_EQ(m.tones().size(), usual_tones + 1) << c.tail;
    }
}

}  // namespace
