// New text on the screen spoken by itself: what programs print without the
// BIOS (as DOSBox's shell does), each line once and in order, and not what
// the user types, what scrolled, what the screen echo or a monitored window
// already read, or a field that keeps changing.
#include "windows/new_text.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sim/keyboard.h"
#include "review/window_table.h"
#include "speech/port_driver.h"
#include "speech/speech.h"
#include "speech/synth_definition.h"
#include "tests/resident_fixture.h"
#include "windows/monitor.h"

namespace {

const std::string end = "\r ";  // the other synthesizer's phrase end

// Orvo resident under the DOS-like prompt, the reading of new text on.
struct NewTextTest : fixture::ResidentTest {
    std::vector<std::string> lines;
    void SetUp() override {
        m.start_orvo("other 1");
        m.start_application(sim::apps::prompt(&lines));
        m.clear_output();
        press("ctrl+shift+n");
        ASSERT_EQ(tones(), 1u) << "switched on with one tone";
        // The prompt as it stands has been heard.
        tick(10);
        m.clear_output();
    }
    // A program's output, written as DOSBox's shell writes, then time to
    // settle and be read.
    void print(const std::string& text, uint32_t ticks = 40) {
        m.write_direct(text);
        tick(ticks);
    }
    std::vector<std::string> heard() const { return fixture::phrases(said()); }
    void type_line(const std::string& text) {
        for (char c : text) {
            std::string name;
            ASSERT_TRUE(sim::key_name_for_char(c, name));
            press(name);
        }
        press("Return");
    }
};

}  // namespace

TEST_F(NewTextTest, PrintedLinesAreHeardOnceInOrder) {
    print("\r\nVolume in drive C is ORVO\r\n Directory of C:\\\r\n\r\nREADME   TXT     1,024\r\n");
    EXPECT_EQ(heard(), (std::vector<std::string>{"Volume in drive C is ORVO", "Directory of C:\\",
                                                 "README TXT 1,024"}));
    m.clear_output();
    tick(200);
    EXPECT_EQ(said(), "") << "nothing is read twice";
}

// Lines that only moved up are not read again; the lines that pushed them up
// are, in order, at every size of scroll.
TEST_F(NewTextTest, ScrolledLinesAreNotReadAgain) {
    for (int n = 1; n <= 30; n++) print("first screen line " + std::to_string(n) + "\r\n", 2);
    tick(60);
    m.clear_output();
    for (int lines_at_once : {1, 3, 12, 24}) {
        std::string text;
        std::vector<std::string> expected;
        for (int i = 0; i < lines_at_once; i++) {
            std::string line = "scrolled " + std::to_string(lines_at_once) + " part " + std::to_string(i);
            text += line + "\r\n";
            expected.push_back(line);
        }
        print(text, 60);
        EXPECT_EQ(heard(), expected) << lines_at_once << " lines at once";
        m.clear_output();
    }
}

TEST_F(NewTextTest, ClearedScreenIsReadTopToBottom) {
    print("old text\r\n");
    m.clear_output();
    video_clear_screen();
    m.put_text(30, 2, "MAIN MENU");
    m.put_text(30, 4, "1. Edit");
    m.put_text(30, 5, "2. Quit");
    tick(40);
    EXPECT_EQ(heard(), (std::vector<std::string>{"MAIN MENU", "1. Edit", "2. Quit"}));
}

TEST_F(NewTextTest, TypingAtThePromptIsNotReadBack) {
    for (const char* key : {"d", "i", "r", "space", "slash", "w"}) press(key);
    tick(40);
    EXPECT_EQ(said(), "") << "the typed command line";
    press("BackSpace");
    tick(40);
    EXPECT_EQ(said(), "");
    // Enter: the shell's new prompt is new text; the command line is not.
    press("Return");
    tick(40);
    EXPECT_EQ(heard(), (std::vector<std::string>{"C:\\>"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "dir /");
}

// What the screen echo spoke as the BIOS teletype wrote it is not read a
// second time; with the echo off the same output is read as new text.
TEST_F(NewTextTest, TeletypeEchoIsNotReadTwice) {
    type_line("PCHECK say hello there");
    tick(60);
    std::string with_echo = said();
    EXPECT_EQ(with_echo.find("hello there"), with_echo.rfind("hello there")) << with_echo;
    EXPECT_NE(with_echo.find("hello there"), std::string::npos) << with_echo;

    press("ctrl+shift+d");  // screen echo off
    m.clear_output();
    type_line("PCHECK say good bye");
    tick(60);
    std::vector<std::string> p = heard();
    EXPECT_EQ(std::count(p.begin(), p.end(), "good bye"), 1) << said();
}

// A clock that changes every second is heard once, not every second; once
// it stops it is heard again, with its last value.
TEST_F(NewTextTest, FieldThatKeepsChangingIsHeldUntilItStops) {
    for (int second = 0; second < 10; second++) {
        m.put_text(70, 1, "12:00:0" + std::to_string(second));
        tick(18);
    }
    std::vector<std::string> p = heard();
    ASSERT_EQ(p.size(), 1u) << said();
    EXPECT_EQ(p[0].substr(0, 7), "12:00:0");
    m.clear_output();
    tick(120);
    EXPECT_EQ(heard(), (std::vector<std::string>{"12:00:09"})) << "the value it settled on";
}

// Any key drops what was left to read: navigation never waits behind it.
TEST_F(NewTextTest, KeyPressDropsTheRestOfTheReading) {
    std::string text;
    for (int i = 0; i < 20; i++) text += "listing line " + std::to_string(i) + "\r\n";
    m.write_direct(text);
    // Settled and a few lines read, one a tick.
    tick(6);
    size_t before = heard().size();
    ASSERT_GT(before, 0u);
    ASSERT_LT(before, 20u);
    press("a");
    m.clear_output();
    tick(100);
    EXPECT_EQ(said(), "") << "the rest is dropped";
}

TEST_F(NewTextTest, MonitoredWindowIsLeftToTheMonitor) {
    ScreenWindow& w = window_table[1];
    w.top = w.bottom = 2;
    w.left = 1;
    w.right = 12;
    w.size = 24;
    m.put_text(1, 2, "status: idle");
    tick(40);
    window_table[1].monitored = 1;
    window_table[1].related = 1;
    take_snapshot(1);
    m.clear_output();
    press("ctrl+shift+m");
    ASSERT_EQ(tones(), 1u) << "monitoring on";
    m.clear_output();
    m.put_text(1, 2, "status: busy");
    tick(40);
    EXPECT_EQ(heard(), (std::vector<std::string>{"status: busy"})) << "read by the monitor alone";
}

TEST_F(NewTextTest, SwitchedOffReadsNothingAndOnAgainStartsFromTheScreenAsItIs) {
    m.clear_output();
    press("ctrl+shift+n");
    EXPECT_EQ(tones(), 2u) << "off with two tones";
    print("while off\r\n");
    EXPECT_EQ(said(), "");
    press("ctrl+shift+n");
    tick(40);
    EXPECT_EQ(said(), "") << "what was there when it came on";
    print("after\r\n");
    EXPECT_EQ(heard(), (std::vector<std::string>{"after"}));
}

TEST(NewTextDefault, OffWithoutAConfiguration) {
    sim::Machine m;
    std::vector<std::string> lines;
    m.start_orvo("other 1");
    m.start_application(sim::apps::prompt(&lines));
    m.clear_output();
    m.write_direct("printed\r\n");
    m.ticks(40);
    m.run();
    EXPECT_EQ(m.serial_output(0), "");
}

// Review mode holds the reading of new text; what appeared meanwhile is
// read once it ends.
TEST_F(NewTextTest, WaitsWhileReviewModeRuns) {
    press("shift+Return");
    ASSERT_EQ(tones(), 1u) << "review mode";
    m.clear_output();
    m.put_text(1, 12, "written during review");
    tick(60);
    EXPECT_EQ(said(), "");
    press("Escape");
    m.clear_output();
    tick(40);
    EXPECT_EQ(heard(), (std::vector<std::string>{"written during review"}));
}

// Output that scrolls past every row on the screen, twice within a few
// seconds and with no key pressed: each new page is read whole, not held as
// chatter.
TEST_F(NewTextTest, PagesOfOutputInARowAreEachReadWhole) {
    for (int page = 1; page <= 2; page++) {
        m.clear_output();
        std::string text;
        for (int i = 1; i <= 30; i++) text += "page " + std::to_string(page) + " line " + std::to_string(i) + "\r\n";
        print(text, 40);
        std::vector<std::string> p = heard();
        ASSERT_EQ(p.size(), 24u) << said();
        EXPECT_EQ(p.front(), "page " + std::to_string(page) + " line 7");
        EXPECT_EQ(p.back(), "page " + std::to_string(page) + " line 30");
    }
}

// A command typed quickly on a bare prompt, then the screen cleared: the
// new prompt holds what the old row held before the typing, and is new text
// all the same.
TEST_F(NewTextTest, PromptOnAClearedScreenIsRead) {
    for (const char* key : {"c", "l", "s", "Return"}) press(key);
    tick(40);
    EXPECT_EQ(heard(), (std::vector<std::string>{"C:\\>"}));
}

// A command typed halfway down the screen whose output pushes every row off
// it, in two bursts: the row the Enter key was pressed on has scrolled away
// with the rest, and no line of the output is taken for it.
TEST_F(NewTextTest, OutputThatPushesTheCommandLineOffIsReadWhole) {
    for (int row = 1; row <= 25; row++) m.put_text(1, row, "filler " + std::to_string(row));
    place_cursor(1, 15);
    tick(60);
    m.clear_output();
    press("Return");
    std::string first, second;
    for (int i = 1; i <= 40; i++) first += "output line " + std::to_string(i) + "\r\n";
    for (int i = 41; i <= 48; i++) second += "output line " + std::to_string(i) + "\r\n";
    print(first, 4);
    print(second, 60);
    std::vector<std::string> p = heard();
    for (int i = 25; i <= 48; i++) {
        std::string line = "output line " + std::to_string(i);
        EXPECT_EQ(std::count(p.begin(), p.end(), line), 1) << line << " in " << said();
    }
}

// A key that comes while a row's phrase end is being sent: its stop must
// still come last, or the synthesizer is left speaking what it holds.
TEST_F(NewTextTest, AKeyDuringAPhraseEndLeavesTheStopLast) {
    strcpy(current_definition().stop_text, "\x18");
    const std::string stop = "\x18";
    bool fired = false;
    m.hook_vector(0x14, [&](Regs& r) {
        if (r.ah() != 0x01 || r.al() != '\r' || fired) return;
        fired = true;
        // What the keyboard hook does for a key no hot key row has.
        if (new_text_key(0x1E)) stop_speech(0);
    });
    saved_serial_entry = m.vector(0x14);
    print("one line of output\r\n");
    ASSERT_TRUE(fired);
    const std::string sent = m.serial_output(0);
    ASSERT_GE(sent.size(), stop.size());
    EXPECT_EQ(sent.substr(sent.size() - stop.size()), stop) << sent;
}
