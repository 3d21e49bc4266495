// Reading units on the screen itself: sentence ends, the direct engine and
// line reading, by what is spoken and where the cursors end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "review/reading_units.h"
#include "review/review_cursor.h"
#include "review/window_table.h"
#include "speech/speech_state.h"

namespace {

// Puts text on a simulated screen, places the cursor and compares what is spoken, and where the
// cursor ends, with what is expected. The sentence end tests call at_sentence_end straight on a
// bare machine; the others press keys while the program is resident, and read the first serial
// port, where a phrase is closed by the two characters held here. Direct reading must give the
// application its cursor back and let the key through to it, whereas the review keys move the
// cursor and are kept from it.
const std::string end = "\r ";

// ORVO resident under an application that records the keys it reads; the
// screen blank but for what a test writes.
struct Desk {
    sim::Machine m;
    std::vector<uint16_t> app_keys;
    // The output is cleared last, so that nothing recorded during the start or while the screen is
    // prepared counts as said by a test.
    Desk() {
        m.start_orvo("other 1");
        for (int r = 1; r <= 25; r++) m.put_text(1, r, std::string(80, ' '));
        m.start_application(sim::apps::key_reader(&app_keys));
        m.clear_output();
    }
    // Tests count columns and rows from 1 and the BIOS from 0: place(5, 5) sets the cursor to 4,
    // 4.
    void place(int column, int row) { video_set_cursor(CursorPos{(uint8_t)(column - 1), (uint8_t)(row - 1)}); }
    // The tick comes after the key and run after both, so that the key has been dealt with when
    // this returns.
    void press(const std::string& key) {
        m.key(key);
        m.ticks(1);
        m.run();
    }
    // Gives all that was sent since the last clear_output, not just what the latest key caused; a
    // test that presses several keys clears in between.
    std::string said() const { return m.serial_output(0); }
    // The rows come before the columns, and the top and left edges are stored a second time after
    // the four edges. use_window(1, 3, 3, 5, 10) makes row 3, columns 5 to 10, the current window.
    void use_window(uint16_t n, uint8_t top, uint8_t bottom, uint8_t left, uint8_t right) {
        window_table[n] = ScreenWindow{top, bottom, left, right, top, left, 0, 0, 0, 0, 0};
        current_window = n;
    }
};

}  // namespace

TEST(ReadingUnits, SentenceEnds) {
    struct Case {
        const char* what;
        std::string row_text;  // row 5 from column 1; the cursor on column 5
        uint16_t result;
    };
    // The two cells after the mark decide. In "abcd. x" column 6 is blank but column 7 is a
    // letter, so the answer is 0; a quote may stand in for either blank. The code 0 row gives its
    // length, 8, because the string would otherwise end at its first zero byte.
    const Case cases[] = {
        {"two blanks", "abcd.  x", 1},
        {"a blank and a letter", "abcd. x", 0},
        {"a quote and a blank", "abcd.\" x", 1},
        {"a blank and a quote", "abcd. \"x", 1},
        {"question mark", "abcd?  x", 1},
        {"exclamation mark", "abcd!  x", 1},
        {"code 0 counts as a blank", std::string("abcd.\0\0x", 8), 1},
        {"no sentence end character", "abcde  x", 0},
        {"comma", "abcd,  x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Machine m;
        m.put_text(1, 5, c.row_text + std::string(80 - c.row_text.size(), ' '));
        review_cursor = ReviewCursor{5, 5};
        EXPECT_EQ(at_sentence_end(), c.result);
        // The test looks ahead of the cursor, and a caller walking cell by cell relies on finding
        // the cursor unmoved.
        EXPECT_EQ(review_cursor.column, 5);
        EXPECT_EQ(review_cursor.row, 5);
    }
}

TEST(ReadingUnits, SentenceEndsAtTheWindowsEdges) {
    sim::Machine m;
    // Rows 5 and 6, columns 11 to 20; both texts below are ten characters long and so fill their
    // rows from edge to edge.
    window_table[2] = ScreenWindow{5, 6, 11, 20, 5, 11, 0, 0, 0, 0, 0};
    current_window = 2;
    m.put_text(11, 5, "x        .");
    m.put_text(11, 6, "  y      .");
    struct Case {
        const char* what;
        uint8_t column, row;
        uint16_t result;
    };
    // What follows a cell is judged inside the window. After the full stop at column 20 of row 5
    // come columns 11 and 12 of row 6, both blank, so it ends a sentence; after the one at column
    // 20 of row 6 nothing follows. The top-left cell counts although it holds an x.
    const Case cases[] = {
        {"any character in the top-left cell", 11, 5, 1},
        {"a full stop in the last column: the next row's first cells", 20, 5, 1},
        {"a full stop in the bottom-right cell", 20, 6, 0},
        {"an ordinary cell", 12, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        review_cursor = ReviewCursor{c.column, c.row};
        EXPECT_EQ(at_sentence_end(), c.result);
        EXPECT_EQ(review_cursor.column, c.column);
        EXPECT_EQ(review_cursor.row, c.row);
    }
}

TEST(ReadingUnits, DirectWordReadingLeavesTheKeyToTheApplication) {
    struct Case {
        const char* what;
        int column;
        std::string said;
    };
    // On this row "one" starts at column 2, "two" at 6 and "three" at 10. The blank after a word
    // is spoken with it.
    const Case cases[] = {
        {"on the blank before a word", 5, "two " + end},
        {"inside a word: the next one", 2, "two " + end},
        {"at the start of a word: the next one", 6, "three " + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desk d;
        d.m.put_text(1, 5, " one two three");
        d.place(c.column, 5);
        d.press("ctrl+shift+q");
        // Tones add up over the test: one after switching on, three once direct reading has been
        // switched off again.
        EXPECT_EQ(d.m.tones().size(), 1u);
        d.press("ctrl+Right");
        EXPECT_EQ(d.said(), c.said);
        EXPECT_EQ(d.m.cursor_column(), c.column);
        EXPECT_EQ(d.m.cursor_row(), 5);
        // 0x7400 is the BIOS code of ctrl+Right. The list holds nothing else, so the key that
        // switched direct reading on was kept from the application.
        EXPECT_EQ(d.app_keys, std::vector<uint16_t>{0x7400});
        d.press("ctrl+Shift_R+q");
        EXPECT_EQ(d.m.tones().size(), 3u);
        EXPECT_EQ(direct_reading, 0u);
    }
}

TEST(ReadingUnits, DirectReadingOtherUnits) {
    struct Case {
        const char* key;
        int column, row;
        std::string said;
    };
    // "two." fills columns 6 to 9, "Second" starts at 12 and its sentence ends at 22. From column
    // 17 the current sentence is read from right behind the full stop at 9, hence the two leading
    // blanks; from column 3 the next sentence starts at its first letter.
    const Case cases[] = {
        // A full stop is part of a word.
        {"ctrl+Left", 12, 5, "two. " + end},
        // The cell that meets the last step ends the walk unspoken.
        {"ctrl+KP_Begin", 7, 5, "two." + end},
        {"alt+Right", 3, 5, "Second one" + end},
        {"alt+KP_Begin", 17, 5, "  Second one" + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Desk d;
        // Set directly rather than by its key, so that this test depends on the reading keys
        // alone.
        direct_reading = 1;
        d.m.put_text(1, 5, " one two.  Second one.  Third");
        d.place(c.column, c.row);
        d.press(c.key);
        EXPECT_EQ(d.said(), c.said);
        EXPECT_EQ(d.m.cursor_column(), c.column);
        EXPECT_EQ(d.m.cursor_row(), c.row);
    }
}

// The word fills columns 4 to 10 and so ends in the window's last cell, yet its final letter is
// spoken too. No word follows it, so ctrl+Right from inside it reads the word itself from its
// start.
TEST(ReadingUnits, DirectReadingOfTheWindowsLastWordIsCarriedOverTheCorner) {
    Desk d;
    d.use_window(1, 5, 5, 1, 10);
    d.m.put_text(1, 5, "ab cdefghi");
    d.place(5, 5);
    direct_reading = 1;
    d.press("ctrl+Right");
    EXPECT_EQ(d.said(), "cdefghi" + end);
    EXPECT_EQ(d.m.cursor_column(), 5);
}

TEST(ReadingUnits, AKeyWaitingStopsADirectReadingAndIsConsumed) {
    sim::Machine m;
    m.start_orvo("other 1");
    for (int r = 1; r <= 25; r++) m.put_text(1, r, std::string(80, ' '));
    m.put_text(1, 5, " one two three four");
    // Counted from 0, so this is column 2 of row 5, the start of "one".
    video_set_cursor(CursorPos{1, 4});
    direct_reading = 1;
    m.polls_per_tick = 1;
    m.key("a");
    m.ticks(1);
    m.key("ctrl+Right");
    m.ticks(1);
    m.clear_output();
    // Busy for a while, so that both keys arrive while it reads none.
    std::vector<uint16_t> keys;
    m.start_application([&] {
        for (int i = 0; i < 10; i++) bios_tick_count();
        uint16_t key;
        while (keyboard_peek(key)) keys.push_back(keyboard_read());
    });
    // The waiting "a" was taken when it stopped the reading, which leaves the application just the
    // ctrl+Right.
    EXPECT_EQ(keys, std::vector<uint16_t>{0x7400});
    // A search and not a comparison with nothing: some letters may have gone out before the key
    // was noticed, but not the whole word.
    EXPECT_EQ(m.serial_output(0).find("two"), std::string::npos) << m.serial_output(0);
    EXPECT_EQ(m.cursor_column(), 2);
}

TEST(ReadingUnits, CurrentLineFromTheScreensFirstColumn) {
    Desk d;
    d.use_window(1, 3, 3, 5, 10);
    d.m.put_text(1, 3, "abcdefghijkl");
    d.place(7, 3);
    d.press("alt+Return");
    // Reading starts at column 1 although the window starts at 5, and stops at column 9, one short
    // of the window's right edge.
    EXPECT_EQ(d.said(), "abcdefghi" + end);
    EXPECT_EQ(d.m.cursor_column(), 7);
    EXPECT_EQ(d.m.cursor_row(), 3);
    d.m.clear_output();
    d.press("ctrl+shift+KP_Begin");
    EXPECT_EQ(d.said(), "abcdefghi" + end);
    EXPECT_TRUE(d.app_keys.empty());
}

TEST(ReadingUnits, ReviewKeysReadLines) {
    Desk d;
    d.m.put_text(1, 8, "line eight");
    d.m.put_text(1, 9, "line nine");
    d.m.put_text(1, 3, "line three");
    d.place(30, 10);
    d.press("shift+Return");
    d.m.clear_output();
    // The line above, the cursor left at its start.
    d.press("ctrl+Return");
    // Nine letters and 70 blanks make 79 cells: the last of the row's 80 is not spoken.
    EXPECT_EQ(d.said(), "line nine" + std::string(70, ' ') + end);
    EXPECT_EQ(d.m.cursor_column(), 1);
    EXPECT_EQ(d.m.cursor_row(), 9);
    d.press("ctrl+Return");
    EXPECT_EQ(d.m.cursor_row(), 8);
    // A numbered line: jumped to and read.
    d.m.clear_output();
    d.press("r");
    d.press("3");
    EXPECT_NE(d.said().find("line three" + std::string(69, ' ') + end), std::string::npos) << d.said();
    // Unlike ctrl+Return, reading a numbered line leaves the cursor on the row after it, which is
    // why the cancelled command below reads the blank row 4.
    EXPECT_EQ(d.m.cursor_row(), 4);
    // Cancelled: read from where the cursor stands.
    d.m.clear_output();
    d.press("R");
    d.press("Escape");
    EXPECT_NE(d.said().find(std::string(79, ' ') + end), std::string::npos);
    d.press("Escape");
    EXPECT_TRUE(d.app_keys.empty());
}

TEST(ReadingUnits, KeypadFiveInReaderModes) {
    struct Case {
        const char* key;
        uint16_t mode;
        uint8_t shift;
        bool reaches_application;
    };
    // With Num Lock on, the key reaches the application in both modes. Without it, mode 2 keeps
    // the key with or without Shift, while mode 1 lets the shifted key through.
    const Case cases[] = {
        {"KP_Begin", 2, 0, false},  // asks the tracking pass instead
        {"shift+KP_Begin", 2, 0, false},
        {"shift+KP_Begin", 1, 0, true},
        {"KP_Begin", 2, shift_num_lock, true},
        {"KP_Begin", 1, shift_num_lock, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " in mode " + std::to_string(c.mode));
        Desk d;
        reader_mode = c.mode;
        d.m.set_shift_state(c.shift);
        d.press(c.key);
        EXPECT_EQ(!d.app_keys.empty(), c.reaches_application);
        EXPECT_EQ(d.said(), "");
    }
}
