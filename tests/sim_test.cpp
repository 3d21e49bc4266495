// The simulated PC itself, where the system relies on it behaving exactly
// as a PC does.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/bios_calls.h"
#include "platform/dos_calls.h"
#include "platform/sim/machine.h"

// Resident data of the test program, to tell program copies apart.
RESIDENT uint16_t sim_test_marker = 7;

namespace {

// Raises an interrupt as a program with interrupts on would, and hands back the registers as the
// handler left them. The flags start with the interrupt flag alone, so a zero or carry flag seen
// in the result was set by the service and not carried in.
Regs call(uint8_t vector, uint16_t ax, uint16_t dx = 0) {
    Regs r = regs_with_ax(ax);
    r.set_dx(dx);
    r.flags = flag_interrupt;
    raise_interrupt(vector, r);
    return r;
}

// The zero flag is the whole answer of service 01h: set means an empty buffer, clear means AX
// holds the waiting key. Both states are checked, and the key must still be there for a real read
// afterwards.
TEST(SimKeyboard, KeyAvailableSetsZeroOnlyWhenNoKeyIsWaiting) {
    sim::Machine m;
    m.run_in_program([] {
        Regs none = call(0x16, 0x0100);
        EXPECT_TRUE(none.zero());
    });
    m.key("a");
    m.run_in_program([] {
        Regs some = call(0x16, 0x0100);
        EXPECT_FALSE(some.zero());
        // The scan code is in the high byte and the character in the low one: 1Eh for the A key,
        // 61h for a small a.
        EXPECT_EQ(some.ax(), 0x1E61);
        // Looking does not take it.
        EXPECT_EQ(keyboard_read(), 0x1E61);
        EXPECT_TRUE(call(0x16, 0x0100).zero());
    });
}

// The program blocks inside keyboard_read and keeps its place there between runs. Each queued key
// lets it get one read further: the first run ends with nothing read, the second after one key,
// the third when the lambda returns.
TEST(SimKeyboard, AProgramWaitingForAKeyResumesWhenOneIsQueued) {
    sim::Machine m;
    std::vector<uint16_t> got;
    EXPECT_EQ(m.run_in_program([&] {
        got.push_back(keyboard_read());
        got.push_back(keyboard_read());
    }),
              sim::ProgramState::waiting_for_key);
    EXPECT_TRUE(got.empty());
    m.key("ctrl+Right");
    EXPECT_EQ(m.run(), sim::ProgramState::waiting_for_key);
    m.key("shift+Return");
    EXPECT_EQ(m.run(), sim::ProgramState::exited);
    // Ctrl+Right has no character, so its low byte is zero; Shift+Return keeps the plain carriage
    // return, 0Dh, under scan code 1Ch.
    EXPECT_EQ(got, (std::vector<uint16_t>{0x7400, 0x1C0D}));
    // The low four bits of the BIOS shift state are the two Shift keys, Ctrl and Alt. A bit left
    // set here would change the meaning of the keys that follow.
    EXPECT_EQ(m.byte_at(0x417) & 0x0F, 0) << "modifiers released";
}

TEST(SimClock, TheTickCountCarriesIntoItsHighWord) {
    struct Case {
        uint32_t before;
        uint32_t ticks;
        uint32_t after;
    };
    // The second case crosses the word boundary in the middle: FFFEh plus 3 passes FFFFh and 0000h
    // to end at 0001h, with one carried into the high word.
    const Case cases[] = {{0x0000FFFF, 1, 0x00010000}, {0x0001FFFE, 3, 0x00020001}, {0, 2, 2}};
    for (Case c : cases) {
        sim::Machine m;
        // The count is stored low byte first in the four bytes from 46Ch, so it is set up a byte
        // at a time in that order.
        for (int i = 0; i < 4; i++) m.byte_at(0x46C + i) = (uint8_t)(c.before >> (8 * i));
        m.ticks(c.ticks);
        m.run();
        uint32_t count = 0;
        m.run_in_program([&] { count = bios_tick_count(); });
        EXPECT_EQ(count, c.after) << std::hex << c.before;
    }
}

TEST(SimClock, ReadingTheTickCountLetsTimePass) {
    sim::Machine m;
    // Each read of the clock counts as one poll, and the fiftieth already returns the new tick.
    // Three ticks therefore take 150 reads, of which the loop body counts 148.
    m.polls_per_tick = 50;
    uint32_t reads = 0;
    m.run_in_program([&] {
        uint32_t start = bios_tick_count();
        while (bios_tick_count() < start + 3) reads++;
    });
    // The first read and the one that sees the third tick are outside the loop.
    EXPECT_EQ(reads, 3u * 50 - 2);
}

// A tick whose time came while interrupts were off arrives the moment they
// are on again, with the keys queued before it, and not before; a loop that
// keeps them off between its checks must still see the key that stops it.
TEST(SimClock, ATickHeldBackWhileInterruptsAreOffArrivesWhenTheyComeOn) {
    // Interrupts can come back on in two ways, and the held tick must arrive at either: an
    // explicit STI, or a handler's return that restores the caller's flags.
    for (bool by_handler : {false, true}) {
        SCOPED_TRACE(by_handler ? "the return of a handler called with interrupts on" : "an STI");
        sim::Machine m;
        m.polls_per_tick = 10;
        int ticks_seen = 0;
        m.hook_vector(0x08, [&](Regs&) { ticks_seen++; });
        // The handler runs with interrupts off and lets a tick's time pass.
        bool held_in_handler = false;
        m.set_vector(0x60, FarPtr{0, 0});
        m.hook_vector(0x60, [&](Regs&) {
            // Ten reads at ten polls per tick make exactly one tick due while it cannot be
            // delivered.
            for (int i = 0; i < 10; i++) bios_tick_count();
            held_in_handler = ticks_seen == 0;
        });
        uint16_t first = 0;
        // One key goes ahead of the tick and one behind it, so the peek below also shows that the
        // queue kept its order: it must find the a first.
        m.key("a");
        m.ticks(1);
        m.key("b");
        m.run_in_program([&] {
            if (by_handler) {
                Regs r = regs_with_ax(0);
                // Without this flag the return from the handler would leave interrupts off, and
                // there would be no moment for the held tick to arrive.
                r.flags = flag_interrupt;
                raise_interrupt(0x60, r);
                EXPECT_TRUE(held_in_handler);
            } else {
                disable_interrupts();
                for (int i = 0; i < 10; i++) bios_tick_count();
                EXPECT_EQ(ticks_seen, 0) << "nothing arrives with interrupts off";
                enable_interrupts();
            }
            EXPECT_EQ(ticks_seen, 1);
            EXPECT_TRUE(keyboard_peek(first)) << "the key queued before the tick came with it";
        });
        EXPECT_EQ(first, 0x1E61);
    }
}

// While the timer's interrupt is in service (no end of interrupt yet), an
// STI inside its handler does not let the next tick in on top of it.
TEST(SimClock, NoTickArrivesInsideATickHandlerBeforeItsEndOfInterrupt) {
    sim::Machine m;
    m.polls_per_tick = 10;
    int depth = 0, deepest = 0, ticks_seen = 0;
    m.hook_vector(0x08, [&](Regs&) {
        ticks_seen++;
        // Depth goes up on entry and down on exit, so a tick let in on top of another would record
        // 2 here.
        deepest = std::max(deepest, ++depth);
        // Just the first tick lets time pass. If each one did, every handler would make another
        // tick due and the final count of 2 would not hold.
        if (ticks_seen == 1) {
            for (int i = 0; i < 10; i++) bios_tick_count();
            enable_interrupts();
            disable_interrupts();
        }
        depth--;
    });
    m.ticks(1);
    m.run();
    EXPECT_EQ(deepest, 1);
    // The first handler has returned by now, so nothing is in service any more and this STI can
    // deliver the tick that the one inside the handler could not.
    m.run_in_program([] {
        disable_interrupts();
        enable_interrupts();
    });
    EXPECT_EQ(ticks_seen, 2) << "the held tick comes at the next STI";
}

// A run bounded by the clock's own ticks or by interrupt calls returns when
// the program is still busy at the bound, says which, and the next run goes
// on from where it was held.
TEST(SimLimits, AProgramStillBusyAtALimitIsHeldAndGoesOnWithTheNextRun) {
    {
        sim::Machine m;
        m.polls_per_tick = 10;
        m.run_tick_limit = 50;
        uint32_t start = 0, seen = 0;
        uint16_t key = 0;
        // Waits on the clock for a key nobody has queued yet.
        EXPECT_EQ(m.run_in_program([&] {
            // The variables captured by reference stay in use while the program is held, so they
            // have to outlive the second run as well as the first.
            start = bios_tick_count();
            while (!keyboard_peek(key)) seen = bios_tick_count();
        }),
                  sim::ProgramState::waiting_for_key);
        // A held program reports the same state as one blocked on a key; limit_reached is what
        // tells the two apart.
        EXPECT_EQ(m.limit_reached(), sim::Machine::Limit::ticks);
        EXPECT_EQ(seen - start, 50u);
        m.key("a");
        EXPECT_EQ(m.run(), sim::ProgramState::exited);
        EXPECT_EQ(m.limit_reached(), sim::Machine::Limit::none);
        EXPECT_EQ(key, 0x1E61);
    }
    {
        sim::Machine m;
        m.run_call_limit = 1000;
        bool done = false;
        int calls = 0;
        // Never looks at the clock or the keyboard.
        EXPECT_EQ(m.run_in_program([&] {
            while (!done) {
                // Each pass makes one interrupt call, so the passes counted match the limit of
                // 1000.
                video_get_cursor();
                calls++;
            }
        }),
                  sim::ProgramState::waiting_for_key);
        EXPECT_EQ(m.limit_reached(), sim::Machine::Limit::calls);
        EXPECT_EQ(calls, 1000);
        // The held loop reads this same variable, so setting it from outside lets the next run
        // finish.
        done = true;
        EXPECT_EQ(m.run(), sim::ProgramState::exited);
    }
}

// Function 2 returns the mark count in DH and clears it for that printer alone. The order of the
// calls matters: printer 0 is asked first to show that it does not use up the count of printer 1.
TEST(SimPrinter, StatusGivesTheMarkCountOnceAndOtherwiseLeavesDh) {
    sim::Machine m;
    uint16_t dx = 0;
    FarPtr printer = m.vector(0x17);
    m.run_in_program([&] {
        printer_call(printer, 2, 0, 1, &dx);
        EXPECT_EQ(dx, 0x0001) << "no count set: DH as the caller had it";
    });
    m.set_printer_marks(1, 5);
    m.run_in_program([&] {
        printer_call(printer, 2, 0, 0, &dx);
        EXPECT_EQ(dx >> 8, 0) << "another printer's count";
        printer_call(printer, 2, 0, 1, &dx);
        EXPECT_EQ(dx >> 8, 5);
        printer_call(printer, 2, 0, 1, &dx);
        EXPECT_EQ(dx >> 8, 0) << "the count was reset";
        // Function 0 prints a character; no DX is wanted back, so the pointer is null.
        printer_call(printer, 0, 'x', 1, nullptr);
    });
    EXPECT_EQ(m.printer_output(1), "x");
}

// Status calls and receive calls both count as polls. The first pass uses polls 1 and 2, the
// second poll 3, the third 4 and 5, the last three 6 to 8, and the closing receive is the ninth.
TEST(SimSerial, ReceivedBytesArriveInOrderAfterTheirPolls) {
    sim::Machine m;
    m.serial_input(0, "\x13");
    m.serial_input_after(0, 3, 0x11);
    FarPtr serial = m.vector(0x14);
    std::vector<uint16_t> status;
    std::vector<uint8_t> received;
    m.run_in_program([&] {
        for (int i = 0; i < 6; i++) {
            uint16_t ax = serial_call(serial, 3, 0, 0);
            // Bit 8 of AX is the data-ready bit of the line status in AH. A receive is made just
            // when it is set, since one with nothing waiting ends in a time-out.
            status.push_back((uint16_t)(ax >> 8 & 1));
            if (ax & 0x0100) received.push_back((uint8_t)serial_call(serial, 2, 0, 0));
        }
        EXPECT_EQ(serial_call(serial, 2, 0, 0) & 0x8000, 0x8000) << "nothing left: time-out";
        EXPECT_EQ(serial_call(serial, 3, 0, 1) & 0x0100, 0) << "another port";
    });
    // Poll 1 sees XOFF and 2 takes it; the XON is there from the fourth.
    EXPECT_EQ(status, (std::vector<uint16_t>{1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(received, (std::vector<uint8_t>{0x13, 0x11}));
    EXPECT_EQ(m.serial_receive_polls(0), 9u);
    EXPECT_EQ(m.serial_receive_polls(1), 1u);
}

TEST(SimVectors, AChainedHandlerReturnsItsRegistersAndStatusFlags) {
    sim::Machine m;
    std::vector<uint16_t> order;
    m.hook_vector(0x13, [&](Regs& r) {
        order.push_back(1);
        r.set_bx(0xBEEF);
        r.flags |= flag_carry;
    });
    // Taken between the two hooks, this address enters the chain at the first one, which the far
    // call at the end relies on.
    FarPtr chained = m.vector(0x13);
    m.hook_vector(0x13, [&](Regs& r) {
        order.push_back(2);
        r.set_cx((uint16_t)(r.cx() + 1));
    });
    Regs r = {};
    m.run_in_program([&] {
        r = regs_with_ax(0x0200);
        r.set_cx(41);
        // Carry goes in set, and the first hook sets it again, so finding it clear afterwards
        // proves that the flags came from the end of the chain.
        r.flags = flag_interrupt | flag_carry | flag_zero;
        raise_interrupt(0x13, r);
    });
    EXPECT_EQ(order, (std::vector<uint16_t>{2, 1}));
    EXPECT_EQ(r.bx(), 0xBEEF);
    EXPECT_EQ(r.cx(), 42);
    EXPECT_EQ(r.ax(), 0x0000) << "the disk service ends the chain";
    EXPECT_FALSE(r.carry()) << "the disk service's own flags come back";
    EXPECT_TRUE(r.flags & flag_interrupt) << "the caller's interrupt flag stays";

    // A far call to the saved handler skips the hooks above it.
    order.clear();
    m.run_in_program([&] {
        Regs s = regs_with_ax(0x0100);
        call_far(chained, s);
    });
    EXPECT_EQ(order, (std::vector<uint16_t>{1}));
}

TEST(SimPrograms, EachCopyOfTheProgramHasItsOwnData) {
    sim::Machine m;
    ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
    uint16_t resident = m.orvo_psp();
    ASSERT_NE(resident, 0);
    // Once the start has returned resident, the plain variable name refers to the resident copy's
    // data, so this write lands in that copy's segment.
    sim_test_marker = 42;
    uint16_t offset = far_address(&sim_test_marker).offset;
    EXPECT_EQ(m.byte_at((uint32_t)resident * 16 + offset), 42) << "seen in the resident copy's segment";

    // What the second start sees of its own data, and of the resident's.
    std::vector<uint16_t> own, other;
    // DOS calls made by the second start run this hook while that copy's data is in place. The
    // plain name then reads the new copy, and the resident's value has to be read through its
    // segment.
    m.hook_vector(0x21, [&](Regs&) {
        own.push_back(sim_test_marker);
        other.push_back(peek8(resident, offset));
    });
    EXPECT_EQ(m.start_orvo("other 1"), sim::ProgramState::exited);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.front(), 7) << "a fresh copy";
    EXPECT_EQ(other.front(), 42);
    EXPECT_EQ(sim_test_marker, 42) << "the resident copy's data is back";
}

TEST(SimDos, KeepResidentShrinksTheBlockAndFreeingGivesItBack) {
    sim::Machine m;
    uint16_t psp = 0;
    EXPECT_EQ(m.start_application([&] {
        psp = dos_get_psp();
        dos_keep_resident(0, 0x0123);
    }),
              sim::ProgramState::resident);
    EXPECT_EQ(m.resident_paragraphs(), 0x0123);
    // The paragraph before the PSP is the DOS memory control block, whose bytes 3 and 4 hold the
    // block's size in paragraphs, low byte first.
    EXPECT_EQ(m.byte_at((uint32_t)(psp - 1) * 16 + 3) | m.byte_at((uint32_t)(psp - 1) * 16 + 4) << 8, 0x0123);
    EXPECT_FALSE(m.memory_freed(psp));
    m.run_in_program([&] {
        EXPECT_NE(dos_get_psp(), psp) << "the parent is current again";
        // The word at 2Ch of the PSP is the segment of the environment, a block of its own;
        // freeing it must not count as freeing the program.
        dos_free_block(peek16(psp, 0x2C));
        EXPECT_FALSE(m.memory_freed(psp));
        dos_free_block(psp);
    });
    EXPECT_TRUE(m.memory_freed(psp));
}

TEST(SimDos, FilesStayInsideTheSandbox) {
    char directory[] = "/tmp/orvo_sim_test_XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    sim::Machine m;
    m.set_sandbox(directory);
    m.run_in_program([] {
        int h = dos_create("C:\\NOTES.TXT");
        // Handles 0 to 4 are the standard DOS devices, so a file gets 5 or higher. A failed ASSERT
        // leaves just this lambda, and the clean-up below still runs.
        ASSERT_GE(h, 5);
        char text[] = "hello";
        EXPECT_EQ(dos_write(h, text, 5), 5);
        EXPECT_EQ(dos_seek(h, 1, 0), 1);
        char back[8] = {};
        // Eight bytes are asked for but four remain after the seek to offset 1; the zeroed buffer
        // ends the string.
        EXPECT_EQ(dos_read(h, back, sizeof back), 4);
        EXPECT_STREQ(back, "ello");
        EXPECT_GE(dos_close(h), 0);
        EXPECT_GE(dos_open("notes.txt", 0), 5) << "names ignore case";
        // The second name goes down one directory before climbing two, so a check of the leading
        // dots alone would let it through.
        const char* refused[] = {"..\\escape.txt", "sub\\..\\..\\x", "missing\\file.txt", ""};
        for (const char* name : refused) EXPECT_LT(dos_create(name), 0) << name;
        // Failures come back as the negated DOS error code; 2 is file not found.
        EXPECT_EQ(dos_open("absent.txt", 0), -2);
        EXPECT_GE(dos_delete("NOTES.TXT"), 0);
        EXPECT_EQ(dos_open("notes.txt", 0), -2);
    });
    std::string parent = std::string(directory) + "/../escape.txt";
    EXPECT_NE(access(parent.c_str(), F_OK), 0);
    // This removes an empty directory only, which is why the program deletes its file first.
    rmdir(directory);
}

TEST(SimDos, StandardOutputIsCapturedAndWrittenPastTheVideoVector) {
    sim::Machine m;
    int video_calls = 0;
    // The hook would count any int 10h call, so a count of zero shows that the text reached the
    // screen without passing through the vector a screen reader hooks.
    m.hook_vector(0x10, [&](Regs&) { video_calls++; });
    m.run_in_program([] { dos_print("ab\ncd"); });
    EXPECT_EQ(m.console(), "ab\r\ncd");
    EXPECT_EQ(m.screen_row(1).substr(0, 3), "ab ");
    EXPECT_EQ(m.screen_row(2).substr(0, 3), "cd ");
    EXPECT_EQ(m.cursor_column(), 3);
    EXPECT_EQ(m.cursor_row(), 2);
    EXPECT_EQ(video_calls, 0);
}

}  // namespace

namespace {

TEST(SimDos, EnvironmentVariablesReachTheShellAndLaterPrograms) {
    sim::Machine m;
    m.set_environment("ORVOPATH", "C:\\ORVO\\");
    // The second setting replaces the first; were it merely added, a lookup could still find the
    // old path.
    m.set_environment("ORVOPATH", "D:\\TALK\\");
    auto lookup = [](const char* name) {
        char value[32];
        int n = dos_get_environment(name, value, sizeof value);
        // A negative result is turned into text such as <-1>, so a missing variable cannot be
        // mistaken for an empty one.
        return n < 0 ? std::string("<") + std::to_string(n) + ">" : std::string(value);
    };
    std::string in_shell, in_program, absent;
    m.run_in_program([&] { in_shell = lookup("ORVOPATH"); });
    m.start_application([&] {
        in_program = lookup("ORVOPATH");
        // This name is the beginning of one that exists, so a lookup comparing just the leading
        // letters would wrongly find it.
        absent = lookup("ORVO");
    });
    EXPECT_EQ(in_shell, "D:\\TALK\\");
    EXPECT_EQ(in_program, "D:\\TALK\\");
    EXPECT_EQ(absent, "<-1>");
}

}  // namespace
