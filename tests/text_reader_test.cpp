// The text file reader: sentences, paragraphs, pages, markers and search,
// heard as the phrases sent to the synthesizer.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "files/text_reader.h"
#include "platform/sim/machine.h"
#include "speech/speech_state.h"
#include "tests/resident_fixture.h"

namespace {

// These tests hear the reader from outside: a small file is written to the sandbox, keys are
// queued, the reader runs until Escape, and the phrases that reached serial port 0 are compared
// with the expected ones. Most of them go through the fixture's read(), which keeps the first
// phrase apart from the rest, so a table row lists little more than its keys and what they make
// heard. The last test instead presses keys one at a time in a running application, because it
// covers the ways into and out of the reader.
const std::string end_message =
    " End of file.  Press escape to exit to review mode, or home to go to the beginning of this file. ";

using fixture::phrases;

struct TextReaderTest : fixture::SandboxTest {
    void SetUp() override {
        SandboxTest::SetUp();
        click_on_stop = 0;
    }
    // Runs the reader on name with these keys (Escape added) and returns
    // what it said after the first unit.
    std::vector<std::string> read(const std::string& name, const std::vector<std::string>& keys,
                                  uint16_t* result = nullptr) {
        char buffer[file_name_size] = {};
        std::strcpy(buffer, name.c_str());
        for (const std::string& k : keys) m.key(k);
        m.key("Escape");
        m.clear_output();
        uint16_t r = 9;
        m.run_in_program([&] { r = text_reader(buffer); });
        if (result) *result = r;
        opened_name = buffer;
        std::vector<std::string> said = phrases(m.serial_output(0));
        first = said.empty() ? "" : said.front();
        if (!said.empty()) said.erase(said.begin());
        return said;
    }
    // A key typed to the resident program under an application, and time
    // for it to act.
    void press(const std::string& key) {
        m.key(key);
        m.ticks(1);
        m.run();
    }
    // The phrases heard, empty phrase ends left out.
    std::vector<std::string> heard_phrases() {
        std::vector<std::string> said = phrases(m.serial_output(0));
        said.erase(std::remove(said.begin(), said.end(), std::string()), said.end());
        return said;
    }
    std::string first;
    std::string opened_name;
};

using Phrases = std::vector<std::string>;

}  // namespace

TEST_F(TextReaderTest, SentencesAreTheUnits) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> keys;
        std::string first;  // without a leading blank or line break
        // In key order, one phrase for each key, since even an unbound key or a Left at the first
        // unit speaks something.
        Phrases said;
    };
    // 300 letters with no place to stop: the cut after 256 leaves 44, and the full stop then ends
    // that second piece.
    const std::string long_line(300, 'w');
    // A full stop ends a unit even with no blank after it, so "3.5 apples." is heard as "3. " and
    // "5 apples. ". The end message takes a step of its own: with two units, the second Right
    // speaks it and the third starts again at "One. ".
    const Case cases[] = {
        {"one and two blanks after full stops", "One. Two.  Three.", {"Right", "Right"}, "One. ",
         {"Two. ", "Three. "}},
        {"a decimal point ends a unit", "x. 3.5 apples.", {"Right", "Right"}, "x. ", {"3. ", "5 apples. "}},
        {"question and exclamation marks end units", "Why? Now! Yes.", {"Right", "Right"}, "Why? ",
         {"Now! ", "Yes. "}},
        {"line breaks inside a sentence become blanks", "A b\r\nc d. E.", {"Right"}, "A b c d. ", {"E. "}},
        {"a file's leading line break is not spoken", "\r\nOne. Two.", {"Right"}, "One. ", {"Two. "}},
        {"a unit is split after 256 characters", long_line + ". Next.", {"Right", "Right"},
         std::string(256, 'w') + " ", {std::string(44, 'w') + ". ", "Next. "}},
        {"Left goes back a unit, and from the first stays there", "One. Two. Three. Four.",
         {"Right", "Right", "Left", "Left", "Left"}, "One. ", {"Two. ", "Three. ", "Two. ", "One. ", "One. "}},
        {"Left from the last unit", "One. Two. Three.", {"Right", "Right", "Left"}, "One. ",
         {"Two. ", "Three. ", "Two. "}},
        {"past the end: the message, then the first unit again", "One. Two.", {"Right", "Right", "Right"},
         "One. ", {"Two. ", end_message, "One. "}},
        {"Ctrl-Z ends a text file", std::string("One. Two.\r\n\x1a") + "Junk.", {"Right", "Right"}, "One. ",
         {"Two. ", end_message}},
        {"an unbound key repeats the unit", "One. Two.", {"Right", "z", "F1"}, "One. ",
         {"Two. ", "Two. ", "Two. "}},
        {"Home reads the first unit whole", "One. Two.", {"Right", "Home"}, "One. ", {"Two. ", "One. "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("t.txt", c.text);
        uint16_t result = 0;
        Phrases said = read("t.txt", c.keys, &result);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(said, c.said);
    }
}

// Paragraphs start with a blank line or an indented line; pages with a
// form feed. The units, after the first:
//  2 "Alpha two. "  3 "Beta one. "  4 "Beta two. "  5 " Gamma one. " (paragraph 1)
//  6 "  Delta one. " (paragraph 2)  7 "Delta two. "  8 "\fEpsilon. " (page 1)
//  9 "Zeta. "  10 "\f Eta. " (page 2)
const char paged_text[] =
    "Alpha one. Alpha two.\r\nBeta one. Beta two.\r\n\r\nGamma one.\r\n  Delta one. Delta two.\f"
    "Epsilon. Zeta.\f Eta.";

// The p key says the two counters and then repeats the current unit, so each p shows both where a
// move landed and what it did to the counts.
TEST_F(TextReaderTest, ParagraphsAndPages) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        Phrases said;
    };
    // A form feed raises the page count but leaves the paragraph count alone: Epsilon and Eta are
    // both in paragraph 2, on pages 1 and 2, although Eta is indented. Moving back must restore
    // the counts too, as Up from "Delta two. " does by giving paragraphs 2, 1 and 0 in turn.
    const Case cases[] = {
        {"a line break after a full stop is no paragraph", {"Right", "Right", "p"},
         {"Alpha two. ", "Beta one. ", " Page 0, paragraph 0. Beta one. "}},
        {"Down goes to the next paragraph", {"Down", "p", "Down", "p"},
         {" Gamma one. ", " Page 0, paragraph 1.  Gamma one. ", "  Delta one. ",
          " Page 0, paragraph 2.   Delta one. "}},
        {"Down past the last paragraph reaches the end", {"Down", "Down", "Down"},
         {" Gamma one. ", "  Delta one. ", end_message}},
        {"Up goes to the start of the current paragraph, then the one before",
         {"Down", "Down", "Right", "Up", "p", "Up", "p", "Up", "p"},
         {" Gamma one. ", "  Delta one. ", "Delta two. ", "  Delta one. ", " Page 0, paragraph 2.   Delta one. ",
          " Gamma one. ", " Page 0, paragraph 1.  Gamma one. ", "Alpha one. ",
          " Page 0, paragraph 0. Alpha one. "}},
        {"PgDn goes to the next page", {"Next", "p", "Next", "p"},
         {"\fEpsilon. ", " Page 1, paragraph 2. \fEpsilon. ", "\f Eta. ", " Page 2, paragraph 2. \f Eta. "}},
        {"PgUp goes to the page before", {"Next", "Next", "Prior", "p"},
         {"\fEpsilon. ", "\f Eta. ", "\fEpsilon. ", " Page 1, paragraph 2. \fEpsilon. "}},
        {"Home sets both counters to 0", {"Next", "Home", "p"},
         {"\fEpsilon. ", "Alpha one. ", " Page 0, paragraph 0. Alpha one. "}},
    };
    write("paged.txt", paged_text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read("paged.txt", c.keys), c.said);
    }
}

TEST_F(TextReaderTest, MarkersReturnToTheirUnitAndOutliveTheReader) {
    write("m.txt", "One. Two. Three. Four. Five.");
    // Marker 4 is set on "Two. " and g 4 returns there from "Four. ". A failed g says "Invalid
    // marker." and repeats the current unit, while a failed m gives only the message. Escape at
    // the prompt is silent and moves nothing, so the last Right goes on to "Three. ".
    EXPECT_EQ(read("m.txt", {"Right", "m", "4", "Right", "Right", "g", "4", "g", "7", "m", "x", "m", "Escape", "Right"}),
              (Phrases{"Two. ", " Set which marker? ", "Marker set.", "Three. ", "Four. ", " Go to which marker? ",
                       "Two. ", " Go to which marker? ", "Invalid marker.", "Two. ", " Set which marker? ",
                       "Invalid marker.", " Set which marker? ", "Three. "}));
    // A later run of the reader keeps them.
    EXPECT_EQ(read("m.txt", {"g", "4", "g", "Escape", "Right"}),
              (Phrases{" Go to which marker? ", "Two. ", " Go to which marker? ", "Three. "}));
}

TEST_F(TextReaderTest, SearchFindsLaterUnitsWithoutRegardToCase) {
    const std::string prompt = "Enter text to find. ";
    const std::string instructions = "Press return when finished or escape to cancel. ";
    write("s.txt", "The cat sat. A dog ran. The Cat again. End.");
    // The search starts after the current unit: "The cat sat." holds the word too, but the third
    // unit is found. A hit is spoken in capitals, in the same phrase as the announcement. The
    // repeated search fails, and p shows that the position has not moved.
    EXPECT_EQ(read("s.txt", {"f", "c", "a", "t", "Return", "a", "p"}),
              (Phrases{prompt, instructions, "Searching for cat. THE CAT AGAIN. ", "Not found.",
                       "The Cat again. ", " Page 0, paragraph 0. The Cat again. "}));
    // The search text belongs to one run: a asks for it again.
    EXPECT_EQ(read("s.txt", {"A", "D", "O", "G", "Return"}),
              (Phrases{prompt, instructions, "Searching for DOG. A DOG RAN. "}));
    // Cancelled: nothing more is said.
    EXPECT_EQ(read("s.txt", {"f", "x", "Escape", "Right"}), (Phrases{prompt, instructions, "A dog ran. "}));
}

// The extension is added before the open is tried, so both the message and the caller's buffer
// show "missing.hlp". The message is the only phrase, which is why it lands in first and nothing
// is left over.
TEST_F(TextReaderTest, AFileThatCannotBeOpened) {
    uint16_t result = 9;
    Phrases said = read("missing", {}, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(first, " Unable to open file, missing.hlp.  Please try another file. ");
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(opened_name, "missing.hlp");
    EXPECT_EQ(m.tones().size(), 1u);
}

TEST_F(TextReaderTest, ANameWithoutADotGetsTheHelpExtension) {
    write("notes.hlp", "Hello. There.");
    uint16_t result = 0;
    EXPECT_EQ(read("notes", {"Right"}, &result), (Phrases{"There. "}));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(first, "Hello. ");
    EXPECT_EQ(opened_name, "notes.hlp");
}

TEST_F(TextReaderTest, HelpFromReviewModeAndFromTheHelpKey) {
    write("orvo.hlp", "\r\nHelp one. Help two.");
    std::vector<uint16_t> app_keys;
    m.start_application(sim::apps::key_reader(&app_keys));
    press("shift+Return");
    m.clear_output();
    press("h");
    press("Right");
    press("Escape");
    // The plain Right key also runs its echo hot key, whose empty phrase
    // end follows the sentence.
    EXPECT_EQ(heard_phrases(), (Phrases{"Help one. ", "Help two. ", " You are now in review mode. "}));
    EXPECT_EQ(m.tones().size(), 1u);  // the reader's own
    press("Escape");
    EXPECT_EQ(m.tones().size(), 3u);  // review mode ended

    m.clear_output();
    press("ctrl+shift+h");
    press("Escape");
    EXPECT_EQ(phrases(m.serial_output(0)), (Phrases{"Help one. ", " Help mode ended. "}));
    EXPECT_EQ(m.tones().size(), 4u);  // entry, reader, exit
    press("x");
    EXPECT_EQ(app_keys, std::vector<uint16_t>{0x2D78});
}

// The reader's file and sentence are scratch data of its group, which
// another group's code overwrites (the simulated PC spoils them when another
// group is brought in): opened again, the help reads from its start.
TEST_F(TextReaderTest, TheHelpReadsAfreshAfterAnotherGroupHadTheArea) {
    write("orvo.hlp", "Help one. Help two. Help three.");
    std::vector<uint16_t> app_keys;
    m.start_application(sim::apps::key_reader(&app_keys));
    press("shift+Return");
    for (const char* key : {"h", "Right", "Right", "Escape"}) press(key);
    m.clear_output();
    uint32_t requests = m.overlay_requests;
    press("i");
    press("Escape");
    EXPECT_EQ(m.overlay_requests, requests + 1) << "the inquiry did not bring its group in";
    m.clear_output();
    press("h");
    press("Right");
    EXPECT_EQ(heard_phrases(), (Phrases{"Help one. ", "Help two. "}));
    m.clear_output();
    press("Escape");
    press("Escape");
    EXPECT_EQ(m.tones().size(), 2u);  // review mode ended
    press("x");
    EXPECT_EQ(app_keys, std::vector<uint16_t>{0x2D78});
}
