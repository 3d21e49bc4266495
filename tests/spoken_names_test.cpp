// Every name a character or an extended key is spoken with, byte for byte:
// the names are the program's own texts, whatever way they are stored.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "speech/speech.h"
#include "speech/speech_state.h"
#include "tests/resident_fixture.h"

namespace {

using Names = std::map<uint8_t, std::string>;

// Keys are lower case only; the test folds capitals before it looks here. Spellings such as ecko,
// leema and seeaira are the expected bytes, so correcting one here would make the comparison fail.
const Names phonetic_words = {
    {0x61, " alpha "}, {0x62, " bravo "}, {0x63, " charlie "}, {0x64, " delta "}, {0x65, " ecko "},
    {0x66, " foxtrot "}, {0x67, " golf "}, {0x68, " hotel "}, {0x69, " india "}, {0x6A, " juliet "},
    {0x6B, " kilo "}, {0x6C, " leema "}, {0x6D, " mike "}, {0x6E, " november "}, {0x6F, " oscar "},
    {0x70, " papa "}, {0x71, " quebec "}, {0x72, " romeo "}, {0x73, " seeaira "}, {0x74, " tango "},
    {0x75, " uniform "}, {0x76, " victor "}, {0x77, " whiskey "}, {0x78, " x ray "}, {0x79, " yankee "},
    {0x7A, " zulu "},
};

// A code missing from this list is spoken as itself, so 0x1F needs its empty entry: it says that
// the character is silent, not that it has no name. The blank, 0x20, is named only while
// name_spaces is on.
const Names character_words = {
    {0x01, " Control A, "}, {0x02, " Control b "}, {0x03, " Control c "}, {0x04, " Control d "},
    {0x05, " Control e "}, {0x06, " Control f "}, {0x07, " Control g "}, {0x08, " backspace "}, {0x09, " tab "},
    {0x0A, " line feed "}, {0x0B, " Control k "}, {0x0C, " Control l "}, {0x0D, " return "},
    {0x0E, " Control n "}, {0x0F, " Control o "}, {0x10, " Control p "}, {0x11, " Control q "},
    {0x12, " Control r "}, {0x13, " Control s "}, {0x14, " Control t "}, {0x15, " Control u "},
    {0x16, " Control v "}, {0x17, " Control w "}, {0x18, " Control x "}, {0x19, " Control y "},
    {0x1A, " Control z "}, {0x1B, " escape "}, {0x1F, ""}, {0x20, " space "}, {0x21, " exclamation "},
    {0x22, " quote "}, {0x24, " dollar "}, {0x27, " apostrophy "}, {0x28, " left paren "},
    {0x29, " right paren "}, {0x2C, " comma "}, {0x2D, " dash "}, {0x2E, " period "}, {0x3A, " colon "},
    {0x3B, " semi-colon "}, {0x3F, " question mark "}, {0x5B, " left bracket "}, {0x5D, " right bracket "},
    {0x5F, " underscore "}, {0x60, " grave accent "}, {0x7B, " left brace "}, {0x7D, " right brace "},
    {0x7E, " tillda "},
};

// These are extended key codes, not characters, so 0x1E is alt A here while the character list has
// no such entry. Codes in the gaps, such as 0x45 and 0x46, must give no echo at all. The comma in
// " alt A, " and the blank in " F 10 " belong to the expected bytes.
const Names key_words = {
    {0x03, " null "}, {0x0F, " back tab "}, {0x10, " alt Q "}, {0x11, " alt W "}, {0x12, " alt E "},
    {0x13, " alt R "}, {0x14, " alt T "}, {0x15, " alt Y "}, {0x16, " alt U "}, {0x17, " alt I "},
    {0x18, " alt O "}, {0x19, " alt P "}, {0x1E, " alt A, "}, {0x1F, " alt S "}, {0x20, " alt D "},
    {0x21, " alt F "}, {0x22, " alt G "}, {0x23, " alt H "}, {0x24, " alt J "}, {0x25, " alt K "},
    {0x26, " alt L "}, {0x2C, " alt Z "}, {0x2D, " alt X "}, {0x2E, " alt C "}, {0x2F, " alt V "},
    {0x30, " alt B "}, {0x31, " alt N "}, {0x32, " alt M "}, {0x3B, " F1 "}, {0x3C, " F2 "}, {0x3D, " F3 "},
    {0x3E, " F4 "}, {0x3F, " F5 "}, {0x40, " F6 "}, {0x41, " F7 "}, {0x42, " F8 "}, {0x43, " F9 "},
    {0x44, " F 10 "}, {0x47, " home "}, {0x48, " up arrow "}, {0x49, " page up "}, {0x4B, " left arrow "},
    {0x4D, " right arrow "}, {0x4F, " end "}, {0x50, " down arrow "}, {0x51, " page down "}, {0x52, " insert "},
    {0x53, " delete "}, {0x54, " shift f1 "}, {0x55, " shift f2 "}, {0x56, " shift f3 "}, {0x57, " shift f4 "},
    {0x58, " shift f5 "}, {0x59, " shift f6 "}, {0x5A, " shift f7 "}, {0x5B, " shift f8 "},
    {0x5C, " shift f9 "}, {0x5D, " shift f 10 "}, {0x5E, " control f1 "}, {0x5F, " control f2 "},
    {0x60, " control f3 "}, {0x61, " control f4 "}, {0x62, " control f5 "}, {0x63, " control f6 "},
    {0x64, " control f7 "}, {0x65, " control f8 "}, {0x66, " control f9 "}, {0x67, " control f 10 "},
    {0x68, " alt f1 "}, {0x69, " alt f2 "}, {0x6A, " alt f3 "}, {0x6B, " alt f4 "}, {0x6C, " alt f5 "},
    {0x6D, " alt f6 "}, {0x6E, " alt f7 "}, {0x6F, " alt f8 "}, {0x70, " alt f9 "}, {0x71, " alt f 10 "},
    {0x72, " control print screen "}, {0x73, " control left arrow "}, {0x74, " control right arrow "},
    {0x75, " control end "}, {0x76, " control page down "}, {0x77, " control home "}, {0x78, " alt 1 "},
    {0x79, " alt 2 "}, {0x7A, " alt 3 "}, {0x7B, " alt 4 "}, {0x7C, " alt 5 "}, {0x7D, " alt 6 "},
    {0x7E, " alt 7 "}, {0x7F, " alt 8 "}, {0x80, " alt 9 "}, {0x81, " alt 0 "}, {0x82, " alt dash "},
    {0x83, " alt equals "}, {0x84, " control page up "},
};

// What speak_char sends for each character code from 1 to 255 in turn.
std::map<uint8_t, std::string> spoken_characters(uint16_t phonetic, uint16_t punctuation) {
    // Letter by letter and capital marking stay at their initial 0, so no extra blanks or marks
    // get into the recorded texts. The result holds copies and outlives this Pc.
    fixture::QuietPc pc;
    phonetic_mode = phonetic;
    punctuation_names = punctuation;
    // Blanks are named only when both modes are on, so the two are switched together and 0x20
    // needs no exception in the comparison.
    name_spaces = punctuation;
    std::map<uint8_t, std::string> spoken;
    // The port output only grows, so the length before a character marks where its own bytes
    // begin. For a silent character the lengths are equal and substr gives an empty string.
    size_t before = 0;
    for (unsigned c = 1; c <= 0xFF; c++) {
        // The 0x20 in the high byte checks again that only the low byte chooses the character.
        EXPECT_EQ(speak_char((uint16_t)(0x2000 | c)), 1u) << c;
        std::string all = pc.m.serial_output(0);
        spoken[(uint8_t)c] = all.substr(before);
        before = all.size();
    }
    return spoken;
}

// Phonetic words are off and names are on. Codes without an entry, the high ones from 0x80 up
// included, must come back as the same single byte.
TEST(SpokenNames, EveryCharacterIsSpokenWithItsNameOrAsItself) {
    std::map<uint8_t, std::string> spoken = spoken_characters(0, 1);
    for (unsigned c = 1; c <= 0xFF; c++) {
        auto name = character_words.find((uint8_t)c);
        EXPECT_EQ(spoken[(uint8_t)c], name != character_words.end() ? name->second : std::string(1, (char)c))
            << std::hex << c;
    }
}

// Punctuation names are off here, so a code that is not a letter goes out unchanged, even 0x1F,
// which is silent when names are on.
TEST(SpokenNames, EveryLetterOfEitherCaseHasItsPhoneticWord) {
    std::map<uint8_t, std::string> spoken = spoken_characters(1, 0);
    for (unsigned c = 1; c <= 0xFF; c++) {
        // Only A to Z are folded: 65 + 32 = 97 turns A into a. Adding 32 to other codes would
        // wrongly send them to the letter list, as 0x01 to 0x21 shows no letter but 0x5A is the
        // last that may move.
        uint8_t lower = (uint8_t)(c >= 'A' && c <= 'Z' ? c + 32 : c);
        auto word = phonetic_words.find(lower);
        EXPECT_EQ(spoken[(uint8_t)c], word != phonetic_words.end() ? word->second : std::string(1, (char)c))
            << std::hex << c;
    }
}

// Code 0 is included, unlike in the character tests, and must be refused like the other codes
// without a name.
TEST(SpokenNames, EveryExtendedKeyIsEchoedWithItsNameOrNotAtAll) {
    fixture::QuietPc pc;
    size_t before = 0;
    for (unsigned scan = 0; scan <= 0xFF; scan++) {
        auto name = key_words.find((uint8_t)scan);
        // The result tells the caller whether anything was spoken, so it has to agree with the
        // bytes checked below.
        EXPECT_EQ(speak_key_name((uint8_t)scan), name != key_words.end() ? 1u : 0u) << std::hex << scan;
        std::string all = pc.m.serial_output(0);
        // A named key is sent with the phrase end behind it: 0x48 gives " up arrow " and then CR
        // and a blank. An unnamed key must not send even the phrase end.
        EXPECT_EQ(all.substr(before), name != key_words.end() ? name->second + "\r " : "") << std::hex << scan;
        before = all.size();
    }
}

}  // namespace
