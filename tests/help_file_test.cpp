// The help file names every row of the hot-key table and of the review key
// table, in the words it speaks keys with ("control, shift and C"), so that a
// key added without help fails here. Review keys are looked for from the
// review mode section on.
#include <gtest/gtest.h>

#include <ctype.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/key_tables.h"

namespace {

std::string help_text() {
    std::ifstream in(std::string(ORVO_SOURCE_DIR) + "/help/orvo.hlp", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string lower(std::string s) {
    for (char& c : s) c = (char)tolower((unsigned char)c);
    return s;
}

// Letters by scan code (the PC keyboard's letter rows).
char letter_of(uint8_t scan) {
    static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const uint8_t starts[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; r++) {
        size_t n = std::string(rows[r]).size();
        if (scan >= starts[r] && scan < starts[r] + n) return (char)toupper(rows[r][scan - starts[r]]);
    }
    return 0;
}

// Other keys as the help speaks them; an empty name is a key still to name.
std::string key_name(uint8_t scan) {
    static const std::map<uint8_t, std::string> names = {
        {0x01, "escape"},     {0x0C, "minus"},       {0x0D, "equals"},       {0x0E, "backspace"},
        {0x1C, "enter"},      {0x27, "semicolon"},   {0x28, "apostrophe"},   {0x33, "comma"},
        {0x34, "full stop"},  {0x35, "slash"},       {0x37, "keypad star"},  {0x39, "space"},
        {0x47, "home"},       {0x48, "up arrow"},    {0x4A, "keypad minus"}, {0x4B, "left arrow"},
        {0x4C, "keypad five"}, {0x4D, "right arrow"}, {0x4E, "keypad plus"}, {0x4F, "end"},
        {0x50, "down arrow"}, {0x52, "insert"},      {0x53, "delete"},
    };
    if (scan >= 0x02 && scan <= 0x0B) return "a digit";
    if (char c = letter_of(scan)) return std::string(1, c);
    auto it = names.find(scan);
    return it == names.end() ? "" : it->second;
}

bool has_row(uint8_t scan, uint16_t mask) {
    for (const HotKeyEntry* e = hot_key_table; e->key || e->shift_mask; e++)
        if ((e->key >> 8) == scan && e->shift_mask == mask) return true;
    return false;
}

// "control, shift and C": a shift with both shift keys in the table is
// "shift", one alone "left shift" or "right shift".
std::string hot_key_phrase(const HotKeyEntry& e) {
    uint8_t scan = (uint8_t)(e.key >> 8);
    std::string key = key_name(scan);
    if (key.empty()) return "";
    uint16_t shift = e.shift_mask & 3, other = shift ^ 3;
    std::string shift_word;
    if (shift) shift_word = has_row(scan, (uint16_t)((e.shift_mask & ~3) | other)) ? "shift" : shift == 2 ? "left shift" : "right shift";
    std::string held;
    if (e.shift_mask & 4) held = "control";
    if (e.shift_mask & 8) held = "alt";
    if (held.empty()) return shift_word.empty() ? key : shift_word + " and " + key;
    return held + (shift_word.empty() ? "" : ", " + shift_word) + " and " + key;
}

bool names_letter(const std::string& text, char letter) {
    for (size_t at = text.find(letter); at != std::string::npos; at = text.find(letter, at + 1)) {
        bool before = at == 0 || !isalpha((unsigned char)text[at - 1]);
        bool after = at + 1 == text.size() || !isalpha((unsigned char)text[at + 1]);
        if (before && after) return true;
    }
    return false;
}

}  // namespace

TEST(HelpFile, NamesEveryHotKey) {
    const std::string help = lower(help_text());
    ASSERT_FALSE(help.empty());
    for (const HotKeyEntry* e = hot_key_table; e->key || e->shift_mask; e++) {
        std::string phrase = hot_key_phrase(*e);
        SCOPED_TRACE(testing::Message() << std::hex << "key word " << e->key << " mask " << e->shift_mask);
        ASSERT_FALSE(phrase.empty()) << "a key this test has no name for yet";
        EXPECT_NE(help.find(lower(phrase)), std::string::npos) << "help/orvo.hlp does not name: " << phrase;
    }
}

TEST(HelpFile, NamesEveryReviewKeyInItsReviewModeSection) {
    const std::string all = help_text();
    size_t section = all.find("\nReview mode.");
    ASSERT_NE(section, std::string::npos) << "the help has no review mode section";
    const std::string review = all.substr(section);
    // Row 0 is never examined.
    for (const ReviewKeyEntry* e = review_key_table + 1; e->handler; e++) {
        uint8_t scan = (uint8_t)(e->key >> 8), character = (uint8_t)e->key;
        SCOPED_TRACE(testing::Message() << std::hex << "key word " << e->key);
        char letter = letter_of(scan);
        if (letter && toupper(character) == letter) {
            EXPECT_TRUE(names_letter(review, letter)) << "help/orvo.hlp does not name review key " << letter;
            continue;
        }
        std::string phrase;
        if (letter || scan == 0x1C) {
            // A control letter (or control and enter), whose character is a control code.
            phrase = character == 0x0D && scan == 0x1C ? "enter" : "control and " + (letter ? std::string(1, letter) : "enter");
        } else if (scan == 0x75 || scan == 0x77) {
            phrase = scan == 0x75 ? "control and end" : "control and home";
        } else {
            phrase = key_name(scan);
        }
        ASSERT_FALSE(phrase.empty()) << "a key this test has no name for yet";
        EXPECT_NE(lower(review).find(lower(phrase)), std::string::npos) << "help/orvo.hlp does not name: " << phrase;
    }
}
