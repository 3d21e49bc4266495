// The video and keyboard-service hooks: what the synthesizer hears of the
// characters an application writes and the keys it reads, and which keys
// the application gets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/bios_hooks.h"
#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "review/reading_engine.h"
#include "review/window_table.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"
#include "windows/monitor.h"

namespace {

// ORVO resident on COM1 with the other synthesizer, nothing heard yet.
struct Resident {
    sim::Machine m;
    std::string eop;
    // Starts ORVO, takes the end-of-phrase text from the definition that the start made current,
    // and then drops the output so far, so that heard() begins with what the test causes. The
    // check is an EXPECT because an ASSERT returns from its function, which a constructor does not
    // allow.
    Resident() {
        EXPECT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
        eop = current_definition().end_phrase_text;
        m.clear_output();
    }
    std::string heard() const { return m.serial_output(0); }
};

// --- screen echo -------------------------------------------------------------------

enum class Write { teletype, cell, direct };

struct EchoCase {
    const char* what;
    // Runs once ORVO is resident and before the text is written, so it changes the settings of the
    // running program.
    std::function<void()> setup;
    Write how;
    int column, row;  // where the text starts, 1-based
    std::string text;
    std::string heard;  // eop stands for the end of phrase
};

// Writes the text one character at a time from a 1-based position, which becomes the 0-based one
// the BIOS takes. Teletype output moves the cursor itself; cell writes need it moved by hand, with
// no wrap to the next row, so such a text has to fit in its row.
void write_text(sim::Machine& m, Write how, int column, int row, const std::string& text) {
    video_set_cursor(CursorPos{(uint8_t)(column - 1), (uint8_t)(row - 1)});
    for (char c : text) {
        if (how == Write::teletype) {
            video_teletype((uint8_t)c);
        } else if (how == Write::cell) {
            // Write character and attribute leaves the cursor where it is.
            video_write_cell((uint8_t)c, 0x07, 1);
            CursorPos at = video_get_cursor();
            video_set_cursor(CursorPos{(uint8_t)(at.column + 1), at.row});
        } else {
            // Goes past int 10h, so the video hook has no call to see and the echo stays silent.
            m.write_direct(std::string(1, c));
        }
    }
}

// Makes window 7 current with 1-based edges that belong to the window. With columns 10 to 20,
// "wxyz" written from column 19 is heard as "wx", from columns 19 and 20.
void use_window(uint8_t top, uint8_t bottom, uint8_t left, uint8_t right) {
    current_window = 7;
    window_table[7].top = top;
    window_table[7].bottom = bottom;
    window_table[7].left = left;
    window_table[7].right = right;
}

const std::string E = "\x01";  // placeholder for the end of phrase in the table

TEST(ScreenEcho, SpeaksBiosWritesInsideTheCurrentWindowOnly) {
    // Without high characters the echo leaves out CR, LF and codes from 80h, while 7Fh still goes
    // out. Letter by letter ends a phrase after each character; otherwise the characters go out
    // with nothing added.
    const EchoCase cases[] = {
        {"teletype", [] {}, Write::teletype, 1, 3, "Hi there", "Hi there"},
        {"write character and attribute", [] {}, Write::cell, 40, 3, "ok", "ok"},
        {"straight to video memory", [] {}, Write::direct, 1, 3, "dir", ""},
        {"teletype CR and LF", [] {}, Write::teletype, 1, 3, "a\r\nb", "ab"},
        {"CR and LF with high characters", [] { speak_high_characters = 1; }, Write::teletype, 1, 3, "a\r\nb",
         "a\r\nb"},
        {"a code from 80h", [] {}, Write::teletype, 1, 3, "x\xB3y", "xy"},
        {"a code from 80h with high characters", [] { speak_high_characters = 1; }, Write::teletype, 1, 3,
         "x\xB3", "x\xB3"},
        {"DEL is below 80h", [] {}, Write::teletype, 1, 3, "\x7F", "\x7F"},
        {"screen write echo off", [] { screen_write_echo = 0; }, Write::teletype, 1, 3, "ab", ""},
        {"reader off", [] { reader_mode = 0; }, Write::cell, 1, 3, "ab", ""},
        {"reader mode 1", [] { reader_mode = 1; }, Write::teletype, 1, 3, "ab", "ab"},
        {"letter by letter", [] { letter_by_letter = 1; }, Write::teletype, 1, 3, "bc", "b " + E + "c " + E},
        {"across the window's left edge", [] { use_window(5, 6, 10, 20); }, Write::teletype, 8, 5, "abcd", "cd"},
        {"across the window's right edge", [] { use_window(5, 6, 10, 20); }, Write::teletype, 19, 6, "wxyz",
         "wx"},
        {"the row above the window", [] { use_window(5, 6, 10, 20); }, Write::cell, 12, 4, "ab", ""},
        {"the row below the window", [] { use_window(5, 6, 10, 20); }, Write::teletype, 12, 7, "ab", ""},
        {"a one-cell window", [] { use_window(25, 25, 80, 80); }, Write::cell, 78, 25, "abc", "c"},
    };
    for (const EchoCase& c : cases) {
        // The table counts on a new start putting the settings back: "a code from 80h" expects
        // "xy" right after a case that turned high characters on.
        Resident pc;
        c.setup();
        pc.m.run_in_program([&] { write_text(pc.m, c.how, c.column, c.row, c.text); });
        std::string expected;
        // Puts the real end-of-phrase text in for each marker byte; other characters are compared
        // as they are.
        for (char ch : c.heard) expected += ch == E[0] ? pc.eop : std::string(1, ch);
        EXPECT_EQ(pc.heard(), expected) << c.what;
        // Whatever was said, the text is on the screen.
        if (c.how == Write::cell) {
            // Checked for cell writes, where each character takes exactly one cell. Teletype cases
            // may hold CR and LF, which move the cursor and leave nothing to find in the row.
            EXPECT_EQ(pc.m.screen_row(c.row).substr((size_t)c.column - 1, c.text.size()), c.text) << c.what;
        }
    }
}

TEST(ScreenEcho, IsSpokenBeforeTheBiosDrawsIt) {
    sim::Machine m;
    std::vector<std::string> heard_by_then;
    std::vector<uint16_t> calls;  // AX, and BX of each cursor query
    // Installed first, so ORVO's hook chains to it on its way to the BIOS.
    m.hook_vector(0x10, [&](Regs& r) {
        // The AX value is noted as the call arrives. For a teletype call the serial output is
        // copied at the same moment, so a character already in that copy was spoken before the
        // BIOS drew it.
        calls.push_back(r.ax());
        if (r.ah() == 0x03) calls.push_back(r.bx());
        if (r.ah() == 0x0E) heard_by_then.push_back(m.serial_output(0));
    });
    ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
    m.clear_output();
    // Drops the video calls made while ORVO started, so that the list begins with the test's own
    // cursor call.
    calls.clear();
    m.run_in_program([&] {
        video_set_cursor(CursorPos{0, 1});
        video_teletype('a');
        video_teletype('b');
    });
    // "a" is already out when its own teletype call gets here, and "ab" when the second one does.
    EXPECT_EQ(heard_by_then, (std::vector<std::string>{"a", "ab"}));
    // One query of page 0's cursor before each echoed write.
    EXPECT_EQ(calls, (std::vector<uint16_t>{0x0200, 0x0300, 0, 0x0E61, 0x0300, 0, 0x0E62}));
    EXPECT_EQ(m.screen_row(2).substr(0, 2), "ab");
}

TEST(ScreenEcho, RemembersTheTickOfTheLastEchoedCharacter) {
    Resident pc;
    pc.m.ticks(5);
    pc.m.run();
    uint32_t now = bios_tick_count();
    // The echo time is expected to be 0 before any echo, so a tick count of 0 would let the last
    // check pass without an echo.
    ASSERT_NE(now, 0u);
    // Direct writes come first, to show that text which is not echoed leaves the time alone.
    pc.m.run_in_program([&] { write_text(pc.m, Write::direct, 1, 2, "ab"); });
    EXPECT_EQ(last_echo_time, 0u) << "nothing was echoed";
    pc.m.run_in_program([&] { write_text(pc.m, Write::teletype, 1, 2, "ab"); });
    EXPECT_EQ(last_echo_time, now);
}

// --- keyboard service ---------------------------------------------------------------

// Puts a key word into the BIOS keyboard buffer, as the keyboard interrupt
// would for a key the simulated keyboard cannot type.
void push_key_word(sim::Machine& m, uint16_t word) {
    // The tail at 40:1Ch is an offset within segment 40h, hence the 0x400 added below. The low
    // byte is enough, as the buffer lies at 1Eh to 3Dh. There is no test for a full buffer: the
    // BIOS takes head equal to tail as empty, so callers push just a few words.
    uint8_t tail = m.byte_at(0x41C);
    // The character code goes in the low byte and the scan code in the high one, as int 16h
    // returns them in AL and AH.
    m.byte_at(0x400u + tail) = (uint8_t)word;
    m.byte_at(0x401u + tail) = (uint8_t)(word >> 8);
    tail = (uint8_t)(tail + 2);
    // The buffer is a ring: after the word at 3Ch the tail goes back to 1Eh.
    if (tail >= 0x3E) tail = 0x1E;
    m.byte_at(0x41C) = tail;
}

// ORVO resident under an application reading every key with function 0.
struct Reader : Resident {
    std::vector<uint16_t> got;
    // The application is given the address of got, so a Reader must stay where it was built while
    // the application runs.
    Reader() { m.start_application(sim::apps::key_reader(&got)); }
    // Queues the keys and then runs the machine. Afterwards the application is waiting in its next
    // read, which the script tests build on.
    void type(const std::vector<std::string>& keys) {
        for (const std::string& k : keys) m.key(k);
        m.run();
    }
};

struct KeyEchoCase {
    const char* what;
    std::function<void()> setup;
    std::vector<std::string> keys;
    std::string heard;  // E stands for the end of phrase
};

// Letters are held together as a word until a key ends it. A space or digit is spoken with the
// word it ends, as in "abc " and "No1", and the end of phrase follows.
TEST(KeyEcho, LettersGatherIntoWordsAndOtherKeysAreNamed) {
    const KeyEchoCase cases[] = {
        {"two words", [] {}, {"a", "b", "c", "space", "d", "e", "f", "period"},
         "abc " + E + "def period " + E},
        {"a digit ends a word", [] {}, {"N", "o", "1"}, "No1" + E},
        {"letter by letter", [] { letter_by_letter = 1; }, {"x", "Y"}, "x " + E + "Y " + E},
        {"punctuation named even when its option is off", [] { punctuation_names = 0; translate_chars = 0; },
         {"comma", "Return", "Tab", "Escape", "BackSpace"},
         " comma " + E + " return " + E + " tab " + E + " escape " + E + " backspace " + E},
        {"blanks named only with space names", [] { name_spaces = 1; }, {"space"}, " space " + E},
        {"function and cursor keys by name", [] {}, {"F1", "F10", "shift+F2", "Home", "Up", "alt+q"},
         " F1 " + E + " F 10 " + E + " shift f2 " + E + " home " + E + " up arrow " + E + " alt Q " + E},
        {"key echo off", [] { key_echo = 0; }, {"a", "space", "F1"}, ""},
        {"reader off", [] { reader_mode = 0; }, {"a", "space", "F1"}, ""},
    };
    for (const KeyEchoCase& c : cases) {
        Reader pc;
        // Set before the case's setup, so that the "key echo off" case can turn it off again.
        key_echo = 1;
        c.setup();
        // Keys such as the comma are named even with these two options off. The values are kept to
        // show that the echo leaves both as the setup made them.
        uint16_t punctuation = punctuation_names, translate = translate_chars;
        pc.type(c.keys);
        std::string expected;
        for (char ch : c.heard) expected += ch == E[0] ? pc.eop : std::string(1, ch);
        EXPECT_EQ(pc.heard(), expected) << c.what;
        EXPECT_EQ(pc.got.size(), c.keys.size()) << c.what << ": every key reaches the application";
        EXPECT_EQ(punctuation_names, punctuation) << c.what;
        EXPECT_EQ(translate_chars, translate) << c.what;
    }
}

TEST(KeyEcho, CodesFrom80hAreNotEchoed) {
    Reader pc;
    key_echo = 1;
    // The low byte decides. 82h, E1h and E0h are silent, 61h is "a", and 20h is the space that
    // ends the word, which gives "a " and one end of phrase. The application still gets the five
    // words unchanged.
    const std::vector<uint16_t> words = {0x0082, 0x00E1, 0x48E0, 0x1E61, 0x3420};
    for (uint16_t w : words) push_key_word(pc.m, w);
    pc.m.run();
    EXPECT_EQ(pc.got, words);
    EXPECT_EQ(pc.heard(), "a " + pc.eop);
    EXPECT_EQ(last_key_read, 0x3420);
}

TEST(KeyService, APeekIsNeverEchoedAndLeavesTheLastKeyRead) {
    Resident pc;
    key_echo = 1;
    // A value that no key here produces, so that a peek which stored its key would show.
    last_key_read = 0x1234;
    struct Seen {
        uint16_t key = 0;
        std::string heard;
        uint16_t last = 0;
        uint16_t read = 0;
    } seen;
    pc.m.start_application([&] {
        uint16_t key = 0;
        // The application starts before F5 is typed, so it peeks until the key arrives. What was
        // heard and remembered is noted between the last peek and the read, which separates the
        // effects of the two.
        while (!keyboard_peek(key)) {
        }
        keyboard_peek(key);
        seen.key = key;
        seen.heard = pc.heard();
        seen.last = last_key_read;
        seen.read = keyboard_read();
    });
    pc.m.key("F5");
    pc.m.run();
    EXPECT_EQ(seen.key, 0x3F00);
    EXPECT_EQ(seen.heard, "");
    EXPECT_EQ(seen.last, 0x1234);
    EXPECT_EQ(seen.read, 0x3F00);
    EXPECT_EQ(pc.heard(), " F5 " + pc.eop);
    EXPECT_EQ(last_key_read, 0x3F00);
}

// A reading script's stand-in: feeds its keys to reads, shows the next one
// to peeks, and stops itself when they are used up.
struct Feed {
    std::vector<uint16_t> keys;
    size_t next = 0;
    std::vector<uint16_t> requests;
};
// fake_feed_key receives nothing but the request, so it finds its script through this pointer. It
// must be set before engine_running can lead to a call.
Feed* feed = nullptr;

uint16_t fake_feed_key(uint16_t request) {
    feed->requests.push_back(request);
    if (feed->next == feed->keys.size()) {
        // Clearing engine_running is how the script ends. The request that finds the keys used up
        // then goes on to the real keyboard, as the F1 check in the enhanced test shows.
        engine_running = nullptr;
        return 0;
    }
    uint16_t key = feed->keys[feed->next];
    // The high byte is the function number, and dropping bit 10h folds the enhanced calls onto the
    // plain ones. 1000h becomes 00h, a read that takes the key; 1100h becomes 01h, a check that
    // leaves it for the next request.
    if (((request >> 8) & ~0x10) == 0x00) feed->next++;  // a read, plain or enhanced
    return key;
}

struct EngineTest : Reader {
    Feed f;
    EngineTest() { feed = &f; }
    // The destructor body runs before the members are destroyed, so feed never points at a Feed
    // that is gone.
    ~EngineTest() { feed = nullptr; }
};

TEST(KeyService, ARunningScriptFeedsAnApplicationBlockedInARead) {
    EngineTest pc;
    key_echo = 1;
    // Reading one typed key first leaves the application blocked in its second read, the state the
    // script has to serve without any further key press.
    pc.type({"x"});
    ASSERT_EQ(pc.got, std::vector<uint16_t>{0x2D78});
    pc.m.clear_output();
    // As a hot key starting a reading leaves it, while the application waits.
    pc.f.keys = {0x4D00, 0x4D00, 0x4B00};
    engine_running = fake_feed_key;
    pc.m.run();
    EXPECT_EQ(pc.got, (std::vector<uint16_t>{0x2D78, 0x4D00, 0x4D00, 0x4B00}));
    EXPECT_EQ(pc.heard(), "") << "fed keys are not echoed";
    EXPECT_EQ(last_key_read, 0x4B00);
    EXPECT_EQ(engine_running, nullptr);
    ASSERT_FALSE(pc.f.requests.empty());
    // The application reads with function 0, and the script is asked with plain function numbers,
    // a read or a check.
    for (uint16_t request : pc.f.requests) EXPECT_TRUE(request == 0x0000 || request == 0x0100) << request;
    // Afterwards the keyboard is the application's again, echo included.
    pc.type({"y"});
    EXPECT_EQ(pc.got.back(), 0x1579);
    // No end of phrase yet: "y" is a letter, and its word is still open.
    EXPECT_EQ(pc.heard(), "y");
}

TEST(KeyService, WithTheReaderOffAScriptFeedsNothing) {
    EngineTest pc;
    reader_mode = 0;
    pc.f.keys = {0x4D00};
    engine_running = fake_feed_key;
    pc.type({"z"});
    EXPECT_EQ(pc.got, std::vector<uint16_t>{0x2C7A});
    // The script was not even asked, so the reader mode is looked at before the script is.
    EXPECT_TRUE(pc.f.requests.empty());
    EXPECT_EQ(last_key_read, 0x2C7A) << "remembered even with the reader off";
}

TEST(KeyService, RawCallsBypassTheScriptAndTheEcho) {
    EngineTest pc;
    key_echo = 1;
    pc.f.keys = {0x4D00};
    pc.m.key("q");
    pc.m.run_in_program([&] {
        engine_running = fake_feed_key;
        bool zero = false;
        // The check leaves Q in the buffer, the read takes it, and the check after that finds
        // nothing and sets zero. That last step also shows that the flag is really written, since
        // it starts out false.
        EXPECT_EQ(raw_key_service(0x0100, &zero), 0x1071);
        EXPECT_FALSE(zero);
        EXPECT_EQ(raw_key_service(0x0000, nullptr), 0x1071);
        raw_key_service(0x0100, &zero);
        EXPECT_TRUE(zero);
        // The script was never asked and so could not end itself; the test has to clear it.
        engine_running = nullptr;
    });
    EXPECT_TRUE(pc.f.requests.empty());
    EXPECT_EQ(pc.heard(), "");
}

TEST(KeyService, EnhancedFunctionsAreServedAsThePlainOnes) {
    // DOSBox's shell reads only with 10h: a reading must feed it, and what
    // it reads is echoed and remembered as a plain read would be.
    Resident pc;
    Feed f;
    feed = &f;
    f.keys = {0x4D00};
    key_echo = 1;
    last_key_read = 0x1234;
    struct Call {
        uint16_t ax;
        uint16_t expected;
        bool zero;  // checks only
        uint16_t got;
        bool got_zero;
    };
    // The first two calls show the fed key and then take it. The third finds the script used up,
    // which ends it, and shows the F1 that was waiting. The fourth reads F1, so the next check
    // finds an empty buffer.
    std::vector<Call> calls = {
        {0x1100, 0x4D00, false, 0, true},  // check: the fed key
        {0x1000, 0x4D00, false, 0, true},  // read: the fed key
        {0x1100, 0x3B00, false, 0, true},  // the script is done: F1 waiting
        {0x1000, 0x3B00, false, 0, true},  // read, and echoed
        {0x1100, 0x1100, true, 0, false},  // nothing waiting: AX as it was
        {0x1200, 0x0020, false, 0, true},  // extended shift state: Num Lock
    };
    pc.m.set_shift_state(0x20);
    // F1 is in the buffer before the script starts, so the fed key has to come ahead of a real
    // one.
    pc.m.key("F1");
    pc.m.run();
    pc.m.run_in_program([&] {
        engine_running = fake_feed_key;
        for (Call& c : calls) {
            Regs r = regs_with_ax(c.ax);
            // The zero flag goes in as the opposite of what is expected, so a service that left it
            // untouched would fail.
            r.flags = (uint16_t)(flag_interrupt | (c.zero ? 0 : flag_zero));
            raise_interrupt(0x16, r);
            c.got = r.ax();
            c.got_zero = r.zero();
        }
        engine_running = nullptr;
    });
    feed = nullptr;
    for (const Call& c : calls) {
        EXPECT_EQ(c.got, c.expected) << std::hex << c.ax;
        if (c.ax == 0x1100) {
            EXPECT_EQ(c.got_zero, c.zero) << std::hex << c.ax;
        }
    }
    ASSERT_FALSE(f.requests.empty());
    // The script sees the caller's own function number, 10h or 11h, not the plain one.
    for (uint16_t request : f.requests) EXPECT_TRUE(request == 0x1000 || request == 0x1100) << std::hex << request;
    EXPECT_EQ(pc.heard(), " F1 " + pc.eop) << "the fed key is not echoed, the typed one is";
    EXPECT_EQ(last_key_read, 0x3B00);
}

TEST(KeyService, GreyKeysReadWithTheEnhancedReadAreEchoedAndRememberedByScanCode) {
    Resident pc;
    key_echo = 1;
    uint16_t got = 0;
    push_key_word(pc.m, 0x48E0);
    pc.m.run_in_program([&] {
        Regs r = regs_with_ax(0x1000);
        r.flags = flag_interrupt;
        raise_interrupt(0x16, r);
        got = r.ax();
    });
    EXPECT_EQ(got, 0x48E0) << "the caller gets the key as its BIOS gives it";
    EXPECT_EQ(pc.heard(), " up arrow " + pc.eop);
    // The E0h in the low byte is cleared before the key is remembered, and the echo names the key
    // by its scan code. With a plain read the same word goes unspoken, as CodesFrom80hAreNotEchoed
    // shows.
    EXPECT_EQ(last_key_read, 0x4800);
}

TEST(KeyService, AReadingTakesOverAnEditorWaitingInARead) {
    Resident pc;
    reader_mode = 1;  // hot-key readings outside review mode
    key_echo = 1;
    pc.m.start_application(sim::apps::line_editor("one two three"));
    pc.m.key("Home");
    pc.m.run();
    // The cursor has to start at column 1, or the later check for movement would prove nothing.
    ASSERT_EQ(pc.m.cursor_column(), 1);
    pc.m.clear_output();
    pc.m.key("ctrl+Right");
    // Ticks are queued behind the hot key so that time passes while the reading goes on.
    pc.m.ticks(3);
    pc.m.run();
    EXPECT_GT(pc.m.cursor_column(), 1) << "the editor moved its cursor by the fed keys";
    EXPECT_NE(pc.heard().find("two"), std::string::npos) << pc.heard();
    EXPECT_EQ(pc.heard().find("arrow"), std::string::npos) << "fed keys are not echoed: " << pc.heard();
    EXPECT_EQ(engine_running, nullptr);
    // The fed keys moved the cursor but put nothing into the text.
    EXPECT_EQ(pc.m.screen_row(1).substr(0, 13), "one two three");
}

}  // namespace
