// Choosing a colour by its letter and moving the review cursor to the next
// cell of that colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "review/window_table.h"
#include "tests/resident_fixture.h"

namespace {

// Drives the colour search through key presses and checks the resulting speech and the review
// cursor. The screen is filled with one attribute, a few words in other attributes are written
// over it, and review mode is entered at a known cell. Keys then choose a foreground and a
// background, or repeat the last choice, and the test compares the cursor with the cell expected.
// An attribute byte holds the foreground in its low four bits and the background in its high four,
// so 0x94 is colour 4 on background 9.
enum : uint8_t { white_on_blue = 0x17, red_on_blue = 0x14, red_blinking_on_blue = 0x94 };

// Orvo resident under an application, on a screen of white text on blue.
struct ColourSearchTest : fixture::ResidentTest {
    // Covers all 25 rows of 80 columns with 0x17, so the words a test writes later are the only
    // cells in their colours.
    void prepare_screen() override {
        for (int row = 1; row <= 25; row++) m.put_text(1, row, std::string(80, 'x'), white_on_blue);
    }
    // Review mode with the review cursor at this cell.
    void enter_at(int column, int row) {
        // The BIOS cursor counts from 0 and the machine's cursor_column and cursor_row count from
        // 1, hence the subtraction. The cursor must be placed before shift+Return, because review
        // mode is expected to start at that cell.
        video_set_cursor(CursorPos{(uint8_t)(column - 1), (uint8_t)(row - 1)});
        press("shift+Return");
        ASSERT_EQ(m.cursor_column(), column);
        ASSERT_EQ(m.cursor_row(), row);
        // Drops what was spoken on entry, so later checks see only the answer to the test's own
        // keys.
        m.clear_output();
    }
};

}  // namespace

TEST_F(ColourSearchTest, FindsTheChosenColourAfterTheReviewCursor) {
    m.put_text(30, 3, "red", red_on_blue);
    m.put_text(10, 5, "red", red_on_blue);
    m.put_text(20, 8, "red", red_on_blue);
    m.put_text(40, 9, "red", red_blinking_on_blue);
    m.put_text(50, 10, "grey", 0x18);
    m.put_text(60, 11, "k", 0x02);
    struct Case {
        const char* name;
        int column, row;  // review cursor at the start
        std::vector<std::string> keys;
        int found_column, found_row;  // 0: not found, the cursor stays
    };
    // The keys are the search command, the foreground and the background. With "a", "question",
    // "b" from the top, the words on backgrounds 1 and 9 are passed by, and the first match is
    // 0x02 at column 60, row 11. From column 30, row 8, the red on blue words all lie behind the
    // cursor, so nothing is found.
    const Case cases[] = {
        {"first red word after the cursor", 40, 4, {"A", "r", "o"}, 10, 5},
        {"letters in either case", 40, 4, {"a", "R", "O"}, 10, 5},
        {"from inside a word, the next word", 11, 5, {"a", "r", "o"}, 20, 8},
        {"a word right after the cursor is passed over", 9, 5, {"a", "r", "o"}, 20, 8},
        // The blink bit belongs to the background: 9 is not ocean.
        {"blinking cells do not match ocean", 1, 9, {"a", "r", "o"}, 0, 0},
        {"any background matches the blinking cell", 1, 9, {"a", "r", "question"}, 40, 9},
        {"any foreground on black", 1, 1, {"a", "question", "b"}, 60, 11},
        {"no search again from the top", 30, 8, {"a", "r", "o"}, 0, 0},
        {"g at the foreground question is gray", 1, 1, {"a", "g", "o"}, 50, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enter_at(c.column, c.row);
        press_all(c.keys);
        if (c.found_column) {
            // The spaces matter: " found " cannot match "Color not found.", where a full stop
            // follows the word.
            EXPECT_TRUE(said_text(" found ")) << said();
            EXPECT_FALSE(said_text("Color not found.")) << said();
            EXPECT_EQ(m.cursor_column(), c.found_column);
            EXPECT_EQ(m.cursor_row(), c.found_row);
        } else {
            EXPECT_TRUE(said_text("Color not found. Cursor unchanged. ")) << said();
            EXPECT_EQ(m.cursor_column(), c.column);
            EXPECT_EQ(m.cursor_row(), c.row);
        }
        // Leaves review mode so that the next case can enter it again from its own cell.
        press("Escape");
        EXPECT_TRUE(app_keys.empty());
    }
}

TEST_F(ColourSearchTest, CtrlARepeatsTheLastSearchFromTheNewPosition) {
    m.put_text(10, 5, "red", red_on_blue);
    m.put_text(20, 8, "red", red_on_blue);
    m.put_text(5, 12, "plain", 0x07);
    enter_at(1, 1);
    // Before any choice the search is for white on black.
    press("ctrl+a");
    EXPECT_EQ(m.cursor_column(), 5);
    EXPECT_EQ(m.cursor_row(), 12);
    // The search only runs forward, so from row 12 the red words on rows 5 and 8 would be missed
    // without going back first.
    press("ctrl+Home");
    press_all({"a", "r", "o"});
    EXPECT_EQ(m.cursor_column(), 10);
    EXPECT_EQ(m.cursor_row(), 5);
    m.clear_output();
    press("ctrl+a");
    // The repeat starts from the hit at column 10, row 5, and must move on to the next word
    // instead of stopping on the same one.
    EXPECT_EQ(m.cursor_column(), 20);
    EXPECT_EQ(m.cursor_row(), 8);
    EXPECT_TRUE(said_text(" found ")) << said();
    m.clear_output();
    press("ctrl+a");
    EXPECT_TRUE(said_text("Color not found. Cursor unchanged. ")) << said();
    EXPECT_EQ(m.cursor_column(), 20);
    EXPECT_EQ(m.cursor_row(), 8);
    press("Escape");
}

TEST_F(ColourSearchTest, TheQuestionsNameTheChoiceListTheColoursAndRefuseOthers) {
    m.put_text(10, 5, "red", red_on_blue);
    enter_at(1, 1);
    press("a");
    EXPECT_TRUE(said_text("What is the foreground color. hit return for a color list, question mark to match any "
                          "color, or escape to cancel. "));
    m.clear_output();
    press("Return");
    std::string all16 = "To select a foreground, type the first letter of the color. ";
    EXPECT_TRUE(said_text(all16)) << said();
    EXPECT_TRUE(said_text(" violet ")) << said();
    EXPECT_TRUE(said_text(" ivory ")) << said();
    // A refused letter leaves the question open: the "r" that follows is taken as the foreground
    // without the command being given again.
    press("z");  // no colour has z
    EXPECT_TRUE(said_text("Invalid color. Try again. ")) << said();
    m.clear_output();
    press("r");
    EXPECT_TRUE(said_text(" foreground,  red ")) << said();
    EXPECT_TRUE(said_text("What is the background color, hit return for a color list, question mark to match any "
                          "color, escape to cancel. "));
    m.clear_output();
    // Only the character counts: Ctrl+M lists like Enter, and the background
    // list stops at white.
    press("ctrl+m");
    EXPECT_TRUE(said_text("To select a background, type the first letter of the color. ")) << said();
    EXPECT_TRUE(said_text(" white ")) << said();
    EXPECT_FALSE(said_text(" gray ")) << said();
    m.clear_output();
    press("g");  // gray is colour 8: no background
    EXPECT_TRUE(said_text("Invalid color. Try again. ")) << said();
    EXPECT_FALSE(said_text(" background,")) << said();
    m.clear_output();
    press("o");
    EXPECT_TRUE(said_text(" background,  ocean ")) << said();
    EXPECT_TRUE(said_text(" found ")) << said();
    EXPECT_EQ(m.cursor_column(), 10);
    EXPECT_EQ(m.cursor_row(), 5);
    press("Escape");
}

TEST_F(ColourSearchTest, EscapeAtEitherQuestionCancelsWithoutSearching) {
    m.put_text(10, 5, "red", red_on_blue);
    // The first list cancels at the foreground question, the second after red has been chosen, at
    // the background question.
    for (const std::vector<std::string>& keys : {std::vector<std::string>{"a", "Escape"},
                                                 std::vector<std::string>{"a", "r", "Escape"}}) {
        SCOPED_TRACE(keys.size());
        enter_at(3, 3);
        press_all(keys);
        // Without surrounding spaces this catches both outcomes, a hit and "Color not found.", so
        // it shows that no search ran at all.
        EXPECT_FALSE(said_text("found")) << said();
        EXPECT_FALSE(said_text(" background,")) << said();
        EXPECT_EQ(m.cursor_column(), 3);
        EXPECT_EQ(m.cursor_row(), 3);
        // Still in review mode: the next key is a command.
        press("Right");
        EXPECT_EQ(m.cursor_column(), 4);
        press("Escape");
        EXPECT_TRUE(app_keys.empty());
    }
}

// The starting cell, column 12 on row 5, is the last letter of the first red word, so the search
// has to leave that word as well as respect the window.
TEST_F(ColourSearchTest, TheSearchStaysInsideTheCurrentWindow) {
    m.put_text(10, 5, "red", red_on_blue);   // inside, before the cursor
    m.put_text(40, 6, "red", red_on_blue);   // outside, right of the window
    m.put_text(15, 7, "red", red_on_blue);   // inside, on a later row
    // The first four values are top, bottom, left and right: rows 5 to 10, columns 5 to 20. Column
    // 40 on row 6 is therefore skipped and column 15 on row 7 is the hit.
    window_table[1] = ScreenWindow{5, 10, 5, 20, 1, 1, 0, 0, 0, 0, 192};
    current_window = 1;
    enter_at(12, 5);
    press_all({"a", "r", "o"});
    EXPECT_EQ(m.cursor_column(), 15);
    EXPECT_EQ(m.cursor_row(), 7);
    m.clear_output();
    // Neither the word outside the window nor the one earlier inside it may be taken, so the
    // repeat finds nothing and the cursor stays.
    press("ctrl+a");
    EXPECT_TRUE(said_text("Color not found. Cursor unchanged. ")) << said();
    EXPECT_EQ(m.cursor_column(), 15);
    EXPECT_EQ(m.cursor_row(), 7);
    press("Escape");
}
