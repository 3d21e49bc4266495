// The speech primitives and character naming: the bytes the synthesizer
// receives for a text under each combination of speech modes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "speech/naming.h"
#include "speech/port_driver.h"
#include "speech/speech.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"
#include "tests/resident_fixture.h"

namespace {

const std::string esc = "\x1b";

using Pc = fixture::QuietPc;

// The other definition on COM1 (end of phrase CR and blank, capitals marked
// by " cap "), with flow control off so that only the bytes matter.
struct SpeechTest : ::testing::Test {
    // Declared before m, which refers into it. The modes that the tests set are globals, so a new
    // Pc is what gives the next test its initial state.
    Pc pc;
    sim::Machine& m = pc.m;
    // The port output accumulates over the test, so a second check sees the earlier bytes as well.
    std::string sent() const { return m.serial_output(0); }
};

// --- primitives ------------------------------------------------------------

struct PrimitiveCase {
    // setup is run after the Pc is built, since settings made earlier would be lost when the Pc
    // brings the globals to their initial values.
    const char* what;
    std::function<void()> setup;
    std::function<void()> speak;
    std::string sent;
};

// Letter by letter turns a into " aigh " and puts a blank after b, while spell_text puts a blank
// before each character and leaves a as it is. For "a. b" that gives " a", then a blank and "
// period ", then two blanks, then " b", hence the four blanks before b. speak_format and send_raw
// add no phrase end. In the last case eight x fill end_phrase_text without a terminating zero, and
// exactly eight must follow the a.
const PrimitiveCase primitive_cases[] = {
    {"speak_text ends the phrase", [] {}, [] { speak_text("Hi, you."); }, "Hi, you.\r "},
    {"speak_text of nothing still ends the phrase", [] {}, [] { speak_text(""); }, "\r "},
    {"speak_text names nothing", [] { punctuation_names = phonetic_mode = caps_marking = 1; },
     [] { speak_text("A."); }, "A.\r "},
    {"speak_text keeps letter by letter", [] { letter_by_letter = 1; }, [] { speak_text("ab"); }, " aigh b \r "},
    {"an abort already set: nothing but the phrase end", [] { abort_text = 1; }, [] { speak_text("ab"); }, "\r "},
    {"spell_text", [] {}, [] { spell_text("ab"); }, " a b\r "},
    {"spell_text names punctuation but not blanks", [] {}, [] { spell_text("a. b"); },
     " a  period    b\r "},
    {"spell_text of nothing", [] {}, [] { spell_text(""); }, "\r "},
    {"send_raw with every mode on", [] { punctuation_names = phonetic_mode = caps_marking = letter_by_letter = 1; },
     [] { send_raw("Ab. "); }, "Ab. "},
    {"send_raw of nothing", [] {}, [] { send_raw(""); }, ""},
    {"send_raw stops at an abort", [] { abort_text = 1; }, [] { send_raw("ab"); }, ""},
    {"speak_format", [] {}, [] { speak_format("%d of %s, %c %x %ld", 3, "ten", 'z', 255, (int32_t)-70000); },
     "3 of ten, z ff -70000"},
    {"speak_format applies the modes", [] { punctuation_names = 1; }, [] { speak_format("a."); }, "a period "},
    {"speak_format of nothing", [] {}, [] { speak_format(""); }, ""},
    {"end_phrase", [] {}, [] { end_phrase(); }, "\r "},
    {"muted: speak_text", [] { cell_speech_muted = 1; }, [] { speak_text("ab"); }, ""},
    {"muted: spell_text", [] { cell_speech_muted = 1; }, [] { spell_text("ab"); }, ""},
    {"muted: send_raw", [] { cell_speech_muted = 1; }, [] { send_raw("ab"); }, ""},
    {"muted: speak_format", [] { cell_speech_muted = 1; }, [] { speak_format("%d", 5); }, ""},
    {"a field filling its width is read to its end only",
     [] { memset(synth_definitions[synth_other].end_phrase_text, 'x', 8); }, [] { speak_text("a"); },
     "axxxxxxxx"},
};

TEST(SpeechPrimitives, SendTheirTextsWithTheirModes) {
    for (const PrimitiveCase& c : primitive_cases) {
        Pc pc;
        c.setup();
        c.speak();
        EXPECT_EQ(pc.m.serial_output(0), c.sent) << c.what;
        // An abort lasts for one text: even the cases that begin with abort_text set must leave it
        // clear, or the next text would be cut as well.
        EXPECT_EQ(abort_text, 0u) << c.what;
    }
}

// The primitives switch modes for the length of a call, so a missed restore would change whatever
// is spoken next. The flags are turned on beforehand, which makes one left at 0 show up.
// translate_chars is not set here because it is already on at the start.
TEST(SpeechPrimitives, RestoreTheModesTheyChange) {
    Pc pc;
    punctuation_names = phonetic_mode = caps_marking = letter_by_letter = 1;
    name_spaces = 1;
    pacing_active = 1;
    speak_text("x");
    spell_text("x");
    send_raw("x");
    speak_format("x");
    EXPECT_EQ(translate_chars, 1u);
    EXPECT_EQ(punctuation_names, 1u);
    EXPECT_EQ(name_spaces, 1u);
    EXPECT_EQ(phonetic_mode, 1u);
    EXPECT_EQ(caps_marking, 1u);
    EXPECT_EQ(letter_by_letter, 1);
    EXPECT_EQ(pacing_active, 1);
}

// The formatted text is 301 characters long, 300 q and the exclamation mark. Only the first 255 go
// out, as a buffer of 256 bytes with its terminating zero would hold.
TEST(SpeechPrimitives, AnOverlongFormattedMessageIsCutAtTheBuffer) {
    Pc pc;
    std::string long_text(300, 'q');
    speak_format("%s!", long_text.c_str());
    EXPECT_EQ(pc.m.serial_output(0), std::string(255, 'q'));
}

// Sets abort_text once the synthesizer has received `after` bytes, as a key
// handler in another context would.
void abort_after(sim::Machine& m, size_t after) {
    // The counter is shared because the hook stays installed after this function has returned and
    // its local variables are gone.
    auto count = std::make_shared<size_t>(0);
    m.hook_vector(0x14, [count, after](Regs& r) {
        // Only sends count, not status requests. The test for equality sets the flag once, so an
        // abort cleared later is not raised again by further bytes. The byte being sent when the
        // flag is set still goes out.
        if (r.ah() == 1 && ++*count == after) abort_text = 1;
    });
    // Must follow the hook, so that the saved entry leads to it.
    saved_serial_entry = m.vector(0x14);
}

// spell_text gives up at once: the count of 2 is reached on the a, and neither the b nor the
// phrase end follows.
TEST_F(SpeechTest, AnAbortDuringSpellingStopsItWithoutThePhraseEnd) {
    abort_after(m, 2);  // blank, a
    spell_text("abc");
    EXPECT_EQ(sent(), " a");
    EXPECT_EQ(abort_text, 0u);
}

// Unlike spell_text, speak_text sends the phrase end after an abort, so the bytes already
// delivered are still closed off as a phrase.
TEST_F(SpeechTest, AnAbortDuringSpeakTextStillEndsThePhrase) {
    abort_after(m, 1);
    speak_text("abc");
    EXPECT_EQ(sent(), "a\r ");
}

// This definition has no stop text, so the click is the only effect. With click_on_stop off the
// tone count stays at 1.
TEST_F(SpeechTest, StopSpeechClicksAndSendsNothingForTheOtherDefinition) {
    EXPECT_EQ(stop_speech(0), 0u);
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(m.tones().size(), 1u);
    click_on_stop = 0;
    stop_speech(0);
    EXPECT_EQ(m.tones().size(), 1u);
}

TEST_F(SpeechTest, StopSpeechBypassesMutingFlowControlAndMarks) {
    // The accent mini on its printer, paced, muted: the stop goes out bare.
    current_synth = synth_accent_mini;
    is_accent_mini = index_pacing = pacing_active = 1;
    cell_speech_muted = 1;
    // The stop text is ESC, = and x at positions 0 to 2, so the blank lands right behind them and
    // makes four bytes. With pacing active the blank would be a place for a mark, and none may
    // appear.
    synth_definitions[synth_accent_mini].stop_text[3] = ' ';  // a separator inside the stop text
    stop_speech(0);
    EXPECT_EQ(m.printer_output(2), esc + "=x ");
    // On a serial port with an XOFF pending, it is sent all the same.
    synth_definitions[synth_accent_mini].port = 1;
    synth_definitions[synth_accent_mini].xon_xoff = 1;
    // An XOFF is pending, so ordinary flow control would hold the bytes back or poll for an XON; a
    // stop that waited would come too late to silence anything.
    xoff_received = 1;
    stop_speech(0);
    EXPECT_EQ(m.serial_output(1), esc + "=x ");
    EXPECT_EQ(m.serial_receive_polls(1), 0u);
}

// Ports 4 and 7 are the ends of the printer range, 8 and 9 lie just past it and must send nothing
// anywhere. The outputs of the four printers are joined, so the test does not depend on which unit
// a port number selects.
TEST(SpeechPrimitives, StopSpeechUsesThePrinterServiceFromPortFourUp) {
    for (uint16_t port : {4, 7, 8, 9}) {
        Pc pc;
        current_synth = synth_accent_mini;
        synth_definitions[synth_accent_mini].port = port;
        stop_speech(0);
        std::string printed;
        for (int unit = 0; unit < 4; unit++) printed += pc.m.printer_output(unit);
        EXPECT_EQ(printed, port <= 7 ? esc + "=x" : "") << port;
        EXPECT_EQ(pc.m.console(), "") << port;
        for (int unit = 0; unit < 4; unit++) EXPECT_EQ(pc.m.serial_output(unit), "") << port;
    }
}

// --- naming ----------------------------------------------------------------

// The codes of a list that have a name.
std::vector<uint8_t> named_codes(NameList list) {
    std::vector<uint8_t> codes;
    char room[name_room];
    // The counter is wider than a byte on purpose: a uint8_t would wrap from 255 to 0 and the loop
    // would not end.
    for (unsigned code = 0; code <= 0xFF; code++)
        if (find_name(list, (uint8_t)code, room)) codes.push_back((uint8_t)code);
    return codes;
}

// Codes are looked up one at a time, so two rows with the same key would count once and leave the
// total short. The blanks at both ends keep a name from running into the text around it.
TEST(NameTables, HaveTheirRowsWithDistinctKeysAndBlankedTexts) {
    struct Table {
        const char* what;
        NameList list;
        size_t rows;
    };
    const Table tables[] = {
        {"phonetic", phonetic_names, 26}, {"character", character_names, 48}, {"key", key_names, 97}};
    char room[name_room];
    for (const Table& t : tables) {
        std::vector<uint8_t> codes = named_codes(t.list);
        EXPECT_EQ(codes.size(), t.rows) << t.what;
        for (uint8_t code : codes) {
            std::string text = find_name(t.list, code, room);
            // An empty name still counts as found, but front() and back() must not be called on an
            // empty string.
            if (text.empty()) continue;  // character 1F
            EXPECT_EQ(text.front(), ' ') << t.what << " " << text;
            EXPECT_EQ(text.back(), ' ') << t.what << " " << text;
        }
    }
    for (char c = 'a'; c <= 'z'; c++) EXPECT_NE(find_name(phonetic_names, (uint8_t)c, room), nullptr) << c;
}

// A null text means that there is no row, while "" means a row whose name is empty. Callers have
// to keep the two apart: the first sends the character itself, the second sends nothing.
struct FindCase {
    NameList list;
    uint8_t key;
    const char* text;  // null: not found
};

// The phonetic table knows lower case only, so S is not found and folding is left to the caller.
// For the keys, 0x45 falls in a gap after 0x44, and 0x85 lies just past the last row, 0x84.
const FindCase find_cases[] = {
    {phonetic_names, 's', " seeaira "},
    {phonetic_names, 'x', " x ray "},
    {phonetic_names, 'S', nullptr},
    {character_names, 0x01, " Control A, "},
    {character_names, 0x1B, " escape "},
    {character_names, 0x1F, ""},
    {character_names, 0x27, " apostrophy "},
    {character_names, 0x7E, " tillda "},
    {character_names, 0x29, " right paren "},
    {character_names, '@', nullptr},
    {character_names, 0x1C, nullptr},
    {character_names, 0x7F, nullptr},
    {key_names, 0x03, " null "},
    {key_names, 0x1E, " alt A, "},
    {key_names, 0x44, " F 10 "},
    {key_names, 0x5D, " shift f 10 "},
    {key_names, 0x67, " control f 10 "},
    {key_names, 0x71, " alt f 10 "},
    {key_names, 0x72, " control print screen "},
    {key_names, 0x81, " alt 0 "},
    {key_names, 0x84, " control page up "},
    {key_names, 0x45, nullptr},
    {key_names, 0x85, nullptr},
    {key_names, 0, nullptr},
};

TEST(NameTables, FindNameGivesTheFirstMatchingRow) {
    for (const FindCase& c : find_cases) {
        char room[name_room];
        const char* found = find_name(c.list, c.key, room);
        if (!c.text) {
            EXPECT_EQ(found, nullptr) << (int)c.key;
        } else {
            EXPECT_STREQ(found, c.text) << (int)c.key;
        }
    }
}

// The defaults are a plain machine, with translation on and the other modes off, so the builders
// below set only what differs.
struct Modes {
    uint8_t letters = 0, phonetic = 0, punctuation = 0, spaces = 0, caps = 0, translate = 1;
};

struct CharCase {
    const char* what;
    Modes modes;
    // A std::string and not a char pointer, because two cases hold a zero byte that would end a C
    // string.
    std::string chars;  // each spoken with speak_char
    std::string sent;
};

Modes letters() { Modes m; m.letters = 1; return m; }
Modes punctuation() { Modes m; m.punctuation = 1; return m; }
Modes letters_punctuation() { Modes m = punctuation(); m.letters = 1; return m; }
Modes phonetic() { Modes m; m.phonetic = 1; return m; }
Modes phonetic_letters() { Modes m = phonetic(); m.letters = 1; return m; }
Modes phonetic_punctuation() { Modes m = phonetic(); m.punctuation = 1; return m; }
Modes spaces() { Modes m = punctuation(); m.spaces = 1; return m; }
Modes caps() { Modes m; m.caps = 1; return m; }
Modes caps_punctuation() { Modes m = caps(); m.punctuation = 1; return m; }
// Names, phonetic words and capitals are all switched on here, so plain output proves that
// translate_chars at 0 overrides them.
Modes untranslated() { Modes m; m.translate = 0; m.punctuation = m.phonetic = m.caps = 1; return m; }
Modes untranslated_letters() { Modes m = untranslated(); m.letters = 1; return m; }

// Letter by letter, "Aab." becomes " Aigh ", " aigh ", "b " and ". "; a name or phonetic word
// brings its own blanks and gets no extra one. With capitals marked, "ABC DEF" gets one mark per
// word, and in "A,B" the comma keeps B in the same word. For code 01 the mark comes after the
// leading blank of the name, and the A in it gets no second mark.
const CharCase char_cases[] = {
    {"plain characters go as themselves", Modes(), "Ab.", "Ab."},
    {"character 0 sends nothing", Modes(), std::string(1, '\0'), ""},
    {"character 0 letter by letter sends nothing", letters(), std::string(1, '\0'), ""},
    {"letter by letter", letters(), "Aab.", " Aigh  aigh b . "},
    {"punctuation names", punctuation(), ".,x!", " period  comma x exclamation "},
    {"names replace the letter's blank", letters_punctuation(), ".", " period "},
    {"a blank is not named without name_spaces", punctuation(), " ", " "},
    {"a blank letter by letter", letters_punctuation(), " ", "  "},
    {"a named blank", spaces(), " ", " space "},
    {"characters without a name", punctuation(), "@#%\x1c\x7f", "@#%\x1c\x7f"},
    {"code 1F is silent", punctuation(), "\x1f", ""},
    {"control characters", punctuation(), "\x02\x0d", " Control b  return "},
    {"high characters are sent unchanged", punctuation(), "\x82\xff", "\x82\xff"},
    {"phonetic words for either case", phonetic(), "bB", " bravo  bravo "},
    {"phonetic words take no letter blank", phonetic_letters(), "B1", " bravo 1 "},
    {"phonetic before punctuation names", phonetic_punctuation(), "a.", " alpha  period "},
    {"untranslated: no names, words or capitals", untranslated(), "aB.", "aB."},
    {"untranslated letter by letter", untranslated_letters(), "aB.", " aigh B . "},
    {"a capitalised word is marked", caps(), "Hi there", " cap Hi there"},
    {"capitals mark once per word", caps(), "ABC DEF", " cap ABC  cap DEF"},
    {"a separator ends the word", caps(), "A(b", " cap A(b"},
    {"a comma does not end it", caps(), "A,B", " cap A,B"},
    {"high characters are no capitals", caps(), "\xc1", "\xc1"},
    {"the capital in a name marks it", caps_punctuation(), "\x01", "  cap Control A, "},
};

TEST(SpeakChar, SendsEachCharacterAsTheModesSay) {
    for (const CharCase& c : char_cases) {
        Pc pc;
        letter_by_letter = c.modes.letters;
        phonetic_mode = c.modes.phonetic;
        punctuation_names = c.modes.punctuation;
        name_spaces = c.modes.spaces;
        caps_marking = c.modes.caps;
        translate_chars = c.modes.translate;
        // The high byte 0x17 must be ignored, as only the low byte is the character. The cast to
        // uint8_t keeps codes such as 0x82 from being sign-extended over it. The result is 1 even
        // when nothing is sent, as for character 0.
        for (char ch : c.chars) EXPECT_EQ(speak_char((uint16_t)(0x1700 | (uint8_t)ch)), 1u) << c.what;
        EXPECT_EQ(pc.m.serial_output(0), c.sent) << c.what;
    }
}

// The result of 0 is what separates a muted call from a character that is merely silent.
TEST_F(SpeechTest, MutedSpeakCharSaysNothingAndReturnsZero) {
    cell_speech_muted = 1;
    EXPECT_EQ(speak_char('a'), 0u);
    EXPECT_EQ(sent(), "");
}

TEST_F(SpeechTest, TheAccentMiniSwitchesItsCapitalVoiceOnAndOff) {
    current_synth = synth_accent_mini;
    caps_marking = 1;
    // The capital voice goes on before G and lasts through the blank; it goes off only when the
    // next word begins with a small n. OK ends the text, so the voice is still on and caps_off has
    // to be called to end it.
    for (char c : std::string("Go now. OK")) speak_char((uint8_t)c);
    EXPECT_EQ(m.printer_output(2), esc + "V7Go " + esc + "V5now. " + esc + "V7OK");
    EXPECT_EQ(caps_voice_on, 1u);
    caps_off();
    EXPECT_EQ(m.printer_output(2), esc + "V7Go " + esc + "V5now. " + esc + "V7OK" + esc + "V5");
    caps_off();  // already off: nothing more
    EXPECT_EQ(m.printer_output(2), esc + "V7Go " + esc + "V5now. " + esc + "V7OK" + esc + "V5");
}

TEST_F(SpeechTest, AnAbortCutsTheTextButNotACapitalVoiceSwitch) {
    // An interrupt asks for the text to stop while the capital voice is on:
    // the voice switch still goes out whole, and the abort still ends the
    // text that was being spoken.
    current_synth = synth_accent_mini;
    caps_marking = 1;
    speak_char('Q');
    abort_text = 1;
    caps_off();
    // The switch must neither obey the abort nor use it up. speak_text then finds it still set,
    // drops xyz and sends only the phrase end of this definition.
    EXPECT_EQ(abort_text, 1u);
    speak_text("xyz");
    EXPECT_EQ(m.printer_output(2), esc + "V7Q" + esc + "V5.\r ");
}

TEST_F(SpeechTest, ANestedCallCannotChangeTheTextOfTheCallItInterrupts) {
    // While the capital mark of Q goes out, an interrupt speaks z.
    bool nested = false;
    // The first byte of the mark triggers the nested call before it goes out itself, so z comes
    // first. It has no blank after it because letter by letter is off while the mark is sent. The
    // character being spoken must survive the nested call, so Q still follows.
    m.hook_vector(0x14, [&nested](Regs& r) {
        if (r.ah() == 1 && !nested) {
            nested = true;
            speak_char('z');
        }
    });
    saved_serial_entry = m.vector(0x14);
    caps_marking = 1;
    letter_by_letter = 1;
    speak_char('Q');
    EXPECT_EQ(sent(), "z cap Q ");
}

// A named key is closed with a phrase end; one without a name returns 0 and adds no bytes.
TEST_F(SpeechTest, ExtendedKeysAreEchoedByName) {
    EXPECT_EQ(speak_key_name(0x48), 1u);
    EXPECT_EQ(speak_key_name(0x45), 0u);
    EXPECT_EQ(sent(), " up arrow \r ");
}

}  // namespace
