// Review mode: its entry and exit, the command loop and its keys, and the
// DOS state it takes for itself and gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_tables.h"
#include "core/review_mode.h"
#include "core/timer_hook.h"
#include "platform/bios_calls.h"
#include "platform/dos_calls.h"
#include "platform/sim/machine.h"
#include "tests/resident_fixture.h"

namespace {

// Orvo resident under an application that records every key it reads; the
// application's cursor stands at column 30, row 10.
struct ReviewModeTest : fixture::ResidentTest {
    void prepare_screen() override { video_set_cursor(CursorPos{29, 9}); }
    void SetUp() override {
        ResidentTest::SetUp();
        m.clear_output();
    }
    void enter() {
        press("shift+Return");
        ASSERT_EQ(tones(), 1u) << "review mode not entered";
    }
};

}  // namespace

TEST_F(ReviewModeTest, EscLeavesWithTwoTonesAndTheApplicationCursorBack) {
    enter();
    press("Right");
    press("Down");
    expect_cursor(31, 11);
    press("Escape");
    EXPECT_EQ(tones(), 3u);
    expect_cursor(30, 10);
    EXPECT_TRUE(app_keys.empty());
    press("x");
    EXPECT_EQ(app_keys, std::vector<uint16_t>{0x2D78});
}

TEST_F(ReviewModeTest, KeysAreMatchedByTheirWholeKeyWord) {
    struct Case {
        std::vector<std::string> keys;
        size_t tones;  // sounded by the commands
        int column, row;
    };
    const Case cases[] = {
        {{"Right"}, 0, 31, 10},
        {{"Left"}, 0, 29, 10},
        {{"Up"}, 0, 30, 9},
        {{"Down"}, 0, 30, 11},
        {{"Home"}, 0, 1, 10},
        {{"End"}, 0, 80, 10},
        {{"ctrl+d"}, 0, 30, 10},  // does nothing
        {{"ctrl+c"}, 1, 30, 10},  // unknown: the c command wants the plain letters
        {{"z"}, 1, 30, 10},       // unknown
        {{"F1"}, 1, 30, 10},      // unknown
        // Options switched on sound one tone, switched off two.
        {{"k"}, 1, 30, 10},
        {{"K", "k"}, 3, 30, 10},
        {{"p"}, 1, 30, 10},
        {{"S"}, 1, 30, 10},
        {{"x"}, 2, 30, 10},  // flow control starts on for the generic definition
        {{"period"}, 1, 30, 10},
        {{"space"}, 1, 30, 10},
        // The beep dialog: Escape leaves it with the stop click.
        {{"b", "Escape", "Right"}, 1, 31, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.front());
        enter();
        for (const std::string& k : c.keys) press(k);
        EXPECT_EQ(tones(), 1u + c.tones);
        expect_cursor(c.column, c.row);
        press("Escape");
        EXPECT_EQ(tones(), 3u + c.tones);
        m.clear_output();
    }
    EXPECT_TRUE(app_keys.empty());
}

// Where the table is stored with a letter's other case left out for the
// row that stands for both, every key word still finds the handler the rows
// give it (the first row from row 1 with its key word).
TEST(ReviewKeyTable, StoredWithCasesMergedEveryKeyWordFindsItsHandler) {
    std::vector<ReviewKeyRow> rows;
    for (const ReviewKeyEntry* e = review_key_table;; e++) {
        rows.push_back(*e);
        if (e != review_key_table && e->key == 0) break;
    }
    std::vector<ReviewKeyRow> stored;
    for (unsigned i = 0; i < rows.size(); i++) {
        uint16_t key = stored_review_key(rows.data(), (unsigned)rows.size(), i);
        if (key != key_left_out) stored.push_back({key, rows[i].handler, rows[i].param});
    }
    EXPECT_LT(stored.size(), rows.size()) << "no case was left out";
    for (unsigned key = 1; key <= 0xFFFF; key++) {
        KeyHandler wanted = nullptr, found = nullptr;
        for (size_t i = 1; i + 1 < rows.size() && !wanted; i++)
            if (rows[i].key == key) wanted = rows[i].handler;
        uint16_t row = find_table_row(stored.data(), (uint16_t)key);
        if (row) found = stored[row].handler;
        ASSERT_EQ(found, wanted) << std::hex << "key word " << key;
    }
}

TEST_F(ReviewModeTest, WindowHomeAndEndSpeakTheirNames) {
    enter();
    press("ctrl+End");
    expect_cursor(1, 25);
    press("ctrl+Home");
    expect_cursor(1, 1);
    EXPECT_EQ(m.serial_output(0), " End. \r  Home.\r ");
    press("Escape");
}

TEST_F(ReviewModeTest, TheCKeyShowsTheApplicationCursorWithoutMovingTheReviewCursor) {
    for (const char* c_key : {"c", "C"}) {
        SCOPED_TRACE(c_key);
        enter();
        press("Right");
        press("Right");
        press(c_key);
        expect_cursor(30, 10);
        // Right is read through the keystroke engine, which takes the
        // hardware cursor into the review cursor first.
        press("Right");
        expect_cursor(31, 10);
        press("Escape");
        m.clear_output();
    }
}

TEST_F(ReviewModeTest, LetterCommandsWorkWithCapsLock) {
    m.set_shift_state(shift_caps_lock);
    enter();
    press("Right");
    press("c");
    expect_cursor(30, 10);
    EXPECT_EQ(tones(), 1u);
    press("Escape");
}

TEST_F(ReviewModeTest, ShiftEnterInReviewModeEndsItAfterTheNextCommand) {
    enter();
    press("shift+Return");
    EXPECT_EQ(tones(), 1u);
    press("Right");
    EXPECT_EQ(tones(), 3u);
    expect_cursor(30, 10);
    press("Right");  // review mode is over: the application gets it
    EXPECT_EQ(app_keys, std::vector<uint16_t>{0x4D00});
}

TEST_F(ReviewModeTest, HelpKeyRunsTheHelpCommandAloneThenLeaves) {
    press("ctrl+shift+h");
    // Entry, the h command, the leaving tones. Until the help reader exists,
    // h is an unknown command and sounds one tone.
    EXPECT_EQ(tones(), 4u);
    expect_cursor(30, 10);
    press("Right");
    EXPECT_EQ(app_keys, std::vector<uint16_t>{0x4D00});
}

TEST_F(ReviewModeTest, HelpKeyInsideReviewModeDoesNothing) {
    enter();
    press("ctrl+shift+h");
    EXPECT_EQ(tones(), 1u);
    press("Right");
    expect_cursor(31, 10);
    press("Escape");
    EXPECT_EQ(tones(), 3u);
}

TEST_F(ReviewModeTest, SilenceKeysStopSpeechOnlyInReviewMode) {
    press("Delete");
    EXPECT_EQ(app_keys, std::vector<uint16_t>{0x5300});
    EXPECT_EQ(tones(), 0u);
    enter();
    press("Delete");  // the generic definition has no stop text: the click alone
    press("Insert");
    EXPECT_EQ(tones(), 3u);
    press("Escape");
    EXPECT_EQ(app_keys, std::vector<uint16_t>{0x5300});
}

TEST_F(ReviewModeTest, ReviewModeRunsAsOrvoWithItsOwnDosStateAndGivesItBack) {
    uint16_t app_psp = dos_get_psp();
    ASSERT_NE(app_psp, m.orvo_psp());
    dos_set_dta(FarPtr{0x0100, app_psp});
    dos_set_break_check(1);
    FarPtr app_24 = m.vector(0x24);
    FarPtr dta_before = dos_get_dta();

    enter();
    EXPECT_EQ(dos_get_psp(), m.orvo_psp());
    EXPECT_EQ(dos_get_dta(), own_dta);
    EXPECT_NE(dos_get_dta(), dta_before);
    EXPECT_EQ(dos_get_break_check(), 0);
    EXPECT_NE(m.vector(0x24), app_24);
    // A critical error in a review command is ignored.
    Regs r = regs_with_ax(0x1A02);
    raise_interrupt(0x24, r);
    EXPECT_EQ(r.al(), 0);

    press("Escape");
    EXPECT_EQ(dos_get_psp(), app_psp);
    EXPECT_EQ(dos_get_dta(), dta_before);
    EXPECT_EQ(dos_get_break_check(), 1);
    EXPECT_EQ(m.vector(0x24), app_24);
}

TEST(ReviewModeAtThePrompt, EnterReadsThePromptLineAndTheCommandStillRuns) {
    sim::Machine m;
    std::vector<std::string> lines;
    m.start_orvo("other 1");
    m.start_application(sim::apps::prompt(&lines));
    m.clear_output();
    m.keys({"d", "i", "r"});
    m.run();
    int row = m.cursor_row();
    m.keys({"shift+Return", "Home", "Return"});
    m.run();
    std::string line = m.screen_row(row);
    // The window's last column is not read.
    EXPECT_EQ(m.serial_output(0), line.substr(0, 79) + "\r ");
    EXPECT_NE(line.find("C:\\>dir"), std::string::npos);
    m.keys({"Escape", "Return"});
    m.run();
    EXPECT_EQ(lines, std::vector<std::string>{"dir"});
    EXPECT_EQ(m.tones().size(), 3u);
}
