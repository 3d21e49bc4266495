// The keyboard interrupt: which keys act as hot keys, which reach the
// application, and the shift keys silencing speech.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/key_tables.h"
#include "core/keyboard_hook.h"
#include "platform/sim/machine.h"
#include "platform/sim/machine_internal.h"
#include "review/reading_engine.h"
#include "speech/speech_keys.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"

namespace {

// Handlers of a table of our own, recording what they were called with.
std::vector<std::string> calls;
uint16_t last_argument = 0;

uint16_t use_a(uint16_t scan) {
    calls.push_back("a");
    last_argument = scan;
    return 1;
}
uint16_t use_b(uint16_t scan) {
    calls.push_back("b");
    last_argument = scan;
    return 7;
}
uint16_t use_c(uint16_t scan) {
    calls.push_back("c");
    last_argument = scan;
    return 1;
}
uint16_t decline(uint16_t scan) {
    calls.push_back("decline");
    last_argument = scan;
    return 0;
}
uint16_t use_d(uint16_t scan) {
    calls.push_back("d");
    last_argument = scan;
    return 1;
}

const HotKeyEntry test_table[] = {
    {0x1F73, 0x6, use_a},   {0x1F73, 0x5, use_b},          {0x4D00, 0x4, use_c},
    {0x4D00, 0x0, decline}, {0x2827, 0x4, reader_mode_up}, {0x273B, 0x4, use_d},
    {0x0000, 0x0, nullptr}, {0x1E61, 0x0, use_a},  // past the end: never reached
};

struct DispatchCase {
    const char* what;
    uint16_t reader;
    uint16_t scan;
    uint16_t shift;
    const char* handler;  // "" when none runs
    uint16_t result;
};

const DispatchCase dispatch_cases[] = {
    {"ctrl and left shift", 2, 0x1F, 0x06, "a", 1},
    {"ctrl and right shift, the handler's own result", 2, 0x1F, 0x05, "b", 7},
    {"both shifts with ctrl: mask 7 is no row", 2, 0x1F, 0x07, "", 0},
    {"ctrl alone is not ctrl and shift", 2, 0x1F, 0x04, "", 0},
    {"caps lock does not change the mask", 2, 0x1F, 0x46, "a", 1},
    {"every lock and insert bit together", 2, 0x1F, 0xF6, "a", 1},
    {"release of a hot key", 2, 0x9F, 0x06, "", 0},
    {"E0 prefix", 2, 0xE0, 0x04, "", 0},
    {"ctrl and alt with Right: mask C", 2, 0x4D, 0x0C, "", 0},
    {"a handler declining passes the key on", 2, 0x4D, 0x00, "decline", 0},
    {"a key with no row", 2, 0x1E, 0x00, "", 0},
    {"rows past the end marker are not read", 2, 0x1E, 0x00, "", 0},
    {"reader mode 1 acts as mode 2", 1, 0x1F, 0x06, "a", 1},
    {"reader off: hot keys reach the application", 0, 0x1F, 0x06, "", 0},
    {"reader off: ctrl+semicolon too", 0, 0x27, 0x04, "", 0},
};

class DispatchTest : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTest, MatchesScanCodeAndExactMask) {
    const DispatchCase& c = GetParam();
    sim::Machine m;
    calls.clear();
    last_argument = 0;
    reader_mode = c.reader;
    shift_silences = 0;
    EXPECT_EQ(dispatch_hot_key(test_table, c.scan, c.shift), c.result);
    if (c.handler[0]) {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], c.handler);
        EXPECT_EQ(last_argument, c.scan) << "the handler gets the raw scan code";
    } else {
        EXPECT_TRUE(calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DispatchTest, ::testing::ValuesIn(dispatch_cases),
                         [](const ::testing::TestParamInfo<DispatchCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(Dispatch, ReaderOffStillLetsCtrlApostropheTurnItOn) {
    sim::Machine m;
    reader_mode = 0;
    EXPECT_NE(dispatch_hot_key(test_table, 0x28, 0x04), 0);
    EXPECT_NE(reader_mode, 0);
}

// The built-in generic definition stops silently; one with a stop sequence
// shows each stop on the port.
const char stop_sequence[] = "<stop>";
void give_stop_text() { std::strcpy(current_definition().stop_text, stop_sequence); }

// ORVO resident on COM1 with an application reading keys.
class KeyboardHook : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
        give_stop_text();
        m.start_application(sim::apps::key_reader(&keys));
        m.clear_output();
    }

    std::vector<uint16_t> typed(const std::vector<std::string>& names) {
        keys.clear();
        for (const std::string& n : names) m.key(n);
        m.run();
        return keys;
    }

    std::string stop_text() const { return stop_sequence; }

    sim::Machine m;
    std::vector<uint16_t> keys;
};

struct PassCase {
    const char* key;
    uint16_t word;  // what the application receives
};

// Keys that match no row, or whose handler declines them, arrive unchanged.
const PassCase pass_cases[] = {
    {"a", 0x1E61},
    {"ctrl+Right", 0x7400},
    {"Right", 0x4D00},
    {"Insert", 0x5200},
    {"Delete", 0x5300},
    {"KP_Insert", 0x5200},
};

TEST_F(KeyboardHook, KeysWithoutAHotKeyReachTheApplication) {
    // Grey Insert comes after an E0 prefix, keypad Ins without: both reach
    // the same row, which declines outside review mode.
    for (const PassCase& c : pass_cases) {
        EXPECT_EQ(typed({c.key}), std::vector<uint16_t>{c.word}) << c.key;
    }
}

// A hot key's scan code with both shifts held matches no row (each row asks
// for one shift): the quick filter may not tell that, but the key must still
// reach the application whole, and the BIOS see every byte of it.
TEST_F(KeyboardHook, AHotKeysScanCodeWithBothShiftsReachesTheApplication) {
    const PassCase cases[] = {
        {"ctrl+shift+Shift_R+z", 0x2C1A},
        {"shift+Shift_R+Return", 0x1C0D},
        {"ctrl+shift+Shift_R+a", 0x1E01},
    };
    for (const PassCase& c : cases) {
        EXPECT_EQ(typed({c.key, "a"}), (std::vector<uint16_t>{c.word, 0x1E61})) << c.key;
    }
    EXPECT_TRUE(m.tones().empty()) << "no handler ran";
}

TEST_F(KeyboardHook, AUsedUpKeyIsWithheldAndItsReleasesStillReachTheBios) {
    // Ctrl+Shift+Z is used up; had its releases been lost, the BIOS would
    // still think Ctrl and Shift are down and the a would arrive as Ctrl+A.
    EXPECT_EQ(typed({"ctrl+shift+z", "a"}), std::vector<uint16_t>{0x1E61});
    EXPECT_EQ(typed({"ctrl+Shift_R+z", "b"}), std::vector<uint16_t>{0x3062});
    EXPECT_FALSE(m.tones().empty()) << "the handler ran";
}

TEST_F(KeyboardHook, ReaderOffPassesHotKeysUntilCtrlApostrophe) {
    typed({"ctrl+semicolon", "ctrl+semicolon"});
    ASSERT_EQ(reader_mode, 0);
    m.clear_output();
    EXPECT_EQ(typed({"ctrl+shift+s"}), std::vector<uint16_t>{0x1F13}) << "reaches the application";
    EXPECT_TRUE(m.tones().empty()) << "and switches nothing";
    EXPECT_TRUE(typed({"ctrl+apostrophe"}).empty());
    EXPECT_EQ(reader_mode, 1);
    m.clear_output();
    EXPECT_TRUE(typed({"ctrl+shift+s"}).empty());
    EXPECT_FALSE(m.tones().empty()) << "the option's confirmation tone";
}

TEST_F(KeyboardHook, WithShiftSilencesOffShiftKeysStopNothing) {
    typed({"ctrl", "shift+a", "Shift_R+b"});
    EXPECT_EQ(m.serial_output(0), "");
}

TEST_F(KeyboardHook, WithShiftSilencesOnTouchingCtrlStopsSpeech) {
    shift_silences = 1;
    typed({"ctrl"});
    std::string sent = m.serial_output(0);
    ASSERT_FALSE(sent.empty());
    const size_t n = stop_text().size();
    for (size_t i = 0; i < sent.size(); i += n) EXPECT_EQ(sent.substr(i, n), stop_text());
}

TEST_F(KeyboardHook, RightShiftAlsoAbandonsTheTextBeingSent) {
    shift_silences = 1;
    abort_text = 0;
    m.set_shift_state(0x01);
    typed({"a"});
    EXPECT_EQ(abort_text, 1);

    abort_text = 0;
    m.set_shift_state(0x02);
    typed({"b"});
    EXPECT_EQ(abort_text, 0) << "left shift only stops";
    EXPECT_NE(m.serial_output(0), "");
}

TEST_F(KeyboardHook, WithShiftSilencesAHotKeyStillSaysItsOwnTextAndTheInterruptedOneIsCut) {
    std::strcpy(current_definition().ctrl_plus_text, "<plus>");
    shift_silences = 1;
    m.clear_output();
    abort_text = 0;
    EXPECT_TRUE(typed({"ctrl+KP_Add"}).empty());
    const std::string sent = m.serial_output(0);
    EXPECT_NE(sent.find("<plus>"), std::string::npos) << sent;
    EXPECT_EQ(abort_text, 1) << "left for the text the key interrupted";
}

TEST_F(KeyboardHook, SwitchingTheOptionOnIsNotAChangeByItself) {
    // The shift byte seen while the option was off is remembered, so an
    // unchanged state after switching it on stops nothing.
    m.set_shift_state(0x40);
    typed({"b"});
    shift_silences = 1;
    m.clear_output();
    EXPECT_EQ(typed({"c"}), std::vector<uint16_t>{0x2E43});
    EXPECT_EQ(m.serial_output(0), "");
    EXPECT_TRUE(m.tones().empty());
}

TEST(Dispatch, WithShiftSilencesAnyHotKeyFirstSilences) {
    sim::Machine m;
    ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
    give_stop_text();
    reader_mode = 2;
    for (uint16_t option : {0, 1}) {
        m.clear_output();
        calls.clear();
        shift_silences = option;
        EXPECT_EQ(dispatch_hot_key(test_table, 0x1F, 0x06), 1);
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(m.serial_output(0), option ? stop_sequence : "") << "option " << option;
    }
}

}  // namespace

namespace {

uint16_t pretend_engine_step(uint16_t) { return 0; }

TEST(Silence, StopsSpeechOrTheRunningReadingAndPutsTheNormalVoiceBack) {
    struct Case {
        bool engine;
        const char* sent;
    };
    // With a reading that the engine is not in the middle of, the reading
    // ends at once, with its end of phrase: a program that never takes its
    // keys cannot keep it pending.
    for (Case c : {Case{false, "<stop><normal>"}, Case{true, "<stop>\r <normal>"}}) {
        sim::Machine m;
        std::vector<uint16_t> keys;
        ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
        give_stop_text();
        std::strcpy(current_definition().caps_off_text, "<normal>");
        m.start_application(sim::apps::key_reader(&keys));
        m.clear_output();
        engine_running = c.engine ? pretend_engine_step : nullptr;
        engine_stop_request = 0;
        abort_text = 0;
        m.key("alt+Delete");
        m.run();
        EXPECT_TRUE(keys.empty()) << "the key is used up";
        EXPECT_EQ(m.serial_output(0), c.sent);
        EXPECT_EQ(engine_running, nullptr) << "the reading ended";
        EXPECT_EQ(engine_stop_request, 0);
        EXPECT_EQ(abort_text, 1);
        engine_running = nullptr;
    }
}

}  // namespace

namespace {

TEST(HotKeyTable, EachScanCodeAndMaskHasOneRowAndBothShiftsTheirTwins) {
    size_t rows = 0;
    for (const HotKeyEntry* a = hot_key_table; a->key || a->shift_mask; a++, rows++) {
        EXPECT_NE(a->handler, nullptr);
        EXPECT_LT(a->shift_mask, 0x10);
        EXPECT_LT(a->key >> 8, hot_key_scan_limit) << std::hex << a->key << ": the keyboard's quick test has no room for it";
        for (const HotKeyEntry* b = a + 1; b->key || b->shift_mask; b++)
            EXPECT_FALSE((a->key >> 8) == (b->key >> 8) && a->shift_mask == b->shift_mask)
                << std::hex << a->key << " mask " << a->shift_mask;
        // A row for one shift key with Ctrl or Alt, or alone, has the same
        // handler for the other (Alt and left Shift with Escape alone has not).
        uint16_t other = 0;
        if (a->shift_mask & 0x3) other = (uint16_t)(a->shift_mask ^ 0x3);
        if (!other || a->key == 0x011B) continue;
        bool twin = false;
        for (const HotKeyEntry* b = hot_key_table; b->key || b->shift_mask; b++)
            twin |= (b->key >> 8) == (a->key >> 8) && b->shift_mask == other && b->handler == a->handler;
        EXPECT_TRUE(twin) << std::hex << a->key << " mask " << a->shift_mask;
    }
    EXPECT_GT(rows, 0u);
}

// Every key of a row whose handler uses it up never reaches the
// application; the same keys with other shifts do.
const char* const used_up_keys[] = {
    "shift+Return",         "Shift_R+Return",        "ctrl+apostrophe",       "ctrl+semicolon",
    "alt+shift+Escape",     "ctrl+shift+a",          "ctrl+Shift_R+a",        "ctrl+shift+b",
    "ctrl+Shift_R+b",       "ctrl+shift+c",          "ctrl+Shift_R+c",        "ctrl+shift+d",
    "ctrl+Shift_R+d",       "ctrl+shift+g",          "ctrl+Shift_R+g",        "ctrl+shift+h",
    "ctrl+Shift_R+h",       "ctrl+shift+i",          "ctrl+Shift_R+i",        "ctrl+shift+k",
    "ctrl+Shift_R+k",       "ctrl+shift+p",          "ctrl+Shift_R+p",        "ctrl+shift+r",
    "ctrl+Shift_R+r",       "ctrl+shift+s",          "ctrl+Shift_R+s",        "ctrl+shift+w",
    "ctrl+Shift_R+w",       "ctrl+shift+z",          "ctrl+Shift_R+z",        "ctrl+shift+space",
    "ctrl+Shift_R+space",   "ctrl+shift+period",     "ctrl+Shift_R+period",   "alt+KP_Add",
    "ctrl+KP_Add",          "ctrl+shift+KP_Add",     "ctrl+Shift_R+KP_Add",   "alt+shift+KP_Add",
    "alt+Shift_R+KP_Add",   "alt+KP_Subtract",       "ctrl+KP_Subtract",      "ctrl+shift+KP_Subtract",
    "ctrl+Shift_R+KP_Subtract", "alt+shift+KP_Subtract", "alt+Shift_R+KP_Subtract", "alt+Delete",
    "alt+KP_Delete",
};

// Where the table is stored with each twin left out for the row that
// stands for both, and the rows of the ten digit keys in one, every key
// with every shift mask still finds the handler the rows give it, and the
// keyboard's quick test lets each of them by.
TEST(HotKeyTable, StoredWithTwinsLeftOutEveryKeyAndMaskFindsItsHandler) {
    std::vector<HotKeyRow> rows;
    for (const HotKeyEntry* e = hot_key_table;; e++) {
        rows.push_back(*e);
        if (is_end_row(*e)) break;
    }
    struct Stored {
        uint8_t scan, mask;
        KeyHandler handler;
    };
    std::vector<Stored> stored;
    // The end row as well goes to stored_shift_mask, as when the table is
    // laid out; the search stops before it.
    for (unsigned i = 0; i + 1 < rows.size(); i++) {
        uint8_t mask = stored_shift_mask(rows.data(), (unsigned)rows.size(), i);
        if (mask != row_left_out) stored.push_back({stored_scan(rows[i], mask), mask, rows[i].handler});
    }
    EXPECT_LT(stored.size(), rows.size()) << "no twin was left out";
    for (unsigned scan = 0; scan < 0x80; scan++) {
        uint8_t groups = 0;
        for (const Stored& r : stored)
            if (scan >= r.scan && scan < r.scan + stored_scan_span(r.mask)) groups |= shift_group_bit(r.mask & 0xF);
        for (uint16_t mask = 0; mask <= 0xF; mask++) {
            KeyHandler wanted = nullptr, found = nullptr;
            for (const HotKeyRow& r : rows)
                if (!wanted && (r.key >> 8) == scan && r.shift_mask == mask) wanted = r.handler;
            for (const Stored& r : stored)
                if (!found && hot_key_row_takes(r.scan, r.mask, (uint16_t)scan, mask)) found = r.handler;
            EXPECT_EQ(found, wanted) << std::hex << "scan " << scan << " mask " << mask;
            if (wanted) {
                EXPECT_TRUE(groups & shift_group_bit(mask)) << std::hex << "scan " << scan << " mask " << mask;
            }
        }
    }
}

TEST(HotKeyTable, UsedUpKeysAreWithheld) {
    for (const char* key : used_up_keys) {
        sim::Machine m;
        std::vector<uint16_t> keys;
        ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
        m.start_application(sim::apps::key_reader(&keys));
        m.key(key);
        m.key("x");
        m.run();
        EXPECT_EQ(keys, std::vector<uint16_t>{0x2D78}) << key;
    }
}

// A grey key comes after an E0 prefix, which the BIOS remembers until the
// next byte it handles. A hand that lets go of Ctrl or Alt before the arrow
// sends the modifier's release straight after the used-up key: unless the
// prefix is ended for the BIOS, it takes that release for the right-hand
// key's, and the left Ctrl or Alt stays down for every key typed after.
TEST(HotKeyTable, AModifierLetGoBeforeAUsedUpGreyKeyIsLetGo) {
    struct Case {
        const char* what;
        uint16_t reader;
        uint8_t modifier;  // make code, E0 first when right-hand
        bool right_hand;
        uint8_t key;       // grey key's make code
    };
    const Case cases[] = {
        {"ctrl+Left, reader mode 1", 1, 0x1D, false, 0x4B},
        {"ctrl+Right, reader mode 1", 1, 0x1D, false, 0x4D},
        {"alt+Left", 2, 0x38, false, 0x4B},
        {"alt+Right", 2, 0x38, false, 0x4D},
        {"alt+Up", 2, 0x38, false, 0x48},
        {"alt+Down", 2, 0x38, false, 0x50},
        {"alt+Delete", 2, 0x38, false, 0x53},
        {"right alt+Delete", 2, 0x38, true, 0x53},
        {"right ctrl+Left, reader mode 1", 1, 0x1D, true, 0x4B},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        std::vector<uint16_t> keys;
        ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
        reader_mode = c.reader;
        m.start_application(sim::apps::key_reader(&keys));
        if (c.right_hand) m.scan(0xE0);
        m.scan(c.modifier);
        m.scan(0xE0);
        m.scan(c.key);
        if (c.right_hand) m.scan(0xE0);
        m.scan((uint8_t)(c.modifier | 0x80));
        m.scan(0xE0);
        m.scan((uint8_t)(c.key | 0x80));
        m.key("x");
        m.key("Return");
        m.run();
        // In reader mode 1 the word keys move the application's cursor with
        // arrow keys of their own, which come first.
        ASSERT_GE(keys.size(), 2u) << c.what;
        EXPECT_EQ(std::vector<uint16_t>(keys.end() - 2, keys.end()), (std::vector<uint16_t>{0x2D78, 0x1C0D}))
            << c.what << ": x and Enter as typed";
        for (size_t i = 0; i + 2 < keys.size(); i++)
            EXPECT_TRUE(keys[i] == 0x4B00 || keys[i] == 0x4D00) << c.what << ": key " << i << " " << keys[i];
        EXPECT_EQ(m.impl().linear(0x417) & (shift_ctrl | shift_alt), 0) << c.what;
    }
}

TEST(HotKeyTable, TheSameKeysWithOtherShiftsPassThrough) {
    const PassCase cases[] = {
        {"ctrl+a", 0x1E01},   {"alt+a", 0x1E00},   {"A", 0x1E41},        {"ctrl+s", 0x1F13},
        {"alt+z", 0x2C00},    {"Return", 0x1C0D},  {"ctrl+Return", 0x1C0A}, {"KP_Add", 0x4E2B},
        {"shift+KP_Add", 0x4E2B}, {"Escape", 0x011B}, {"shift+h", 0x2348},
    };
    for (const PassCase& c : cases) {
        sim::Machine m;
        std::vector<uint16_t> keys;
        ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
        m.start_application(sim::apps::key_reader(&keys));
        m.key(c.key);
        m.key("x");
        m.run();
        std::vector<uint16_t> expected;
        if (c.word) expected.push_back(c.word);
        expected.push_back(0x2D78);
        EXPECT_EQ(keys, expected) << c.key;
    }
}

}  // namespace

namespace {

TEST_F(KeyboardHook, EveryKeyByteIsEndedAtTheInterruptControllerOnce) {
    // Passed bytes are ended by the BIOS handler, used-up ones by the hook;
    // a byte ended twice or never would upset the controller.
    struct Case {
        const char* key;
        uint32_t bytes;
    };
    for (Case c : {Case{"a", 2}, Case{"ctrl+shift+z", 6}, Case{"Insert", 4}, Case{"alt+Delete", 6}}) {
        uint32_t before = m.impl().end_of_interrupts;
        typed({c.key});
        EXPECT_EQ(m.impl().end_of_interrupts - before, c.bytes) << c.key;
    }
}

}  // namespace
