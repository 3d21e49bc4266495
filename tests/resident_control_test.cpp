// A second start of ORVO commanding the resident copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/resident_control.h"
#include "platform/bios_calls.h"
#include "platform/sim/machine.h"

namespace {

// Checks how a later start of ORVO finds a copy already in memory and then suspends, resumes or
// removes it, or refuses to install twice. The fixture records the hooked vectors before and after
// a first installation, and a removal counts as complete when the first set is back and the
// resident memory is freed. A suspended copy is recognised by review mode failing to start. The
// last tests do without the fixture and fill the user vectors by hand, to see what the search
// accepts as a resident copy.
const uint8_t hooked[] = {0x08, 0x09, 0x10, 0x13, 0x16, 0x28};
const std::string already_resident = "\r\n\aProgram is already resident";

// Different segment and offset pairs can name the same byte, so addresses are compared in this
// form: 0x7000:0x0123 gives 0x70123.
uint32_t linear(FarPtr p) { return (uint32_t)p.segment * 16 + p.offset; }

class Resident : public ::testing::Test {
protected:
    void SetUp() override {
        // Must run before the start below, since afterwards these vectors may already point into
        // ORVO.
        for (uint8_t n : hooked) original.push_back(m.vector(n));
        ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
        psp = m.orvo_psp();
        ASSERT_NE(psp, 0);
        for (uint8_t n : hooked) installed.push_back(m.vector(n));
        ASSERT_FALSE(is_null(m.vector(0x60)));
        // Drops what the installation itself printed and sounded, so that a test's console and
        // tone checks see the second start alone.
        m.clear_output();
    }

    // Compares position by position with the interrupt list, so v must be in that order and no
    // longer than it. One differing vector is enough for false.
    bool vectors_are(const std::vector<FarPtr>& v) const {
        for (size_t i = 0; i < v.size(); i++)
            if (m.vector(hooked[i]) != v[i]) return false;
        return true;
    }

    // Shift+Enter asks for review mode, which starts on a tick with one
    // tone and waits for a key; Escape leaves it.
    bool review_mode_starts() {
        m.clear_output();
        m.start_application(sim::apps::key_reader(nullptr));
        m.key("shift+Return");
        m.ticks(3);
        m.run();
        // Must be read before Escape, because leaving review mode sounds tones of its own.
        bool started = !m.tones().empty();
        m.key("Escape");
        m.ticks(2);
        m.run();
        return started;
    }

    sim::Machine m;
    // Entry i belongs to hooked[i]. Tests rely on this when they undo a foreign hook: installed[1]
    // is vector 0x09 and installed[5] is 0x28, so reordering the list breaks them.
    std::vector<FarPtr> original, installed;
    uint16_t psp = 0;
};

struct SecondStart {
    const char* tail;
    const char* console;
    bool exit_zero;
    bool removed;  // the resident copy is gone
};

// The command words count in lower case: "QUIT" is refused just like an ordinary start, while
// "quit" removes the copy.
const SecondStart second_starts[] = {
    {"", "\r\n\aProgram is already resident", false, false},
    {"other 1", "\r\n\aProgram is already resident", false, false},
    {"QUIT", "\r\n\aProgram is already resident", false, false},
    {"wait", "", true, false},
    {"restart", "", true, false},
    {"quit", "", true, true},
};

class SecondStartTest : public Resident, public ::testing::WithParamInterface<SecondStart> {};

// Each row runs on a fresh fixture, so the removal in the "quit" row cannot affect another row.
TEST_P(SecondStartTest, CommandsTheResidentCopyAndNeverInstallsAgain) {
    const SecondStart& c = GetParam();
    ASSERT_EQ(m.start_orvo(c.tail), sim::ProgramState::exited);
    EXPECT_EQ(m.console(), c.console);
    EXPECT_EQ(m.exit_status() == 0, c.exit_zero) << m.exit_status();
    EXPECT_EQ(m.memory_freed(psp), c.removed);
    // A start that does nothing is heard as one: three falling tones.
    if (c.exit_zero) {
        EXPECT_TRUE(m.tones().empty());
    } else {
        ASSERT_EQ(m.tones().size(), 3u);
        // A longer half period is a lower pitch, so rising numbers here mean falling tones.
        EXPECT_LT(m.tones()[0].half_period, m.tones()[1].half_period);
        EXPECT_LT(m.tones()[1].half_period, m.tones()[2].half_period);
    }
    if (c.removed) {
        EXPECT_TRUE(vectors_are(original));
        EXPECT_TRUE(is_null(m.vector(0x60)));
    } else {
        EXPECT_TRUE(vectors_are(installed));
        EXPECT_EQ(m.orvo_psp(), psp);
    }
}

// Cases are named by index because a tail such as "other 1" or the empty one is not a valid test
// name.
INSTANTIATE_TEST_SUITE_P(Words, SecondStartTest, ::testing::ValuesIn(second_starts),
                         [](const ::testing::TestParamInfo<SecondStart>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST_F(Resident, AfterQuitItCanBeInstalledAgain) {
    ASSERT_EQ(m.start_orvo("quit"), sim::ProgramState::exited);
    ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
    EXPECT_NE(m.orvo_psp(), 0);
    // Holds as soon as one of the vectors differs from its value before the first installation.
    EXPECT_FALSE(vectors_are(original));
}

// Restoring vector 0x09 here would cut the later program out of the chain, so the copy keeps its
// memory and its command vector and merely goes quiet. The command vector has to survive, as the
// second quit still needs to reach the copy.
TEST_F(Resident, QuitUnderAnotherProgramsHookOnlySuspends) {
    m.hook_vector(0x09, [](Regs&) {});
    FarPtr other = m.vector(0x09);
    ASSERT_EQ(m.start_orvo("quit"), sim::ProgramState::exited);
    EXPECT_FALSE(m.memory_freed(psp));
    EXPECT_TRUE(m.vector(0x09) == other) << "the later program stays in the chain";
    EXPECT_FALSE(is_null(m.vector(0x60)));
    EXPECT_FALSE(review_mode_starts()) << "suspended";

    // Once that program is gone, quit works.
    m.set_vector(0x09, installed[1]);
    ASSERT_EQ(m.start_orvo("quit"), sim::ProgramState::exited);
    EXPECT_TRUE(m.memory_freed(psp));
    EXPECT_TRUE(vectors_are(original));
}

TEST_F(Resident, WaitSuspendsReviewModeUntilRestart) {
    ASSERT_EQ(m.start_orvo("wait"), sim::ProgramState::exited);
    EXPECT_FALSE(review_mode_starts());
    ASSERT_EQ(m.start_orvo("restart"), sim::ProgramState::exited);
    EXPECT_TRUE(review_mode_starts());
}

// Shift+Enter or Ctrl+Shift+H pressed while suspended asks for nothing that
// lasts: after restart review mode does not open by itself, and the command
// typed next reaches the prompt.
TEST_F(Resident, ARequestMadeWhileSuspendedDoesNotFireAfterRestart) {
    struct Case {
        const char* how;  // how the copy came to be suspended
        const char* key;
    };
    const Case cases[] = {
        {"wait", "shift+Return"},
        {"wait", "ctrl+shift+h"},
        {"refused quit", "shift+Return"},
        {"refused quit", "ctrl+Shift_R+h"},
    };
    for (const Case& c : cases) {
        // A machine per case keeps the foreign hook and any leftover request of one case out of
        // the next.
        sim::Machine pc;
        ASSERT_EQ(pc.start_orvo("other 1"), sim::ProgramState::resident);
        if (std::string(c.how) == "wait") {
            ASSERT_EQ(pc.start_orvo("wait"), sim::ProgramState::exited);
        } else {
            // This hook stays in place for the rest of the case, so the restart below also runs
            // with quit still blocked.
            pc.hook_vector(0x09, [](Regs&) {});
            ASSERT_EQ(pc.start_orvo("quit"), sim::ProgramState::exited);
        }
        std::vector<uint16_t> keys;
        pc.start_application(sim::apps::key_reader(&keys));
        pc.key(c.key);
        pc.ticks(5);
        pc.run();
        EXPECT_TRUE(keys.empty()) << c.how << ", " << c.key << ": the hot key is still used up";
        pc.key("Escape");  // would end a review mode that had opened
        pc.ticks(3);
        pc.run();
        ASSERT_EQ(pc.start_orvo("restart"), sim::ProgramState::exited);
        // Tones and keys from the suspended phase are dropped, so whatever is recorded from here
        // on happened after the restart.
        pc.clear_output();
        keys.clear();
        pc.start_application(sim::apps::key_reader(&keys));
        pc.ticks(5);
        pc.run();
        pc.keys({"d", "i", "r", "Return"});
        pc.run();
        EXPECT_TRUE(pc.tones().empty()) << c.how << ", " << c.key << ": review mode's tone after restart";
        // The high byte is the scan code and the low byte the character: 0x2064 is key 0x20 with
        // 'd' (0x64), and 0x1C0D is Enter. A review mode that had opened would have taken these
        // keys.
        EXPECT_EQ(keys, (std::vector<uint16_t>{0x2064, 0x1769, 0x1372, 0x1C0D})) << c.how << ", " << c.key;
    }
}

// The second start's ORVOPATH is no concern of the resident copy: an overlong
// one must not stop the user from suspending or removing it.
TEST_F(Resident, CommandsWorkWithAnOverlongOrvopath) {
    // Makes a path of 94 characters (3 + 90 + 1). It is set after the fixture's installation, so
    // just the later starts meet it.
    m.set_environment("ORVOPATH", "C:\\" + std::string(90, 'p') + "\\");
    ASSERT_EQ(m.start_orvo("wait"), sim::ProgramState::exited);
    EXPECT_EQ(m.console(), "");
    EXPECT_EQ(m.exit_status(), 0);
    EXPECT_FALSE(review_mode_starts());
    ASSERT_EQ(m.start_orvo("restart"), sim::ProgramState::exited);
    EXPECT_EQ(m.exit_status(), 0);
    EXPECT_TRUE(review_mode_starts());
    ASSERT_EQ(m.start_orvo("quit"), sim::ProgramState::exited);
    EXPECT_EQ(m.console(), "");
    EXPECT_EQ(m.exit_status(), 0);
    EXPECT_TRUE(m.memory_freed(psp));
    EXPECT_TRUE(vectors_are(original));
}

// A refused quit must leave the copy whole: it resumes with the foreign hook still present, and
// can be removed once vector 0x28 is put back.
TEST_F(Resident, QuitAfterARefusedQuitAndRestartStillRemoves) {
    m.hook_vector(0x28, [](Regs&) {});
    ASSERT_EQ(m.start_orvo("quit"), sim::ProgramState::exited);
    ASSERT_EQ(m.start_orvo("restart"), sim::ProgramState::exited);
    EXPECT_TRUE(review_mode_starts());
    m.set_vector(0x28, installed[5]);
    ASSERT_EQ(m.start_orvo("quit"), sim::ProgramState::exited);
    EXPECT_TRUE(m.memory_freed(psp));
}

TEST_F(Resident, CommandInterruptAnswers) {
    struct Case {
        uint16_t ax;
        uint16_t result;
    };
    // AX is matched as a whole word, and the values other than the presence check are answered
    // with 0.
    const Case cases[] = {{command_presence, 1}, {0x0000, 0}, {0x0004, 0}, {0x0100, 0}, {0xFFFF, 0}};
    FarPtr signature = far_address(resident_signature);
    for (Case c : cases) {
        Regs r = {};
        m.run_in_program([&] {
            r = regs_with_ax(c.ax);
            r.set_di(signature.offset);
            // A filler value, so that finding the signature through DX below proves that the
            // handler set DX itself.
            r.set_dx(0x5555);
            raise_interrupt(0x60, r);
        });
        EXPECT_EQ(r.ax(), c.result) << std::hex << c.ax;
        if (c.ax == command_presence) {
            // DX names the segment whose data holds the signature.
            std::string found;
            for (uint16_t i = 0; i < 8; i++) found += (char)peek8(r.dx(), (uint16_t)(signature.offset + i));
            EXPECT_EQ(found, "ORVO1.06");
            EXPECT_EQ(std::string(resident_signature), "ORVO1.06") << "nothing written at DI";
        }
    }
    // None of the calls above, including the unrecognised ones, may remove the copy.
    EXPECT_FALSE(m.memory_freed(psp));
}

// A copy of some program found through a user vector: only the signature at
// our own offset makes it ORVO.
void plant_signature(sim::Machine& m, uint16_t segment, uint16_t offset) {
    // The array has nine bytes with its terminator; the loop plants the eight visible ones.
    const char text[] = "ORVO1.06";
    for (uint16_t i = 0; i < 8; i++) m.byte_at((uint32_t)segment * 16 + offset + i) = (uint8_t)text[i];
}

TEST(FindResidentCopy, RecognisesOnlyTheSignatureAtItsOwnOffset) {
    const uint16_t other_segment = 0x7000;
    struct Case {
        int shift;        // the planted signature's distance from our offset
        bool recognised;  // the start takes it for a resident copy
    };
    // The start looks in the vector's segment at its own signature offset. With shift 1 the text
    // begins one byte too late there, and with shift -2 the bytes found start at "VO1.06", so
    // neither matches.
    for (Case c : {Case{0, true}, Case{1, false}, Case{-2, false}}) {
        sim::Machine m;
        uint16_t offset = far_address(resident_signature).offset;
        plant_signature(m, other_segment, (uint16_t)(offset + c.shift));
        m.set_vector(0x60, FarPtr{0x0123, other_segment});  // the vector's offset is not looked at
        sim::ProgramState state = m.start_orvo("other 1");
        if (c.recognised) {
            EXPECT_EQ(state, sim::ProgramState::exited);
            EXPECT_EQ(m.console(), already_resident);
            EXPECT_EQ(m.orvo_psp(), 0);
            // A refused start must not have claimed a user vector on its way out.
            for (uint8_t v = 0x61; v <= 0x67; v++) EXPECT_TRUE(is_null(m.vector(v)));
        } else {
            EXPECT_EQ(state, sim::ProgramState::resident) << "shift " << c.shift;
            EXPECT_FALSE(is_null(m.vector(0x61))) << "the first free vector is claimed";
            // The occupied vector belongs to another program and must keep its address, 0x70123.
            EXPECT_EQ(linear(m.vector(0x60)), linear(FarPtr{0x0123, other_segment}));
        }
    }
}

// With all eight user vectors taken, the first copy still installs and leaves them alone. The
// second start therefore has to recognise it without a user vector pointing to it.
TEST(FindResidentCopy, WithoutAFreeVectorASecondCopyIsStillRefused) {
    sim::Machine m;
    for (uint8_t v = 0x60; v <= 0x67; v++) m.set_vector(v, FarPtr{(uint16_t)(v * 2), 0x6000});
    ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
    uint16_t psp = m.orvo_psp();
    for (uint8_t v = 0x60; v <= 0x67; v++) EXPECT_EQ(m.vector(v).segment, 0x6000);

    m.clear_output();
    EXPECT_EQ(m.start_orvo("other 1"), sim::ProgramState::exited);
    EXPECT_EQ(m.console(), already_resident);
    EXPECT_NE(m.exit_status(), 0);
    // The first copy is still the one in memory, at the same PSP.
    EXPECT_EQ(m.orvo_psp(), psp);
}

}  // namespace
