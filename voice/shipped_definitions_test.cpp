// Every shipped definition read by the voice: its own texts, as Orvo sends
// them, must be obeyed and never read aloud, and leave rate, pitch and
// volume where the user set them.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "voice/decoder.h"
#include "voice/definition_file.h"

namespace {

using namespace voice;
namespace fs = std::filesystem;

struct Heard : PhraseSink {
    std::vector<std::string> texts;
    int stops = 0;
    void phrase(Phrase&& p) override { texts.push_back(p.text); }
    void stop() override { stops++; }
};

// Stops at the first zero byte or at the field's full size, because a text that fills its field
// may have no terminating zero.
std::string field(const char* f, size_t size) { return std::string(f, strnlen(f, size)); }
// sizeof gives the room in the field only for a real array; handed a pointer member it would give
// the size of the pointer and could cut the text short.
#define FIELD(d, f) field((d).f, sizeof (d).f)

// What moves each pair of keys of a definition: Ctrl+keypad, Ctrl+Shift+keypad
// and Alt+Shift+keypad plus and minus.
enum Moves { nothing, rate, pitch, volume, range };
struct Expected {
    Moves ctrl, ctrl_shift, alt_shift;
};
// Keyed by the file name without its extension, case included. A definition added to the directory
// needs a row here, or the test of the keys stops at its ASSERT.
const std::map<std::string, Expected> expected = {
    {"ACCENTSA", {volume, nothing, range}}, {"APOLLO", {volume, pitch, nothing}},
    {"AUDAPTER", {volume, nothing, range}}, {"BNS", {volume, nothing, range}},
    {"DECEXT", {nothing, pitch, volume}},   {"DECTALK", {nothing, pitch, volume}},
    {"LITETALK", {volume, pitch, nothing}}, {"SPEAKOUT", {volume, pitch, nothing}},
    {"TRANSPRT", {volume, nothing, nothing}}, {"VOICE", {volume, pitch, range}},
};

int value(const Settings& s, Moves m) {
    switch (m) {
        case rate: return s.rate;
        case pitch: return s.pitch;
        case volume: return s.volume;
        case range: return s.range;
        case nothing: break;
    }
    return 0;
}

// A text that is a command, not a word to say (" cap ", "cap, ").
bool command(const std::string& t) {
    if (t.empty()) return false;
    // An opening '@' or "[:" is enough to make a command; failing that, one control byte anywhere
    // is. So "[:ra 200]" is a command and " cap ", whose lowest byte is the blank 0x20, is not.
    if (t[0] == '@' || t.compare(0, 2, "[:") == 0) return true;
    for (char c : t)
        if ((unsigned char)c < 0x20) return true;
    return false;
}

struct Shipped {
    std::string name;
    SynthDefinition d;
};

std::vector<Shipped> shipped() {
    std::vector<Shipped> all;
    for (const fs::directory_entry& e : fs::directory_iterator(SYNTHS_DIR)) {
        if (e.path().extension() != ".DEF") continue;
        Shipped s{e.path().stem().string(), {}};
        std::string error;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. A definition that fails to load is reported and still added to the list.
        EXPECT_TRUE(load_definition_file(e.path().string(), s.d, error)) << error;
        all.push_back(s);
    }
    // An empty list would make every loop over it pass without checking anything, so an empty
    // directory has to fail here.
    EXPECT_FALSE(all.empty());
    return all;
}

// The rate command Orvo sends for this number.
std::string rate_text(const SynthDefinition& d, unsigned n) {
    char number[16];
    // The number is decimal when the definition's own name field is exactly "dectalk" and
    // hexadecimal otherwise: 26 is written "26" for the first and "1a" for the rest.
    snprintf(number, sizeof number, FIELD(d, name) == "dectalk" ? "%u" : "%x", n);
    return FIELD(d, rate_prefix) + number + FIELD(d, rate_suffix);
}

// heard has to be declared before decoder, because members are built in that order and the
// decoder's constructor is handed heard.
struct Listener {
    Heard heard;
    DefinitionDecoder decoder;
    explicit Listener(const SynthDefinition& d) : decoder(heard, d) {}
    void send(const std::string& bytes) { decoder.feed((const uint8_t*)bytes.data(), bytes.size()); }
    // As they stand once the line goes quiet (a number at the very end is whole).
    Settings now() {
        // Tests go on sending bytes to the same listener after asking, so ending the stream must
        // leave the decoder able to take more.
        decoder.end_of_stream();
        return decoder.settings();
    }
};

}  // namespace

TEST(ShippedDefinitions, TheStartSaysTheReadyMessageAndNothingOfItsCommands) {
    for (const Shipped& s : shipped()) {
        Listener l(s.d);
        Settings before = l.now();
        std::string init = FIELD(s.d, init_text);
        l.send(rate_text(s.d, s.d.default_rate) + init);
        l.decoder.flush();
        size_t from = init.find("Orvo and ");
        ASSERT_NE(from, std::string::npos) << s.name;
        size_t to = init.find("ready.", from);
        // The whole list is compared, so one stray phrase from a command fails it. The 6 is the
        // length of "ready.": with from 4 and to 15 the expected text is 15 + 6 - 4 = 17
        // characters, as in "Orvo and X ready."
        EXPECT_EQ(l.heard.texts, std::vector<std::string>{init.substr(from, to + 6 - from)}) << s.name;
        // The start rate is the definition's, whatever the init text resets.
        if (s.d.rate_max > s.d.rate_min) {
            Listener at_default(s.d);
            at_default.send(rate_text(s.d, s.d.default_rate));
            EXPECT_EQ(l.now().rate, at_default.now().rate) << s.name;
        }
        EXPECT_EQ(l.now().volume, before.volume) << s.name;
    }
}

TEST(ShippedDefinitions, EveryCommandIsObeyedAndNoneIsReadAloud) {
    for (const Shipped& s : shipped()) {
        const SynthDefinition& d = s.d;
        std::string end = FIELD(d, end_phrase_text);
        std::vector<std::pair<const char*, std::string>> texts = {
            {"stop", FIELD(d, stop_text)},
            {"reset", FIELD(d, reset_text)},
            {"faster", FIELD(d, faster_text)},
            {"slower", FIELD(d, slower_text)},
            {"slow preset", FIELD(d, rate_preset_text[0])},
            {"medium preset", FIELD(d, rate_preset_text[1])},
            {"fast preset", FIELD(d, rate_preset_text[2])},
            {"capitals on", FIELD(d, caps_on_text)},
            {"capitals off", FIELD(d, caps_off_text)},
            {"ctrl plus", FIELD(d, ctrl_plus_text)},
            {"ctrl minus", FIELD(d, ctrl_minus_text)},
            {"ctrl shift plus", FIELD(d, ctrl_shift_plus_text)},
            {"ctrl shift minus", FIELD(d, ctrl_shift_minus_text)},
            {"alt shift plus", FIELD(d, alt_shift_plus_text)},
            {"alt shift minus", FIELD(d, alt_shift_minus_text)},
            {"slowest rate", rate_text(d, d.rate_min)},
            {"fastest rate", rate_text(d, d.rate_max)},
        };
        for (auto& t : texts) {
            if (!command(t.second)) continue;
            Listener l(d);
            l.send("one " + t.second + " two" + end);
            l.decoder.flush();
            std::string said;
            // Words as heard: blanks between them are not part of any command.
            for (const std::string& p : l.heard.texts) said += (said.empty() ? "" : " ") + p;
            for (size_t at; (at = said.find("  ")) != std::string::npos;) said.erase(at, 1);
            bool stop = std::string(t.first) == "stop";
            // A stop also throws away text not yet spoken, so "one" is lost and only "two" comes
            // out, with a single stop() call; the other commands must leave both words and cause
            // no stop().
            EXPECT_EQ(said, stop ? "two" : "one two") << s.name << ", " << t.first;
            EXPECT_EQ(l.heard.stops, stop ? 1 : 0) << s.name << ", " << t.first;
        }
    }
}

TEST(ShippedDefinitions, RatePitchAndVolumeFollowTheKeys) {
    for (const Shipped& s : shipped()) {
        const SynthDefinition& d = s.d;
        auto it = expected.find(s.name);
        ASSERT_NE(it, expected.end()) << s.name << " has no row here: say what its keys move";
        // Each call starts a new listener and brings it to the start state, so the settings
        // returned show the effect of these bytes alone and the order of the checks does not
        // matter.
        auto after = [&](const std::string& bytes) {
            Listener l(d);
            l.send(rate_text(d, d.default_rate) + FIELD(d, init_text));
            l.send(bytes);
            return l.now();
        };
        if (d.rate_max > d.rate_min) {
            EXPECT_LT(after(rate_text(d, d.rate_min)).rate, after(rate_text(d, d.rate_max)).rate) << s.name;
        }
        std::string slow = FIELD(d, rate_preset_text[0]), medium = FIELD(d, rate_preset_text[1]),
                    fast = FIELD(d, rate_preset_text[2]);
        if (!slow.empty()) {
            EXPECT_LT(after(slow).rate, after(medium).rate) << s.name;
            EXPECT_LT(after(medium).rate, after(fast).rate) << s.name;
        }
        struct Pair {
            const char* keys;
            std::string plus, minus;
            Moves moves;
        } pairs[] = {
            {"Ctrl+keypad", FIELD(d, ctrl_plus_text), FIELD(d, ctrl_minus_text), it->second.ctrl},
            {"Ctrl+Shift+keypad", FIELD(d, ctrl_shift_plus_text), FIELD(d, ctrl_shift_minus_text),
             it->second.ctrl_shift},
            {"Alt+Shift+keypad", FIELD(d, alt_shift_plus_text), FIELD(d, alt_shift_minus_text), it->second.alt_shift},
        };
        const Settings start = after("");
        for (const Pair& p : pairs) {
            if (p.moves == nothing) {
                // A pair that moves none of them moves none of them.
                EXPECT_EQ(after(p.plus), start) << s.name << ", " << p.keys;
                EXPECT_EQ(after(p.minus), start) << s.name << ", " << p.keys;
                continue;
            }
            Settings up = after(p.plus), down = after(p.minus);
            // Plus is compared with minus and not with the start: where the start is already at
            // the top of its scale, plus can change nothing and only minus shows the movement.
            EXPECT_GT(value(up, p.moves), value(down, p.moves)) << s.name << ", " << p.keys;
            for (Moves other : {rate, pitch, volume, range}) {
                if (other == p.moves) continue;
                EXPECT_EQ(value(up, other), value(start, other)) << s.name << ", " << p.keys << " plus";
                EXPECT_EQ(value(down, other), value(start, other)) << s.name << ", " << p.keys << " minus";
            }
        }
    }
}

TEST(ShippedDefinitions, CapitalsOffTwiceOrWithoutCapitalsOnLeavesThePitch) {
    // Orvo sends the capitals-off text at every stop key, capitals on or
    // not: it must bring the voice back to the user's pitch, not below it.
    for (const Shipped& s : shipped()) {
        const SynthDefinition& d = s.d;
        std::string on = FIELD(d, caps_on_text), off = FIELD(d, caps_off_text);
        std::string up = FIELD(d, ctrl_shift_plus_text);
        // Starting after zero, one and two presses of Ctrl+Shift+plus catches a capitals-off text
        // that sets a fixed pitch instead of the user's own, where those keys move pitch.
        for (const std::string& user : {std::string(), up, up + up}) {
            Listener l(d);
            l.send(rate_text(d, d.default_rate) + FIELD(d, init_text) + user);
            const Settings set = l.now();
            l.send(off + off);
            EXPECT_EQ(l.now(), set) << s.name << ": capitals off, twice";
            l.send(on);
            // A definition may mark capitals with a spoken word, which need not change any
            // setting, so only a command is held to this.
            if (command(on)) {
                EXPECT_NE(l.now(), set) << s.name << ": capitals on changes nothing";
            }
            // Capitals are already on here from the send above, so this is a second on; one off
            // must undo both and not only the last.
            l.send(on + off);
            EXPECT_EQ(l.now(), set) << s.name << ": capitals on twice, then off";
            l.send(off);
            EXPECT_EQ(l.now(), set) << s.name << ": capitals off again";
        }
    }
}
