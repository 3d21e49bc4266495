// Defining, entering and selecting windows, and the five banks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "review/positions.h"
#include "review/window_table.h"
#include "speech/speech_state.h"
#include "tests/resident_fixture.h"

namespace {

// Drives the window commands by simulated key presses and checks the window table, current window
// and bank, cursor, tones and speech. A test sets the shared globals window_table, current_window
// and current_bank, places the cursor, presses keys and compares said() with the expected phrases.
// Table-driven tests play their cases on one machine, so a pass sets its starting state again, and
// Escape ends any review mode it entered. A digit names a window within the current bank: bank
// index times ten plus the digit, where 0 counts as ten. An empty app_keys shows that the
// application got none of the keys.
const std::string end = "\r ";  // the other synthesizer's phrase end

struct WindowCommandsTest : fixture::ResidentTest {
    void SetUp() override {
        ResidentTest::SetUp();
        // Whatever the set-up sent or sounded is dropped here, so said() and tones() hold only
        // what the test's own keys cause.
        m.clear_output();
    }
    // Writes the record directly instead of going through the w command. The remembered position
    // goes to the top left corner, so that is where a first visit starts. The size, monitored and
    // related fields keep their old values, and a test that needs them sets them itself.
    void define(uint16_t n, uint8_t top, uint8_t bottom, uint8_t left, uint8_t right) {
        ScreenWindow& w = window_table[n];
        w.top = w.saved_row = top;
        w.bottom = bottom;
        w.left = w.saved_column = left;
        w.right = right;
    }
};

}  // namespace

// The number of tones tells the bank, and the steps wrap at both ends: plus from index 4 arrives
// at 0, minus from 0 arrives at 4. Nothing is spoken and no window gets selected.
TEST_F(WindowCommandsTest, BankKeysStepRoundTheFiveBanksWithOneToneEach) {
    struct Case {
        const char* key;
        uint16_t from, to;
    };
    const Case cases[] = {
        {"ctrl+shift+equal", 0, 1}, {"ctrl+Shift_R+equal", 3, 4}, {"ctrl+shift+equal", 4, 0},
        {"ctrl+shift+minus", 0, 4}, {"ctrl+Shift_R+minus", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " from " + std::to_string(c.from));
        current_bank = c.from;
        current_window = 0;
        m.clear_output();
        press(c.key);
        EXPECT_EQ(current_bank, c.to);
        // Banks are indexed from 0 but sounded from 1, so arriving at index 4 gives five tones.
        EXPECT_EQ(m.tones().size(), c.to + 1u);
        EXPECT_EQ(said(), "");
        EXPECT_EQ(current_window, 0);
    }
    EXPECT_TRUE(app_keys.empty());
}

// One remembered position is followed through both ways of selecting a window: e with a digit in
// review mode, and alt+shift with a digit outside it.
TEST_F(WindowCommandsTest, SelectingAWindowRemembersWhereTheReviewCursorWas) {
    define(3, 10, 12, 20, 40);
    define(13, 2, 4, 5, 9);
    // Into window 3 from review mode, where the review cursor then moves.
    enter_at(30, 20);
    press_all({"e", "3"});
    EXPECT_EQ(said(), " Enter which window.  Press enter for full screen?" + end + " Entering window 3.\r" + end);
    // The column comes first here, while define takes rows first: window 3 has left 20 and top 10,
    // so its first visit starts at column 20, row 10.
    expect_cursor(20, 10);
    press_all({"Right", "Down"});
    press("Escape");
    m.clear_output();

    // Bank 2, then alt, shift and 3: window 13, at its remembered position.
    press("ctrl+shift+equal");
    // The bank index is now 1, so the digit 3 means 1 * 10 + 3 = 13.
    press("alt+shift+3");
    EXPECT_EQ(said(), " Entering window 13.\r" + end);
    EXPECT_EQ(current_window, 13);
    // Right and Down moved the cursor one cell each from the corner, to row 11 and column 21, and
    // window 3 must still hold that after window 13 was selected.
    EXPECT_EQ(window_table[3].saved_row, 11);
    EXPECT_EQ(window_table[3].saved_column, 21);
    expect_cursor(30, 20);  // the application keeps its cursor

    // The full screen, then a key that is not a digit keeps the window.
    m.clear_output();
    press("alt+Shift_R+Return");
    EXPECT_EQ(current_window, 0);
    // Back to bank index 0, so that the digit 3 means window 3 again and not 13.
    press("ctrl+shift+minus");
    press("alt+shift+3");
    EXPECT_EQ(current_window, 3);
    press("alt+shift+0");
    // Digit 0 is the tenth slot of the bank. Window 0, the full screen, is reached with Return
    // instead.
    EXPECT_EQ(current_window, 10);
    // The full-screen phrase is followed by two phrase ends, the window phrases by one. The bank
    // step between them adds nothing.
    EXPECT_EQ(said(),
              " Entering full screen." + end + end + " Entering window 3.\r" + end + " Entering window 10.\r" + end);
    EXPECT_TRUE(app_keys.empty());

    // Entered again from review mode, window 3 starts where the cursor was left.
    enter_at(30, 20);
    press_all({"e", "3"});
    expect_cursor(21, 11);
    press("Escape");
}

TEST_F(WindowCommandsTest, EnterWindowAnswers) {
    struct Case {
        const char* name;
        uint16_t bank;
        std::vector<std::string> keys;
        uint16_t window;
        std::string after_prompt;  // "-": Esc, nothing more said
    };
    // Bank index 2 turns 4 into 2 * 10 + 4 = 24 and 0 into 2 * 10 + 10 = 30. The full-screen
    // answer carries one phrase end of its own because the loop adds only the second.
    const Case cases[] = {
        {"a digit of bank 3", 2, {"4"}, 24, " Entering window 24.\r"},
        {"zero is the tenth slot", 2, {"0"}, 30, " Entering window 30.\r"},
        {"enter: full screen", 0, {"Return"}, 0, " Entering full screen." + end},
        {"a letter keeps window 5", 0, {"q"}, 5, " Entering window 5.\r"},
        {"escape keeps window 5", 0, {"Escape"}, 5, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Defining the windows anew on each pass also resets the remembered positions, which the
        // pass before has changed.
        define(5, 3, 6, 2, 60);
        define(24, 7, 8, 10, 20);
        define(30, 9, 9, 1, 80);
        current_window = 5;
        current_bank = c.bank;
        // Row 15 lies outside window 5, which spans rows 3 to 6. The position is remembered all
        // the same, as the checks at the end of the pass show.
        enter_at(40, 15);
        press("E");
        press_all(c.keys);
        std::string expected = " Enter which window.  Press enter for full screen?" + end;
        if (c.after_prompt != "-") expected += c.after_prompt + end;
        EXPECT_EQ(said(), expected);
        EXPECT_EQ(current_window, c.window);
        const ScreenWindow& w = window_table[c.window];
        // The newly defined windows open at their corner, so window 24 puts the cursor at column
        // 10, row 7. Escape at the prompt is left out, since no window is entered then.
        if (c.after_prompt != "-") expect_cursor(w.saved_column, w.saved_row);
        press("Escape");
        // The position left behind is kept for the next visit.
        EXPECT_EQ(window_table[5].saved_row, 15);
        EXPECT_EQ(window_table[5].saved_column, 40);
    }
}

// The dialogue runs window digit, first marker, second marker, then one question that depends on
// the window's size. The cases sit on both sides of that limit and cover the answers to each
// question.
TEST_F(WindowCommandsTest, DefineWindowFromMarkers) {
    struct Case {
        const char* name;
        ScreenMarker first, second;  // markers B and C
        std::vector<std::string> answers;  // after the window and marker keys
        std::string tail;               // said after the definition
        // The related field has two uses: the number of the read window when monitored is 1, or
        // the attribute of the tracking bar when monitored is 0.
        uint8_t monitored, related;
        uint8_t bar = 0x1E;  // the attribute under the review cursor
    };
    const std::string defined = " Window 24 defined from line 5, column 10 to line 5, column ";
    // Columns 10 to 25 make 16 cells and bring the monitor question; columns 10 to 26 make 17 and
    // bring the colour bar question. The read window's digit is taken in the current bank too, so
    // 7 means window 27.
    const Case cases[] = {
        {"16 cells: monitored, related window 27", {5, 10}, {5, 25}, {"7"},
         " If you want to monitor this window, type the number of its related read window. If not, just hit return. " +
             end + " Window 27 will be red when window 24 changes. " + end,
         1, 27},
        {"monitoring itself", {5, 10}, {5, 25}, {"4"},
         " If you want to monitor this window, type the number of its related read window. If not, just hit return. " +
             end + " Window 24 will be red when window 24 changes. " + end,
         1, 24},
        {"16 cells: not monitored", {5, 10}, {5, 25}, {"Return"},
         " If you want to monitor this window, type the number of its related read window. If not, just hit return. " +
             end,
         0, 0},
        {"16 cells: a letter for the read window", {5, 10}, {5, 25}, {"x"},
         " If you want to monitor this window, type the number of its related read window. If not, just hit return. " +
             end + " Invalid window number.  Monitor not set. " + end,
         0, 0},
        {"17 cells: a tracking bar", {5, 10}, {5, 26}, {"Y"},
         " Is this a color bar tracking window? Type y, for yes. " + end + " Color bar tracking set to attribute 30. " +
             end,
         0, 30},
        {"16 cells: escape at the question", {5, 10}, {5, 25}, {"Escape"},
         " If you want to monitor this window, type the number of its related read window. If not, just hit return. " +
             end,
         0, 0},
        {"a bar of attribute 0 is no bar", {5, 10}, {5, 26}, {"y"},
         " Is this a color bar tracking window? Type y, for yes. " + end + " Color bar tracking set to attribute 0. " +
             end,
         0, 0, 0x00},
        {"17 cells: no bar", {5, 10}, {5, 26}, {"n"},
         " Is this a color bar tracking window? Type y, for yes. " + end + " Color bar not set. " + end, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stale values that the definition has to replace. No case expects 9, so a related field
        // left untouched would show, also after Escape or a wrong answer.
        window_table[24].monitored = 1;
        window_table[24].related = 9;
        current_bank = 2;
        write_marker('B', c.first);
        write_marker('C', c.second);
        // The bar's attribute is taken from this cell, far from the window on row 5, so 0x1E here
        // must come back as 30.
        m.put_text(40, 20, "x", c.bar);  // the bar under the review cursor
        enter_at(40, 20);
        press_all({"w", "4", "b", "C"});
        press_all(c.answers);
        std::string heard = said();
        // The spoken bank number counts from 1, so index 2 is called bank 3.
        std::string expected = " Now in window bank 3.  Enter window number to define." + end +
                               " What is the beginning marker letter for window 24?" + end +
                               " What is the ending marker letter?" + end + defined +
                               std::to_string(c.second.column) + ". " + end + c.tail;
        EXPECT_EQ(heard, expected);
        const ScreenWindow& w = window_table[24];
        EXPECT_EQ(w.top, 5);
        EXPECT_EQ(w.bottom, 5);
        EXPECT_EQ(w.left, 10);
        EXPECT_EQ(w.right, c.second.column);
        // Two bytes a cell: 2 * (25 - 9) = 32 for 16 cells and 34 for 17.
        EXPECT_EQ(w.size, 2 * (c.second.column - 9));
        EXPECT_EQ(w.monitored, c.monitored);
        EXPECT_EQ(w.related, c.related);
        // Only a bar with a nonzero attribute has its position checked, and it starts at the
        // window's top left corner.
        if (c.related == 30) {
            EXPECT_EQ(w.bar_row, 5);
            EXPECT_EQ(w.bar_column, 10);
        }
        expect_cursor(10, 5);  // the review cursor at the new window's corner
        EXPECT_EQ(current_window, 0);
        press("Escape");
    }
    EXPECT_TRUE(app_keys.empty());
}

// Escape gives up silently at each question, while a key of the wrong kind gives up with one tone.
// Either way the window's edges and the review cursor stay put.
TEST_F(WindowCommandsTest, DefineWindowRefusalsLeaveTheWindowAsItWas) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;  // after w
        size_t tones;
    };
    const Case cases[] = {
        {"escape at the window question", {"Escape"}, 0},
        {"a letter for the window", {"q"}, 1},
        {"escape at the first marker", {"4", "Escape"}, 0},
        {"a digit for the first marker", {"4", "1"}, 1},
        {"escape at the second marker", {"4", "a", "Escape"}, 0},
        {"a digit for the second marker", {"4", "a", "2"}, 1},
    };
    click_on_stop = 0;  // only refusals sound
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define(4, 3, 4, 5, 6);
        enter_at(40, 20);
        press("w");
        press_all(c.keys);
        EXPECT_EQ(m.tones().size(), c.tones);
        const ScreenWindow& w = window_table[4];
        EXPECT_EQ(w.top, 3);
        EXPECT_EQ(w.bottom, 4);
        EXPECT_EQ(w.left, 5);
        EXPECT_EQ(w.right, 6);
        expect_cursor(40, 20);
        press("Escape");
    }
}

TEST_F(WindowCommandsTest, MarkersInEitherOrderSpanTheSameRectangle) {
    // The default markers: A top-left, Z bottom-right; given Z first.
    enter_at(40, 20);
    // Z is the bottom right corner and comes first, so the corners have to be sorted. The final n
    // answers the colour bar question, which a window this large brings up.
    press_all({"w", "1", "z", "a", "n"});
    EXPECT_NE(said().find(" Window 1 defined from line 1, column 1 to line 25, column 80. "), std::string::npos);
    const ScreenWindow& w = window_table[1];
    EXPECT_EQ(w.top, 1);
    EXPECT_EQ(w.bottom, 25);
    EXPECT_EQ(w.left, 1);
    EXPECT_EQ(w.right, 80);
    // 25 rows of 80 cells at two bytes each.
    EXPECT_EQ(w.size, 4000);
    press("Escape");
}

TEST_F(WindowCommandsTest, DefineLineWindowTakesTheCursorsWholeLine) {
    ScreenWindow& w = window_table[17];
    // The window starts as a valid monitored one, 8 cells and 16 bytes, so each field checked
    // below has to be changed by the key.
    define(17, 3, 3, 5, 12);
    w.monitored = 1;
    w.related = 12;
    w.size = 16;
    current_bank = 1;
    place_cursor(33, 9);
    // With bank index 1 the digit 7 means window 17, and the line comes from the cursor's row, 9.
    // The cursor's column, 33, plays no part.
    press("ctrl+shift+7");
    EXPECT_EQ(said(), "");
    EXPECT_TRUE(m.tones().empty());
    EXPECT_EQ(w.top, 9);
    EXPECT_EQ(w.bottom, 9);
    EXPECT_EQ(w.left, 1);
    EXPECT_EQ(w.right, 80);
    // 80 cells cannot be monitored; the remembered position moves inside.
    EXPECT_EQ(w.size, 160);
    EXPECT_EQ(w.monitored, 0);
    EXPECT_EQ(w.related, 0);
    EXPECT_EQ(w.saved_row, 9);
    EXPECT_EQ(w.saved_column, 1);
    // The right shift key does the same, and 0 means 1 * 10 + 10 = 20.
    press("ctrl+Shift_R+0");
    EXPECT_EQ(window_table[20].top, 9);
    EXPECT_EQ(window_table[20].left, 1);
    EXPECT_EQ(current_window, 0);
    EXPECT_TRUE(app_keys.empty());
}
