// Starting ORVO from the DOS command line: messages, port settings, what
// stays resident and what a refused start leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/installation.h"
#include "core/review_mode.h"
#include "core/timer_hook.h"
#include "platform/bios_calls.h"
#include "platform/dos_calls.h"
#include "platform/sim/machine.h"
#include "platform/sim/machine_internal.h"

namespace {

// The text stops just before the measured speed, which differs from run to run. Tests therefore
// match it as a prefix or search for it, and ReportsTheMeasuredSystemSpeed reads the number that
// follows at banner.size().
const std::string banner =
    "\r\n\r\n                                 Orvo Version 1.8\r\n\r\n"
    "To enter Review Mode:\r\nhold down the left shift key and press enter. Wait for the beep. \r\n"
    "To access Help, hold down the Control key and either shift key and type H. \r\n\r\n"
    "System speed is ";

// Every vector a start may touch.
const uint8_t watched_vectors[] = {0x08, 0x09, 0x10, 0x13, 0x14, 0x16, 0x17, 0x28,
                                   0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67};

// The result keeps the order of watched_vectors, so entry i of two snapshots is the same interrupt
// and they can be compared index by index or as whole vectors.
std::vector<FarPtr> vectors(const sim::Machine& m) {
    std::vector<FarPtr> v;
    for (uint8_t n : watched_vectors) v.push_back(m.vector(n));
    return v;
}

// Used on both sides of a comparison so that a failure shows control characters instead of acting
// on them: "\r\n" comes out as \x0d\x0a and the bell as \x07.
std::string printable(const std::string& s) {
    std::string out;
    // Unsigned, because a byte of 80h or more held in a signed char would be negative and would
    // index outside the digit string below.
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F)
            out += (char)c;
        else
            out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    }
    return out;
}

// One command line that must leave ORVO resident. line_control is compared only for the port in
// serial_port, so it has no effect in a row with -1.
struct ResidentCase {
    const char* tail;
    const char* messages;  // console output before the banner
    int serial_port;       // 0-3, or -1 when no serial port is set up
    uint8_t line_control;
};

// The line control byte is the BIOS serial setup parameter: speed in bits 7-5, parity in 4-3, stop
// bits in 2, word length in 1-0. For "other 4 300 e 7 2" that is 010, 11, 1 and 10, giving 5Eh.
// Settings left out fall back to no parity, one stop bit and 7 bits, and the settings lines are
// printed only when a speed is given. Longer words such as "even" or "8bit" are taken like their
// first character.
const ResidentCase resident_cases[] = {
    {"other 1", "", 0, 0xE2},
    {"other 1 9600 n 8 1", "parity = 2, stop = 0, wordlength = 3\r\n\r\nSet to f3 baud.\r\n", 0, 0xF3},
    {"other 2 1200", "parity = 0, stop = 0, wordlength = 2\r\n\r\nSet to 82 baud.\r\n", 1, 0x82},
    {"other 4 300 e 7 2", "parity = 3, stop = 1, wordlength = 2\r\n\r\nSet to 5e baud.\r\n", 3, 0x5E},
    {"other 3 150 o", "parity = 1, stop = 0, wordlength = 2\r\n\r\nSet to 2a baud.\r\n", 2, 0x2A},
    {"other 1 2400 even 8bit 2stop", "parity = 3, stop = 1, wordlength = 3\r\n\r\nSet to bf baud.\r\n", 0, 0xBF},
    // A printer port: the serial settings are not read.
    {"other 5 9600 x y z", "", -1, 0},
};

class StartsResident : public ::testing::TestWithParam<ResidentCase> {};

// All four ports are examined, not just the named one, so a setup sent to the wrong COM port fails
// as well.
TEST_P(StartsResident, PrintsItsSettingsAndTheBanner) {
    const ResidentCase& c = GetParam();
    sim::Machine m;
    ASSERT_EQ(m.start_orvo(c.tail), sim::ProgramState::resident) << printable(m.console());
    EXPECT_EQ(m.exit_status(), 0);
    std::string expected = std::string(c.messages) + banner;
    // Only the expected length is compared, since the speed figure printed after the banner is not
    // fixed.
    EXPECT_EQ(printable(m.console().substr(0, expected.size())), printable(expected));
    for (int port = 0; port < 4; port++) {
        // With serial_port at -1 this matches no port, so all four must be untouched.
        if (port == c.serial_port) {
            EXPECT_TRUE(m.serial_initialised(port));
            EXPECT_EQ(m.serial_line_control(port), c.line_control) << "COM" << port + 1;
        } else {
            EXPECT_FALSE(m.serial_initialised(port)) << "COM" << port + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLines, StartsResident, ::testing::ValuesIn(resident_cases),
                         [](const ::testing::TestParamInfo<ResidentCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and the command lines hold spaces, so the row number is
                             // used.
                             return "case" + std::to_string(info.index);
                         });

// The resident copy keeps its program's block and no other: the
// environment's block went back to DOS, and the PSP no longer names it.
TEST(Start, TheResidentCopyGivesItsEnvironmentBack) {
    sim::Machine m;
    m.set_environment("ORVOPATH", "C:\\ORVO\\");
    ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
    uint16_t psp = m.orvo_psp();
    ASSERT_NE(psp, 0);
    std::vector<uint16_t> kept;
    // Starts as 1 so that the zero expected at the end can only come from the read inside the
    // program.
    uint16_t environment = 1;
    m.run_in_program([&] {
        // Offset 2Ch of the PSP holds the segment of the program's environment.
        environment = peek16(psp, 0x2C);
        FarPtr lists = dos_list_of_lists();
        // The word just before the DOS list of lists is the segment of the first memory control
        // block, where the walk begins.
        uint16_t block = peek16(lists.segment, (uint16_t)(lists.offset - 2));
        // A header starts with 'M', or 'Z' for the last block. The limit of 100 ends the walk even
        // if a damaged chain loops.
        for (int n = 0; n < 100 && (peek8(block, 0) == 'M' || peek8(block, 0) == 'Z'); n++) {
            // Offset 1 names the owner's PSP. The memory itself starts one paragraph after its
            // header, so block + 1 is the segment a program knows it by.
            if (peek16(block, 1) == psp) kept.push_back((uint16_t)(block + 1));
            if (peek8(block, 0) == 'Z') break;
            // Offset 3 is the size in paragraphs without the header, hence the extra one: a header
            // at 1000h with size 20h is followed by one at 1021h.
            block = (uint16_t)(block + peek16(block, 3) + 1);
        }
    });
    EXPECT_EQ(environment, 0);
    // The single block owned is the one that begins at the PSP itself, which is the program's own.
    EXPECT_EQ(kept, std::vector<uint16_t>{psp});
}

// The word "fast" is refused as a speed on port 2 (see refused_cases), so becoming resident here
// shows that it was skipped for port 9.
TEST(Start, OnTheConsoleTheSerialSettingsAreNotRead) {
    sim::Machine m;
    ASSERT_EQ(m.start_orvo("other 9 fast"), sim::ProgramState::resident);
    // The synthesizer's own text shares the console with the banner.
    EXPECT_NE(m.console().find(banner), std::string::npos) << printable(m.console());
    EXPECT_EQ(m.console().find("Invalid"), std::string::npos);
    for (int port = 0; port < 4; port++) EXPECT_FALSE(m.serial_initialised(port));
}

// Ports are counted from 0, so printer_output(2) is LPT3. No serial port may be set up on the way.
TEST(Start, WithoutArgumentsUsesTheAccentMiniOnItsOwnPort) {
    sim::Machine m;
    ASSERT_EQ(m.start_orvo(""), sim::ProgramState::resident);
    EXPECT_EQ(printable(m.console().substr(0, banner.size())), printable(banner));
    for (int port = 0; port < 4; port++) EXPECT_FALSE(m.serial_initialised(port));
    EXPECT_NE(m.printer_output(2), "") << "the accent mini's port is LPT3";
}

// One command line that must be turned down. console is the whole output, not a prefix, so
// anything extra printed is a failure too.
struct RefusedCase {
    const char* tail;
    const char* orvopath;  // null: not set
    const char* console;
};

const std::string long_name(90, 'n');
// 104 characters in all, well over the 79 that ORVOPATH may have.
const std::string long_path = "C:\\" + std::string(100, 'd') + "\\";

// Words are matched by case: "N" is no parity and "Other" is no synthesizer, so it is taken as a
// configuration name. A name with a drive or a backslash does not get the ORVOPATH directory, and
// a name that already has a dot gets no ".cfg".
const RefusedCase refused_cases[] = {
    {"other 1 9601", nullptr, "\r\nInvalid baud rate specified.  Try again.\r\n"},
    {"other 2 fast", nullptr, "\r\nInvalid baud rate specified.  Try again.\r\n"},
    {"other 1 9600 x", nullptr, "\r\nInvalid parity x.  Use o (odd), n (none) or e (even).\r\n"},
    {"other 1 9600 N", nullptr, "\r\nInvalid parity N.  Use o (odd), n (none) or e (even).\r\n"},
    {"other 1 9600 n 9", nullptr, "\r\nInvalid word length 9.  Use 7 or 8.\r\n"},
    {"other 1 9600 n 8 3", nullptr, "\r\nInvalid stop bits 3.  Use 1 or 2.\r\n"},
    {"other 0", nullptr,
     "\r\nInvalid port number 0.  Use 1 to 4 for COM1 to COM4, 5 to 8 for LPT1 to LPT4 or 9 for the console.\r\n"},
    {"other 10", nullptr,
     "\r\nInvalid port number 10.  Use 1 to 4 for COM1 to COM4, 5 to 8 for LPT1 to LPT4 or 9 for the console.\r\n"},
    {"other com1", nullptr,
     "\r\nInvalid port number com1.  Use 1 to 4 for COM1 to COM4, 5 to 8 for LPT1 to LPT4 or 9 for the "
     "console.\r\n"},
    // Configuration names: a bare name gets the directory and extension.
    {"mysetup", "C:\\ORVO\\",
     "Now loading file C:\\ORVO\\mysetup.cfg. \r\n"
     "\aUnable to load file C:\\ORVO\\mysetup.cfg.  ORVO IS NOT NOW RUNNING!\r\n"},
    {"mysetup", nullptr,
     "Now loading file mysetup.cfg. \r\n\aUnable to load file mysetup.cfg.  ORVO IS NOT NOW RUNNING!\r\n"},
    {"a:setup", "C:\\ORVO\\",
     "Now loading file a:setup.cfg. \r\n\aUnable to load file a:setup.cfg.  ORVO IS NOT NOW RUNNING!\r\n"},
    {"cfg\\setup", "C:\\ORVO\\",
     "Now loading file cfg\\setup.cfg. \r\n\aUnable to load file cfg\\setup.cfg.  ORVO IS NOT NOW RUNNING!\r\n"},
    {"my.set 1 9600", "C:\\ORVO\\",
     "Now loading file C:\\ORVO\\my.set. \r\n\aUnable to load file C:\\ORVO\\my.set.  ORVO IS NOT NOW RUNNING!\r\n"},
    {"Other", nullptr,
     "Now loading file Other.cfg. \r\n\aUnable to load file Other.cfg.  ORVO IS NOT NOW RUNNING!\r\n"},
};

class StartRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(StartRefused, SaysWhyAndLeavesNothingBehind) {
    const RefusedCase& c = GetParam();
    sim::Machine m;
    if (c.orvopath) m.set_environment("ORVOPATH", c.orvopath);
    // Taken before the start, so that each vector must end up exactly as it was, whether it was
    // never touched or was put back.
    std::vector<FarPtr> before = vectors(m);
    ASSERT_EQ(m.start_orvo(c.tail), sim::ProgramState::exited);
    EXPECT_EQ(printable(m.console()), printable(c.console));
    EXPECT_NE(m.exit_status(), 0);
    EXPECT_EQ(m.orvo_psp(), 0);
    EXPECT_EQ(m.resident_paragraphs(), 0);
    std::vector<FarPtr> after = vectors(m);
    for (size_t i = 0; i < before.size(); i++)
        EXPECT_TRUE(before[i] == after[i]) << "vector " << std::hex << (int)watched_vectors[i];
    // Heard too: three tones, each lower than the one before.
    const std::vector<sim::Tone>& tones = m.tones();
    // An assertion that stops the test, because the next lines index the tones.
    ASSERT_EQ(tones.size(), 3u) << c.tail;
    // A longer half period is a lower tone, so rising values mean falling pitch.
    EXPECT_LT(tones[0].half_period, tones[1].half_period) << c.tail;
    EXPECT_LT(tones[1].half_period, tones[2].half_period) << c.tail;
}

INSTANTIATE_TEST_SUITE_P(CommandLines, StartRefused, ::testing::ValuesIn(refused_cases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

// A refused start says its message as plain text on the port the command
// line names (with the line settings it gives, where they are good), so that
// a user who hears no speech from it still learns why.
TEST(Start, ARefusedStartSaysWhyOnTheNamedPort) {
    struct Case {
        const char* tail;
        bool printer;         // the port is LPTn, else COMn
        int port;             // 0-based; -1: nothing is sent anywhere
        const char* said;
        uint8_t line_control;  // serial: as set before the message (E2h: the definition's own)
    };
    // The port gets the console message without its leading line break or bell, ended by a
    // carriage return alone. Good settings are used: 4800 e 7 2 gives 110, 11, 1 and 10, or DEh.
    // One bad setting drops them all: "9600 n 9" leaves E2h, although its speed and parity are
    // valid.
    const Case cases[] = {
        {"nosuch 1", false, 0, "Unable to load file nosuch.cfg.  ORVO IS NOT NOW RUNNING!\r", 0xE2},
        {"nosuch 2 4800 e 7 2", false, 1, "Unable to load file nosuch.cfg.  ORVO IS NOT NOW RUNNING!\r", 0xDE},
        {"nosuch 3 4801", false, 2, "Unable to load file nosuch.cfg.  ORVO IS NOT NOW RUNNING!\r", 0xE2},
        {"other 1 9601", false, 0, "Invalid baud rate specified.  Try again.\r", 0xE2},
        {"other 4 9600 n 9", false, 3, "Invalid word length 9.  Use 7 or 8.\r", 0xE2},
        {"nosuch 6", true, 1, "Unable to load file nosuch.cfg.  ORVO IS NOT NOW RUNNING!\r", 0},
        {"nosuch", false, -1, "", 0},
        {"nosuch 9", false, -1, "", 0},
        {"other 0", false, -1, "", 0},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        ASSERT_EQ(m.start_orvo(c.tail), sim::ProgramState::exited) << c.tail;
        EXPECT_EQ(m.exit_status(), 1) << c.tail;
        for (int p = 0; p < 4; p++) {
            // With port at -1 neither flag is ever true, so every COM and LPT port must stay
            // silent.
            bool named_serial = !c.printer && p == c.port;
            bool named_printer = c.printer && p == c.port;
            EXPECT_EQ(m.serial_output(p), named_serial ? c.said : "") << c.tail << ": COM" << p + 1;
            EXPECT_EQ(m.printer_output(p), named_printer ? c.said : "") << c.tail << ": LPT" << p + 1;
            if (named_serial) {
                EXPECT_EQ(m.impl().serial[p].line_control, c.line_control) << c.tail;
            }
        }
    }
}

TEST(Start, OverlongNamesAreRefusedWithoutOverrunningTheirBuffers) {
    struct Case {
        std::string tail, orvopath, console;
    };
    const std::string name79(79, 'n');  // fits alone, not with ".cfg"
    // The length is checked at each stage. ORVOPATH is checked even for "other 1", which loads no
    // file. In the last row the path has 78 characters and passes alone, but "setup" and ".cfg"
    // bring it to 87. The message then gives the name as typed, not the joined path.
    const Case cases[] = {
        {"other 1", long_path, "\r\nORVOPATH is longer than 79 characters.  ORVO IS NOT NOW RUNNING!\r\n"},
        {long_name, "", "\r\nFile name " + long_name + " is too long.  ORVO IS NOT NOW RUNNING!\r\n"},
        {name79, "", "\r\nFile name " + name79 + " is too long.  ORVO IS NOT NOW RUNNING!\r\n"},
        {"setup", "C:\\" + std::string(74, 'd') + "\\",
         "\r\nFile name setup is too long.  ORVO IS NOT NOW RUNNING!\r\n"},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        if (!c.orvopath.empty()) m.set_environment("ORVOPATH", c.orvopath);
        std::vector<FarPtr> before = vectors(m);
        ASSERT_EQ(m.start_orvo(c.tail), sim::ProgramState::exited) << c.tail;
        EXPECT_EQ(printable(m.console()), printable(c.console));
        EXPECT_NE(m.exit_status(), 0);
        EXPECT_TRUE(before == vectors(m));
    }
}

TEST(Start, ReportsTheMeasuredSystemSpeed) {
    // The measurement counts tick reads for 17 to 18 ticks, in thousands.
    struct Case {
        uint32_t polls_per_tick;
        std::vector<std::string> accepted;
    };
    // Ten times the polls gives ten times the figure. With one decimal shown, the slow machine can
    // print only two values, while the fast one can land on any tenth from 17.0 to 18.0. The last
    // full stop ends the sentence.
    const Case cases[] = {
        {1000, {"1.7.", "1.8."}},
        {10000, {"17.0.", "17.1.", "17.2.", "17.3.", "17.4.", "17.5.", "17.6.", "17.7.", "17.8.", "17.9.", "18.0."}},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        // Must be set before the start, which is when the speed is measured.
        m.polls_per_tick = c.polls_per_tick;
        ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
        std::string console = m.console();
        // Makes sure the banner is at the very beginning, so that the text cut off after it is the
        // speed and nothing else.
        ASSERT_EQ(console.compare(0, banner.size(), banner), 0);
        std::string speed = console.substr(banner.size());
        EXPECT_NE(std::find(c.accepted.begin(), c.accepted.end(), speed), c.accepted.end()) << speed;
    }
}

TEST(Install, HooksSixVectorsAndCallsTheSavedPortServicesDirectly) {
    sim::Machine m;
    std::vector<FarPtr> before = vectors(m);
    ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
    std::vector<FarPtr> after = vectors(m);
    for (size_t i = 0; i < before.size(); i++) {
        uint8_t n = watched_vectors[i];
        // The six hooked vectors. 60h is also changed but counted apart, as claimed.
        bool hooked = n == 0x08 || n == 0x09 || n == 0x10 || n == 0x13 || n == 0x16 || n == 0x28;
        bool claimed = n == 0x60;
        // Comparing the two truth values checks both ways: these seven must change and the others,
        // the port services 14h and 17h among them, must not.
        EXPECT_EQ(before[i] != after[i], hooked || claimed) << "vector " << std::hex << (int)n;
    }
    // The synthesizer was reached through the saved serial entry.
    EXPECT_TRUE(m.serial_initialised(0));
    // Output arrived on COM1 although vector 14h was left alone.
    EXPECT_NE(m.serial_output(0), "");
}

TEST(Install, KeepsTheDataAndTheReviewStackResident) {
    sim::Machine m;
    ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
    // Resident size is counted in paragraphs of 16 bytes.
    uint32_t kept = (uint32_t)m.resident_paragraphs() * 16;
    uint32_t data_end = program_data_end();
    EXPECT_GE(kept, data_end + stack_reserve_bytes);
    // Offsets from the PSP are 16 bits wide, so what is kept must fit in one 64K segment.
    EXPECT_LE(kept, 0x10000u);
    // The review stack grows down from the top of what is kept (offsets
    // count from the PSP), with the whole reserve below it before the data.
    EXPECT_EQ((uint32_t)review_stack_offset + 4, kept);
    // The 4 is the same gap as in the line above: if exactly the data and the reserve were kept,
    // the stack would start 4 bytes below their end.
    EXPECT_GE((uint32_t)review_stack_offset, data_end + stack_reserve_bytes - 4);
    EXPECT_EQ(installation_done, 1);
}

// Registers as a BIOS service leaves them, called through the vector (ORVO's
// hook in the chain) and straight at the service ORVO saved.
struct ServiceCall {
    // vector and saved must name the same service, since the two ways of calling it are compared.
    uint8_t vector;
    SavedVector saved;
    uint16_t ax;
};

// Both ways start from identical registers and differ only in the entry used, so any difference in
// the result comes from the hook.
Regs call_service(sim::Machine& m, ServiceCall c, bool through_vector) {
    Regs r = {};
    m.run_in_program([&] {
        // Each register gets a value of its own, with the upper halves of ESI, EDI and EBP filled
        // too, so that one lost, swapped or cut to 16 bits by the hook shows up.
        r = regs_with_ax(c.ax);
        r.set_bx(0x1234);
        r.set_cx(0x5678);
        r.set_dx(0x0081);
        r.esi = 0x11112222;
        r.edi = 0x33334444;
        r.ebp = 0x55556666;
        r.es = 0x2345;
        r.flags = flag_interrupt | flag_carry;
        if (through_vector)
            raise_interrupt(c.vector, r);
        else
            call_far(saved_vectors[c.saved], r);
    });
    return r;
}

TEST(Install, VideoKeyboardAndDiskServicesPassThroughUnchanged) {
    // The functions called twice must give the same answer each time. The keyboard ones, 01h and
    // 11h, only look at the waiting key and leave it in place for the second call.
    const ServiceCall calls[] = {
        {0x10, saved_video, 0x0300}, {0x10, saved_video, 0x0F00}, {0x10, saved_video, 0x0800},
        {0x16, saved_keyboard_service, 0x0100}, {0x16, saved_keyboard_service, 0x1100},
        {0x13, saved_disk, 0x0000}, {0x13, saved_disk, 0x0800},
    };
    sim::Machine m;
    ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
    m.put_text(5, 3, "x", 0x1E);
    m.key("q");  // a key waiting, for the keyboard checks
    for (ServiceCall c : calls) {
        Regs expected = call_service(m, c, false);
        Regs got = call_service(m, c, true);
        std::string what = "int " + std::to_string(c.vector) + " ax " + std::to_string(c.ax);
        EXPECT_EQ(got.eax, expected.eax) << what;
        EXPECT_EQ(got.ebx, expected.ebx) << what;
        EXPECT_EQ(got.ecx, expected.ecx) << what;
        EXPECT_EQ(got.edx, expected.edx) << what;
        EXPECT_EQ(got.esi, expected.esi) << what;
        EXPECT_EQ(got.edi, expected.edi) << what;
        EXPECT_EQ(got.ebp, expected.ebp) << what;
        EXPECT_EQ(got.es, expected.es) << what;
        // The mask keeps the carry, parity, adjust, zero, sign, trap, interrupt, direction and
        // overflow flags and leaves out the reserved and system bits. Zero is how the keyboard
        // check reports a waiting key, and carry is how the disk service reports an error.
        EXPECT_EQ(got.flags & 0x0FD5, expected.flags & 0x0FD5) << what;
    }
}

TEST(DriveHook, CountsDiskCallsInProgressNestedOrNot) {
    sim::Machine m;
    std::vector<uint16_t> seen;
    int depth = 0;
    // Installed first, so ORVO's hook chains to it.
    m.hook_vector(0x13, [&](Regs&) {
        seen.push_back(drive_busy);
        // Only the first call raises another; without this test the handler would call itself
        // without end. The nested call goes through the vector, and so through ORVO's hook again.
        if (depth++ == 0) {
            Regs inner = regs_with_ax(0x0100);
            raise_interrupt(0x13, inner);
        }
    });
    ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
    m.run_in_program([&] {
        Regs r = regs_with_ax(0x0000);
        raise_interrupt(0x13, r);
    });
    // The outer call is seen with the count at 1 and the nested one at 2. Back at 0 afterwards,
    // each entry was matched by an exit.
    EXPECT_EQ(seen, (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(drive_busy, 0);
}

}  // namespace
