// The disk menu, the path setting and messages typed to the synthesizer,
// heard as the phrases sent to the synthesizer.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/config_file.h"
#include "files/disk_menu.h"
#include "files/file_names.h"
#include "files/text_reader.h"
#include "windows/monitor.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/machine.h"
#include "speech/speech_state.h"
#include "tests/resident_fixture.h"

namespace {

using Phrases = std::vector<std::string>;

using fixture::phrases;

// Runs the disk menu and the message command in the simulated program and compares what reaches
// the serial port, split into phrases. Keys are queued before the command starts, because it reads
// them while it runs, so a key list must also hold the keys that end the conversation. The output
// is cleared before a run, but settings such as path_prefix, text_file_name and reader_mode carry
// over from one run to the next within a test. Many checks count from the end of the phrases,
// where the closing words are.
const Phrases menu = {
    " Orvo disk access menu. ",      " Press R to read a text file. ",
    " Press S to save the current configuration, ", " Press L to load a new configuration. ",
    " Press P to set the DOS path. ", " Press escape to exit. ",
};
const std::string instructions = "Press return when finished or escape to cancel. ";
const std::string menu_ended = " Disk menu ended.  Now in review mode. ";

// The left list is taken by value and extended, so adding to the shared menu constant leaves it
// unchanged.
Phrases operator+(Phrases a, const Phrases& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct DiskMenuTest : fixture::SandboxTest {
    void SetUp() override {
        SandboxTest::SetUp();
        // Set after the base's SetUp, so nothing done there can overwrite it.
        click_on_stop = 0;
    }
    void type(const std::string& text) {
        for (char c : text) {
            std::string name;
            // A failed assertion leaves only this helper: the remaining characters are not queued
            // and the calling test goes on.
            ASSERT_TRUE(sim::key_name_for_char(c, name)) << c;
            m.key(name);
        }
    }
    void keys(const std::vector<std::string>& names) {
        for (const std::string& k : names) m.key(k);
    }
    Phrases run(uint16_t (*command)(uint16_t)) {
        m.clear_output();
        m.run_in_program([&] { command(0); });
        return phrases(m.serial_output(0));
    }
};

}  // namespace

TEST_F(DiskMenuTest, EscapeEndsTheMenuAndOtherKeysRepeatItAfterATone) {
    keys({"Escape"});
    EXPECT_EQ(run(disk_menu), menu + Phrases{menu_ended});
    EXPECT_EQ(m.tones().size(), 0u);

    // Two keys that are not choices give two tones and two repeats, which with the first reading
    // makes three menus.
    keys({"z", "F1", "Escape"});
    EXPECT_EQ(run(disk_menu), menu + menu + menu + Phrases{menu_ended});
    EXPECT_EQ(m.tones().size(), 2u);
}

TEST_F(DiskMenuTest, ThePathIsAPlainPrefixAndACancelKeepsIt) {
    std::strcpy(path_prefix, "A:");
    // Cancelled: the menu is spoken again.
    keys({"P", "x", "Escape", "Escape"});
    Phrases said = run(disk_menu);
    // Guards the fixed positions below, the furthest being five phrases past the menu.
    ASSERT_GE(said.size(), menu.size() + 5);
    EXPECT_EQ(said[menu.size()], " The path is, ");
    EXPECT_EQ(said[menu.size() + 2], " What is the new path you want to set? ");
    EXPECT_EQ(said[menu.size() + 3], instructions);
    EXPECT_EQ(said[menu.size() + 4], " Path unchanged. ");
    EXPECT_EQ(Phrases(said.begin() + menu.size() + 5, said.end()), menu + Phrases{menu_ended});
    EXPECT_STREQ(path_prefix, "A:");

    // Accepted: stored as typed, and the menu ends.
    m.key("p");
    // No backslash is typed at the end and none is added, so the prefix later runs straight into
    // the file name.
    type("C:\\TOOLS");
    m.key("Return");
    said = run(disk_menu);
    ASSERT_GE(said.size(), 3u);
    EXPECT_EQ(said[said.size() - 3], " Path set to. ");
    EXPECT_EQ(said.back(), menu_ended);
    EXPECT_STREQ(path_prefix, "C:\\TOOLS");

    // So a bare name read from the menu is C:\TOOLSname.
    std::ofstream(dir + "/TOOLSnote.hlp", std::ios::binary) << "Xfrom the tools. Bye.";
    m.key("r");
    type("note");
    // Return accepts the name and Escape stops the reader after its first sentence, so "Bye." is
    // not among the phrases checked at the end.
    keys({"Return", "Escape"});
    said = run(disk_menu);
    ASSERT_GE(said.size(), 3u);
    EXPECT_EQ(said[said.size() - 3], "Xfrom the tools. ");
    EXPECT_EQ(said[said.size() - 2], " End of read. ");
    EXPECT_EQ(said.back(), menu_ended);
    // The name typed had no extension; .hlp was added behind it and the prefix put in front.
    EXPECT_STREQ(text_file_name, "C:\\TOOLSnote.hlp");
}

TEST_F(DiskMenuTest, ReadingATextFile) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the menu opens it.
    std::ofstream(dir + "/story.txt", std::ios::binary) << "Once upon a time. The end.";
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        Phrases after_prompt;  // what follows the file-name question
    };
    // A name without an extension becomes no.hlp, while story.txt keeps its own. The reader speaks
    // one sentence and waits: Right moves on to "The end." and Escape ends the reading.
    const Case cases[] = {
        {"cancelled: the menu again", {"r", "Escape", "Escape"}, menu + Phrases{menu_ended}},
        {"a file that cannot be opened: the menu again",
         {"r", "n", "o", "Return", "Escape"},
         Phrases{" Unable to open file, no.hlp.  Please try another file. "} + menu + Phrases{menu_ended}},
        {"read: the menu ends", {"r", "s", "t", "o", "r", "y", "period", "t", "x", "t", "Return", "Right", "Escape"},
         Phrases{"Once upon a time. ", "The end. ", " End of read. ", menu_ended}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keys(c.keys);
        Phrases said = run(disk_menu);
        ASSERT_GE(said.size(), menu.size() + 3);
        EXPECT_EQ(said[menu.size()], "The current file name is ");
        EXPECT_EQ(said[menu.size() + 2], "Enter the name of a file to read or press return to use existing file. ");
        EXPECT_EQ(said[menu.size() + 3], instructions);
        EXPECT_EQ(Phrases(said.begin() + menu.size() + 4, said.end()), c.after_prompt);
    }
}

TEST_F(DiskMenuTest, ReaderModeIsTwoWhileTheMenuRuns) {
    std::vector<uint16_t> modes;
    // Interrupt 0x16 is the BIOS keyboard service, so the mode is sampled whenever the menu asks
    // for a key.
    m.hook_vector(0x16, [&](Regs&) { modes.push_back(reader_mode); });
    // A starting value other than 2 lets the test tell the menu's own mode from the one given back
    // afterwards.
    reader_mode = 1;
    keys({"z", "Escape"});
    run(disk_menu);
    // Without a sample the loop below would pass having checked nothing.
    ASSERT_FALSE(modes.empty());
    for (uint16_t mode : modes) EXPECT_EQ(mode, 2);
    EXPECT_EQ(reader_mode, 1);
}

TEST_F(DiskMenuTest, AMessageGoesToTheSynthesizerUnaltered) {
    const Phrases asked = {
        " Type in your message now. Use control left square bracket to put an escape in your message.",
        " Use control M, for the return character. ", instructions};
    // Punctuation naming would change the text if it were spoken.
    punctuation_names = 1;
    // Control with the left bracket gives the escape byte and control M a CR inside the message,
    // while Return ends the typing and is not part of what is sent.
    keys({"ctrl+bracketleft", "P", "5", "period", "ctrl+m", "Return"});
    m.clear_output();
    // Called directly instead of through run, because the exact bytes of the message matter and
    // not only the phrases.
    m.run_in_program([&] { send_message(0); });
    std::string stream = m.serial_output(0);
    const std::string message = "\x1bP5.\r";
    // With a shorter stream the unsigned subtraction below would wrap, and substr would throw.
    ASSERT_GE(stream.size(), message.size());
    EXPECT_EQ(stream.substr(stream.size() - message.size()), message);
    // What precedes the message must be just the three prompts, so nothing else was spoken before
    // it was sent.
    EXPECT_EQ(phrases(stream.substr(0, stream.size() - message.size())), asked);
    EXPECT_EQ(m.tones().size(), 1u);

    // Offered again: Enter alone sends it again.
    keys({"Return"});
    m.clear_output();
    m.run_in_program([&] { send_message(0); });
    stream = m.serial_output(0);
    EXPECT_EQ(stream.substr(stream.size() - message.size()), message);

    // Cancelled: nothing sent, no tone.
    keys({"x", "Escape"});
    EXPECT_EQ(run(send_message), asked + Phrases{" message not sent. "});
    EXPECT_EQ(m.tones().size(), 0u);
}

TEST_F(DiskMenuTest, SaveAndLoadComeFromTheMenuAndTheReaderModeSurvivesALoad) {
    // A cancelled save: the menu again.
    keys({"s", "Escape", "Escape"});
    Phrases said = run(disk_menu);
    ASSERT_GE(said.size(), menu.size() * 2 + 2);
    EXPECT_EQ(said[said.size() - menu.size() - 2], " Save aborted. ");
    EXPECT_EQ(Phrases(said.end() - menu.size() - 1, said.end()), menu + Phrases{menu_ended});

    // A configuration saved with reader mode 0, loaded under mode 1: the
    // menu ends after the load and gives back its own earlier mode.
    reader_mode = 0;
    ASSERT_EQ(write_config("saved.cfg"), 1);
    // Differs from the 0 in the file and from the menu's 2, so the final check shows which of the
    // three values was kept.
    reader_mode = 1;
    m.key("L");
    type("saved");
    keys({"Return", "c"});
    said = run(disk_menu);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), menu_ended);
    EXPECT_EQ(reader_mode, 1);
}

TEST_F(DiskMenuTest, ASaveFromTheMenuStoresTheReaderModeTheUserChose) {
    // Colour-bar tracking sets mode 2 while it is on; the file, which does
    // not keep tracking, gets the mode the user had before it.
    for (bool tracking : {false, true})
    for (uint16_t mode : {0, 1}) {
        SCOPED_TRACE(std::to_string(mode) + (tracking ? " with tracking" : ""));
        // Set before tracking is switched on, since tracking puts 2 in its place and has to give
        // this value back later.
        reader_mode = mode;
        if (tracking) toggle_tracking(0);
        // Return directly after the choice accepts the name offered, and the file appears as
        // orvo.cfg.
        keys({"s", "Return", "c", "Return"});
        Phrases said = run(disk_menu);
        ASSERT_GE(said.size(), 2u);
        EXPECT_EQ(said[said.size() - 2], " File saved. ");
        std::ifstream in(dir + "/orvo.cfg", std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Stops the test before bytes 710 and 711 are read from a file too short to hold them.
        ASSERT_EQ(file.size(), 1148u);
        // The mode is a 16-bit word with its low byte first: 01 00 gives 1. A stored 2 would mean
        // the temporary mode had reached the file.
        EXPECT_EQ(file[710] | file[711] << 8, mode);
        // Tracking has to be off before the comparison, because the mode is 2 while it is on; it
        // also leaves the next pass starting with tracking off.
        if (tracking) toggle_tracking(0);
        EXPECT_EQ(reader_mode, mode);
    }
}
