// The review cursor over the screen: moves inside the current window, the
// screen read, and the speech of single cells.
#include <gtest/gtest.h>

#include <string>

#include "core/review_mode.h"
#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "review/review_cursor.h"
#include "review/window_table.h"
#include "speech/speech_state.h"

namespace {

// Orvo resident with the generic definition on COM1 (phrases end with CR,
// blank), and nothing recorded yet.
struct ReviewCursorTest : ::testing::Test {
    sim::Machine m;
    void SetUp() override {
        m.start_orvo("other 1");
        m.clear_output();
    }
    // Sets the four edges and leaves the window's other fields as they are.
    void use_window(uint16_t number, uint8_t top, uint8_t bottom, uint8_t left, uint8_t right) {
        ScreenWindow& w = window_table[number];
        w.top = top;
        w.bottom = bottom;
        w.left = left;
        w.right = right;
        current_window = number;
    }
    // Moves the hardware cursor along, so that a test starts with both cursors on the same cell. A
    // position off the screen would leave the hardware cursor behind.
    void put_review_cursor(uint8_t column, uint8_t row) {
        review_cursor.column = column;
        review_cursor.row = row;
        place_hardware_cursor();
    }
    std::string spoken() const { return m.serial_output(0); }
};

struct Rect {
    uint8_t top, bottom, left, right;
};
const Rect full_screen = {1, 25, 1, 80};
// Rows 5 to 8, columns 10 to 20: no edge coincides with the screen's, so a move that used the
// screen's limits would show.
const Rect box = {5, 8, 10, 20};

// The moves share one signature, which lets the table hold them as plain function pointers; the
// test passes 0 to all of them.
struct MoveCase {
    const char* what;
    Rect window;
    uint8_t column, row;
    uint16_t (*move)(uint16_t);
    uint8_t end_column, end_row;
    const char* speech;
};

// A sideways move past an edge goes on in the neighbouring row: in the box, right from column 20
// of row 6 gives column 10 of row 7. A cursor outside obeys the same tests: column 30 is already
// past the right edge, so right from row 6 also lands on column 10 of row 7, but on the bottom row
// it stays. Down from row 2 simply gives row 3, still above the box. Home and end are the moves
// that speak.
const MoveCase move_cases[] = {
    {"right inside a row", full_screen, 5, 3, cursor_right, 6, 3, ""},
    {"right at the right edge wraps to the next row", full_screen, 80, 3, cursor_right, 1, 4, ""},
    {"right on the last cell stays", full_screen, 80, 25, cursor_right, 80, 25, ""},
    {"left inside a row", full_screen, 5, 3, cursor_left, 4, 3, ""},
    {"left at the left edge wraps to the row above", full_screen, 1, 3, cursor_left, 80, 2, ""},
    {"left on the first cell stays", full_screen, 1, 1, cursor_left, 1, 1, ""},
    {"down", full_screen, 7, 24, cursor_down, 7, 25, ""},
    {"down on the bottom row stays", full_screen, 7, 25, cursor_down, 7, 25, ""},
    {"up", full_screen, 7, 2, cursor_up, 7, 1, ""},
    {"up on the top row stays", full_screen, 7, 1, cursor_up, 7, 1, ""},
    {"window: right at its right column wraps to its left", box, 20, 6, cursor_right, 10, 7, ""},
    {"window: right on its last cell stays", box, 20, 8, cursor_right, 20, 8, ""},
    {"window: left at its left column wraps to its right", box, 10, 6, cursor_left, 20, 5, ""},
    {"window: left on its first cell stays", box, 10, 5, cursor_left, 10, 5, ""},
    {"window: down on its bottom row stays", box, 12, 8, cursor_down, 12, 8, ""},
    {"window: up on its top row stays", box, 12, 5, cursor_up, 12, 5, ""},
    {"window: line start", box, 15, 6, cursor_line_start, 10, 6, ""},
    {"window: line end", box, 15, 6, cursor_line_end, 20, 6, ""},
    {"window: home", box, 15, 7, cursor_window_home, 10, 5, " Home.\r "},
    {"window: end is the bottom row's left cell", box, 15, 6, cursor_window_end, 10, 8, " End. \r "},
    {"outside the window: right wraps by the row test", box, 30, 6, cursor_right, 10, 7, ""},
    {"outside the window on its bottom row: right stays", box, 30, 8, cursor_right, 30, 8, ""},
    {"outside the window: down from above it", box, 30, 2, cursor_down, 30, 3, ""},
};

}  // namespace

TEST_F(ReviewCursorTest, MovesKeepToTheWindowAndTakeTheHardwareCursorAlong) {
    for (const MoveCase& c : move_cases) {
        SCOPED_TRACE(c.what);
        use_window(3, c.window.top, c.window.bottom, c.window.left, c.window.right);
        put_review_cursor(c.column, c.row);
        // Cleared after the cursor is placed, so that what is heard comes from the move alone.
        m.clear_output();
        c.move(0);
        EXPECT_EQ(review_cursor.column, c.end_column);
        EXPECT_EQ(review_cursor.row, c.end_row);
        EXPECT_EQ(m.cursor_column(), c.end_column);
        EXPECT_EQ(m.cursor_row(), c.end_row);
        EXPECT_EQ(spoken(), c.speech);
        // A move that is stopped at an edge gives no warning tone.
        EXPECT_TRUE(m.tones().empty());
    }
}

TEST_F(ReviewCursorTest, AnUndefinedWindowIsTheFullScreen) {
    // Limits of columns 1 to 80 and rows 1 to 25 apply: right from column 80 of row 12 wraps to
    // row 13, and the window's end is column 1 of row 25.
    current_window = 37;  // never defined
    put_review_cursor(80, 12);
    cursor_right();
    EXPECT_EQ(m.cursor_column(), 1);
    EXPECT_EQ(m.cursor_row(), 13);
    cursor_window_end();
    EXPECT_EQ(m.cursor_column(), 1);
    EXPECT_EQ(m.cursor_row(), 25);
}

TEST_F(ReviewCursorTest, ACursorOffTheScreenLeavesTheHardwareCursorAndReadsThePreviousCell) {
    m.put_text(4, 2, "Q", 0x1E);
    put_review_cursor(4, 2);
    // The attribute is the high byte and the character the low one: 0x1E and "Q", 0x51, give
    // 0x1E51.
    EXPECT_EQ(read_cell(), 0x1E51);
    EXPECT_EQ(read_cell_char(), 'Q');
    use_window(2, 1, 25, 1, 80);
    // Row 0 lies above the screen. The hardware cursor stays at column 4, row 2, and the reads
    // repeat the last cell read instead of failing, so a caller can't tell from the value that the
    // cursor was off the screen.
    review_cursor.row = 0;
    review_cursor.column = 9;
    place_hardware_cursor();
    EXPECT_EQ(m.cursor_column(), 4);
    EXPECT_EQ(m.cursor_row(), 2);
    EXPECT_EQ(read_cell(), 0x1E51);
    EXPECT_EQ(read_cell_char(), 'Q');
    review_cursor.row = 3;
    review_cursor.column = 81;
    EXPECT_EQ(read_cell(), 0x1E51);
}

TEST_F(ReviewCursorTest, ScreenReadRefusesRectanglesOffTheScreenOrInverted) {
    struct Refused {
        const char* what;
        uint8_t left, top, right, bottom;
        uint16_t size;
    };
    // The numbers are left, top, right, bottom and the buffer's size in bytes. A cell takes two
    // bytes, so the two cells of the last row need 4 and a size of 3 is refused.
    const Refused cases[] = {
        {"column 0", 0, 1, 1, 1, 2},   {"row 0", 1, 0, 1, 1, 2},       {"column 81", 81, 1, 81, 1, 2},
        {"row 26", 1, 26, 1, 26, 2},   {"left after right", 6, 1, 5, 1, 4}, {"top below bottom", 1, 6, 1, 5, 4},
        {"buffer too small", 1, 1, 2, 1, 3},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        // The filler shows that a refused read writes nothing at all, not even the part that would
        // have fitted.
        uint8_t out[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        EXPECT_FALSE(read_screen(c.left, c.top, c.right, c.bottom, out, c.size));
        for (uint8_t b : out) EXPECT_EQ(b, 0xAA);
    }
}

TEST_F(ReviewCursorTest, ScreenReadGivesCellsRowByRowThroughMemoryOrTheBios) {
    m.put_text(79, 24, "ab", 0x1E);
    m.put_text(79, 25, "cd", 0x47);
    video_set_cursor(CursorPos{3, 7});
    // Two rows of two cells from the screen's bottom-right corner, each cell as character and then
    // attribute.
    const uint8_t expected[8] = {'a', 0x1E, 'b', 0x1E, 'c', 0x47, 'd', 0x47};
    // Both ways of reading must give the same bytes, whichever one the setting selects.
    for (uint8_t direct : {1, 0}) {
        SCOPED_TRACE(direct ? "video memory" : "BIOS");
        direct_video = direct;
        uint8_t out[8] = {};
        ASSERT_TRUE(read_screen(79, 24, 80, 25, out, sizeof out));
        for (int i = 0; i < 8; i++) EXPECT_EQ(out[i], expected[i]) << i;
        // The BIOS reads the character under the cursor, so that way has to move the cursor from
        // cell to cell and put it back at column 4, row 8.
        EXPECT_EQ(m.cursor_column(), 4);
        EXPECT_EQ(m.cursor_row(), 8);
    }
}

TEST_F(ReviewCursorTest, MonochromeModeReadsTheMonochromeSegment) {
    m.set_video_mode(7);
    m.byte_at(0xB0000) = 'M';
    m.byte_at(0xB0001) = 0x70;
    // A decoy in the colour segment: reading the wrong segment would give "C" in place of "M".
    m.byte_at(0xB8000) = 'C';
    put_review_cursor(1, 1);
    EXPECT_EQ(read_cell(), 0x704D);
    m.set_video_mode(3);
    // Written again because setting a video mode may clear the screen.
    m.byte_at(0xB8000) = 'C';
    m.byte_at(0xB8001) = 0x07;
    EXPECT_EQ(read_cell(), 0x0743);
}

TEST_F(ReviewCursorTest, CellReadsFollowTheColumnCountTheBiosKeeps) {
    struct Case {
        const char* what;
        uint8_t mode, columns, column, row;
        bool on_screen;
    };
    const Case cases[] = {
        {"80 columns, first cell", 3, 80, 1, 1, true},
        {"80 columns, last cell", 3, 80, 80, 25, true},
        {"40 columns, second row", 1, 40, 3, 2, true},
        {"40 columns, last cell", 1, 40, 40, 25, true},
        {"40 columns, column 41", 1, 40, 41, 2, false},
        {"monochrome, last cell", 7, 80, 80, 25, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.set_video_mode(c.mode);
        // This byte of the BIOS data area holds the number of columns, and it both places a cell
        // in memory and decides whether a column is on the screen.
        m.byte_at(0x44A) = c.columns;
        uint32_t base = c.mode == 7 ? 0xB0000 : 0xB8000;
        // Column 3 of row 2 on 40 columns is at (40 + 2) * 2 = 84 bytes; with 80 columns assumed
        // it would be 164. Column 41 of row 2 comes to 160, which is really the first cell of row
        // 3, so reading it would wrongly find the "Z".
        uint32_t at = base + ((c.row - 1) * c.columns + (c.column - 1)) * 2;
        m.byte_at(at) = 'Z';
        m.byte_at(at + 1) = 0x1F;
        // A cell off the screen reads as the one read before it.
        put_review_cursor(2, 1);
        m.byte_at(base + 2) = 'A';
        m.byte_at(base + 3) = 0x07;
        EXPECT_EQ(read_cell(), 0x0741);
        EXPECT_EQ(read_cell_char(), 'A');
        put_review_cursor(c.column, c.row);
        uint16_t expected = c.on_screen ? 0x1F5A : 0x0741;
        EXPECT_EQ(read_cell(), expected);
        EXPECT_EQ(read_cell_char(), (uint8_t)expected);
        uint8_t out[2] = {};
        // Unlike read_cell, the screen read reports a cell off the screen by returning false.
        EXPECT_EQ(read_screen(c.column, c.row, c.column, c.row, out, sizeof out), c.on_screen);
        if (c.on_screen) {
            // The character comes first in the buffer, so it forms the low byte.
            EXPECT_EQ(out[0] | out[1] << 8, 0x1F5A);
        }
    }
    m.set_video_mode(3);
    m.byte_at(0x44A) = 80;
}

TEST_F(ReviewCursorTest, CellSpeechSkipsHighCharactersUnlessAsked) {
    struct Case {
        uint8_t character;
        uint8_t high_characters;
        bool spoken;
    };
    // The limit lies between 128 and 129: 128 is still spoken with the option off, and from 129 on
    // a character needs the option.
    const Case cases[] = {
        {'x', 0, true}, {128, 0, true}, {129, 0, false}, {255, 0, false}, {129, 1, true}, {255, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        m.put_text(1, 1, std::string(1, (char)c.character), 0x07);
        put_review_cursor(1, 1);
        speak_high_characters = c.high_characters;
        m.clear_output();
        speak_cell();
        EXPECT_EQ(spoken(), c.spoken ? std::string(1, (char)c.character) : "");
    }
}

TEST_F(ReviewCursorTest, CellSpeechIsSilentWhileMuted) {
    m.put_text(1, 1, "x");
    put_review_cursor(1, 1);
    cell_speech_muted = 1;
    speak_cell();
    EXPECT_EQ(spoken(), "");
    // Speaks in spite of the mute and leaves the mute as it was, so the speak_cell after it adds
    // nothing to the "y".
    EXPECT_EQ(speak_char_unmuted('y'), 1);
    EXPECT_EQ(spoken(), "y");
    EXPECT_EQ(cell_speech_muted, 1);
    speak_cell();
    EXPECT_EQ(spoken(), "y");
}

TEST_F(ReviewCursorTest, AColourChangeIsAnnouncedOnceBeforeItsFirstCharacter) {
    m.put_text(1, 1, "ab", 0x07);
    m.put_text(3, 1, "cd", 0x9E);
    announce_attribute_changes = 1;
    // Matches the first two cells, so the walk starts without an announcement.
    last_spoken_attribute = 0x07;
    put_review_cursor(1, 1);
    for (int i = 0; i < 4; i++) {
        speak_cell();
        cursor_right();
    }
    // 0x9E splits into colour 14, yellow, on background 1, spoken as ocean, with the top bit for
    // blinking; 158 is the same value in decimal. It is spoken before the "c" and not repeated for
    // the "d".
    EXPECT_EQ(spoken(), "ab\r  yellow \r on\r  ocean \r blinking \r 158\r cd");
}

TEST_F(ReviewCursorTest, WithoutAnnouncingTheLastAttributeIsStillFollowed) {
    m.put_text(1, 1, "a", 0x1E);
    m.put_text(2, 1, "b", 0x07);
    put_review_cursor(1, 1);
    speak_cell();
    // The attribute is noted even with the option off. Otherwise switching it on would announce a
    // colour that has long been on the screen.
    EXPECT_EQ(last_spoken_attribute, 0x1E);
    // Switching the option on now announces only a later change.
    announce_attribute_changes = 1;
    speak_cell();
    EXPECT_EQ(spoken(), "aa");
    cursor_right();
    speak_cell();
    EXPECT_EQ(spoken(), "aa\r  white \r on\r  black \r 7\r b");
}

TEST_F(ReviewCursorTest, SilenceKeysActOnlyInReviewMode) {
    // Outside review mode the key is reported as not handled and makes no sound, which leaves it
    // for others to use.
    EXPECT_EQ(review_silence_key(0x53), 0);
    EXPECT_TRUE(m.tones().empty());
    review_loop_depth = 1;  // as while review mode's loop runs
    EXPECT_EQ(review_silence_key(0x52), 1);
    EXPECT_EQ(m.tones().size(), 1u);  // the stop click: the generic definition has no stop text
    // The depth was raised by hand, and no loop has run here that would lower it again.
    review_loop_depth = 0;
}

TEST_F(ReviewCursorTest, CaptureTakesTheHardwareCursor) {
    // Counted from 0, while the review cursor counts from 1: 41 and 17 become column 42 and row
    // 18.
    video_set_cursor(CursorPos{41, 17});
    capture_application_cursor();
    EXPECT_EQ(review_cursor.column, 42);
    EXPECT_EQ(review_cursor.row, 18);
}

TEST(CellSpeechCapitals, ALowerCaseCellEndsTheCapitalVoiceOnlyLetterByLetter) {
    struct Case {
        char character;
        uint8_t letter_by_letter;
        const char* printed;  // the accent mini's capital-off sequence is ESC "V5"
    };
    // Letter by letter, a cell that is no capital, a digit included, first sends the sequence that
    // ends the capital voice, and a blank follows the character. A capital keeps the voice on.
    // Otherwise the character goes out alone, although the voice is still marked as on.
    const Case cases[] = {
        {'b', 1, "\x1bV5b "},
        {'7', 1, "\x1bV57 "},
        {'B', 1, "B "},
        {'b', 0, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.character) + (c.letter_by_letter ? " letter by letter" : ""));
        sim::Machine m;
        m.start_orvo("");  // the accent mini, on LPT3
        m.put_text(1, 1, std::string(1, c.character));
        review_cursor = ReviewCursor{1, 1};
        // Stands for a capital spoken just before, so that there is a voice to end.
        caps_voice_on = 1;
        letter_by_letter = c.letter_by_letter;
        m.clear_output();
        speak_cell();
        // Printers are counted from 0, so 2 is LPT3.
        EXPECT_EQ(m.printer_output(2), c.printed);
    }
}
