// The test fixtures most test files share: Orvo resident under an application
// that records the keys it reads, and a bare PC for the speech drivers.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "speech/port_driver.h"
#include "speech/synth_definition.h"

namespace fixture {

// A fresh PC whose BIOS serial and printer entries the driver uses, as
// installation leaves them.
struct Pc {
    sim::Machine m;
    Pc() {
        saved_serial_entry = m.vector(0x14);
        saved_printer_entry = m.vector(0x17);
    }
};

// The same PC with flow control off on the other definition, so that only the
// bytes matter.
struct QuietPc : Pc {
    QuietPc() { synth_definitions[synth_other].xon_xoff = 0; }
};

// Orvo resident on the other synthesizer under an application that records
// every key it reads.
struct ResidentTest : ::testing::Test {
    sim::Machine m;
    std::vector<uint16_t> app_keys;
    void SetUp() override {
        m.start_orvo("other 1");
        prepare_screen();
        m.start_application(sim::apps::key_reader(&app_keys));
    }
    // The screen as the application finds it.
    virtual void prepare_screen() {}
    void tick(uint32_t n = 1) {
        m.ticks(n);
        m.run();
    }
    // A key followed by a tick, as typed.
    void press(const std::string& key) {
        m.key(key);
        tick();
    }
    void press_all(const std::vector<std::string>& keys) {
        for (const std::string& k : keys) press(k);
    }
    void place_cursor(int column, int row) { video_set_cursor(CursorPos{(uint8_t)(column - 1), (uint8_t)(row - 1)}); }
    // Review mode entered with the application cursor at (column, row); the
    // output is forgotten so that only the command under test is heard.
    void enter_at(int column, int row) {
        place_cursor(column, row);
        m.clear_output();
        press("shift+Return");
        ASSERT_EQ(m.tones().size(), 1u) << "review mode not entered";
        m.clear_output();
    }
    std::string said() const { return m.serial_output(0); }
    bool said_text(const std::string& text) const { return said().find(text) != std::string::npos; }
    size_t tones() const { return m.tones().size(); }
    void expect_cursor(int column, int row) {
        EXPECT_EQ(m.cursor_column(), column);
        EXPECT_EQ(m.cursor_row(), row);
    }
};

// Orvo resident with its files in a directory of the test's own, removed
// afterwards; nothing recorded yet.
struct SandboxTest : ::testing::Test {
    sim::Machine m;
    std::string dir;
    void SetUp() override {
        char pattern[] = "/tmp/orvo_sandbox_XXXXXX";
        dir = mkdtemp(pattern);
        m.set_sandbox(dir);
        m.start_orvo("other 1");
        m.clear_output();
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }
};

// The phrases of a stream: each ends with the other definition's "\r ".
inline std::vector<std::string> phrases(const std::string& stream) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = stream.find("\r ", start)) != std::string::npos; start = at + 2)
        out.push_back(stream.substr(start, at - start));
    if (start < stream.size()) out.push_back(stream.substr(start));
    return out;
}

}  // namespace fixture
