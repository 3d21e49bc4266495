// The simulated keyboard: xdotool names to port 60h bytes, and the BIOS
// translation of make codes to key words.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/sim/keyboard.h"
#include "platform/sim/machine.h"

namespace {

// Formats bytes as two-digit uppercase hex with one space between them and none at either end, so
// {0x1E, 0x9E} gives "1E 9E" and an empty vector gives "". The expected strings in the tables
// below must use exactly this form, because they are compared as text.
std::string hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    // Four characters hold the largest piece exactly: a space, two digits and the terminating NUL.
    // A uint8_t never prints as more than two digits.
    char buf[4];
    for (uint8_t b : bytes) {
        snprintf(buf, sizeof buf, "%s%02X", s.empty() ? "" : " ", b);
        s += buf;
    }
    return s;
}

// What the BIOS sees of one key: the make code of the non-modifier key, the
// shift byte when it arrived, whether an E0 came before it, and the key words
// stored, as a PC's int 9 would track them from the byte stream.
struct Seen {
    // The last non-modifier key pressed, since a later press overwrites an earlier one. It stays 0
    // when the stream holds only modifiers or releases.
    uint8_t make = 0;
    uint8_t shift = 0;
    bool e0 = false;
    // Holds only non-zero words, so a key can set make and still leave this empty, as
    // ctrl+apostrophe does.
    std::vector<uint16_t> words;
    // The shift byte after the last byte of the stream. With no locks passed in, 0 means that
    // every modifier pressed was also let go.
    uint8_t final_shift = 0;
};

// Walks the stream with a shift byte and an E0 flag, starting from the given lock bits. For "1D E0
// 4D E0 CD 9D", 1D sets shift to 04, E0 raises the flag, and 4D is recorded with shift 04, e0 true
// and word 7400. E0 CD is a release and records nothing, and 9D brings shift back to 0. Lock keys
// in the stream do not toggle their bits here; those come only from the argument.
Seen replay(const std::vector<uint8_t>& bytes, uint8_t locks = 0) {
    Seen seen;
    uint8_t shift = locks;
    bool e0 = false;
    for (uint8_t b : bytes) {
        // The continue skips the reset at the bottom of the loop, so the flag is still up when the
        // byte that the prefix belongs to is handled.
        if (b == 0xE0) {
            e0 = true;
            continue;
        }
        uint8_t bit = 0;
        // Dropping bit 7 makes a press and its release choose the same shift bit: 1D and 9D both
        // give 04. The E0 flag is not consulted, so left and right Ctrl share one bit, as do left
        // and right Alt, while the two Shift keys have a bit each.
        switch (b & 0x7F) {
            case 0x2A: bit = 0x02; break;
            case 0x36: bit = 0x01; break;
            case 0x1D: bit = 0x04; break;
            case 0x38: bit = 0x08; break;
        }
        if (bit) {
            // Bit 7 marks a release, which clears the modifier's bit, while a press sets it. A
            // repeated press changes nothing, because the bit is set rather than toggled.
            shift = (b & 0x80) ? (uint8_t)(shift & ~bit) : (uint8_t)(shift | bit);
        } else if (!(b & 0x80)) {
            // Taken at the moment of the press, so the modifiers recorded are those held when the
            // key went down, even if they are let go before the key is.
            seen.make = b;
            seen.shift = shift;
            seen.e0 = e0;
            // A result of 0 means that the BIOS stores nothing for the combination, so it must not
            // be counted as a word.
            if (uint16_t w = sim::scan_to_key_word(b, shift, e0)) seen.words.push_back(w);
        }
        // A prefix covers one byte only. Left up, the flag would make the next plain key look like
        // a grey one, and that can change its word.
        e0 = false;
    }
    seen.final_shift = shift;
    return seen;
}

// Pairs a key name with the bytes expected for it, written the way hex() prints them.
struct NameCase {
    const char* name;
    const char* bytes;
};

// Modifiers go down in the order named and come up in reverse, each release being the make code
// with bit 7 set: ctrl+shift+s is 1D 2A, then 1F 9F, then AA 9D. A grey key carries E0 before both
// its press and its release. A character that needs Shift brings its own left Shift only if none
// was named, so "A" and "shift+A" give the same bytes and "Shift_R+A" uses 36 alone. A modifier
// named last is pressed as the key itself.
TEST(TranslateKeyName, SendsModifiersAroundTheKeyWithE0ForGreyKeys) {
    const NameCase cases[] = {
        {"a", "1E 9E"},
        {"A", "2A 1E 9E AA"},
        {"z", "2C AC"},
        {"5", "06 86"},
        {"ctrl+shift+s", "1D 2A 1F 9F AA 9D"},
        {"alt+KP_Add", "38 4E CE B8"},
        {"shift+Return", "2A 1C 9C AA"},
        {"Shift_R+Return", "36 1C 9C B6"},
        {"ctrl+Right", "1D E0 4D E0 CD 9D"},
        {"alt+KP_Multiply", "38 37 B7 B8"},
        {"ctrl+KP_Subtract", "1D 4A CA 9D"},
        {"alt+shift+Escape", "38 2A 01 81 AA B8"},
        {"KP_Begin", "4C CC"},
        {"KP_5", "4C CC"},
        {"ctrl+apostrophe", "1D 28 A8 9D"},
        {"ctrl+semicolon", "1D 27 A7 9D"},
        {"question", "2A 35 B5 AA"},
        {"shift+question", "2A 35 B5 AA"},
        {"shift+A", "2A 1E 9E AA"},
        {"Shift_R+A", "36 1E 9E B6"},
        {"KP_Enter", "E0 1C E0 9C"},
        {"KP_Divide", "E0 35 E0 B5"},
        {"Home", "E0 47 E0 C7"},
        {"ctrl+End", "1D E0 4F E0 CF 9D"},
        {"Prior", "E0 49 E0 C9"},
        {"Next", "E0 51 E0 D1"},
        {"Insert", "E0 52 E0 D2"},
        {"Delete", "E0 53 E0 D3"},
        {"KP_Delete", "53 D3"},
        {"KP_Insert", "52 D2"},
        {"KP_Home", "47 C7"},
        {"KP_Prior", "49 C9"},
        {"KP_End", "4F CF"},
        {"KP_Next", "51 D1"},
        {"KP_Up", "48 C8"},
        {"KP_Down", "50 D0"},
        {"KP_Left", "4B CB"},
        {"KP_Right", "4D CD"},
        {"Escape", "01 81"},
        {"BackSpace", "0E 8E"},
        {"Tab", "0F 8F"},
        {"space", "39 B9"},
        {"F1", "3B BB"},
        {"F10", "44 C4"},
        {"grave", "29 A9"},
        {"backslash", "2B AB"},
        {"bracketleft", "1A 9A"},
        {"bracketright", "1B 9B"},
        {"minus", "0C 8C"},
        {"equal", "0D 8D"},
        {"comma", "33 B3"},
        {"period", "34 B4"},
        {"slash", "35 B5"},
        {"ctrl+alt+Delete", "1D 38 E0 53 E0 D3 B8 9D"},
        {"ctrl", "1D 9D"},
        {"shift", "2A AA"},
        {"Shift_R", "36 B6"},
        {"alt", "38 B8"},
        {"Control_R", "E0 1D E0 9D"},
        {"shift+Shift_R", "2A 36 B6 AA"},
    };
    for (const NameCase& c : cases) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(sim::translate_key_name(c.name, bytes)) << c.name;
        EXPECT_EQ(hex(bytes), c.bytes) << c.name;
    }
}

// The third argument moves the modifier releases ahead of the key's release, still in reverse
// order: alt+shift+Escape ends AA B8 81 instead of 81 AA B8. Prefixes stay with their own bytes,
// so Control_R+Right has an E0 before each of its four codes. Without modifiers the argument makes
// no difference.
TEST(TranslateKeyName, ModifiersLetGoFirstComeUpBeforeTheKey) {
    const NameCase cases[] = {
        {"ctrl+Left", "1D E0 4B 9D E0 CB"},
        {"alt+shift+Escape", "38 2A 01 AA B8 81"},
        {"Control_R+Right", "E0 1D E0 4D E0 9D E0 CD"},
        {"a", "1E 9E"},
    };
    for (const NameCase& c : cases) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(sim::translate_key_name(c.name, bytes, true)) << c.name;
        EXPECT_EQ(hex(bytes), c.bytes) << c.name;
        EXPECT_EQ(replay(bytes).final_shift, 0) << c.name << ": a modifier stays down";
    }
}

// The bad names cover an empty name, an empty part at the start, middle or end, an unknown key or
// modifier, an ordinary key used as a modifier, and a list that repeats modifiers.
TEST(TranslateKeyName, RejectsUnknownNamesAndLeavesTheOutputAlone) {
    const char* bad[] = {"", "ctrl+", "+a", "nosuchkey", "ctrl+nosuchkey", "foo+a",
                         "ctrl++a", "a+b", "ctrl+shift+alt+ctrl+shift+a"};
    for (const char* name : bad) {
        // The marker byte shows both kinds of damage: clearing the vector would lose it, and a
        // half-finished translation such as the 1D of "ctrl+nosuchkey" would follow it.
        std::vector<uint8_t> bytes = {0x55};
        EXPECT_FALSE(sim::translate_key_name(name, bytes)) << name;
        EXPECT_EQ(hex(bytes), "55") << name;
    }
}

// The scan codes and shift bytes DOSBox was seen to deliver for these keys.
TEST(TranslateKeyName, MatchesWhatDosboxDelivers) {
    // The shift value is the sum of the bits held when the key goes down: alt+shift+Escape has Alt
    // 08 and left Shift 02, giving 0A.
    const struct {
        const char* name;
        uint8_t make, shift;
        bool e0;
    } cases[] = {
        {"ctrl+shift+s", 0x1F, 0x06, false},   {"alt+KP_Add", 0x4E, 0x08, false},
        {"shift+Return", 0x1C, 0x02, false},   {"ctrl+Right", 0x4D, 0x04, true},
        {"alt+KP_Multiply", 0x37, 0x08, false}, {"ctrl+KP_Subtract", 0x4A, 0x04, false},
        {"alt+shift+Escape", 0x01, 0x0A, false}, {"KP_Begin", 0x4C, 0x00, false},
        {"ctrl+apostrophe", 0x28, 0x04, false},
    };
    // The bytes are judged through replay() rather than as text, so what counts here is the state
    // at the key press and that nothing is held afterwards, not the exact release order.
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(sim::translate_key_name(c.name, bytes)) << c.name;
        Seen seen = replay(bytes);
        EXPECT_EQ(seen.make, c.make) << c.name;
        EXPECT_EQ(seen.shift, c.shift) << c.name;
        EXPECT_EQ(seen.e0, c.e0) << c.name;
        EXPECT_EQ(seen.final_shift, 0) << c.name << ": a modifier stays down";
    }
}

// Every printable character typed by its key name reaches the application as
// that character.
TEST(TranslateKeyName, TypedCharactersArriveAsThemselves) {
    // Covers 0x20 to 0x7E. A key word has the scan code in its high byte and the character in its
    // low byte, so 'A' arriving as 1E41 passes because 1E41 & FF is 41.
    for (int c = 0x20; c < 0x7F; ++c) {
        std::string name;
        ASSERT_TRUE(sim::key_name_for_char((char)c, name)) << c;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(sim::translate_key_name(name, bytes)) << name;
        Seen seen = replay(bytes);
        // The count must be known to be one before words[0] is read; a character whose key stored
        // nothing would otherwise index an empty vector.
        ASSERT_EQ(seen.words.size(), 1u) << name;
        EXPECT_EQ(seen.words[0] & 0xFF, c) << name;
    }
    std::string name;
    // Outside the printable range carriage return still has a key, while other control characters
    // and codes above 0x7E need not. Where char is signed, '\xE9' also tests a negative argument.
    EXPECT_TRUE(sim::key_name_for_char('\r', name));
    EXPECT_EQ(name, "Return");
    EXPECT_FALSE(sim::key_name_for_char('\x01', name));
    EXPECT_FALSE(sim::key_name_for_char('\xE9', name));
}

// One BIOS lookup. The shift bits are 01 right Shift, 02 left Shift, 04 Ctrl, 08 Alt, 20 Num Lock
// and 40 Caps Lock; a word of 0 means that nothing is stored.
struct WordCase {
    uint8_t scan;
    uint8_t shift;
    bool e0;
    uint16_t word;
    const char* what;
};

// Alt wins over Ctrl and Ctrl over Shift: with the a key, 0C gives 1E00 like Alt alone and 06
// gives 1E01 like Ctrl alone. Ctrl with a letter keeps the low five bits of its code, so f, 66,
// becomes 06. Caps Lock affects letters only and Shift cancels it, so 42 gives a small a.
TEST(ScanToKeyWord, FollowsTheBiosTables) {
    // On the keypad Num Lock and Shift cancel each other: scan 4D gives 4D36 with either 20 or 02,
    // but 4D00 with 22 or 00. The same scan code after E0 is the grey arrow and stays 4D00 under
    // both. Some combinations replace the scan code in the high byte as well, such as Ctrl+Right
    // with 7400 and Alt+1 with 7800.
    const WordCase cases[] = {
        {0x1E, 0x00, false, 0x1E61, "a"},
        {0x1E, 0x02, false, 0x1E41, "left shift a"},
        {0x1E, 0x01, false, 0x1E41, "right shift a"},
        {0x1E, 0x04, false, 0x1E01, "ctrl a"},
        {0x1E, 0x06, false, 0x1E01, "ctrl shift a"},
        {0x1E, 0x08, false, 0x1E00, "alt a"},
        {0x1E, 0x0C, false, 0x1E00, "ctrl alt a"},
        {0x1C, 0x00, false, 0x1C0D, "Enter"},
        {0x1C, 0x02, false, 0x1C0D, "shift Enter"},
        {0x1C, 0x04, false, 0x1C0A, "ctrl Enter"},
        {0x01, 0x00, false, 0x011B, "Esc"},
        {0x0E, 0x00, false, 0x0E08, "Backspace"},
        {0x0E, 0x04, false, 0x0E7F, "ctrl Backspace"},
        {0x0F, 0x00, false, 0x0F09, "Tab"},
        {0x0F, 0x02, false, 0x0F00, "shift Tab"},
        {0x21, 0x04, false, 0x2106, "ctrl f"},
        {0x32, 0x04, false, 0x320D, "ctrl m"},
        {0x14, 0x04, false, 0x1414, "ctrl t"},
        {0x20, 0x04, false, 0x2004, "ctrl d"},
        {0x4E, 0x00, false, 0x4E2B, "keypad +"},
        {0x4E, 0x02, false, 0x4E2B, "shift keypad +"},
        {0x4A, 0x00, false, 0x4A2D, "keypad -"},
        {0x37, 0x00, false, 0x372A, "keypad *"},
        {0x4D, 0x00, true, 0x4D00, "Right"},
        {0x4B, 0x00, true, 0x4B00, "Left"},
        {0x48, 0x00, true, 0x4800, "Up"},
        {0x50, 0x00, true, 0x5000, "Down"},
        {0x47, 0x00, true, 0x4700, "Home"},
        {0x4F, 0x00, true, 0x4F00, "End"},
        {0x49, 0x00, true, 0x4900, "PgUp"},
        {0x51, 0x00, true, 0x5100, "PgDn"},
        {0x52, 0x00, true, 0x5200, "Ins"},
        {0x53, 0x00, true, 0x5300, "Del"},
        {0x4D, 0x04, true, 0x7400, "ctrl Right"},
        {0x4B, 0x04, true, 0x7300, "ctrl Left"},
        {0x47, 0x04, true, 0x7700, "ctrl Home"},
        {0x4F, 0x04, true, 0x7500, "ctrl End"},
        {0x49, 0x04, true, 0x8400, "ctrl PgUp"},
        {0x51, 0x04, true, 0x7600, "ctrl PgDn"},
        {0x4D, 0x02, true, 0x4D00, "shift grey Right"},
        {0x4D, 0x20, true, 0x4D00, "grey Right under Num Lock"},
        {0x1C, 0x00, true, 0x1C0D, "keypad Enter"},
        {0x1C, 0x04, true, 0x1C0A, "ctrl keypad Enter"},
        {0x35, 0x00, true, 0x352F, "keypad /"},
        {0x3B, 0x00, false, 0x3B00, "F1"},
        {0x3B, 0x02, false, 0x5400, "shift F1"},
        {0x3B, 0x04, false, 0x5E00, "ctrl F1"},
        {0x3B, 0x08, false, 0x6800, "alt F1"},
        {0x44, 0x00, false, 0x4400, "F10"},
        {0x44, 0x02, false, 0x5D00, "shift F10"},
        {0x4C, 0x00, false, 0x4C00, "keypad 5"},
        {0x4C, 0x20, false, 0x4C35, "keypad 5 Num Lock"},
        {0x4D, 0x00, false, 0x4D00, "keypad 6"},
        {0x4D, 0x20, false, 0x4D36, "keypad 6 Num Lock"},
        {0x4D, 0x22, false, 0x4D00, "keypad 6 Num Lock shift"},
        {0x4D, 0x02, false, 0x4D36, "keypad 6 shift"},
        {0x52, 0x20, false, 0x5230, "keypad 0 Num Lock"},
        {0x53, 0x20, false, 0x532E, "keypad . Num Lock"},
        {0x4D, 0x04, false, 0x7400, "ctrl keypad 6"},
        {0x02, 0x08, false, 0x7800, "alt 1"},
        {0x0A, 0x08, false, 0x8000, "alt 9"},
        {0x0B, 0x08, false, 0x8100, "alt 0"},
        {0x0C, 0x08, false, 0x8200, "alt -"},
        {0x0D, 0x08, false, 0x8300, "alt ="},
        {0x1E, 0x40, false, 0x1E41, "Caps Lock a"},
        {0x1E, 0x42, false, 0x1E61, "Caps Lock shift a"},
        {0x02, 0x40, false, 0x0231, "Caps Lock 1"},
        {0x28, 0x40, false, 0x2827, "Caps Lock '"},
        {0x4D, 0x40, false, 0x4D00, "Caps Lock keypad 6"},
        {0x02, 0x20, false, 0x0231, "Num Lock 1"},
        {0x28, 0x00, false, 0x2827, "'"},
        {0x27, 0x00, false, 0x273B, ";"},
        {0x0C, 0x00, false, 0x0C2D, "-"},
        {0x0D, 0x00, false, 0x0D3D, "="},
        {0x0B, 0x00, false, 0x0B30, "0"},
        {0x0A, 0x00, false, 0x0A39, "9"},
        {0x03, 0x04, false, 0x0300, "ctrl 2"},
        {0x07, 0x04, false, 0x071E, "ctrl 6"},
        {0x0C, 0x04, false, 0x0C1F, "ctrl -"},
        {0x34, 0x00, false, 0x342E, "."},
        {0x33, 0x00, false, 0x332C, ","},
        {0x35, 0x00, false, 0x352F, "/"},
        {0x35, 0x02, false, 0x353F, "?"},
        {0x39, 0x00, false, 0x3920, "space"},
        {0x39, 0x04, false, 0x3920, "ctrl space"},
        {0x2E, 0x02, false, 0x2E43, "C"},
        {0x2D, 0x02, false, 0x2D58, "X"},
        {0x13, 0x00, false, 0x1372, "r"},
        {0x23, 0x01, false, 0x2348, "right shift h"},
    };
    for (const WordCase& c : cases) {
        EXPECT_EQ(sim::scan_to_key_word(c.scan, c.shift, c.e0), c.word) << c.what;
    }
}

// The whole word must be 0, not just its character half: Alt+A gives 1E00 and is stored, while
// Alt+Esc gives 0 and is dropped. Besides combinations without a code, this covers releases,
// prefixes, and modifier and lock keys, which change state but yield no word.
TEST(ScanToKeyWord, StoresNothingForWhatFunctionZeroNeverReturns) {
    const WordCase cases[] = {
        {0x9E, 0x00, false, 0, "release of a"},
        {0xCD, 0x00, true, 0, "release of grey Right"},
        {0x00, 0x00, false, 0, "scan 0"},
        {0xE0, 0x00, false, 0, "E0 prefix"},
        {0xE1, 0x00, false, 0, "E1 prefix"},
        {0xFF, 0x00, false, 0, "overrun"},
        {0x1D, 0x00, false, 0, "ctrl"},
        {0x2A, 0x00, false, 0, "left shift"},
        {0x2A, 0x00, true, 0, "fake shift"},
        {0x36, 0x00, false, 0, "right shift"},
        {0x38, 0x00, false, 0, "alt"},
        {0x38, 0x00, true, 0, "right alt"},
        {0x3A, 0x00, false, 0, "Caps Lock"},
        {0x45, 0x00, false, 0, "Num Lock"},
        {0x46, 0x00, false, 0, "Scroll Lock"},
        {0x57, 0x00, false, 0, "F11"},
        {0x58, 0x00, false, 0, "F12"},
        {0x01, 0x0A, false, 0, "alt shift Esc"},
        {0x01, 0x08, false, 0, "alt Esc"},
        {0x1C, 0x08, false, 0, "alt Enter"},
        {0x1C, 0x0A, false, 0, "alt shift Enter"},
        {0x28, 0x04, false, 0, "ctrl '"},
        {0x27, 0x04, false, 0, "ctrl ;"},
        {0x02, 0x04, false, 0, "ctrl 1"},
        {0x0F, 0x04, false, 0, "ctrl Tab"},
        {0x0F, 0x08, false, 0, "alt Tab"},
        {0x4E, 0x08, false, 0, "alt keypad +"},
        {0x4A, 0x04, false, 0, "ctrl keypad -"},
        {0x37, 0x08, false, 0, "alt keypad *"},
        {0x4C, 0x04, false, 0, "ctrl keypad 5"},
        {0x4D, 0x08, false, 0, "alt keypad 6"},
        {0x4D, 0x08, true, 0, "alt grey Right"},
        {0x48, 0x04, true, 0, "ctrl Up"},
        {0x35, 0x04, true, 0, "ctrl keypad /"},
        {0x1E, 0x00, true, 0, "E0 before a letter"},
    };
    for (const WordCase& c : cases) {
        EXPECT_EQ(sim::scan_to_key_word(c.scan, c.shift, c.e0), c.word) << c.what;
    }
}

// --- the applications, on the simulated PC ---------------------------------

// Key presses through int 9 and the BIOS reach an application as these key
// words; combinations the BIOS does not store reach it as nothing.
TEST(KeyReader, GetsTheKeyWordsOfThePressedKeys) {
    // The word list may be shorter than the key list. In the row ending in b, the three
    // combinations before it store nothing, so 3062 is the only word. The lock rows press the lock
    // twice to show it taking effect and ending: a under Caps Lock gives 1E41, and after the
    // second press 1E61.
    const struct {
        std::vector<std::string> keys;
        std::vector<uint16_t> words;
    } cases[] = {
        {{"a", "A", "z"}, {0x1E61, 0x1E41, 0x2C7A}},
        {{"ctrl+shift+s", "ctrl+f", "ctrl+a", "ctrl+m"}, {0x1F13, 0x2106, 0x1E01, 0x320D}},
        {{"Return", "shift+Return", "ctrl+Return", "KP_Enter"}, {0x1C0D, 0x1C0D, 0x1C0A, 0x1C0D}},
        {{"Escape", "BackSpace", "Tab", "space"}, {0x011B, 0x0E08, 0x0F09, 0x3920}},
        {{"Right", "Left", "Up", "Down", "Home", "End"},
         {0x4D00, 0x4B00, 0x4800, 0x5000, 0x4700, 0x4F00}},
        {{"ctrl+Right", "ctrl+Home", "ctrl+End"}, {0x7400, 0x7700, 0x7500}},
        {{"KP_Begin", "KP_Add", "KP_Subtract", "KP_Multiply"}, {0x4C00, 0x4E2B, 0x4A2D, 0x372A}},
        {{"F1", "shift+F1", "alt+1", "alt+0"}, {0x3B00, 0x5400, 0x7800, 0x8100}},
        {{"alt+KP_Add", "ctrl+apostrophe", "alt+shift+Escape", "b"}, {0x3062}},
        {{"Caps_Lock", "a", "shift+a", "Caps_Lock", "a"}, {0x1E41, 0x1E61, 0x1E61}},
        {{"Num_Lock", "KP_6", "Right", "Num_Lock", "KP_6"}, {0x4D36, 0x4D00, 0x4D00}},
        {{"period", "comma", "slash", "question"}, {0x342E, 0x332C, 0x352F, 0x353F}},
    };
    for (const auto& c : cases) {
        // Each case gets its own machine, so that lock states and waiting keys cannot carry over
        // from the row before. No resident program is started, so combinations that are missing
        // from the result were dropped by the BIOS translation.
        sim::Machine m;
        std::vector<uint16_t> got;
        m.start_application(sim::apps::key_reader(&got));
        for (const std::string& k : c.keys) m.key(k);
        // Ending in the wait for a key shows that the application has taken what was typed and
        // asked for more, so the list is complete when it is compared.
        EXPECT_EQ(m.run(), sim::ProgramState::waiting_for_key);
        EXPECT_EQ(got, c.words) << c.keys[0];
    }
}

// Every int 10h call an application makes, seen from a hook on the vector.
struct VideoCalls {
    // Characters are kept in the order of the calls, redraws included, so this is a log of the
    // drawing and not the text left on the screen.
    std::string written;  // characters of functions 09h and 0Eh
    int cursor_sets = 0;
};

// The hook keeps the pointer, so the record must stay alive while the machine can still run. AH
// selects the video function and AL carries the character. The repeat count that function 09h
// takes in CX is not looked at, so a run drawn with one call adds one character.
void watch_video(sim::Machine& m, VideoCalls* calls) {
    m.hook_vector(0x10, [calls](Regs& r) {
        if (r.ah() == 0x09 || r.ah() == 0x0E) calls->written += (char)r.al();
        if (r.ah() == 0x02) ++calls->cursor_sets;
    });
}

// The steps build on each other, each row giving the screen after one more key. Columns count from
// 1, so the 11 characters of "hello world" leave the cursor at 12. Left stops at column 1 and
// Right just past the last character, which is column 10 once the line is the 9 characters "hlo
// world". Return and Up change neither text nor cursor.
TEST(LineEditor, EditsRowOneThroughTheBiosAndItsCursorFollows) {
    const struct {
        const char* key;
        const char* row;
        int column;
    } steps[] = {
        {nullptr, "hello world", 12},
        {"Home", "hello world", 1},
        {"Left", "hello world", 1},
        {"Right", "hello world", 2},
        {"Right", "hello world", 3},
        {"X", "heXllo world", 4},
        {"BackSpace", "hello world", 3},
        {"BackSpace", "hllo world", 2},
        {"Delete", "hlo world", 2},
        {"End", "hlo world", 10},
        {"Right", "hlo world", 10},
        {"exclam", "hlo world!", 11},
        {"BackSpace", "hlo world", 10},
        {"Return", "hlo world", 10},
        {"Up", "hlo world", 10},
    };
    sim::Machine m;
    // This text is longer than the editor's own line, so anything the editor fails to blank at the
    // start shows up in the first comparison.
    m.put_text(1, 1, "what was on the row before the editor started");
    VideoCalls calls;
    watch_video(m, &calls);
    m.start_application(sim::apps::line_editor("hello world"));
    for (const auto& s : steps) {
        // The first step has no key: it checks what the editor shows before anything is typed.
        if (s.key) m.key(s.key);
        m.run();
        std::string label = s.key ? s.key : "start";
        // Compares all 80 columns. When BackSpace or Delete shortens the line, the old last
        // character must be overwritten with a blank, or it would remain at the end.
        EXPECT_EQ(m.screen_row(1), std::string(s.row) + std::string(80 - strlen(s.row), ' ')) << label;
        EXPECT_EQ(m.cursor_row(), 1) << label;
        EXPECT_EQ(m.cursor_column(), s.column) << label;
    }
    // What it drew went through the video service, where screen echo sees it.
    EXPECT_EQ(calls.written.substr(0, 11), "hello world");
    // Inserting X at column 3 pushes the rest along, so the X and everything to its right must be
    // drawn again. The search allows for other output before and after it.
    EXPECT_NE(calls.written.find("Xllo world"), std::string::npos);
    EXPECT_GT(calls.cursor_sets, 0);
}

// The line may fill 79 columns, leaving the 80th for the cursor. Of the 82 characters given, the
// three z are therefore dropped.
TEST(LineEditor, StopsInsertingAtTheLastColumn) {
    sim::Machine m;
    std::string full(79, 'q');
    m.start_application(sim::apps::line_editor(full + "zzz"));
    m.run();
    EXPECT_EQ(m.screen_row(1), full + " ");
    EXPECT_EQ(m.cursor_column(), 80);
    m.key("Home");
    m.key("a");
    m.run();
    // An insertion in the middle is refused too: a typed at the start neither pushes the last q
    // off the row nor moves the cursor.
    EXPECT_EQ(m.screen_row(1), full + " ");
    EXPECT_EQ(m.cursor_column(), 1);
}

// BackSpace turns "dix" into "di" before the r, an empty line is still reported as "", and Escape
// discards "cd" without reporting it or starting a new row. That is why "ver" follows on row 4,
// where "cd" was being typed.
TEST(Prompt, ReadsLinesWithoutTheVideoService) {
    sim::Machine m;
    VideoCalls calls;
    watch_video(m, &calls);
    std::vector<std::string> lines;
    m.start_application(sim::apps::prompt(&lines));
    for (const char* k : {"d", "i", "x", "BackSpace", "r", "Return", "Return", "c", "d", "Escape",
                          "v", "e", "r", "Return"})
        m.key(k);
    EXPECT_EQ(m.run(), sim::ProgramState::waiting_for_key);
    EXPECT_EQ(lines, (std::vector<std::string>{"dir", "", "ver"}));
    EXPECT_EQ(m.screen_row(1).substr(0, 8), "C:\\>dir ");
    // A line with text leaves a row free before the next prompt, so the prompt goes from row 1 to
    // 3 and from 4 to 6, while the empty line on row 3 moves it down by just one.
    EXPECT_EQ(m.screen_row(3).substr(0, 5), "C:\\> ");
    EXPECT_EQ(m.screen_row(4).substr(0, 8), "C:\\>ver ");
    EXPECT_EQ(m.screen_row(6).substr(0, 5), "C:\\> ");
    EXPECT_EQ(m.cursor_row(), 6);
    // The prompt takes four columns, which puts the cursor at column 5 of an empty line.
    EXPECT_EQ(m.cursor_column(), 5);
    // The rows above did change, yet the hook on int 10h saw neither a character nor a cursor
    // move: this application puts its text on the screen by another way than the video service.
    EXPECT_EQ(calls.written, "");
    EXPECT_EQ(calls.cursor_sets, 0);
}

// Of the 130 characters typed, the first 126 are kept and the last four are ignored. Return must
// still work on a full line, or no line would be reported at all.
TEST(Prompt, KeepsALineWithinTheCommandLineLimit) {
    sim::Machine m;
    std::vector<std::string> lines;
    m.start_application(sim::apps::prompt(&lines));
    for (int i = 0; i < 130; ++i) m.key("a");
    m.key("Return");
    m.run();
    // Stops the test if no line came back, since lines[0] would then read past an empty vector.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(126, 'a'));
}

}  // namespace
