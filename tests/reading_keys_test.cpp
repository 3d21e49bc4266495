// The reading keys as a user meets them in programs that read with either
// keyboard read, in fields that do not start in the screen's corner, at the
// edges where the cursor cannot move, and in our own dialogs and readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "resident_fixture.h"
#include "review/reading_engine.h"
#include "review/reading_units.h"
#include "review/window_table.h"
#include "speech/speech_state.h"

namespace {

const std::string end = "\r ";  // the other synthesizer's end of phrase

enum : uint16_t { k_left = 0x4B00, k_right = 0x4D00, k_home = 0x4700, k_end = 0x4F00, k_backspace = 0x0E08 };

// A one-line field drawn at (column, row): the cursor keeps between the
// field's first cell and the cell after its text, Backspace deletes to the
// left, typed characters are inserted. It reads keys with the given int 16h
// read, plain (00h) or enhanced (10h, as DOSBox's shell reads), and peeks
// first with the matching check when asked to.
struct Field {
    std::string text;
    int column, row;
    size_t pos;
    uint8_t read_function;
    bool peeks = false;
    std::vector<uint16_t> keys;

    void draw() {
        for (size_t i = 0; i <= text.size() && column + (int)i <= 80; i++) {
            video_set_cursor(CursorPos{(uint8_t)(column - 1 + (int)i), (uint8_t)(row - 1)});
            video_write_cell(i < text.size() ? (uint8_t)text[i] : (uint8_t)' ', 0x07, 1);
        }
        video_set_cursor(CursorPos{(uint8_t)(column - 1 + (int)pos), (uint8_t)(row - 1)});
    }
    uint16_t next_key() {
        if (peeks) {
            for (;;) {
                Regs check = regs_with_ax((uint16_t)((read_function | 0x01) << 8));
                raise_interrupt(0x16, check);
                if (!check.zero()) break;
            }
        }
        Regs r = regs_with_ax((uint16_t)(read_function << 8));
        raise_interrupt(0x16, r);
        return r.ax();
    }
    void run() {
        draw();
        for (;;) {
            uint16_t key = next_key();
            keys.push_back(key);
            switch (key) {
                case k_left: if (pos > 0) pos--; break;
                case k_right: if (pos < text.size()) pos++; break;
                case k_home: pos = 0; break;
                case k_end: pos = text.size(); break;
                case k_backspace:
                    if (pos > 0) text.erase(--pos, 1);
                    break;
                default:
                    if ((uint8_t)key >= 0x20 && (uint8_t)key < 0x7F) text.insert(pos++, 1, (char)key);
                    break;
            }
            draw();
        }
    }
};

// ORVO resident, reader mode 1 (hot-key readings in any program), the
// screen blank, and the field running.
struct FieldPc {
    sim::Machine m;
    Field f;
    FieldPc(const std::string& text, int column, int row, size_t pos, uint8_t read_function, bool peeks = false)
        : f{text, column, row, pos, read_function, peeks, {}} {
        m.start_orvo("other 1");
        for (int r = 1; r <= 25; r++) m.put_text(1, r, std::string(80, ' '));
        screen_write_echo = 0;  // the field's redrawing is not at issue
        m.start_application([this] { f.run(); });
        reader_mode = 1;
        m.clear_output();
    }
    void press(const std::string& key) {
        m.key(key);
        m.ticks(1);
        m.run();
    }
    std::string said() const { return m.serial_output(0); }
};

struct ReadCase {
    const char* what;
    std::string text;
    int column;
    size_t pos;
    const char* key;
    std::string said;
    std::string text_after;
    size_t pos_after;
};

// Every reading key acts the same whichever read the program uses, and the
// keyboard is the program's again afterwards.
TEST(ReadingKeys, ServeProgramsReadingWithEitherReadAndLeaveTheKeyboardFree) {
    const ReadCase cases[] = {
        {"Right", "abcd", 10, 1, "Right", "c" + end, "abcd", 2},
        {"Left", "abcd", 10, 2, "Left", "b" + end, "abcd", 1},
        {"keypad 5", "abcd", 10, 2, "KP_Begin", "c" + end, "abcd", 2},
        {"Backspace", "abcd", 10, 4, "BackSpace", "d" + end, "abc", 3},
        {"next word", "one two three", 10, 0, "ctrl+Right", "two " + end, "one two three", 4},
    };
    for (uint8_t function : {0x00, 0x10}) {
        for (bool peeks : {false, true}) {
            for (const ReadCase& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (function ? ", enhanced read" : ", plain read") +
                             (peeks ? ", peeking first" : ""));
                FieldPc pc(c.text, c.column, 5, c.pos, function, peeks);
                pc.press(c.key);
                EXPECT_EQ(pc.said(), c.said);
                EXPECT_EQ(pc.f.text, c.text_after);
                EXPECT_EQ(pc.f.pos, c.pos_after);
                EXPECT_EQ(engine_running, nullptr) << "the reading ended";
                pc.press("x");
                ASSERT_FALSE(pc.f.keys.empty());
                EXPECT_EQ(pc.f.keys.back(), 0x2D78) << "the next key is the program's";
            }
        }
    }
}

// At the edges of a field the reading keys leave the text and the cursor as
// the plain keys would, and the first letter of the field counts like any.
TEST(ReadingKeys, AtAFieldsEdgesTheTextAndCursorStayAsThePlainKeyLeavesThem) {
    const ReadCase cases[] = {
        // Backspace with nothing to its left deletes nothing.
        {"Backspace at the start", "abc", 10, 0, "BackSpace", end, "abc", 0},
        {"Backspace at the start, top-left field", "abc", 1, 0, "BackSpace", end, "abc", 0},
        // Keypad 5 past the text: the blank there, and the cursor stays.
        {"keypad 5 at the end", "abc", 10, 3, "KP_Begin", " " + end, "abc", 3},
        {"keypad 5 at the end, top-left field", "abc", 1, 3, "KP_Begin", " " + end, "abc", 3},
        // The word that starts the field is read whole, and Left stops on it
        // (the screen's first cell also starts a sentence).
        {"previous word to the field's start", "hello world", 10, 6, "ctrl+Left", "hello " + end, "hello world",
         0},
        {"current word at the field's start", "hello world", 10, 2, "ctrl+KP_Begin", "hello " + end,
         "hello world", 2},
        {"previous word to the screen's corner", "hello world", 1, 6, "ctrl+Left", end + "hello " + end,
         "hello world", 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        FieldPc pc(c.text, c.column, c.column == 1 ? 1 : 5, c.pos, 0x00);
        pc.press(c.key);
        EXPECT_EQ(pc.said(), c.said);
        EXPECT_EQ(pc.f.text, c.text_after);
        EXPECT_EQ(pc.f.pos, c.pos_after);
        EXPECT_EQ(engine_running, nullptr);
    }
}

// A viewer of the whole screen (arrow keys move its cursor, wrapping between
// rows and stopping at the corners), in reader mode 1.
struct Viewer {
    sim::Machine m;
    Viewer(int column, int row) {
        m.start_orvo("other 1");
        for (int r = 1; r <= 25; r++) m.put_text(1, r, std::string(80, ' '));
        video_set_cursor(CursorPos{(uint8_t)(column - 1), (uint8_t)(row - 1)});
        m.start_application([] {
            for (;;) {
                uint16_t key = keyboard_read();
                CursorPos at = video_get_cursor();
                if (key == k_right) {
                    if (at.column < 79)
                        at.column++;
                    else if (at.row < 24)
                        at = CursorPos{0, (uint8_t)(at.row + 1)};
                } else if (key == k_left) {
                    if (at.column > 0)
                        at.column--;
                    else if (at.row > 0)
                        at = CursorPos{79, (uint8_t)(at.row - 1)};
                }
                video_set_cursor(at);
            }
        });
        reader_mode = 1;
        m.clear_output();
    }
};

TEST(ReadingKeys, PreviousSentenceIntoTheScreensFirstCellSpeaksItOnce) {
    Viewer v(15, 1);
    v.m.put_text(1, 1, "Hello there.  How are you?");
    v.m.key("alt+Left");
    v.m.ticks(1);
    v.m.run();
    EXPECT_EQ(v.m.serial_output(0), end + "Hello there." + end + end);
    EXPECT_EQ(v.m.cursor_column(), 1);
    EXPECT_EQ(engine_running, nullptr);
}

// Silence ends a reading that no program takes keys for, and so does the
// restart key (the speech keys reach the engine's stop only through the
// engine itself): the reading keys work again afterwards.
TEST(ReadingKeys, SilenceOrARestartEndsAReadingNoProgramTakesKeysFor) {
    for (const char* stop : {"alt+KP_Delete", "alt+shift+Escape"}) {
        SCOPED_TRACE(stop);
        sim::Machine m;
        m.start_orvo("other 1");
        reader_mode = 1;
        // No program reads the keyboard yet.
        m.key("ctrl+Right");
        m.ticks(5);
        m.run();
        ASSERT_NE(engine_running, nullptr) << "pending: nobody read its keys";
        m.key(stop);
        m.ticks(1);
        m.run();
        EXPECT_EQ(engine_running, nullptr);
        EXPECT_EQ(engine_stop_request, 0u);
        std::vector<uint16_t> keys;
        m.start_application(sim::apps::key_reader(&keys));
        m.key("Right");
        m.ticks(2);
        m.run();
        EXPECT_EQ(keys, std::vector<uint16_t>{k_right}) << "a new reading fed its key";
        EXPECT_EQ(engine_running, nullptr) << "and ended";
    }
}

// --- review mode ------------------------------------------------------------------

struct ReviewKeys : fixture::ResidentTest {
    void prepare_screen() override {
        for (int r = 1; r <= 25; r++) m.put_text(1, r, std::string(80, ' '));
    }
};

// A reading in review mode that cannot move ends by itself: review mode
// answers its next key and Escape leaves it.
TEST_F(ReviewKeys, AReadingThatCannotMoveEnds) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        bool one_line_window;
    };
    const Case cases[] = {
        {"previous sentence on a full stop that ends none", {"ctrl+Home", "alt+Left"}, false},
        {"current sentence there", {"ctrl+Home", "alt+shift+KP_Begin"}, false},
        {"word below in a one-line window", {"ctrl+Home", "ctrl+Down"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.put_text(1, 1, ".a b");
        m.put_text(1, 2, "one two");
        enter_at(5, 3);
        if (c.one_line_window) {
            current_window = 7;
            window_table[7].top = 2;
            window_table[7].bottom = 2;
            window_table[7].left = 1;
            window_table[7].right = 20;
        }
        for (int i = 0; i < 3; i++) m.key(c.keys[0]), tick();
        for (size_t i = 1; i < c.keys.size(); i++) press(c.keys[i]);
        tick(40);
        EXPECT_EQ(engine_running, nullptr);
        m.clear_output();
        press("slash");
        EXPECT_TRUE(said_text(" At line ")) << said();
        size_t before = tones();
        press("Escape");
        EXPECT_EQ(tones() - before, 2u) << "review mode left";
        current_window = 0;
        app_keys.clear();
    }
}

// The keys typed into our own dialogs are the keys pressed: Backspace takes
// one character off the answer.
TEST_F(ReviewKeys, BackspaceInADialogDeletesOneCharacter) {
    for (uint16_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        reader_mode = mode;
        enter_at(1, 5);
        press_all({"o", "a", "b", "c", "d", "BackSpace", "Return"});
        EXPECT_EQ(said().substr(said().size() - 3), "abc") << said();
        press("Escape");
    }
}

TEST_F(ReviewKeys, ARestartLeavesTheNextReadingWhole) {
    m.put_text(1, 5, "C:\\>hello brave new");
    press("alt+shift+Escape");
    enter_at(1, 5);
    press_all({"Home", "ctrl+Right", "ctrl+Right"});
    EXPECT_EQ(said(), "hello " + end + "brave " + end);
}

}  // namespace

// The help reader reads on with Right and repeats the sentence it is on with
// any other key, Backspace included.
struct ReaderKeys : fixture::SandboxTest {};

TEST_F(ReaderKeys, BackspaceRepeatsTheCurrentSentence) {
    write("orvo.hlp", " First one.  Second one.  Third one.  ");
    m.start_application(sim::apps::key_reader(nullptr));
    for (const char* key : {"ctrl+shift+h", "Right", "BackSpace", "Right", "Escape"}) {
        m.key(key);
        m.ticks(1);
        m.run();
    }
    std::vector<std::string> said = fixture::phrases(m.serial_output(0));
    std::vector<std::string> want = {"First one. ", "Second one. ", "Second one. ", "Third one. "};
    ASSERT_GE(said.size(), want.size()) << m.serial_output(0);
    EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + 4), want) << m.serial_output(0);
}
