// The window table: its defaults, the current window and the one attribute
// helper the window features share.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "review/review_cursor.h"
#include "review/window_table.h"

// Checks the table's stored bytes and start values, the fallback for a window number out of range,
// and attributes from a single cell up to their spoken colour names. Each machine is built afresh,
// and ORVO is started on it where a test needs the defaults, the screen or the keys.
TEST(WindowTable, EveryWindowStartsAsTheFullScreen) {
    sim::Machine m;
    m.start_orvo("other 1");
    // The last two bytes are the size, low byte first: 2000 is 0x07D0, stored as D0 07.
    const uint8_t expected[12] = {1, 25, 1, 80, 1, 1, 0, 0, 0, 0, 2000 & 0xFF, 2000 >> 8};
    for (uint16_t n = 0; n < window_count; n++) {
        SCOPED_TRACE(n);
        // Byte for byte, as the configuration file stores the records.
        EXPECT_EQ(std::memcmp(&window_table[n], expected, sizeof expected), 0);
    }
    EXPECT_EQ(current_window, 0);
    EXPECT_EQ(current_bank, 0);
}

TEST(WindowTable, ANumberOutOfRangeReadsTheFullScreen) {
    sim::Machine m;
    window_table[0].right = 80;
    // 50 is the last valid number, and its own width tells it apart from record 0, the fallback.
    window_table[50].right = 40;
    current_window = 50;
    EXPECT_EQ(current_window_record().right, 40);
    current_window = 51;
    EXPECT_EQ(&current_window_record(), &window_table[0]);
    current_window = 0xFFFF;
    EXPECT_EQ(&current_window_record(), &window_table[0]);
}

TEST(WindowTable, AttributeAtReadsOneCell) {
    sim::Machine m;
    m.start_orvo("other 1");
    m.put_text(1, 1, "x", 0x1E);
    m.put_text(80, 25, "y", 0x4F);
    m.put_text(40, 12, "z", 0x70);
    EXPECT_EQ(attribute_at(1, 1), 0x1E);
    EXPECT_EQ(attribute_at(80, 25), 0x4F);
    // This read has to come last, because the checks off the screen expect its 0x70 again.
    EXPECT_EQ(attribute_at(40, 12), 0x70);
    // Off the screen nothing is read: the cell read last answers again.
    EXPECT_EQ(attribute_at(81, 1), 0x70);
    EXPECT_EQ(attribute_at(1, 26), 0x70);
    EXPECT_EQ(attribute_at(0, 0), 0x70);
}

TEST(SpeakAttribute, CtrlShiftANamesTheColoursUnderTheCursor) {
    struct Case {
        uint8_t attribute;
        const char* spoken;
    };
    // The low four bits are the foreground, the next three the background, and the top bit is
    // blinking: 0xCF gives 15, 4 and blinking, then 207 in decimal.
    const Case cases[] = {
        {0x1E, "\r  yellow \r on\r  ocean \r 30\r "},
        {0x07, "\r  white \r on\r  black \r 7\r "},
        {0xCF, "\r  ivory \r on\r  red \r blinking \r 207\r "},
        {0x80, "\r  black \r on\r  black \r blinking \r 128\r "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        sim::Machine m;
        std::vector<uint16_t> keys;
        m.start_orvo("other 1");
        m.put_text(1, 1, "A", c.attribute);
        m.start_application(sim::apps::key_reader(&keys));
        // The BIOS counts from 0, so this is the cell that put_text calls 1, 1.
        video_set_cursor(CursorPos{0, 0});
        m.clear_output();
        m.key("ctrl+shift+a");
        m.run();
        EXPECT_EQ(m.serial_output(0), c.spoken);
        EXPECT_TRUE(keys.empty());
    }
}
