// The clock tick: when it enters review mode, and when it runs the
// background task.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dos_flags.h"
#include "core/review_mode.h"
#include "core/timer_hook.h"
#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "speech/speech_state.h"
#include "tests/resident_fixture.h"

namespace {

// Orvo resident under an application that waits for keys. Entering review
// mode sounds one tone; nothing else here makes a sound.
struct TickTest : fixture::ResidentTest {
    void SetUp() override {
        ResidentTest::SetUp();
        m.clear_output();
    }
};

struct Blocker {
    const char* what;
    void (*block)(sim::Machine&);
    void (*unblock)(sim::Machine&);
};

const Blocker blockers[] = {
    {"DOS busy", [](sim::Machine& m) { m.set_indos(1); }, [](sim::Machine& m) { m.set_indos(0); }},
    {"DOS's critical-error prompt", [](sim::Machine& m) { m.set_dos_critical_error(1); },
     [](sim::Machine& m) { m.set_dos_critical_error(0); }},
    {"a disk call in progress", [](sim::Machine&) { drive_busy = 1; }, [](sim::Machine&) { drive_busy = 0; }},
    {"installation not finished", [](sim::Machine&) { installation_done = 0; },
     [](sim::Machine&) { installation_done = 1; }},
    {"suspended", [](sim::Machine&) { suspended = 1; }, [](sim::Machine&) { suspended = 0; }},
};

int background_calls = 0;
uint16_t depth_seen = 0;
void count_background() {
    background_calls++;
    depth_seen = task_depth;
}
// Work that takes longer than a tick: polls the clock, so that ticks arrive
// meanwhile. It also frees the tick lock first, as turning the reader back on
// does from a hot key in the middle of the task.
uint32_t ticks_during_work = 0;
void slow_work() {
    tick_busy = 0;
    uint32_t start = bios_tick_count();
    for (int i = 0; i < 5000 && bios_tick_count() < start + 3; i++) {
    }
    ticks_during_work = bios_tick_count() - start;
}
void slow_background() {
    background_calls++;
    run_background_work(slow_work);
}

}  // namespace

TEST_F(TickTest, ARequestEntersReviewModeAtTheNextTick) {
    m.key("shift+Return");
    m.run();
    EXPECT_EQ(tones(), 0u);
    tick();
    EXPECT_EQ(tones(), 1u);
    m.key("Escape");
    m.run();
    EXPECT_EQ(tones(), 3u);
    EXPECT_TRUE(app_keys.empty());
}

TEST_F(TickTest, ARequestWaitsWhileEntryIsNotSafe) {
    for (const Blocker& b : blockers) {
        SCOPED_TRACE(b.what);
        m.clear_output();
        b.block(m);
        m.key("shift+Return");
        tick(3);
        EXPECT_EQ(tones(), 0u);
        b.unblock(m);
        tick();
        EXPECT_EQ(tones(), 1u);
        m.key("Escape");
        m.run();
        EXPECT_EQ(tones(), 3u);
    }
    EXPECT_TRUE(app_keys.empty());
}

TEST_F(TickTest, BackgroundTaskRunsOnEachTickUnlessHeldOff) {
    struct Case {
        const char* what;
        uint16_t reader_mode, suspended, tick_busy, reader_lock, drive_busy, review_request;
        int calls;
    };
    const Case cases[] = {
        {"reader on", 1, 0, 0, 0, 0, 0, 3},
        {"reader mode 2", 2, 0, 0, 0, 0, 0, 3},
        {"reader off", 0, 0, 0, 0, 0, 0, 0},
        {"suspended", 2, 1, 0, 0, 0, 0, 0},
        {"tick lock held", 2, 0, 1, 0, 0, 0, 0},
        {"reader lock held", 2, 0, 0, 1, 0, 0, 0},
        {"review waiting for a disk call", 2, 0, 0, 0, 1, 1, 0},
        {"disk call alone", 2, 0, 0, 0, 1, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reader_mode = c.reader_mode;
        suspended = c.suspended;
        tick_busy = c.tick_busy;
        reader_lock = c.reader_lock;
        drive_busy = c.drive_busy;
        review_request = c.review_request;
        background_calls = 0;
        depth_seen = 0;
        background_task = count_background;
        tick(3);
        background_task = nullptr;
        EXPECT_EQ(background_calls, c.calls);
        if (c.calls) {
            EXPECT_EQ(depth_seen, 1);
        }
        EXPECT_EQ(task_depth, 0);
        tick_busy = reader_lock = drive_busy = review_request = suspended = 0;
    }
    EXPECT_EQ(tones(), 0u);
}

TEST_F(TickTest, TheBackgroundTaskNeverRunsTwiceAtOnce) {
    background_calls = 0;
    ticks_during_work = 0;
    background_task = slow_background;
    tick(1);
    int after_first = background_calls;
    background_task = nullptr;
    EXPECT_GE(ticks_during_work, 3u) << "ticks arrive during the work";
    EXPECT_EQ(after_first, 1);
    EXPECT_EQ(task_depth, 0);
    EXPECT_EQ(tick_busy, 0);
}

TEST_F(TickTest, ReviewModeFromTheTickHoldsBackgroundWork) {
    background_calls = 0;
    background_task = count_background;
    m.key("shift+Return");
    tick();
    ASSERT_EQ(tones(), 1u);
    int at_entry = background_calls;
    tick(3);  // inside review mode
    EXPECT_EQ(background_calls, at_entry);
    m.key("Escape");
    m.run();
    tick(2);
    EXPECT_EQ(background_calls, at_entry + 2);
    background_task = nullptr;
}

namespace {

// Waits for console input as DOS does: the idle call, then a key.
sim::Program console_input(std::vector<uint16_t>* keys) {
    return [keys] {
        for (;;) {
            Regs r = regs_with_ax(0);
            raise_interrupt(0x28, r);
            keys->push_back(keyboard_read());
        }
    };
}

}  // namespace

TEST(IdleEntry, TheIdleCallEntersReviewModeOnlyWhileDosIsBusy) {
    struct Case {
        uint8_t indos;
        uint16_t suspended;
        uint8_t critical_error;  // the console read of "Abort, Retry, Fail?"
        size_t tones;
    };
    const Case cases[] = {{1, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.indos) + (c.suspended ? " suspended" : "") +
                     (c.critical_error ? " critical error" : ""));
        sim::Machine m;
        std::vector<uint16_t> keys;
        m.start_orvo("other 1");
        m.start_application(console_input(&keys));
        m.clear_output();
        suspended = c.suspended;
        m.set_indos(c.indos);
        m.set_dos_critical_error(c.critical_error);
        m.key("shift+Return");
        m.key("x");  // the console read returns, and DOS idles again
        m.run();
        EXPECT_EQ(m.tones().size(), c.tones);
        EXPECT_EQ(keys, std::vector<uint16_t>{0x2D78});
        suspended = 0;
    }
}

namespace {

// Raises one clock interrupt from inside the first byte the synthesizer is
// sent once armed: a tick arriving while a hot key speaks.
struct TickInsideSpeech {
    bool armed = false;
    void hook(sim::Machine& m) {
        m.hook_vector(0x14, [this](Regs& r) {
            if (!armed || r.ah() != 1) return;
            armed = false;
            Regs t = regs_with_ax(0);
            raise_interrupt(0x08, t);
        });
        saved_serial_entry = m.vector(0x14);
    }
};

}  // namespace

TEST_F(TickTest, ReviewModeWaitsForAHotKeyThatIsSpeaking) {
    TickInsideSpeech inside;
    inside.hook(m);
    place_cursor(5, 10);
    m.key("shift+Return");
    inside.armed = true;
    m.key("alt+slash");
    m.run();
    EXPECT_FALSE(inside.armed) << "the tick came during the report";
    EXPECT_EQ(said(), " At line 10, column 5, of full screen. \r ") << "the report is whole";
    EXPECT_EQ(tones(), 0u) << "not yet in review mode";
    tick();
    ASSERT_EQ(tones(), 1u) << "review mode at the next tick";
    // The hot keys work in review mode: Shift+Enter asks to leave, which the
    // next command's end carries out.
    m.clear_output();
    m.key("shift+Return");
    m.key("slash");
    m.run();
    EXPECT_EQ(said(), " At line 10, column 5, of full screen. \r ");
    EXPECT_EQ(tones(), 2u) << "left review mode";
    m.key("x");
    m.run();
    EXPECT_EQ(app_keys, std::vector<uint16_t>{0x2D78});
}

TEST(CriticalErrorFlag, ADosWithoutTheDataAreaCallGetsNoGuessedByte) {
    // A DOS that refuses 5D06h: the byte before InDOS is not taken on trust,
    // so whatever it holds cannot keep review mode out.
    sim::Machine m;
    m.hook_vector(0x21, [](Regs& r) {
        if (r.ax() == 0x5D06) r.set_ax(0x5DFF);
    });
    m.start_orvo("other 1");
    std::vector<uint16_t> keys;
    m.start_application(sim::apps::key_reader(&keys));
    EXPECT_TRUE(is_null(critical_error_flag));
    m.set_dos_critical_error(1);
    m.clear_output();
    m.key("shift+Return");
    m.ticks(1);
    m.run();
    EXPECT_EQ(m.tones().size(), 1u) << "review mode entered";
}
