// The decoders: byte streams as Orvo sends them, and the phrases, stops and
// settings a listener would get from each.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "voice/decoder.h"
#include "voice/definition_file.h"

namespace {

using namespace voice;

// Each phrase as its text, with "{rate pitch volume}" at its start and
// wherever the settings change in it; a stop as "STOP".
struct Recorder : PhraseSink {
    // Phrases and stops share one list, so a test sees their order too: a stop that arrives before
    // a phrase stands before it here. A phrase entry begins with "{", which keeps it distinct from
    // "STOP".
    std::vector<std::string> events;
    size_t longest = 0;
    // Rebuilds the phrase with a mark at each change. The offsets in changes must ascend, since
    // each piece is cut from the previous offset: "the Word end" with changes at 4 and 8 gives
    // "the ", a mark, "Word", a mark, " end". A change at offset 0 gives two marks in a row.
    void phrase(Phrase&& p) override {
        longest = std::max(longest, p.text.size());
        std::string s = mark(p.settings);
        size_t at = 0;
        for (auto& c : p.changes) {
            s += p.text.substr(at, c.first - at) + mark(c.second);
            at = c.first;
        }
        events.push_back(s + p.text.substr(at));
    }
    void stop() override { events.push_back("STOP"); }
    // The range setting is left out, so a difference in range alone does not show in the events.
    static std::string mark(const Settings& s) {
        return "{" + std::to_string(s.rate) + " " + std::to_string(s.pitch) + " " + std::to_string(s.volume) + "}";
    }
};

// Kept as separate literals because a hex escape takes in every hex digit that follows: "\x01"
// "3s" is ^A and "3s", while "\x013s" would read 013 as one number.
#define ESC "\x1b"
#define A "\x01"

// One row of a table: the bytes sent and the events expected in order. Built from a literal, bytes
// would end at its first zero byte.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> events;
};

// Feeds everything in one call. The end_of_stream call matters for rows with no closing CR, whose
// text is still buffered until then. The recorder is declared before the decoder because the
// decoder holds a reference to it and must go first.
std::vector<std::string> decode(Protocol protocol, const SynthDefinition* def, const std::string& bytes) {
    Recorder r;
    auto d = make_decoder(protocol, r, def);
    d->feed((const uint8_t*)bytes.data(), bytes.size());
    d->end_of_stream();
    return r.events;
}

// Byte by byte, as a slow line delivers them: the same result.
std::vector<std::string> decode_bytewise(Protocol protocol, const SynthDefinition* def, const std::string& bytes) {
    // Every control sequence is split across calls here, so this passes only if the decoder keeps
    // its state from one feed to the next.
    Recorder r;
    auto d = make_decoder(protocol, r, def);
    for (char c : bytes) d->feed((const uint8_t*)&c, 1);
    d->end_of_stream();
    return r.events;
}

// Runs each row both ways with a fresh decoder, so settings from one row do not reach the next. A
// mismatch is reported under the row's name and the remaining rows still run.
void check(Protocol protocol, const SynthDefinition* def, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(decode(protocol, def, c.bytes), c.events) << c.name;
        EXPECT_EQ(decode_bytewise(protocol, def, c.bytes), c.events) << c.name << " (byte by byte)";
    }
}

// The file is read on the first call and shared afterwards. The expectation stands outside the
// initializer, so a failed load is reported in each test that asks for the definition, not just
// the first.
const SynthDefinition& voice_def() {
    static SynthDefinition d;
    static bool loaded = [] {
        std::string error;
        return load_definition_file(VOICE_DEF_PATH, d, error);
    }();
    EXPECT_TRUE(loaded);
    return d;
}

}  // namespace

// The leading 175 50 100 in each event is the default Settings: this decoder drops the other
// synthesizers' commands without acting on them. In that row ESC goes with "R9", ^A with "5s" and
// "+35p", and ^E with "R5", which leaves "abcd e".
TEST(OtherDecoder, TextAndPhraseEnds) {
    check(Protocol::other, nullptr,
          {
              {"ready message", "0 Orvo and other synthesizer, ready.\r", {"{175 50 100}0 Orvo and other synthesizer, ready."}},
              {"end phrase with its blank", "one\r two\r ", {"{175 50 100}one", "{175 50 100}two"}},
              {"control bytes never spoken", "a\x13" "b\x11" "c\x1c" "d\x18" "e\r", {"{175 50 100}abcde"}},
              {"line feed and tab read as blanks", "one\ntwo\tthree\r", {"{175 50 100}one two three"}},
              {"empty phrases say nothing", "\r\r   \r", {}},
              {"text with no end is spoken at the end", "no end", {"{175 50 100}no end"}},
              {"spoken cap word", "the  cap Word\r", {"{175 50 100}the  cap Word"}},
              {"other synthesizers' commands left out", "a\x1b" "R9b\x01" "5sc\x01+35pd\x05" "R5 e\r",
               {"{175 50 100}abcd e"}},
              {"half a command at the end", "said\x01+3", {"{175 50 100}said"}},
          });
}

// The expected numbers follow from levels that start at 9 for rate and 5 for the rest. Rate is 100
// plus 20 a level, so 9 gives 280 and f (15) gives 400. Volume moves 15 a level: 5 is 125, 9 is
// 185. Pitch and tone each move 8 a level around 50; "+P" at 9 holds there, so two "-P" reach 7,
// or 66. Levels carry over from one phrase to the next until a reset.
TEST(AccentDecoder, CommandsAsOrvoSendsThem) {
    check(Protocol::accent, nullptr,
          {
              {"start: rate then the init text",
               ESC "Rd" ESC "YX" ESC "YZ" ESC "A3" ESC "R9" ESC "=B" ESC "Op" ESC "=F  Orvo and accent mini, ready.",
               {"{280 50 95}Orvo and accent mini, ready."}},
              {"full stop and CR end a phrase, the stop unspoken", "one.\r two\r", {"{280 50 125}one", "{280 50 125}two"}},
              {"rate digit is hex", ESC "Rf" "x.\r" ESC "R0" "y.\r", {"{400 50 125}x", "{100 50 125}y"}},
              {"faster and slower", ESC "+R" ESC "+R" "a.\r" ESC "-R" "b.\r", {"{320 50 125}a", "{300 50 125}b"}},
              {"volume", ESC "A9" "a.\r" ESC "-A" "b.\r", {"{280 50 185}a", "{280 50 170}b"}},
              {"pitch", ESC "P9" "a.\r" ESC "+P" ESC "-P" ESC "-P" "b.\r", {"{280 82 125}a", "{280 66 125}b"}},
              {"capital pitch around a word", "see " ESC "V7" "Word" ESC "V5" " here.\r",
               {"{280 50 125}see {280 66 125}Word{280 50 125} here"}},
              {"tone steps", ESC "+V" "a.\r" ESC "-V" ESC "-V" "b.\r", {"{280 58 125}a", "{280 42 125}b"}},
              {"stop drops the unspoken text", "half a phrase" ESC "=x" "next.\r", {"STOP", "{280 50 125}next"}},
              {"reset to the start values", ESC "R0" ESC "A0" ESC "=X" "a.\r", {"{280 50 125}a"}},
              {"index marks counted, not spoken", "\x06" "one \x06" "two.\r", {"{280 50 125}one two"}},
              {"unknown escapes dropped whole", ESC "Qz" ESC "Rz" ESC "=q" "text.\r", {"{280 50 125}text"}},
              {"half an escape at the end", "said" ESC "R", {"{280 50 125}said"}},
              {"a lone escape at the end", "said" ESC, {"{280 50 125}said"}},
          });
}

// Marks count as they are read: the third one follows the last letter, and no phrase has ended
// when the count is taken.
TEST(AccentDecoder, CountsIndexMarks) {
    Recorder r;
    AccentDecoder d(r);
    const std::string s = "\x06" "a\x06" "b\x06";
    d.feed((const uint8_t*)s.data(), s.size());
    EXPECT_EQ(d.marks(), 3u);
}

// Rates 0 to 9 spread over 100 to 400 with the fraction cut off: 3 gives 200, 5 gives 266 (100 +
// 1500 / 9), 4 gives 233. Volume moves 20 a level from 120, and pitch is taken one to one, so +35
// raises 50 to 85 and -35 brings it back. Signed numbers are steps, unsigned ones set the level.
TEST(DefinitionDecoder, TheVoiceDefinition) {
    check(Protocol::definition, &voice_def(),
          {
              {"start: rate then the init text", A "3s" A "@ Orvo and voice synthesizer, ready.\r",
               {"{200 50 120}Orvo and voice synthesizer, ready."}},
              {"rates 0 to 9", A "9s" "fast\r" A "0s" "slow\r", {"{400 50 120}fast", "{100 50 120}slow"}},
              {"presets", A "2s" "a\r" A "5s" "b\r" A "8s" "c\r", {"{166 50 120}a", "{266 50 120}b", "{366 50 120}c"}},
              {"faster and slower", A "+1s" A "+1s" "a\r" A "-1s" "b\r", {"{266 50 120}a", "{233 50 120}b"}},
              {"faster holds at the top", A "9s" A "+1s" "a\r", {"{400 50 120}a"}},
              {"capitals", "the " A "+35p" "Word" A "-35p" " end\r", {"{200 50 120}the {200 85 120}Word{200 50 120} end"}},
              {"volume", A "+1v" "loud\r" A "-1v" A "-1v" "soft\r", {"{200 50 140}loud", "{200 50 100}soft"}},
              {"absolute volume and pitch", A "9v" A "20p" "a\r", {"{200 20 200}a"}},
              {"pitch steps", A "+10p" "a\r", {"{200 60 120}a"}},
              {"stop", "half" "\x18" "next\r", {"STOP", "{200 50 120}next"}},
              {"reset", A "9s" A "9v" A "@" "a\r", {"{200 50 120}a"}},
              {"unknown commands dropped", A "5x" A "1y" A "7b" "\x05" "R3" "text\r", {"{200 50 120}text"}},
              {"lone control bytes dropped", "a\x02" "b\x07" "c\r", {"{200 50 120}abc"}},
              {"half a command at the end", "said" A "+3", {"{200 50 120}said"}},
              {"a number after a command is text", A "5s" "5 apples\r", {"{266 50 120}5 apples"}},
          });
}

TEST(DefinitionDecoder, TheBuiltInAccentMiniReadsAsTheAccentDecoder) {
    // The accent mini's own definition through the general decoder: rate,
    // stop and phrase end learned from the record give what the accent
    // decoder gives.
    SynthDefinition mini = synth_definitions[synth_accent_mini];
    const std::string s = ESC "Rd" ESC "YX" ESC "R9" "one.\r" ESC "Rf" "two.\r" ESC "+R" "x" ESC "=x" "three.\r";
    std::vector<std::string> general = decode(Protocol::definition, &mini, s);
    std::vector<std::string> own = decode(Protocol::accent, nullptr, s);
    // Fatal, because the loop below indexes both lists by the size of one.
    ASSERT_EQ(general.size(), own.size());
    for (size_t i = 0; i < own.size(); i++) {
        // Volume and pitch scales differ between the two; text, rate and stops agree.
        EXPECT_EQ(general[i].substr(0, 4), own[i].substr(0, 4));
        // For "STOP" there is no brace: find returns npos, adding one wraps to 0, and the whole
        // word is compared.
        EXPECT_EQ(general[i].substr(general[i].find('}') + 1), own[i].substr(own[i].find('}') + 1));
    }
}

TEST(DefinitionDecoder, ADectalkDefinitionWithDecimalRatesAndBrackets) {
    // Zeroed first, so that texts not set below are empty and numbers not set are 0.
    SynthDefinition d{};
    strcpy(d.name, "dectalk");
    strcpy(d.stop_text, "\x03");
    strcpy(d.end_phrase_text, "\x0b");
    strcpy(d.rate_prefix, "[:ra ");
    strcpy(d.rate_suffix, "] ");
    // The range 75 to 650 is mapped onto 100 to 400. The default of 180 therefore reads as 154:
    // 100 + 105 * 300 / 575, fraction cut off. That is the rate expected where a row sends no rate
    // command.
    d.rate_min = 75;
    d.rate_max = 650;
    d.default_rate = 180;
    d.rate_step = 25;
    check(Protocol::definition, &d,
          {
              {"decimal rate", "[:ra 650] fast\x0b" "[:ra 75] slow\x0b", {"{400 50 120}fast", "{100 50 120}slow"}},
              {"unknown bracket commands dropped", "[:np][:pu s]text\x0b", {"{154 50 120}text"}},
              {"brackets without a colon are text", "[x] box\x0b", {"{154 50 120}[x] box"}},
              {"stop", "words\x03" "more\x0b", {"STOP", "{154 50 120}more"}},
          });
}

// The last row shows that leading CRs and blanks do not settle the choice and yield no event: the
// ^A after them still selects the definition. The bytes that decide are themselves decoded, since
// the rate they carry is already in force in the first phrase.
TEST(AutoDecoder, TheFirstByteShowsTheProtocol) {
    struct {
        std::string bytes;
        const char* chosen;
        std::string first;
    } cases[] = {
        {ESC "Rd" ESC "YX hello.\r", "accent", "{360 50 125}hello"},
        {A "3s" A "@ hello\r", "voice", "{200 50 120}hello"},
        {"0 Orvo and other synthesizer, ready.\r", "other", "{175 50 100}0 Orvo and other synthesizer, ready."},
        {"\r \r" A "9s" "x\r", "voice", "{400 50 120}x"},
    };
    for (auto& c : cases) {
        Recorder r;
        // Made directly rather than through make_decoder, because chosen() is not part of the
        // Decoder interface.
        AutoDecoder d(r, &voice_def());
        d.feed((const uint8_t*)c.bytes.data(), c.bytes.size());
        EXPECT_STREQ(d.chosen(), c.chosen) << c.bytes;
        ASSERT_FALSE(r.events.empty()) << c.bytes;
        EXPECT_EQ(r.events[0], c.first);
    }
}

TEST(Decoders, AMegabytePhraseWithNoEndIsSpokenInPieces) {
    std::string words;
    while (words.size() < (1u << 20)) words += "word ";
    // Has no blank to cut at, so it covers the case where a piece must be split inside a word.
    std::string solid(1u << 20, 'x');
    for (Protocol p : {Protocol::other, Protocol::accent, Protocol::definition}) {
        for (const std::string* input : {&words, &solid}) {
            Recorder r;
            auto d = make_decoder(p, r, &voice_def());
            size_t most = 0;
            for (size_t i = 0; i < input->size(); i += 1000) {
                d->feed((const uint8_t*)input->data() + i, std::min<size_t>(1000, input->size() - i));
                // Sampled between feeds, so it shows what stays buffered. The longest phrase,
                // checked after the loop, covers pieces emitted during a feed.
                most = std::max(most, d->buffered());
            }
            d->end_of_stream();
            EXPECT_LE(most, (size_t)piece_bytes);
            EXPECT_LE(r.longest, (size_t)piece_bytes);
            // A megabyte in pieces of at most 4096 bytes needs at least 256 of them.
            EXPECT_GT(r.events.size(), 200u);
            // Nothing lost: the pieces together are the text (blanks at the cuts aside).
            size_t letters = 0;
            for (auto& e : r.events)
                for (char c : e.substr(e.find('}') + 1)) letters += c != ' ';
            size_t expected = 0;
            for (char c : *input) expected += c != ' ';
            EXPECT_EQ(letters, expected);
            // Words stay whole at the cuts.
            if (input == &words) {
                // Each word is four letters and a blank, so n whole words without the last blank
                // take 5n - 1 bytes: "word word" is 9, and 9 % 5 is 4. A split word or a kept
                // blank at the cut changes the remainder.
                for (auto& e : r.events) EXPECT_EQ(e.substr(e.find('}') + 1).size() % 5, 4u) << e.substr(0, 40);
            }
        }
    }
}

TEST(Decoders, RandomBytesNeverSpeakControlsAndTheNextPhraseIsHeard) {
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 rng(8);
    for (Protocol p : {Protocol::other, Protocol::accent, Protocol::definition, Protocol::automatic}) {
        for (int round = 0; round < 20; round++) {
            std::string noise(50000, '\0');
            // A quarter of the bytes are forced into 0 to 31, on top of those the full range
            // yields, so that control sequences start and break off often.
            for (char& c : noise) c = (char)(rng() % 4 == 0 ? rng() % 32 : rng() % 256);
            Recorder r;
            auto d = make_decoder(p, r, &voice_def());
            d->feed((const uint8_t*)noise.data(), noise.size());
            // The CRs use up whatever sequence the noise left open and end its phrase, so the text
            // after them stands as a phrase of its own.
            const std::string next = "\r\r\r\r next phrase\r";
            d->feed((const uint8_t*)next.data(), next.size());
            ASSERT_FALSE(r.events.empty());
            const std::string& last = r.events.back();
            EXPECT_EQ(last.substr(last.find('}') + 1), "next phrase");
            for (auto& e : r.events)
                for (char c : e) ASSERT_TRUE((uint8_t)c >= 0x20 && c != 0x7f) << "control byte in a phrase";
            EXPECT_LE(r.longest, (size_t)piece_bytes);
        }
    }
}

TEST(Decoders, EspeakTextCarriesTheChangesAsEmbeddedCommands) {
    Phrase p;
    p.text = "see Word";
    p.settings = Settings{200, 50, 120, 55};
    Settings caps = p.settings;
    caps.pitch = 85;
    // Offset 4 is the "W". Only pitch differs from the starting settings, so a single command is
    // expected there, while all four stand at the start. An extra blank precedes the embedded
    // command.
    p.changes.emplace_back(4, caps);
    EXPECT_EQ(espeak_text(p), "\x01" "200S\x01" "50P\x01" "120A\x01" "55Rsee  \x01" "85PWord");
    // In code page 437, 0x82 is an accented e (U+00E9, two bytes in UTF-8) and 0xb3 a vertical box
    // line (U+2502, three bytes).
    EXPECT_EQ(utf8_text("caf\x82 \xb3"), "caf\xc3\xa9 \xe2\x94\x82");
}
