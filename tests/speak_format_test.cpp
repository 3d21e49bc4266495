// Formatted messages spoken from an interrupt while another one is going out.
#include <gtest/gtest.h>

#include <string>

#include "core/key_tables.h"
#include "core/keyboard_hook.h"
#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "speech/speech.h"
#include "speech/speech_state.h"
#include "tests/resident_fixture.h"

namespace {

// Speaks a formatted message of its own from inside the serial send of the
// nth byte, as a hot key or the tick would when it interrupts a message.
struct NestedMessage {
    fixture::QuietPc pc;
    int sends = 0;
    explicit NestedMessage(int at, const char* nested, bool abort = false) {
        pc.m.hook_vector(0x14, [this, at, nested, abort](Regs& r) {
            if (r.ah() != 1 || ++sends != at) return;
            speak_format(" %s%d", nested, 12);
            if (abort) abort_text = 1;
        });
        saved_serial_entry = pc.m.vector(0x14);
    }
    std::string sent() const { return pc.m.serial_output(0); }
};

}  // namespace

TEST(SpeakFormat, ANestedMessageLeavesTheInterruptedOneWhole) {
    struct Case {
        const char* what;
        int at;
        const char* outer;
        std::string expected;
    };
    const Case cases[] = {
        // The nested message goes out before the byte whose send it interrupts.
        {"in the middle", 3, "abcdefgh", "ab WXYZ12cdefgh"},
        {"at the first byte", 1, "abcdefgh", " WXYZ12abcdefgh"},
        {"a shorter message interrupted", 2, "xy", "x WXYZ12y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NestedMessage n(c.at, "WXYZ");
        speak_format("%s", c.outer);
        EXPECT_EQ(n.sent(), c.expected);
    }
}

TEST(SpeakFormat, AnAbortSetMeanwhileStillCutsTheInterruptedMessage) {
    // The nested message clears the flag at its end, as every primitive
    // does; the cut asked for after it must still reach the outer message.
    NestedMessage n(3, "WXYZ", true);
    speak_format("%s and %d", "abcdefgh", 5);
    EXPECT_EQ(n.sent(), "ab WXYZ12c") << "cut after the byte that was going out";
    EXPECT_EQ(abort_text, 0u);
}

namespace {

// Orvo resident; Alt+/ is run as the keyboard interrupt runs it, from inside
// the send of the nth byte after arming.
struct PositionReportDuringAnswer : fixture::ResidentTest {
    int armed_at = 0;
    int sends = 0;
    void SetUp() override {
        ResidentTest::SetUp();
        m.hook_vector(0x14, [this](Regs& r) {
            if (r.ah() != 1 || armed_at == 0 || ++sends != armed_at) return;
            keyboard_busy = 1;
            dispatch_hot_key(hot_key_table, 0x35, shift_alt);
            keyboard_busy = 0;
        });
        saved_serial_entry = m.vector(0x14);
    }
};

}  // namespace

TEST_F(PositionReportDuringAnswer, TheInterruptedAnswerGoesOnWhole) {
    place_cursor(5, 10);
    m.clear_output();
    press("shift+Return");
    press("i");
    m.clear_output();
    // Inside " The configuration file is orvo.cfg. ", at its 20th byte.
    sends = 0;
    armed_at = 20;
    press("c");
    const std::string report = " At line 10, column 5, of full screen. \r ";
    const std::string first = " The configuration file is orvo.cfg. ";
    std::string expected = first.substr(0, 19) + report + first.substr(19) + " The description is: ";
    EXPECT_EQ(said().substr(0, expected.size()), expected);
    press("Escape");
}
