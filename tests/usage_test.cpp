// ORVO /? prints how to start it and ends with 0, installing nothing, with
// or without a resident copy.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/machine.h"

TEST(Usage, SlashQuestionMarkPrintsTheUsageAndStaysOut) {
    sim::Machine m;
    EXPECT_EQ(m.start_orvo("/?"), sim::ProgramState::exited);
    EXPECT_EQ(m.exit_status(), 0);
    const std::string said = m.console();
    for (const char* part : {"other", "NAME.CFG", "1-4 COM1-COM4", "9600", "ORVO quit", "ORVO.HLP", "ORVOPATH"})
        EXPECT_NE(said.find(part), std::string::npos) << part;
    EXPECT_EQ(said.find("Now loading"), std::string::npos);
    EXPECT_EQ(m.orvo_psp(), 0);
    for (uint8_t v = 0x60; v <= 0x67; v++) {
        EXPECT_EQ(m.vector(v).segment, 0) << (int)v;
        EXPECT_EQ(m.vector(v).offset, 0) << (int)v;
    }
    EXPECT_EQ(m.serial_output(0), "");
    EXPECT_EQ(m.printer_output(2), "");

    // A resident copy is left alone: /? is no command for it.
    ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
    const uint16_t resident = m.orvo_psp();
    m.clear_output();
    EXPECT_EQ(m.start_orvo("/?"), sim::ProgramState::exited);
    EXPECT_EQ(m.exit_status(), 0);
    EXPECT_NE(m.console().find("ORVOPATH"), std::string::npos);
    EXPECT_EQ(m.orvo_psp(), resident);
    EXPECT_FALSE(m.memory_freed(resident));
}
