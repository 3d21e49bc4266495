// Reading by typing for the user: the keys the application is fed, what is
// spoken as its cursor moves, and where its cursor ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "review/reading_engine.h"
#include "review/reading_units.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"
#include "speech/synth_start.h"

namespace {

const std::string end = "\r ";  // the other synthesizer's end of phrase

// ORVO resident, reader mode 1, and an application started by the test.
struct Pc {
    sim::Machine m;
    Pc() {
        m.start_orvo("other 1");
        reader_mode = 1;
    }
    void press(const std::string& key) {
        m.key(key);
        m.ticks(1);
        m.run();
    }
    std::string said() const { return m.serial_output(0); }
};

// The line editor (row 1), its cursor on the given column. The texts start
// with a blank, away from the screen's first cell.
struct Editor : Pc {
    Editor(const std::string& text, int column) {
        m.start_application(sim::apps::line_editor(text));
        // Placed before the reader is on, so that Right is the editor's.
        reader_mode = 2;
        std::vector<std::string> keys{"Home"};
        keys.resize((size_t)column, "Right");
        m.keys(keys);
        m.run();
        reader_mode = 1;
        m.clear_output();
    }
};

// A viewer of the screen as the test writes it (blank at first): arrow keys
// move its cursor over the whole screen, Right and Left wrapping between
// rows, stopping at the screen's corners and edges; it records
// the keys. With idle set it reads the clock after each key, so that one
// tick of queued events passes.
struct Viewer : Pc {
    std::vector<uint16_t> keys;
    bool idle = false;
    Viewer(int column, int row) {
        for (int r = 1; r <= 25; r++) m.put_text(1, r, std::string(80, ' '));
        m.polls_per_tick = 1;
        video_set_cursor(CursorPos{(uint8_t)(column - 1), (uint8_t)(row - 1)});
        m.start_application([this] {
            for (;;) {
                uint16_t key = keyboard_read();
                keys.push_back(key);
                CursorPos at = video_get_cursor();
                switch (key) {
                    case 0x4D00:
                        if (at.column < 79)
                            at.column++;
                        else if (at.row < 24)
                            at = CursorPos{0, (uint8_t)(at.row + 1)};
                        break;
                    case 0x4B00:
                        if (at.column > 0)
                            at.column--;
                        else if (at.row > 0)
                            at = CursorPos{79, (uint8_t)(at.row - 1)};
                        break;
                    case 0x5000: if (at.row < 24) at.row++; break;
                    case 0x4800: if (at.row > 0) at.row--; break;
                }
                video_set_cursor(at);
                if (idle) bios_tick_count();
            }
        });
        m.clear_output();
    }
};

const char* const sentences = " The cat sat.  On the mat.";

}  // namespace

TEST(ReadingEngine, ReadingKeysInTheEditor) {
    struct Case {
        const char* key;
        int column;
        std::string said;
        int column_after;
    };
    const Case cases[] = {
        // Words: the next word, its separator too; the cursor on its start.
        {"ctrl+Right", 2, "cat " + end, 6},
        {"ctrl+Right", 4, "cat " + end, 6},
        // From the blank in front of a word, that word is passed.
        {"ctrl+Right", 5, "sat.\r  " + end, 10},
        {"ctrl+Left", 10, "cat " + end, 6},
        // The current word, and the cursor back where it was.
        {"ctrl+KP_Begin", 7, "cat " + end, 7},
        // Cursor echo.
        {"Right", 3, "e" + end, 4},
        {"Left", 4, "h" + end, 3},
        {"KP_Begin", 3, "h" + end, 3},
        // Sentences: a full stop with one blank after it ends none.
        {"alt+Right", 2, "On the mat." + end + end, 16},
        {"alt+shift+Right", 2, end, 16},
        {"Shift_R+alt+Right", 2, end, 16},
        {"alt+KP_Begin", 19, "On the mat." + end + end, 27},
        {"alt+shift+KP_Begin", 19, "On the mat." + end + end, 19},
        // On to the end: back to the word's start, then right until the
        // cursor stops (the editor's end of text).
        {"alt+KP_Multiply", 8, "cat sat." + end + "  On the mat." + end + " " + end, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " from column " + std::to_string(c.column));
        Editor e(sentences, c.column);
        e.press(c.key);
        EXPECT_EQ(e.said(), c.said);
        EXPECT_EQ(e.m.cursor_column(), c.column_after);
        EXPECT_EQ(e.m.screen_row(1).substr(0, 27), std::string(sentences) + " ");
        EXPECT_EQ(engine_running, nullptr);
    }
}

TEST(ReadingEngine, BackspaceSpeaksTheCharacterItDeletes) {
    Editor e(sentences, 5);
    e.press("BackSpace");
    EXPECT_EQ(e.said(), "e" + end);
    EXPECT_EQ(e.m.cursor_column(), 4);
    EXPECT_EQ(e.m.screen_row(1).substr(0, 8), " Th cat ");
}

TEST(ReadingEngine, KeysReachTheApplicationUnreadWhenReadingIsNotForIt) {
    struct Case {
        const char* what;
        uint16_t mode;
        uint8_t shift;
        const char* key;
        int column_after;
    };
    const Case cases[] = {
        // Reader mode 2: no reading outside review mode.
        {"mode 2, Right", 2, 0, "Right", 4},
        {"mode 2, ctrl+Right", 2, 0, "ctrl+Right", 3},
        {"mode 2, Backspace", 2, 0, "BackSpace", 2},
        // Num Lock on: the cursor keys are the application's.
        {"num lock, Right", 1, shift_num_lock, "Right", 4},
        {"num lock, keypad 5", 1, shift_num_lock, "KP_Begin", 4},  // typed a 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e(sentences, 3);
        screen_write_echo = 0;  // the editor's redrawing is not at issue
        reader_mode = c.mode;
        e.m.set_shift_state(c.shift);
        e.press(c.key);
        EXPECT_EQ(e.said(), "");
        EXPECT_EQ(e.m.cursor_column(), c.column_after);
    }
}

TEST(ReadingEngine, KeysTypedDuringAReadingChangeNothing) {
    // A plain key is thrown away by the engine; a reading key's start is
    // refused and the key used up.
    for (const char* typed : {"x", "Right", "BackSpace"}) {
        SCOPED_TRACE(typed);
        Viewer v(3, 5);
        v.m.put_text(1, 5, " one two three");
        v.idle = true;
        v.m.key("ctrl+Right");
        v.m.ticks(1);
        v.m.key(typed);
        v.m.ticks(1);
        v.m.run();
        EXPECT_EQ(v.said(), "two " + end);
        EXPECT_EQ(v.m.cursor_column(), 6);
        // Past "one", onto "two", back to the blank, over "two " speaking,
        // back to the blank, onto "two".
        const uint16_t R = 0x4D00, L = 0x4B00;
        EXPECT_EQ(v.keys, (std::vector<uint16_t>{R, R, R, L, R, R, R, R, L, L, L, L, R}));
        // The next key is the application's again.
        v.press("y");
        EXPECT_EQ(v.keys.back(), 0x1579);
    }
}

TEST(ReadingEngine, SilenceEndsAReadingWhereTheCursorIs) {
    Viewer v(2, 5);
    v.m.put_text(1, 5, " one two three four five six seven eight nine ten");
    v.idle = true;
    v.m.key("alt+KP_Multiply");
    v.m.ticks(3);
    v.m.key("alt+KP_Delete");
    v.m.ticks(1);
    v.m.run();
    EXPECT_EQ(engine_running, nullptr);
    EXPECT_EQ(cell_speech_muted, 0u);
    // Stopped after the fed keys that came before it: one Left to the
    // blank, then Right.
    ASSERT_GE(v.keys.size(), 2u);
    EXPECT_LT(v.keys.size(), 10u);
    EXPECT_EQ(v.keys[0], 0x4B00);
    EXPECT_EQ(v.m.cursor_column(), (int)v.keys.size());
    v.press("x");
    EXPECT_EQ(v.keys.back(), 0x2D78);
}

TEST(ReadingEngine, LinesAboveAndBelow) {
    struct Case {
        const char* key;
        std::string said;
        int row_after, column_after;
        std::vector<uint16_t> fed;
    };
    const std::string below = " four five six";
    const std::string above = " one two three";
    const Case cases[] = {
        // The whole line Down reaches, and the cursor stays there.
        {"alt+Down", below + std::string(79 - below.size(), ' ') + end + end, 6, 8, {0x5000}},
        {"alt+Up", above + std::string(79 - above.size(), ' ') + end + end, 4, 8, {0x4800}},
        // The word there, and back to where Down or Up put the cursor.
        {"ctrl+Down", "five " + end, 6, 8, {0x5000, 0x4B00, 0x4B00, 0x4D00, 0x4D00, 0x4D00, 0x4D00, 0x4D00,
                                           0x4D00, 0x4B00, 0x4B00, 0x4B00, 0x4B00}},
        {"ctrl+Up", "two " + end, 4, 8, {0x4800, 0x4B00, 0x4B00, 0x4B00, 0x4D00, 0x4D00, 0x4D00, 0x4D00,
                                        0x4D00, 0x4B00, 0x4B00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Viewer v(8, 5);
        v.m.put_text(1, 4, above);
        v.m.put_text(1, 5, " alpha beta gamma");
        v.m.put_text(1, 6, below);
        v.press(c.key);
        EXPECT_EQ(v.said(), c.said);
        EXPECT_EQ(v.m.cursor_row(), c.row_after);
        EXPECT_EQ(v.m.cursor_column(), c.column_after);
        EXPECT_EQ(v.keys, c.fed);
    }
}

TEST(ReadingEngine, PreviousSentenceOverRows) {
    Viewer v(14, 5);
    v.m.put_text(1, 4, " First one.  Second one");
    v.m.put_text(1, 5, " goes on.  Third.");
    v.press("alt+Left");
    EXPECT_EQ(v.m.cursor_row(), 4);
    EXPECT_EQ(v.m.cursor_column(), 14);
    EXPECT_NE(v.said().find("Second one"), std::string::npos) << v.said();
}

TEST(ReadingEngine, AStopWhilePacedBacksUpOverTheUnspokenText) {
    Viewer v(2, 5);
    v.m.put_text(1, 5, " aa bb cc dd ee ff gg hh ii jj.");
    current_synth = synth_accent_mini;
    start_synthesizer();
    index_pacing = 1;
    click_on_stop = 0;  // only the back-up's tones
    v.m.clear_output();
    // No mark is ever reported spoken: at the full stop the reading waits
    // for the voice, and the stop arrives meanwhile.
    v.m.key("alt+KP_Multiply");
    v.m.ticks(3);
    v.m.key("alt+KP_Delete");
    v.m.ticks(1);
    v.m.run();
    const std::string printed = v.m.printer_output(2);
    EXPECT_NE(printed.find("aa \x06" "bb \x06"), std::string::npos) << printed;
    EXPECT_NE(printed.find("jj."), std::string::npos) << printed;
    // Back over all nine separators sent and the one before them, then on
    // to the first letter.
    EXPECT_EQ(v.m.tones().size(), 3u);
    EXPECT_EQ(v.m.cursor_column(), 2);
    EXPECT_EQ(pacing_active, 0);
    EXPECT_EQ(engine_running, nullptr);
}

TEST(ReadingEngine, APeekAfterAFedKeySeesNoKeyUntilTheCursorMoves) {
    for (bool moves : {false, true}) {
        SCOPED_TRACE(moves ? "cursor moves" : "cursor stays");
        Pc pc;
        // Peeks before every read and counts the peeks that found nothing.
        std::vector<int> empty_peeks;
        video_set_cursor(CursorPos{9, 4});
        pc.m.start_application([&] {
            for (;;) {
                int misses = 0;
                uint16_t key;
                while (!keyboard_peek(key)) misses++;
                empty_peeks.push_back(misses);
                if (keyboard_read() == 0x4D00 && moves) {
                    CursorPos at = video_get_cursor();
                    video_set_cursor(CursorPos{(uint8_t)(at.column + 1), at.row});
                }
            }
        });
        pc.press("Right");
        // The first count is the wait for the typed key. The read of the
        // fed key is the first of the thirty polls.
        ASSERT_EQ(empty_peeks.size(), 2u);
        EXPECT_EQ(empty_peeks[1], moves ? 0 : 28);
        EXPECT_EQ(engine_running, nullptr);
    }
}
