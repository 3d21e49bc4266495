// Searching the current window for a text, and searching again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "review/window_table.h"
#include "tests/resident_fixture.h"

namespace {

struct TextSearchTest : fixture::ResidentTest {
    void prepare_screen() override {
        m.put_text(1, 3, "Save the file");
        m.put_text(20, 6, "then SAVE it");
        m.put_text(73, 9, "press sa");  // sa in the last two columns
        m.put_text(1, 10, "ve now");    // save across the row end
        m.put_text(77, 25, "save");     // ends in the last cell
    }
    void enter_at(int column, int row) {
        video_set_cursor(CursorPos{(uint8_t)(column - 1), (uint8_t)(row - 1)});
        press("shift+Return");
        ASSERT_EQ(m.cursor_column(), column);
        ASSERT_EQ(m.cursor_row(), row);
        m.clear_output();
    }
    void type(const std::string& text) {
        for (char c : text) press(c == ' ' ? std::string("space") : std::string(1, c));
    }
    void search_for(const std::string& text) {
        press("f");
        type(text);
        press("Return");
    }
};

}  // namespace

TEST_F(TextSearchTest, FindsTheNextOccurrenceIgnoringCase) {
    struct Case {
        const char* name;
        int column, row;
        const char* text;
        int found_column, found_row;  // 0: not found, the cursor returns
    };
    const Case cases[] = {
        {"lower case finds Save", 1, 1, "save", 1, 3},
        {"upper case finds save", 1, 1, "SAVE", 1, 3},
        {"the cell under the cursor never starts a match", 1, 3, "save", 25, 6},
        {"a match right after the cursor", 24, 6, "save", 25, 6},
        {"across the end of a row", 30, 6, "save", 79, 9},
        {"not the one ending in the last cell", 2, 10, "save", 0, 0},
        {"not ending in the last cell but one", 2, 10, "sav", 0, 0},
        {"no search again from the top", 2, 10, "the file", 0, 0},
        {"several words", 1, 1, "the file", 6, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enter_at(c.column, c.row);
        search_for(c.text);
        EXPECT_TRUE(said_text("Enter the search text. Press escape to cancel. ")) << said();
        if (c.found_column) {
            EXPECT_TRUE(said_text(" found. ")) << said();
            EXPECT_FALSE(said_text(" not found. ")) << said();
            expect_cursor(c.found_column, c.found_row);
        } else {
            EXPECT_TRUE(said_text(" not found. ")) << said();
            expect_cursor(c.column, c.row);
        }
        press("Escape");
    }
    EXPECT_TRUE(app_keys.empty());
}

TEST_F(TextSearchTest, CtrlFSearchesAgainAndTheTextIsTheNextDefault) {
    enter_at(1, 1);
    search_for("save");
    expect_cursor(1, 3);
    m.clear_output();
    press("ctrl+f");
    expect_cursor(25, 6);
    EXPECT_TRUE(said_text(" found. ")) << said();
    press("ctrl+f");
    expect_cursor(79, 9);
    m.clear_output();
    press("ctrl+f");
    EXPECT_TRUE(said_text(" not found. ")) << said();
    expect_cursor(79, 9);
    // Enter alone keeps the previous text.
    press("ctrl+Home");
    press("f");
    press("Return");
    expect_cursor(1, 3);
    press("Escape");
}

TEST_F(TextSearchTest, AnEmptyTextIsFoundOneCellOn) {
    enter_at(10, 4);
    press("ctrl+f");  // nothing searched yet
    EXPECT_TRUE(said_text(" found. ")) << said();
    expect_cursor(11, 4);
    press("Escape");
}

TEST_F(TextSearchTest, EscapeCancelsAndKeepsTheCursorAndTheText) {
    enter_at(1, 1);
    search_for("save");
    m.clear_output();
    press("f");
    type("zzz");
    press("Escape");
    EXPECT_FALSE(said_text("found")) << said();
    expect_cursor(1, 3);
    press("ctrl+f");  // still the old text
    expect_cursor(25, 6);
    press("Escape");
}

TEST_F(TextSearchTest, AKeyStopsTheSearchAndIsTheNextCommand) {
    enter_at(1, 1);
    press("f");
    type("save");
    m.clear_output();
    // Down arrives while the search runs: it stops before reaching Save,
    // and then moves the review cursor from where it was. (Plain Right and
    // Left are reading keys in review mode and never reach the buffer.)
    m.key("Return");
    m.key("Down");
    m.ticks(1);
    m.run();
    EXPECT_TRUE(said_text(" not found. ")) << said();
    expect_cursor(1, 2);
    press("Escape");
    EXPECT_TRUE(app_keys.empty());
}

TEST_F(TextSearchTest, TheSearchStaysInsideTheCurrentWindow) {
    window_table[1] = ScreenWindow{2, 8, 1, 10, 1, 1, 0, 0, 0, 0, 140};
    current_window = 1;
    enter_at(1, 2);
    search_for("save");  // Save on row 3; SAVE at column 25 is outside
    expect_cursor(1, 3);
    m.clear_output();
    press("ctrl+f");
    EXPECT_TRUE(said_text(" not found. ")) << said();
    expect_cursor(1, 3);
    press("Escape");
}
