// The simulated PC's watch on Orvo's writes: it must see every byte Orvo's
// code writes to simulated memory, and none the BIOS or DOS write of their
// own, or the soak would blame Orvo for them (or miss its faults).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios_calls.h"
#include "platform/dos_calls.h"
#include "platform/sim/machine.h"
#include "tests/resident_fixture.h"

namespace {

struct Seen {
    uint16_t segment, offset;
    uint8_t value, before;  // the byte written, and the one it replaced
    bool operator==(const Seen& o) const {
        return segment == o.segment && offset == o.offset && value == o.value && before == o.before;
    }
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    char buf[40];
    snprintf(buf, sizeof buf, "%04X:%04X %02X (was %02X)", s.segment, s.offset, s.value, s.before);
    return out << buf;
}

void watch(sim::Machine& m, std::vector<Seen>& seen) {
    m.watch_writes = [&m, &seen](uint16_t segment, uint16_t offset, uint8_t value) {
        seen.push_back(Seen{segment, offset, value, m.byte_at(((uint32_t)segment << 4) + offset)});
    };
}

TEST(SimWriteWatch, SeesEachByteWrittenThroughTheSeamBeforeItLands) {
    sim::Machine m;
    std::vector<Seen> seen;
    m.byte_at(0x4F0) = 0x11;
    m.byte_at(0x12340 + 0xFFFF) = 0x22;
    m.byte_at(0x12340) = 0x33;
    watch(m, seen);
    m.run_in_program([] {
        poke8(0x0040, 0x00F0, 0x5A);
        poke16(0x1234, 0xFFFF, 0xBEEF);  // the high byte wraps to the segment's start
    });
    EXPECT_EQ(seen, (std::vector<Seen>{{0x0040, 0x00F0, 0x5A, 0x11},
                                       {0x1234, 0xFFFF, 0xEF, 0x22},
                                       {0x1234, 0x0000, 0xBE, 0x33}}));
    EXPECT_EQ(m.byte_at(0x4F0), 0x5A);
    EXPECT_EQ(m.byte_at(0x12340), 0xBE);
}

// Each call has the BIOS or DOS write memory (checked, so that the case is
// not empty): none of it is Orvo's writing.
TEST(SimWriteWatch, WritesTheBiosAndDosMakeInsideACallAreNotSeen) {
    struct Case {
        const char* what;
        std::function<void()> call;
        uint32_t changed;  // a byte the call writes
    };
    const Case cases[] = {
        {"int 10h, a character written", [] { video_write_cell('X', 0x1F, 3); }, 0xB8000},
        {"int 10h, the cursor moved", [] { video_set_cursor(CursorPos{40, 12}); }, 0x450},
        {"int 10h, a scroll", [] { video_scroll_up(1, 0x4E, 0, 0, 24, 79); }, 0xB8000 + 24 * 160 + 1},
        {"int 21h 25h, a vector set", [] { dos_set_vector(0x66, FarPtr{0x1234, 0x5678}); }, 0x66 * 4},
        {"int 21h 50h, the current process set", [] { dos_set_psp(0x4321); }, 0xA30},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        m.put_text(1, 1, "ab");
        const uint8_t before = m.byte_at(c.changed);
        std::vector<Seen> seen;
        watch(m, seen);
        m.run_in_program(c.call);
        EXPECT_NE(m.byte_at(c.changed), before) << c.what << ": the call wrote nothing there";
        EXPECT_TRUE(seen.empty()) << c.what << ": " << ::testing::PrintToString(seen);
    }
}

TEST(SimWriteWatch, KeysTheBiosKeepsAreNotSeen) {
    sim::Machine m;
    std::vector<Seen> seen;
    watch(m, seen);
    m.key("ctrl+a");
    m.run();
    EXPECT_NE(m.byte_at(0x41C), m.byte_at(0x41A)) << "the key is in the BIOS's buffer";
    EXPECT_TRUE(seen.empty()) << ::testing::PrintToString(seen);
}

// A buffer of the program's lent to a call lives outside simulated memory.
TEST(SimWriteWatch, AWriteToALentBufferIsNotToSimulatedMemory) {
    sim::Machine m;
    std::vector<Seen> seen;
    watch(m, seen);
    uint8_t buffer[4] = {};
    m.run_in_program([&] {
        FarPtr at = far_address(buffer);
        poke8(at.segment, (uint16_t)(at.offset + 2), 9);
    });
    EXPECT_EQ(buffer[2], 9);
    EXPECT_TRUE(seen.empty()) << ::testing::PrintToString(seen);
}

// Resident, Orvo writes one place of the PC's memory itself: DOS's current
// process, its own while review mode runs, the application's back after.
struct ResidentWrites : fixture::ResidentTest {};

TEST_F(ResidentWrites, ReviewModeSwitchesDosCurrentProcessAndPutsItBack) {
    const uint16_t orvo = m.orvo_psp();
    const uint16_t application = (uint16_t)(m.byte_at(0xA30) | m.byte_at(0xA31) << 8);
    ASSERT_NE(orvo, application);
    std::vector<Seen> seen;
    watch(m, seen);
    m.clear_output();
    press("shift+Return");
    tick(2);
    ASSERT_EQ(tones(), 1u) << "review mode not entered";
    press("Escape");
    tick(2);
    const uint8_t lo = (uint8_t)orvo, hi = (uint8_t)(orvo >> 8);
    const uint8_t app_lo = (uint8_t)application, app_hi = (uint8_t)(application >> 8);
    EXPECT_EQ(seen, (std::vector<Seen>{{0x0070, 0x0330, lo, app_lo},
                                       {0x0070, 0x0331, hi, app_hi},
                                       {0x0070, 0x0330, app_lo, lo},
                                       {0x0070, 0x0331, app_hi, hi}}));
    EXPECT_EQ(m.byte_at(0xA30) | m.byte_at(0xA31) << 8, application);
}

}  // namespace
