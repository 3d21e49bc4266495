// The spoken reports of the windows and of the configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "review/window_table.h"
#include "tests/resident_fixture.h"

namespace {

// Drives the inquiry command of review mode with simulated key presses and checks the speech,
// tones and cursor that result. A test first sets up window_table, current_window and current_bank
// as it needs them. Then enter() starts review mode and drops the output of doing so, so that
// said() and the tone count cover just what follows. The i key opens the inquiry, further keys
// choose a report, and a last Escape leaves review mode, which the looping tests need before their
// next enter().
struct InquiryTest : fixture::ResidentTest {
    // Column first, then row, counted from 0. The machine reports positions from 1, so this is
    // column 30, row 10: the tests expect column 31 after Right and row 11 after Down.
    void prepare_screen() override { video_set_cursor(CursorPos{29, 9}); }
    // Call it outside review mode. The first clearing makes the tone count exact, and the second
    // drops the entry tone, so that a test counts its own tones from 0.
    void enter() {
        m.clear_output();
        press("shift+Return");
        ASSERT_EQ(m.tones().size(), 1u);
        m.clear_output();
    }
    size_t count(const std::string& text) const {
        size_t n = 0;
        for (size_t at = said().find(text); at != std::string::npos; at = said().find(text, at + 1)) n++;
        return n;
    }
    // What was said from the first text on, up to the second (or the end).
    std::string between(const std::string& from, const std::string& to) const {
        // The result includes the first text and stops before the second, which is looked for only
        // behind the first. If the first text was not said the result is empty, so a later search
        // in it fails.
        std::string s = said();
        size_t a = s.find(from);
        if (a == std::string::npos) return "";
        size_t b = s.find(to, a + from.size());
        return s.substr(a, b == std::string::npos ? std::string::npos : b - a);
    }
};

// Said when a report has run to its end, or when an unknown key closes the inquiry. After Escape
// or an interrupted report it must be absent.
const char* const closing = "You are now in review mode. ";

}  // namespace

TEST_F(InquiryTest, TheConfigurationReportGivesTheDefaults) {
    enter();
    press("i");
    EXPECT_TRUE(said_text(" Press W, to inquire about windows, C, for configuration data, escape to cancel. "));
    press("c");
    const char* const texts[] = {
        " The configuration file is orvo.cfg. ",
        " The description is: Orvo version . ",
        " The synthesizer is other. ",
        " in full screen. ",
        " Monitor window timing is 0 point 2 seconds. ",
        " Tracking window timing is 0 point 2 seconds. ",
        " Beeper length, ",
        " Speech rate is ",
        " Keyboard in mode 3. ",
        closing,
    };
    // Checks the order as well as the presence. Each search starts at the beginning of the
    // previous match, not behind it, because neighbouring texts may share a blank: one ends with
    // it and the next begins with it.
    size_t at = 0;
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        size_t found = said().find(t, at);
        ASSERT_NE(found, std::string::npos) << said();
        at = found;
    }
    EXPECT_EQ(m.tones().size(), 1u);
    press("Escape");
    EXPECT_TRUE(app_keys.empty());
}

TEST_F(InquiryTest, TheConfigurationReportFollowsTheSettings) {
    current_window = 23;
    enter();
    press_all({"I", "C"});
    EXPECT_TRUE(said_text(" window 23. ")) << said();
    EXPECT_FALSE(said_text(" in full screen. ")) << said();
    press("Escape");
}

TEST_F(InquiryTest, AllWindowsAreReportedBankByBank) {
    // The first four numbers are top line, bottom line, left column and right column. The last is
    // lines times columns times two: 3 lines of 21 columns give 3 * 21 * 2 = 126.
    window_table[13] = ScreenWindow{2, 4, 10, 30, 1, 1, 0, 0, 0, 0, 126};
    // Defined with markers over the whole screen: still undefined.
    window_table[14] = ScreenWindow{1, 25, 1, 80, 5, 6, 0, 0, 0, 0, 4000};
    // Monitored, reading window 7.
    window_table[21] = ScreenWindow{1, 1, 1, 16, 1, 1, 1, 7, 0, 0, 32};
    // Tracking a colour bar of attribute 112, last found at line 7, column 3.
    window_table[50] = ScreenWindow{5, 20, 1, 40, 1, 1, 0, 112, 7, 3, 1280};
    enter();
    press_all({"i", "w"});
    EXPECT_TRUE(said_text(" Press C, for current window, W, to inquire about a window by number, B, for a bank, A, "
                          "for all windows, or escape to cancel. "));
    press("a");
    EXPECT_TRUE(said_text("Press any key to cancel. "));
    EXPECT_EQ(count("Bank "), 5u);
    // Five banks of ten windows make 50. Windows 13, 21 and 50 are defined, and window 14 counts
    // as undefined, which leaves 47.
    EXPECT_EQ(count(" undefined. "), 47u);
    // Cutting the speech at the bank headings proves that a window is reported under its own bank
    // and not just somewhere.
    std::string bank2 = between("Bank 2. ", "Bank 3. ");
    EXPECT_NE(bank2.find(" Window 13, from line 2, column 10 to line 4, column 30.\r"), std::string::npos) << bank2;
    EXPECT_NE(bank2.find(" Window 14 undefined. "), std::string::npos) << bank2;
    EXPECT_NE(bank2.find(" Window 20 undefined. "), std::string::npos) << bank2;
    std::string bank3 = between("Bank 3. ", "Bank 4. ");
    EXPECT_NE(bank3.find(" Window 21, from line 1, column 1 to line 1, column 16.\r"), std::string::npos) << bank3;
    EXPECT_NE(bank3.find(" reads window 7. "), std::string::npos) << bank3;
    std::string bank5 = between("Bank 5. ", closing);
    EXPECT_NE(bank5.find(" Window 50, from line 5, column 1 to line 20, column 40.\r"), std::string::npos) << bank5;
    EXPECT_NE(bank5.find(" Tracking color 112,"), std::string::npos) << bank5;
    EXPECT_NE(bank5.find(" at line 7, column 3. "), std::string::npos) << bank5;
    EXPECT_TRUE(said_text(closing));
    press("Escape");
}

TEST_F(InquiryTest, OneWindowOneBankOrTheCurrentWindow) {
    window_table[10] = ScreenWindow{3, 3, 1, 80, 1, 1, 0, 0, 0, 0, 160};
    window_table[20] = ScreenWindow{4, 4, 1, 80, 1, 1, 0, 0, 0, 0, 160};
    struct Case {
        const char* name;
        uint16_t window, bank;
        std::vector<std::string> keys;
        std::vector<std::string> said;
        // Expected number of window reports, with the full screen phrase counting as one. It
        // catches extra windows that the ordered texts would let through.
        size_t windows;  // window reports ended by their phrase
    };
    // The bank field counts from 0 while the spoken bank counts from 1. A digit picks a window
    // within the current bank, with 0 standing for the tenth: in bank index 1, key 0 gives 1 * 10
    // + 10 = window 20.
    const Case cases[] = {
        {"current window 10 of bank 1", 10, 0, {"c"}, {"Bank 1. ", " Window 10, from line 3, column 1"}, 1},
        {"current full screen", 0, 0, {"C"}, {"Bank 1. ", " Now in full screen. "}, 1},
        {"by number in the current bank", 0, 1, {"w", "0"}, {"Bank 2. ", " Window 20, from line 4"}, 1},
        {"by number, 3", 0, 0, {"W", "3"}, {"Bank 1. ", " Window 3 undefined. "}, 1},
        {"a bank", 0, 0, {"b", "2"}, {"Bank 2. ", " Window 11 undefined. ", " Window 20, from line 4"}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current_window = c.window;
        current_bank = c.bank;
        enter();
        press_all({"i", "w"});
        press_all(c.keys);
        size_t at = 0;
        for (const std::string& t : c.said) {
            size_t found = said().find(t, at);
            ASSERT_NE(found, std::string::npos) << t << " in " << said();
            at = found;
        }
        EXPECT_EQ(count("Bank "), 1u);
        // The capital W keeps the question's own "window" out of the count.
        EXPECT_EQ(count(" Window ") + count(" Now in full screen. "), c.windows) << said();
        EXPECT_TRUE(said_text(closing));
        press("Escape");
    }
}

TEST_F(InquiryTest, TheCurrentWindowIsNamedAsEnteringItNamedItAfterABankSwitch) {
    // Both windows answer to digit 3, one in bank 1 and one in bank 2. They lie on different
    // lines, so the report shows which of them was taken.
    window_table[3] = ScreenWindow{4, 6, 2, 20, 4, 2, 0, 0, 0, 0, 114};
    window_table[13] = ScreenWindow{9, 9, 1, 80, 9, 1, 0, 0, 0, 0, 160};
    m.clear_output();
    press("alt+shift+3");
    ASSERT_EQ(said(), " Entering window 3.\r\r ");
    press("ctrl+shift+equal");
    ASSERT_EQ(current_bank, 1u) << "the next bank";
    enter();
    press_all({"i", "w", "c"});
    EXPECT_NE(said().find("Bank 1. \r  Window 3, from line 4, column 2 to line 6, column 20.\r\r "),
              std::string::npos)
        << said();
    EXPECT_EQ(count("Bank "), 1u);
    EXPECT_EQ(count("line 9"), 0u) << "not window 13";
    press("Escape");
}

TEST_F(InquiryTest, EscapeEndsWithTonesAndNothingMoreIsSaid) {
    struct Case {
        std::vector<std::string> keys;
        size_t tones;
    };
    // The tone count depends on the question at which Escape is pressed: two at the choice of
    // windows, one elsewhere. The last case has no Escape, as the refused digit ends the inquiry
    // by itself.
    const Case cases[] = {
        {{"i", "Escape"}, 1},
        {{"i", "w", "Escape"}, 2},
        {{"i", "w", "w", "Escape"}, 1},
        {{"i", "w", "b", "Escape"}, 1},
        {{"i", "w", "b", "9"}, 1},  // no bank 9: refused
    };
    // Without the click of every stop, only the tones of the inquiry sound.
    press("ctrl+shift+b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.size());
        enter();
        press_all(c.keys);
        EXPECT_EQ(m.tones().size(), c.tones);
        EXPECT_FALSE(said_text(closing)) << said();
        EXPECT_FALSE(said_text("Bank ")) << said();
        // Still in review mode.
        press("Right");
        // Column 31 in each round also shows that leaving review mode put the cursor back at
        // column 30. Otherwise the second round would end further right.
        EXPECT_EQ(m.cursor_column(), 31);
        press("Escape");
    }
    EXPECT_TRUE(app_keys.empty());
}

TEST_F(InquiryTest, AnyOtherKeyAtTheFirstQuestionOnlyClosesTheInquiry) {
    enter();
    press_all({"i", "x"});
    // Unlike Escape, an unknown key brings the closing phrase and no tone of its own.
    EXPECT_TRUE(said_text(closing));
    EXPECT_FALSE(said_text("Bank ")) << said();
    EXPECT_FALSE(said_text(" The configuration file")) << said();
    EXPECT_EQ(m.tones().size(), 1u);  // the click of the stop alone
    press("Escape");
}

TEST_F(InquiryTest, AKeyDuringTheReportCutsItShortAndIsTheNextCommand) {
    enter();
    press_all({"i", "w"});
    // Both keys are entered before the machine runs on, so Down is already waiting while the
    // report that "a" asks for is being spoken.
    m.key("a");
    // Down: plain Right and Left are reading keys in review mode and never
    // reach the keyboard buffer.
    m.key("Down");
    m.ticks(1);
    m.run();
    EXPECT_TRUE(said_text("Press any key to cancel. ")) << said();
    // No window is defined here, so a full report would say this 50 times. Fewer means that it
    // stopped early.
    EXPECT_LT(count(" undefined. "), 50u);
    EXPECT_FALSE(said_text(closing)) << said();
    // Down moved the cursor from row 10 to 11, so the key that stopped the report was also carried
    // out and not swallowed.
    EXPECT_EQ(m.cursor_row(), 11);
    press("Escape");
    EXPECT_TRUE(app_keys.empty());
}
