// The background work of the clock tick (lock-key tones, the end of echoed
// phrases, colour-bar tracking, monitored windows), window reading by its
// hot keys, and the timing questions of review mode.
#include "windows/monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "review/window_table.h"
#include "speech/speech_state.h"
#include "tests/resident_fixture.h"

namespace {

const std::string end = "\r ";  // the end of a phrase, other synthesizer
// Screen attributes hold the background in the high digit and the foreground in the low one: 0x70
// is black on light grey, the reverse of plain 0x07.
const uint8_t bar = 0x70;
const uint8_t plain = 0x07;

// Orvo resident under an application that reads keys; the application's
// cursor stands at column 40, row 20.
struct MonitorTest : fixture::ResidentTest {
    void SetUp() override {
        ResidentTest::SetUp();
        // BIOS positions count from 0, while the machine's cursor_column and cursor_row count from
        // 1, hence 40 and 20 in expect_application_cursor.
        video_set_cursor(CursorPos{39, 19});
        m.clear_output();
    }
    // Edges count from 1 and are inclusive. Fields not set here, such as monitored, related and
    // the bar position, keep their values when a window is defined again.
    void define(uint16_t n, uint8_t top, uint8_t bottom, uint8_t left, uint8_t right) {
        ScreenWindow& w = window_table[n];
        w.top = top;
        w.bottom = bottom;
        w.left = left;
        w.right = right;
        // Bytes, two for each cell (character and attribute): rows 5 to 8 by columns 10 to 29 give
        // 4 * 2 * 20 = 160.
        w.size = (uint16_t)((bottom - top + 1) * 2 * (right - left + 1));
    }
    // Define and draw the window first: the snapshot taken at the end is what later checks compare
    // with, so cells drawn afterwards count as a change. For a monitored window, related is the
    // number of the window to read.
    void monitor(uint16_t n, uint16_t related) {
        window_table[n].monitored = 1;
        window_table[n].related = (uint8_t)related;
        take_snapshot(n);
    }
    // Ticks one at a time until something is said; returns how many.
    int ticks_until_spoken(int limit) {
        // Clear the output before calling, or older speech ends the loop at the first tick. A
        // result of 0 means silence for the whole limit.
        for (int i = 1; i <= limit; i++) {
            tick();
            if (!said().empty()) return i;
        }
        return 0;
    }
    // Reading a window must leave the cursor where SetUp put it, since the application goes on
    // writing there.
    void expect_application_cursor() {
        EXPECT_EQ(m.cursor_column(), 40);
        EXPECT_EQ(m.cursor_row(), 20);
    }
};

}  // namespace

TEST_F(MonitorTest, ChangedMonitoredWindowReadsItsRelatedWindowOncePerChange) {
    define(1, 3, 3, 1, 8);
    define(2, 5, 5, 1, 12);
    m.put_text(1, 3, "count 1");
    m.put_text(1, 5, "Disk ready  ");
    monitor(1, 2);
    // The same hot key switches monitoring on and off; one tone means on, two mean off.
    press("ctrl+shift+m");
    ASSERT_EQ(tones(), 1u) << "monitoring on";
    tick(8);
    EXPECT_EQ(said(), "") << "unchanged";

    m.put_text(1, 3, "count 2");
    int first = ticks_until_spoken(4);
    ASSERT_NE(first, 0);
    // All twelve cells of window 2 are read, trailing blanks included, though only window 1
    // changed.
    EXPECT_EQ(said(), "Disk ready  " + end);
    expect_application_cursor();
    m.clear_output();
    tick(12);
    EXPECT_EQ(said(), "") << "a change is read once";

    // The checks come every fourth tick.
    tick(4 - (12 % 4));
    // The last reading fell on a check, and 12 + 4 = 16 ticks have passed since, so a check has
    // just been made. The change therefore stays unread for three ticks and is read on the fourth.
    m.put_text(1, 3, "count 3");
    tick(3);
    EXPECT_EQ(said(), "");
    tick();
    EXPECT_EQ(said(), "Disk ready  " + end);

    m.clear_output();
    press("ctrl+shift+m");
    EXPECT_EQ(tones(), 2u) << "monitoring off";
    m.put_text(1, 3, "count 4");
    tick(8);
    EXPECT_EQ(said(), "");
}

// A bank holds ten windows, so 11 is slot 1 of bank 1 and shares the snapshot buffer of window 1.
TEST_F(MonitorTest, WindowsOfAnotherBankShareTheSnapshotOfTheirSlot) {
    define(1, 3, 3, 1, 4);
    define(11, 4, 4, 1, 4);
    define(12, 6, 6, 1, 5);
    m.put_text(1, 3, "same");
    m.put_text(1, 4, "else");
    m.put_text(1, 6, "Later");
    monitor(1, 1);
    // Set by hand, because monitor() would take a snapshot of window 11 and overwrite the cells of
    // window 1 that this test needs in the slot.
    window_table[11].monitored = 1;
    window_table[11].related = 12;
    current_bank = 1;
    press("ctrl+shift+m");
    m.clear_output();
    EXPECT_NE(ticks_until_spoken(4), 0) << "slot 1 still holds window 1's cells";
    EXPECT_EQ(said(), "Later" + end);

    // Equal cells in the slot's buffer count as unchanged.
    m.put_text(1, 4, "same");
    // Rows 3 and 4 now both show "same", so the slot's cells match those of window 11 and nothing
    // is read.
    take_snapshot(1);
    m.clear_output();
    tick(8);
    EXPECT_EQ(said(), "");
}

// The widths run from a single cell to sixteen, and the changed cell is the first, a middle or the
// last one, so a comparison that stops short or skips attributes fails. In sixteen cells the last
// attribute is the final byte of 32.
TEST_F(MonitorTest, AChangeAnywhereInTheComparedCellsIsNoticed) {
    struct Case {
        const char* what;
        uint8_t width;   // one row of cells
        uint8_t column;  // the cell that changes, from the window's left
        bool attribute;  // its attribute changes, not its character
    };
    const Case cases[] = {
        {"one cell, its character", 1, 0, false},
        {"one cell, its attribute", 1, 0, true},
        {"three cells, the last attribute", 3, 2, true},
        {"sixteen cells, the first character", 16, 0, false},
        {"sixteen cells, a middle attribute", 16, 9, true},
        {"sixteen cells, the last character", 16, 15, false},
        {"sixteen cells, the last attribute", 16, 15, true},
    };
    define(2, 6, 6, 1, 5);
    m.put_text(1, 6, "Ready");
    press("ctrl+shift+m");
    ASSERT_EQ(tones(), 1u) << "monitoring on";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        define(1, 3, 3, 1, c.width);
        // Redraws over the change left by the previous case. It has to come before monitor(),
        // whose snapshot must hold these cells.
        m.put_text(1, 3, std::string(c.width, 'a'), plain);
        monitor(1, 2);
        m.clear_output();
        tick(8);
        EXPECT_EQ(said(), "") << "unchanged";
        // Changes one byte only: either "a" stays and its attribute becomes 0x70, or the character
        // becomes "b" and the attribute stays plain.
        m.put_text(1 + c.column, 3, c.attribute ? "a" : "b", c.attribute ? bar : plain);
        EXPECT_NE(ticks_until_spoken(4), 0);
        EXPECT_EQ(said(), "Ready" + end);
    }
}

// Ten monitored windows of two rows, each changed in its last cell: a
// round of checks spreads over a few ticks, and every window gets its turn,
// with the usual period and with a check due on every tick.
TEST_F(MonitorTest, EveryMonitoredWindowOfTheBankHasItsTurnInARound) {
    for (uint8_t period : {4, 1}) {
        SCOPED_TRACE(period);
        monitor_period = period;
        std::vector<std::string> names;
        for (uint16_t n = 1; n <= 10; n++) {
            uint8_t row = (uint8_t)(2 * n);
            define(n, row, (uint8_t)(row + 1), 1, 8);
            m.put_text(1, row, "aaaaaaaa");
            m.put_text(1, row + 1, "aaaaaaaa");
            names.push_back("name" + std::string(1, (char)('a' + n)));
            define((uint16_t)(10 + n), row, row, 41, 45);
            m.put_text(41, row, names.back());
            monitor(n, (uint16_t)(10 + n));
        }
        press("ctrl+shift+m");
        ASSERT_EQ(tones(), 1u) << "monitoring on";
        tick(12);
        m.clear_output();
        for (uint16_t n = 1; n <= 10; n++) m.put_text(8, (int)(2 * n + 1), "b");
        ASSERT_NE(ticks_until_spoken(period), 0);
        size_t first_tick = 0;
        for (const std::string& name : names) first_tick += said().find(name) != std::string::npos;
        EXPECT_LT(first_tick, names.size()) << "not every window on one tick: " << said();
        // The rest of this round and the whole next one.
        tick(10);
        for (const std::string& name : names) {
            size_t at = said().find(name);
            EXPECT_NE(at, std::string::npos) << name << " in " << said();
            EXPECT_EQ(said().find(name, at + 1), std::string::npos) << name << " once";
        }
        press("ctrl+shift+m");
        for (uint16_t n = 1; n <= 20; n++) window_table[n] = ScreenWindow{};
        m.clear_output();
    }
    monitor_period = 4;
}

// A lock key going on gives one tone and going off two; keys that change together add up, so caps
// and num lock on give 1 + 1. Shift with caps lock sounds on the first tick and again on the 19th,
// but Ctrl or Alt held with it keeps it quiet.
TEST_F(MonitorTest, LockKeysAndShiftWithCapsLockSoundTones) {
    struct Case {
        const char* what;
        uint8_t before, after;
        uint32_t ticks;
        size_t tones;
    };
    const Case cases[] = {
        {"num lock on", 0, shift_num_lock, 1, 1},
        {"num lock off", shift_num_lock, 0, 1, 2},
        {"scroll lock on", 0, shift_scroll_lock, 1, 1},
        {"caps lock off", shift_caps_lock, 0, 1, 2},
        {"caps and num lock on", 0, shift_caps_lock | shift_num_lock, 1, 2},
        {"shift without caps lock", 0, shift_left, 20, 0},
        {"shift with caps lock: at once", shift_caps_lock, shift_caps_lock | shift_left, 1, 1},
        {"shift with caps lock: not again within a second", shift_caps_lock, shift_caps_lock | shift_right, 18, 1},
        {"shift with caps lock: again a second later", shift_caps_lock, shift_caps_lock | shift_left, 19, 2},
        {"shift and ctrl with caps lock", shift_caps_lock, shift_caps_lock | shift_left | shift_ctrl, 40, 0},
        {"shift and alt with caps lock", shift_caps_lock, shift_caps_lock | shift_right | shift_alt, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.set_shift_state(c.before);
        // Lets the tick work take note of the starting state; the tones this causes are cleared
        // before the change under test.
        tick(2);
        m.clear_output();
        m.set_shift_state(c.after);
        tick(c.ticks);
        EXPECT_EQ(tones(), c.tones);
        m.set_shift_state(0);
        tick(2);
    }
}

TEST(LockKeys, TheStatesFoundAtInstallationAreNotAnnounced) {
    sim::Machine m;
    // Set before start_orvo, which is why this test builds its own machine instead of using the
    // fixture.
    m.set_shift_state(shift_num_lock | shift_caps_lock);
    m.start_orvo("other 1");
    m.clear_output();
    m.ticks(3);
    m.run();
    EXPECT_TRUE(m.tones().empty());
    // Caps lock stays on and adds nothing; the two tones are for num lock going off.
    m.set_shift_state(shift_caps_lock);
    m.ticks(1);
    m.run();
    EXPECT_EQ(m.tones().size(), 2u) << "num lock off";
}

TEST_F(MonitorTest, EchoedOutputEndsItsPhraseAfterTheTimeOut) {
    video_teletype('o');
    video_teletype('k');
    ASSERT_EQ(said(), "ok") << "echoed";
    // One tick short of the time out: the phrase is ended on the 18th tick after the echo, and
    // only once.
    tick(17);
    EXPECT_EQ(said(), "ok");
    tick();
    EXPECT_EQ(said(), "ok" + end);
    tick(40);
    EXPECT_EQ(said(), "ok" + end) << "once";

    // A tick count that restarted at midnight waits for the next character.
    last_echo_time = bios_tick_count() + 100;
    // The recorded echo time is 100 ticks ahead, so after 40 ticks it still lies in the future and
    // no second end is sent.
    tick(40);
    EXPECT_EQ(said(), "ok" + end);
}

namespace {

// A four-item menu in rows 5 to 8, columns 10 to 29, its bar eight cells wide.
struct TrackingTest : MonitorTest {
    void SetUp() override {
        MonitorTest::SetUp();
        define(1, 5, 8, 10, 29);
        // In a tracking window, related holds the attribute that marks the bar, not a window
        // number.
        window_table[1].related = bar;
        window_table[1].bar_row = 5;
        window_table[1].bar_column = 10;
        const char* items[] = {"Open", "Save", "Close", "Quit"};
        for (int i = 0; i < 4; i++) m.put_text(10, 5 + i, std::string(items[i]) + std::string(16, ' '), plain);
        // The bar is drawn before tracking is switched on, at the row and column recorded above.
        highlight(5);
        press("ctrl+shift+t");
        m.clear_output();
    }
    // Rewrites the first eight cells of each item with the text already on the screen, so only
    // attributes change. Index 9 is column 10. A row outside 5 to 8, such as 0, leaves no bar at
    // all.
    void highlight(int row) {
        for (int r = 5; r <= 8; r++) {
            std::string text = m.screen_row(r).substr(9, 8);
            m.put_text(10, r, text, r == row ? bar : plain);
        }
    }
    // The application reads the key and moves its bar; the next passes follow.
    std::string move(const std::string& key, int row) {
        // The bar moves before the key is pressed, so the passes that follow the key find it in
        // its new place.
        highlight(row);
        m.clear_output();
        press(key);
        tick(8);
        return said();
    }
};

}  // namespace

TEST_F(TrackingTest, TheBarIsFollowedAsTheApplicationMovesIt) {
    struct Case {
        const char* key;
        int row;
        std::string spoken;
    };
    // The order matters, since each search starts from the bar found before. After "a" the bar is
    // already on row 6 but goes unspoken; Return on the same row then has it read. Eight cells are
    // spoken, so "Save" brings four blanks.
    const Case cases[] = {
        {"Down", 6, "Save    " + end},
        {"Down", 7, "Close   " + end},
        {"Down", 8, "Quit    " + end},
        {"Down", 5, "Open    " + end},  // the last item: a forward sweep from the first cell
        {"Up", 8, "Quit    " + end},    // the first item: a backward sweep from the last cell
        {"Up", 7, "Close   " + end},
        {"Home", 5, "Open    " + end},
        {"End", 8, "Quit    " + end},
        {"a", 6, ""},  // not a moving key
        {"Return", 6, "Save    " + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " to row " + std::to_string(c.row));
        EXPECT_EQ(move(c.key, c.row), c.spoken);
        expect_application_cursor();
    }
    // Ten keys for ten cases: moving keys are watched and still passed on, while the tracking hot
    // key pressed in SetUp is not among them.
    EXPECT_EQ(app_keys.size(), sizeof cases / sizeof cases[0]) << "every key reached the application";
}

// A menu bar along row 2: Right and Left sweep along the row, forward and
// backward, and on past its ends.
TEST_F(TrackingTest, ABarAlongARowIsFollowedBothWaysAndPastItsEnds) {
    define(2, 2, 2, 1, 41);
    window_table[2].related = bar;
    window_table[2].bar_row = 2;
    window_table[2].bar_column = 1;
    const char* items[] = {"File", "Edit", "View", "Help"};
    auto light = [&](int item) {
        for (int i = 0; i < 4; i++)
            m.put_text(1 + 10 * i, 2, std::string(items[i]) + std::string(6, ' '), i == item ? bar : plain);
    };
    struct Case {
        const char* key;
        int item;
        std::string spoken;
    };
    const Case cases[] = {
        {"Right", 1, "Edit      " + end},
        {"Right", 3, "Help      " + end},
        {"Right", 0, "File      " + end},  // past the end: found going back
        {"Left", 3, "Help      " + end},   // past the start
        {"Left", 2, "View      " + end},
    };
    highlight(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " to " + items[c.item]);
        light(c.item);
        m.clear_output();
        press(c.key);
        tick(8);
        // The vertical menu's bar stands where it was and is said too.
        EXPECT_EQ(said(), "Open    " + end + c.spoken);
        EXPECT_EQ(window_table[2].bar_column, 1 + 10 * c.item);
    }
}

TEST_F(TrackingTest, TrackingHoldsReaderModeTwoAndGivesTheOldModeBack) {
    press("ctrl+shift+t");
    EXPECT_EQ(tones(), 2u) << "tracking off";
    EXPECT_EQ(move("Down", 6), "");
    // Set while tracking is off, so it is the mode that switching on saves and switching off gives
    // back; in between, reader_mode is 2.
    reader_mode = 1;
    press("ctrl+shift+t");
    EXPECT_EQ(tones(), 1u) << "tracking on";
    EXPECT_EQ(move("Down", 7), "Close   " + end) << "in reader mode 2";
    press("ctrl+shift+t");
    EXPECT_EQ(reader_mode, 1) << "the mode from before tracking";
    EXPECT_EQ(move("Down", 8), "");
    // Reader mode 1 with tracking on: the passes are refused.
    press("ctrl+shift+t");
    reader_mode = 1;
    EXPECT_EQ(move("Up", 7), "");
}

// Keypad 5 has the bar read again though it has not moved, with or without Shift. The application
// receives only the Down key.
TEST_F(TrackingTest, KeypadFiveSpeaksTheBarAgain) {
    ASSERT_EQ(move("Down", 6), "Save    " + end);
    for (const char* k : {"KP_Begin", "shift+KP_Begin"}) {
        SCOPED_TRACE(k);
        m.clear_output();
        press(k);
        tick(8);
        EXPECT_EQ(said(), "Save    " + end);
        tick(8);
        EXPECT_EQ(said(), "Save    " + end) << "once";
    }
    EXPECT_EQ(app_keys.size(), 1u) << "keypad 5 is used up";
}

TEST_F(TrackingTest, ABarThatVanishedIsLeftWhereItWas) {
    highlight(0);
    EXPECT_EQ(move("Down", 0), "");
    // A search that fails keeps the old position, so the next one starts from row 5 and finds the
    // bar on row 6.
    EXPECT_EQ(window_table[1].bar_row, 5);
    EXPECT_EQ(move("Down", 6), "Save    " + end);
}

// The window number is the digit plus ten times the current bank, with 0 standing for 10: Ctrl+3
// reads window 3 in bank 0 and window 13 in bank 1.
TEST_F(MonitorTest, ControlDigitReadsThatWindowOfTheCurrentBank) {
    define(3, 2, 3, 5, 9);
    define(10, 12, 12, 1, 3);
    define(13, 14, 14, 1, 5);
    m.put_text(5, 2, "hello");
    m.put_text(5, 3, "a", plain);
    m.put_text(7, 3, "b", plain);
    m.put_text(1, 12, "ten");
    m.put_text(1, 14, "other");
    press("ctrl+3");
    // Rows follow each other with nothing between them. In the second row the cells around "a" and
    // "b" are read as blanks, which fills all five columns.
    EXPECT_EQ(said(), "hello" + std::string("a b  ") + end);
    expect_application_cursor();
    m.clear_output();
    press("ctrl+0");
    EXPECT_EQ(said(), "ten" + end);
    m.clear_output();
    current_bank = 1;
    press("ctrl+3");
    EXPECT_EQ(said(), "other" + end);
    EXPECT_TRUE(app_keys.empty());
}

TEST_F(TrackingTest, ATrackingWindowReadsOnlyItsBarCells) {
    // Window 1 has 4 * 20 = 80 cells, but only the eight with the bar attribute are spoken; a
    // single blank follows them.
    press("ctrl+1");
    // Blanks stand for the unspoken cells that follow the bar.
    EXPECT_EQ(said(), "Open     " + end);
    expect_application_cursor();
}

TEST_F(TrackingTest, BarRelativeReadingLimitsAWindowToTheBarsRow) {
    // Tracking stays on and related still holds the bar attribute from SetUp; only the edges and
    // the bar position are new.
    define(1, 5, 15, 1, 20);
    window_table[1].bar_row = 5;
    window_table[1].bar_column = 1;
    for (int r = 5; r <= 15; r++) m.put_text(1, r, "item " + std::to_string(r) + "   ", r == 10 ? bar : plain);
    define(2, 8, 12, 30, 39);
    for (int r = 8; r <= 12; r++) m.put_text(30, r, "about " + std::to_string(r) + "  ");
    // Makes a pass search from row 5 and record row 10, the row that limited reading uses below.
    press("Down");
    tick(8);
    ASSERT_EQ(said(), "item 10   " + end) << "the bar found";
    m.clear_output();

    press("ctrl+shift+l");
    EXPECT_EQ(tones(), 1u);
    press("ctrl+2");
    // Row 10 is the third of the five rows of window 2, and its ten cells are all that is read.
    EXPECT_EQ(said(), "about 10  " + end) << "the bar found silently, then row 10 alone";
    m.clear_output();

    press("ctrl+shift+l");
    EXPECT_EQ(tones(), 2u);
    press("ctrl+2");
    // Five rows of ten cells, counted by length because rows 8 and 9 have one character less of
    // text and end in a blank cell.
    EXPECT_EQ(said().size(), (5u * 10u) + end.size()) << "the whole window";
}

// An answer in tenths is stored as twice as many ticks: 3 gives 6 and 12 gives 24. Monitor and
// tracking times stop at 127, whose 254 ticks still fit in a byte where 128 would need 256.
// Negative answers and text without a number give 0, and Escape keeps the old value.
TEST_F(MonitorTest, TimingQuestionsSetTenthsAsTwoTicksEach) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        std::string spoken;  // found in what was said
        // A function, so that the setting is read after the keys have been handled and not when
        // the table is built.
        uint16_t (*value)();
        uint16_t expected;
    };
    const Case cases[] = {
        {"monitor time",
         {"ctrl+m", "3", "Return"},
         " The current monitor window time is 2 tenths of a second.  Enter new time now. ",
         [] { return (uint16_t)monitor_period; },
         6},
        {"monitor time accepted",
         {"ctrl+m", "3", "Return"},
         " New timing set for 3 tenths of a seconds. " + end,
         [] { return (uint16_t)monitor_period; },
         6},
        {"monitor time cancelled",
         {"ctrl+m", "9", "Escape"},
         " Canceled. ",
         [] { return (uint16_t)monitor_period; },
         4},
        {"tracking time",
         {"ctrl+t", "1", "2", "Return"},
         " The current tracking window time is 2 tenths of a seconds. ",
         [] { return (uint16_t)tracking_period; },
         24},
        {"tracking time beyond a byte is held, and said as held",
         {"ctrl+t", "9", "9", "9", "Return"},
         " New timing set for 127 tenths of a seconds. " + end,
         [] { return (uint16_t)tracking_period; },
         254},
        {"monitor time 200 is held at 127",
         {"ctrl+m", "2", "0", "0", "Return"},
         " New timing set for 127 tenths of a seconds. " + end,
         [] { return (uint16_t)monitor_period; },
         254},
        {"a negative time is 0, every tick",
         {"ctrl+m", "minus", "5", "Return"},
         " New timing set for 0 tenths of a seconds. " + end,
         [] { return (uint16_t)monitor_period; },
         0},
        {"no number",
         {"ctrl+t", "x", "Return"},
         " New timing set for 0 tenths",
         [] { return (uint16_t)tracking_period; },
         0},
        {"echo time out",
         {"t", "7", "Return"},
         "The current time out delay is 9 tenths of a second. ",
         [] { return echo_timeout; },
         14},
        {"echo time out, capital",
         {"T", "BackSpace", "2", "0", "Return"},
         "Enter new time out delay. ",
         [] { return echo_timeout; },
         40},
        {"echo time out cancelled", {"t", "5", "Escape"}, "delay is 9 tenths", [] { return echo_timeout; }, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from 4 ticks, spoken as 2 tenths, and an echo time out of 18, spoken
        // as 9, so no case depends on the one before.
        monitor_period = tracking_period = 4;
        echo_timeout = 18;
        press("shift+Return");
        ASSERT_EQ(tones(), 1u) << "review mode";
        for (const std::string& k : c.keys) press(k);
        // Searched for and not compared whole, because the question, the answer and the
        // confirmation all end up in the same output.
        EXPECT_NE(said().find(c.spoken), std::string::npos) << said();
        EXPECT_EQ(c.value(), c.expected);
        // Leaves review mode so that the next case can enter it again; an Escape among the case's
        // own keys only cancels the question.
        press("Escape");
        m.clear_output();
    }
    EXPECT_TRUE(app_keys.empty());
}

TEST_F(MonitorTest, ANewMonitorTimeIsSpokenBackAndPacesTheChecks) {
    press("shift+Return");
    for (const char* k : {"ctrl+m", "3", "Return"}) press(k);
    m.clear_output();
    press("ctrl+m");
    EXPECT_NE(said().find("time is 3 tenths"), std::string::npos) << said();
    // The first Escape cancels the repeated question and keeps 3 tenths, the second leaves review
    // mode.
    press("Escape");
    press("Escape");

    define(1, 3, 3, 1, 4);
    define(2, 5, 5, 1, 4);
    m.put_text(1, 3, "aaaa");
    m.put_text(1, 5, "read");
    monitor(1, 2);
    press("ctrl+shift+m");
    m.put_text(1, 3, "bbbb");
    m.clear_output();
    // Where the current round stands is not known, so this reading may come at any of the six
    // ticks. It lines the test up with a check.
    ASSERT_NE(ticks_until_spoken(6), 0);
    m.put_text(1, 3, "cccc");
    m.clear_output();
    // The change was made right after a check, so the next one comes exactly 3 * 2 = 6 ticks
    // later.
    EXPECT_EQ(ticks_until_spoken(6), 6);
}
