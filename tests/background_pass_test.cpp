// Hot keys that arrive in the middle of a background pass (a colour-bar
// tracking pass, a monitored window's read): the pass finishes on the window
// it began with, and what the hot key chose stands afterwards.
#include <gtest/gtest.h>

#include <string>

#include "core/key_tables.h"
#include "core/keyboard_hook.h"
#include "core/timer_hook.h"
#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "review/review_cursor.h"
#include "review/window_table.h"
#include "tests/resident_fixture.h"
#include "windows/monitor.h"

namespace {

const std::string end = "\r ";
const uint8_t bar = 0x70;
const uint8_t plain = 0x07;

struct HotKey {
    const char* name;
    uint8_t scan_code;
    uint8_t shift;
};

const HotKey select_window_2 = {"alt+shift+2", 0x03, shift_alt | shift_left};
const HotKey select_full_screen = {"alt+shift+Return", 0x1C, shift_alt | shift_left};
const HotKey line_window_1 = {"ctrl+shift+1", 0x02, shift_ctrl | shift_left};

// Runs a hot key as the keyboard interrupt does, from inside the background
// task: at the first cell read (int 10h, 08h: the screen is read through the
// BIOS, so that every read shows) or the first byte sent to
// the synthesizer (int 14h, 01h) once armed. A pass that never ends is
// counted and then let out, so that the test can say so.
struct HotKeyDuringPass : fixture::ResidentTest {
    const HotKey* hot_key = nullptr;
    uint8_t vector = 0x10;
    bool fired = false;
    long screen_reads_after = 0;
    bool looped = false;

    void SetUp() override {
        ResidentTest::SetUp();
        video_set_cursor(CursorPos{39, 19});
        direct_video = 0;
        m.hook_vector(0x10, [this](Regs& r) {
            if (r.ah() != 0x08 || task_depth != 1) return;
            if (fired && ++screen_reads_after > 50000 && !looped) {
                looped = true;
                current_window = 1;
                review_cursor.row = window_table[1].bottom;
            }
            if (vector == 0x10) fire();
        });
        m.hook_vector(0x14, [this](Regs& r) {
            if (r.ah() == 0x01 && task_depth == 1 && vector == 0x14) fire();
        });
        saved_serial_entry = m.vector(0x14);
        m.clear_output();
    }
    void fire() {
        if (fired || !hot_key) return;
        fired = true;
        keyboard_busy = 1;
        dispatch_hot_key(hot_key_table, hot_key->scan_code, hot_key->shift);
        keyboard_busy = 0;
    }
    void define(uint16_t n, uint8_t top, uint8_t bottom, uint8_t left, uint8_t right) {
        ScreenWindow& w = window_table[n];
        w.top = top;
        w.bottom = bottom;
        w.left = left;
        w.right = right;
        w.saved_row = top;
        w.saved_column = left;
        w.size = (uint16_t)((bottom - top + 1) * 2 * (right - left + 1));
    }
    // The position report names the window that is current.
    std::string position_report() {
        m.clear_output();
        press("alt+slash");
        return said();
    }
};

}  // namespace

TEST_F(HotKeyDuringPass, ATrackingPassEndsOnItsOwnWindowAndTheHotKeyStands) {
    struct Case {
        const HotKey* key;
        std::string said;  // the hot key's words, then the bar
        uint16_t window;   // current afterwards
        std::string position;
    };
    const Case cases[] = {
        {&select_window_2, " Entering window 2.\r" + end + "Save    " + end, 2,
         " At line 6, column 40, of window 2. " + end},
        {&select_full_screen, " Entering full screen." + end + end + "Save    " + end, 0,
         " At line 20, column 40, of full screen. " + end},
        {&line_window_1, "Save    " + end, 0, " At line 20, column 40, of full screen. " + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key->name);
        // A four-item menu in rows 5 to 8, columns 10 to 29, its bar on
        // the first item; window 2 lies below it.
        define(1, 5, 8, 10, 29);
        window_table[1].related = bar;
        window_table[1].bar_row = 5;
        window_table[1].bar_column = 10;
        define(2, 15, 20, 1, 80);
        const char* items[] = {"Open", "Save", "Close", "Quit"};
        for (int i = 0; i < 4; i++) m.put_text(10, 5 + i, std::string(items[i]) + std::string(16, ' '), plain);
        press("ctrl+shift+t");
        // The application moves its bar down a row.
        m.put_text(10, 6, "Save    ", bar);
        m.clear_output();
        hot_key = c.key;
        vector = 0x10;
        fired = looped = false;
        screen_reads_after = 0;
        press("Down");
        tick(8);
        EXPECT_TRUE(fired) << "the hot key came during the pass";
        EXPECT_FALSE(looped) << "the pass never ended";
        EXPECT_EQ(said(), c.said);
        EXPECT_EQ(window_table[1].bar_row, 6);
        EXPECT_EQ(current_window, c.window);
        hot_key = nullptr;
        EXPECT_EQ(position_report(), c.position);
        EXPECT_EQ(m.cursor_column(), 40);
        EXPECT_EQ(m.cursor_row(), 20);
        press("ctrl+shift+t");
        window_table[1] = window_table[2] = window_table[0];
        current_window = 0;
    }
}

TEST_F(HotKeyDuringPass, AWindowChosenDuringAMonitoredReadStaysChosen) {
    define(1, 3, 3, 1, 8);
    define(2, 15, 20, 1, 80);
    define(3, 5, 5, 1, 12);
    m.put_text(1, 3, "count 1");
    m.put_text(1, 5, "Disk ready  ");
    window_table[1].monitored = 1;
    window_table[1].related = 3;
    take_snapshot(1);
    press("ctrl+shift+m");
    m.put_text(1, 3, "count 2");
    m.clear_output();
    hot_key = &select_window_2;
    vector = 0x14;
    tick(4);
    ASSERT_TRUE(fired) << "the selection came during the read";
    // The selection speaks at once, before the read's first letter goes
    // out; the read then goes on to its end.
    EXPECT_EQ(said(), " Entering window 2.\r" + end + "Disk ready  " + end);
    EXPECT_EQ(current_window, 2);
    // The review cursor is where the selection put it, window 2's own
    // position (nothing outside review mode shows it until a command).
    EXPECT_EQ(review_cursor.row, 15);
    EXPECT_EQ(review_cursor.column, 1);
    hot_key = nullptr;
    EXPECT_EQ(position_report(), " At line 6, column 40, of window 2. " + end);
}
