// Position reports, jumps to a line or a column, and the lettered markers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "review/positions.h"
#include "review/window_table.h"
#include "tests/resident_fixture.h"

namespace {

struct PositionsTest : fixture::ResidentTest {
    void use_window(uint16_t n, uint8_t top, uint8_t bottom, uint8_t left, uint8_t right) {
        window_table[n].top = top;
        window_table[n].bottom = bottom;
        window_table[n].left = left;
        window_table[n].right = right;
        current_window = n;
    }
};

}  // namespace

TEST_F(PositionsTest, ThePositionReportNamesTheWindowOrTheFullScreen) {
    struct Case {
        const char* name;
        uint16_t window;  // 3 spans rows 10 to 12, columns 20 to 40
        int column, row;
        const char* report;
    };
    const Case cases[] = {
        {"full screen", 0, 10, 5, " At line 5, column 10, of full screen. \r "},
        {"inside window 3", 3, 25, 11, " At line 2, column 6, of window 3. \r "},
        {"window 3's corners", 3, 40, 12, " At line 3, column 21, of window 3. \r "},
        {"above window 3", 3, 1, 2, " At line 2, column 1 of full screen but outside window 3. \r "},
        {"right of window 3", 3, 41, 10, " At line 10, column 41 of full screen but outside window 3. \r "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use_window(3, 10, 12, 20, 40);
        current_window = c.window;
        // The hot key, about the application's cursor; the key is used up.
        place_cursor(c.column, c.row);
        m.clear_output();
        press("alt+slash");
        EXPECT_EQ(said(), c.report);
        // The review key, about the review cursor.
        enter_at(1, 1);
        press_all({"ctrl+Home"});
        m.clear_output();
        place_cursor(c.column, c.row);
        press("slash");
        EXPECT_EQ(said(), c.report);
        press("Escape");
    }
    EXPECT_TRUE(app_keys.empty());
}

TEST_F(PositionsTest, JumpToLineCountsFromTheWindowsFirstLine) {
    struct Case {
        std::vector<std::string> keys;
        int row;  // 0: refused, the cursor stays
        bool silent;
    };
    // The window spans rows 5 to 24 and columns 11 to 70.
    const Case cases[] = {
        {{"a"}, 5, false},
        {{"A"}, 5, false},
        {{"j"}, 14, false},
        {{"3"}, 7, false},
        {{"9"}, 13, false},
        {{"1", "5"}, 19, false},
        {{"0", "1"}, 5, false},
        {{"2", "0"}, 24, false},  // the last line
        {{"2", "1"}, 0, false},   // one past it
        {{"t"}, 24, false},
        {{"u"}, 0, false},
        {{"0", "0"}, 0, false},
        {{"1", "Return"}, 0, false},
        {{"comma"}, 0, false},
        {{"Escape"}, 0, true},
        {{"1", "Escape"}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.front() + (c.keys.size() > 1 ? " " + c.keys.back() : ""));
        use_window(4, 5, 24, 11, 70);
        enter_at(30, 10);
        press("j");
        press_all(c.keys);
        // Every spoken text ends its phrase; the command ends one more.
        std::string expected = " Jump to which line?\r ";
        if (!c.silent) expected += c.row ? "\r " : "Invalid line\r \r ";
        EXPECT_EQ(said(), expected);
        if (c.row)
            expect_cursor(11, c.row);
        else
            expect_cursor(30, 10);
        press("Escape");
    }
    EXPECT_TRUE(app_keys.empty());
}

TEST_F(PositionsTest, JumpToColumnKeepsTheRowAndTakesTwoDigits) {
    struct Case {
        std::vector<std::string> keys;
        int column;  // 0: refused
        bool silent;
    };
    // The window spans columns 11 to 70.
    const Case cases[] = {
        {{"0", "7"}, 17, false},   {{"0", "1"}, 11, false}, {{"6", "0"}, 70, false}, {{"6", "1"}, 0, false},
        {{"0", "0"}, 0, false},    {{"7", "x"}, 0, false},  {{"x"}, 0, false},       {{"Escape"}, 0, true},
        {{"4", "Escape"}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.front() + " " + c.keys.back());
        use_window(4, 5, 24, 11, 70);
        enter_at(30, 10);
        press("Down");  // the review cursor and the screen cursor to row 11
        m.clear_output();
        press("comma");
        press_all(c.keys);
        std::string expected = " Jump to which column?\r ";
        if (!c.silent && !c.column) expected += "Invalid column \r ";
        EXPECT_EQ(said(), expected);
        expect_cursor(c.column ? c.column : 30, 11);
        press("Escape");
    }
}

TEST_F(PositionsTest, MarkersRememberScreenPositionsByLetter) {
    use_window(3, 10, 12, 20, 40);
    current_window = 0;
    enter_at(30, 10);
    // A fresh Z is the bottom-right corner; A the top-left.
    press_all({"g", "z"});
    expect_cursor(80, 25);
    press_all({"G", "a"});
    expect_cursor(1, 1);
    EXPECT_EQ(said(), " Go to which marker?\r  Go to which marker?\r ");

    // Set in screen coordinates, whatever the window; the letter named in
    // upper case.
    press_all({"ctrl+End", "Up", "Right", "Right"});  // column 3, row 24
    current_window = 3;
    m.clear_output();
    press_all({"m", "q"});
    EXPECT_EQ(said(), " What is the letter name of this marker?\r  Marker Q at line 24, column 3. \r ");
    press_all({"ctrl+Home"});
    expect_cursor(20, 10);
    // Going to a marker does not look at the window.
    m.clear_output();
    press_all({"g", "Q"});
    expect_cursor(3, 24);
    EXPECT_EQ(said(), " Go to which marker?\r ");

    // Refusals: a marker is never set by another key; Esc says nothing.
    m.clear_output();
    press_all({"M", "5", "g", "5", "m", "Escape", "g", "Escape"});
    EXPECT_EQ(said(),
              " What is the letter name of this marker?\r  Marker not set. \r  Go to which marker?\r "
              " What is the letter name of this marker?\r  Go to which marker?\r ");
    expect_cursor(3, 24);
    press("Escape");

    ScreenMarker q;
    ASSERT_TRUE(read_marker('Q', q));
    EXPECT_EQ(q.row, 24);
    EXPECT_EQ(q.column, 3);
    EXPECT_TRUE(app_keys.empty());
}

TEST_F(PositionsTest, OnlyUpperCaseLettersNameAMarker) {
    ScreenMarker kept{7, 8};
    for (char letter : {'@', '[', 'a', 'z', '0', '\0', '\x80'}) {
        SCOPED_TRACE(letter);
        EXPECT_FALSE(write_marker(letter, ScreenMarker{1, 2}));
        EXPECT_FALSE(read_marker(letter, kept));
    }
    EXPECT_EQ(kept.row, 7);
    for (ScreenMarker off : {ScreenMarker{0, 1}, ScreenMarker{26, 1}, ScreenMarker{1, 0}, ScreenMarker{1, 81}})
        EXPECT_FALSE(write_marker('B', off));
    for (int i = 0; i < marker_count; i++) {
        EXPECT_EQ(markers.marker[i].row, i == 25 ? 25 : 1);
        EXPECT_EQ(markers.marker[i].column, i == 25 ? 80 : 1);
    }
    ASSERT_TRUE(write_marker('Z', ScreenMarker{3, 4}));
    ASSERT_TRUE(read_marker('Z', kept));
    EXPECT_EQ(kept.row, 3);
    EXPECT_EQ(kept.column, 4);
}
