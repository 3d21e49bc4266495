// Review-mode commands whose code is brought in before they run: when their
// group cannot be brought in (ORVO.COM gone, a read error), the user hears
// why and the error tone, and review mode goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/overlay_gates.h"
#include "speech/speech_state.h"
#include "tests/resident_fixture.h"

namespace {

struct BroughtInCommand {
    const char* key;
    // What the command says first when it does run, and the keys that end it.
    const char* first_words;
    std::vector<std::string> leave;
};

// The words are those of the simulated PC's sandbox, which holds no help file.
const BroughtInCommand commands[] = {
    {"h", " Unable to open file, orvo.hlp.  Please try another file. ", {}},
    {"i", " Press W, to inquire about windows, C, for configuration data, escape to cancel. ", {"Escape"}},
    {"w", " Now in window bank 1.  Enter window number to define.", {"Escape"}},
    {"a", "What is the foreground color.", {"Escape"}},
    {"ctrl+a", "Color not found. Cursor unchanged. ", {}},
    {"e", " Enter which window.  Press enter for full screen?", {"Escape"}},
    {"f", "Enter the search text. Press escape to cancel. ", {"Escape"}},
    {"ctrl+f", " found. ", {}},
    {"g", " Go to which marker?", {"Escape"}},
    {"m", " What is the letter name of this marker?", {"Escape"}},
    {"o", " Type in your message now.", {"Escape"}},
    {"t", "The current time out delay is 9 tenths of a second.", {"Escape"}},
    {"b", "Type l, to set beep length, p, to set pitch, s, to set separation. ", {"Escape"}},
    {"comma", " Jump to which column?", {"Escape"}},
    {"j", " Jump to which line?", {"Escape"}},
    {"r", " Jump to which line?", {"Escape"}},
    {"ctrl+m", " The current monitor window time is 2 tenths of a second. ", {"Escape"}},
    {"ctrl+t", " The current tracking window time is 2 tenths of a seconds. ", {"Escape"}},
};

// The disk menu stays resident; each of its choices is brought in.
const BroughtInCommand disk_choices[] = {
    {"l", " The current file name is, ", {"Escape"}},
    {"s", " The current file name is, ", {"Escape"}},
    {"p", " The path is, ", {"Escape"}},
    {"r", "The current file name is ", {"Escape"}},
};

const char* const menu_first_line = " Orvo disk access menu. ";

struct OverlayGateTest : fixture::ResidentTest {};

}  // namespace

TEST_F(OverlayGateTest, ACommandThatCannotBeBroughtInIsRefusedAloudAndReviewModeGoesOn) {
    for (const BroughtInCommand& c : commands) {
        SCOPED_TRACE(c.key);
        enter_at(1, 1);
        m.refuse_overlays = true;
        uint32_t requests = m.overlay_requests;
        press(c.key);
        EXPECT_EQ(m.overlay_requests, requests + 1);
        EXPECT_EQ(fixture::phrases(said()), std::vector<std::string>{overlay_failure_text});
        EXPECT_EQ(tones(), 1u);

        // Still in review mode: the same key runs the command once it can be
        // brought in.
        m.clear_output();
        m.refuse_overlays = false;
        press(c.key);
        ASSERT_FALSE(fixture::phrases(said()).empty());
        EXPECT_EQ(fixture::phrases(said())[0].substr(0, std::string(c.first_words).size()), c.first_words);
        press_all(c.leave);
        m.clear_output();
        press("Escape");
        EXPECT_EQ(tones(), 2u) << "review mode did not end with its two tones";
        EXPECT_TRUE(app_keys.empty()) << "a review key reached the application";
    }
    // The program under Orvo gets its keys again.
    press("x");
    EXPECT_EQ(app_keys, std::vector<uint16_t>{0x2D78});
}

TEST_F(OverlayGateTest, AChoiceOfTheDiskMenuThatCannotBeBroughtInIsRefusedAndTheMenuGoesOn) {
    for (const BroughtInCommand& c : disk_choices) {
        SCOPED_TRACE(c.key);
        click_on_stop = 0;  // the menu stops speech after each key: only the error tone is heard
        enter_at(1, 1);
        press("d");
        m.clear_output();
        m.refuse_overlays = true;
        press(c.key);
        std::vector<std::string> heard = fixture::phrases(said());
        ASSERT_GE(heard.size(), 2u);
        EXPECT_EQ(heard[0], overlay_failure_text);
        EXPECT_EQ(heard[1], menu_first_line) << "the menu did not go on";
        EXPECT_EQ(tones(), 1u);

        m.clear_output();
        m.refuse_overlays = false;
        press(c.key);
        heard = fixture::phrases(said());
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard[0].substr(0, std::string(c.first_words).size()), c.first_words);
        press_all(c.leave);
        press("Escape");
        press("Escape");
        m.clear_output();
        EXPECT_TRUE(app_keys.empty()) << "a review key reached the application";
    }
}
