// Every synthesizer definition that ships in synths/, and the configuration
// the build makes from it: each loads from the command line and from the
// disk menu, and starting it sends its rate and its init text, nothing else
// first.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/review_mode.h"
#include "files/config_file.h"
#include "files/definition_text.h"
#include "files/disk_menu.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/machine.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"

namespace {

namespace fs = std::filesystem;

// The names of synths/*.DEF, without the extension.
std::vector<std::string> shipped_names() {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(ORVO_SOURCE_DIR) / "synths"))
        if (e.path().extension() == ".DEF") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string lower(std::string s) {
    for (char& c : s) c = (char)tolower((unsigned char)c);
    return s;
}

template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// What starting the definition sends first: its rate when the rate held
// before differs, then its init text.
std::string start_bytes(const SynthDefinition& d, bool rate_sent) {
    std::string s;
    if (rate_sent) {
        char number[8];
        snprintf(number, sizeof number, std::strcmp(d.name, "dectalk") == 0 ? "%u" : "%x", d.default_rate);
        s = text_of(d.rate_prefix) + number + text_of(d.rate_suffix);
    }
    return s + text_of(d.init_text);
}

struct ShippedTest : ::testing::Test {
    std::string dir;
    void SetUp() override {
        char pattern[] = "/tmp/orvo_shipped_XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The definition and its configuration beside ORVO, as make dos puts them.
    void ship(const std::string& name) {
        fs::copy_file(fs::path(ORVO_SOURCE_DIR) / "synths" / (name + ".DEF"), fs::path(dir) / (name + ".DEF"),
                      fs::copy_options::overwrite_existing);
        fs::copy_file(fs::path(ORVO_SHIPPED_DIR) / (name + ".CFG"), fs::path(dir) / (name + ".CFG"),
                      fs::copy_options::overwrite_existing);
    }
    // The definition as Orvo reads it into the fresh other slot, which is
    // what the configuration must hold byte for byte.
    SynthDefinition definition(const std::string& name) {
        sim::Machine m;
        m.set_sandbox(dir);
        EXPECT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
        std::string file = name + ".DEF";
        m.run_in_program([&] { load_definition_text(file.c_str()); });
        return current_definition();
    }
    void type(sim::Machine& m, const std::string& text) {
        for (char c : text) {
            std::string key;
            ASSERT_TRUE(sim::key_name_for_char(c, key)) << c;
            m.key(key);
        }
    }
    // The disk menu's load, as a user runs it from review mode.
    std::string load_from_menu(sim::Machine& m, const std::string& file, const std::vector<std::string>& answers) {
        m.key("L");
        type(m, file);
        m.key("Return");
        for (const std::string& k : answers) m.key(k);
        m.clear_output();
        m.run_in_program([&] {
            review_loop_depth = 1;
            disk_menu(0);
            review_loop_depth = 0;
        });
        return m.serial_output(0);
    }
};

}  // namespace

TEST_F(ShippedTest, EveryDefinitionHasAnEightThreeNameAndAConfiguration) {
    const std::vector<std::string> names = shipped_names();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_LE(name.size(), 8u);
        EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"), std::string::npos);
        EXPECT_TRUE(fs::exists(fs::path(ORVO_SHIPPED_DIR) / (name + ".CFG")));
    }
}

TEST_F(ShippedTest, EachStartsFromTheCommandLineWithItsRateAndInitText) {
    for (const std::string& name : shipped_names()) {
        SCOPED_TRACE(name);
        ship(name);
        const SynthDefinition d = definition(name);
        ASSERT_GT(text_of(d.init_text).size(), 0u);
        sim::Machine m;
        m.set_sandbox(dir);
        // ORVO litetalk 1: the name as a user types it, on COM1.
        ASSERT_EQ(m.start_orvo(lower(name) + " 1"), sim::ProgramState::resident) << m.console();
        EXPECT_EQ(std::memcmp(&current_definition(), &d, sizeof d), 0) << "the configuration holds the definition";
        EXPECT_TRUE(m.serial_initialised(0));
        EXPECT_EQ(m.serial_line_control(0), d.line_control);
        const std::string expected = start_bytes(d, true);
        EXPECT_EQ(m.serial_output(0).substr(0, expected.size()), expected);
    }
}

TEST_F(ShippedTest, EachLoadsFromTheDiskMenuAsConfigurationAndAsDefinition) {
    for (const std::string& name : shipped_names()) {
        SCOPED_TRACE(name);
        ship(name);
        const SynthDefinition d = definition(name);
        {
            sim::Machine m;
            m.set_sandbox(dir);
            ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
            std::string said = load_from_menu(m, lower(name), {"c", "y"});
            EXPECT_EQ(std::memcmp(&current_definition(), &d, sizeof d), 0);
            size_t loaded = said.find(" File red successfully. ");
            ASSERT_NE(loaded, std::string::npos) << said;
            // A synthesizer started again knows no rate: the start sends the
            // configuration's (here the definition's own).
            EXPECT_NE(said.find(start_bytes(d, true), loaded), std::string::npos) << said;
        }
        {
            sim::Machine m;
            m.set_sandbox(dir);
            ASSERT_EQ(m.start_orvo("other 1"), sim::ProgramState::resident);
            const uint16_t rate_before = speech_rate;
            std::string said = load_from_menu(m, lower(name) + ".def", {"s"});
            EXPECT_EQ(std::memcmp(&current_definition(), &d, sizeof d), 0);
            EXPECT_NE(said.find(start_bytes(d, d.default_rate != rate_before)), std::string::npos) << said;
            EXPECT_EQ(speech_rate, d.default_rate);
        }
    }
}

TEST_F(ShippedTest, EachConfigurationIsWhatOrvoSavesRightAfterStartingWithIt) {
    for (const std::string& name : shipped_names()) {
        SCOPED_TRACE(name);
        ship(name);
        sim::Machine m;
        m.set_sandbox(dir);
        ASSERT_EQ(m.start_orvo(lower(name)), sim::ProgramState::resident) << m.console();
        m.run_in_program([] { EXPECT_EQ(write_config("SAVED.CFG"), 1); });
        std::ifstream a(fs::path(dir) / (name + ".CFG"), std::ios::binary), b(fs::path(dir) / "saved.cfg", std::ios::binary);
        std::stringstream shipped, saved;
        shipped << a.rdbuf();
        saved << b.rdbuf();
        EXPECT_TRUE(shipped.str() == saved.str()) << "the shipped configuration differs from Orvo's own save";
    }
}

TEST_F(ShippedTest, TheRateSetWithTheKeysComesBackFromASavedConfiguration) {
    int tried = 0;
    for (const std::string& name : shipped_names()) {
        SCOPED_TRACE(name);
        ship(name);
        SynthDefinition d = definition(name);
        // Definitions that step the rate themselves keep no number of it.
        if (d.faster_text[0] || d.rate_step == 0 || d.default_rate + 2 * d.rate_step > d.rate_max) continue;
        tried++;
        const uint16_t faster = (uint16_t)(d.default_rate + 2 * d.rate_step);
        {
            sim::Machine m;
            m.set_sandbox(dir);
            ASSERT_EQ(m.start_orvo(lower(name)), sim::ProgramState::resident);
            std::vector<uint16_t> keys;
            m.start_application(sim::apps::key_reader(&keys));
            for (int i = 0; i < 2; i++) {
                m.key("alt+KP_Add");
                m.ticks(1);
                m.run();
            }
            ASSERT_EQ(speech_rate, faster);
            m.run_in_program([] { EXPECT_EQ(write_config("FASTER.CFG"), 1); });
        }
        sim::Machine m;
        m.set_sandbox(dir);
        ASSERT_EQ(m.start_orvo("faster"), sim::ProgramState::resident);
        EXPECT_EQ(speech_rate, faster);
        d.default_rate = faster;
        const std::string expected = start_bytes(d, true);
        EXPECT_EQ(m.serial_output(d.port <= 3 ? d.port : 0).substr(0, expected.size()), expected);
    }
    EXPECT_GT(tried, 0);
}

TEST_F(ShippedTest, EachDefinitionSavedFromTheDiskMenuLoadsBackTheSame) {
    // D, S, a name, S: the text form; then D, L, the name, S loads it again.
    // DECEXT.DEF's stop text ends in a backslash.
    for (const std::string& name : shipped_names()) {
        SCOPED_TRACE(name);
        ship(name);
        const SynthDefinition d = definition(name);
        sim::Machine m;
        m.set_sandbox(dir);
        ASSERT_EQ(m.start_orvo(lower(name)), sim::ProgramState::resident);
        m.key("S");
        type(m, "again.def");
        m.key("Return");
        m.key("s");
        m.run_in_program([&] {
            review_loop_depth = 1;
            disk_menu(0);
            review_loop_depth = 0;
        });
        ASSERT_TRUE(fs::exists(fs::path(dir) / "again.def"));
        // Fields of the text form changed, so that the load must bring them back.
        std::strcpy(current_definition().name, "changed");
        std::strcpy(current_definition().stop_text, "x");
        std::strcpy(current_definition().end_phrase_text, "y");
        current_definition().rate_max = 77;
        current_definition().line_control = 0;
        std::string said = load_from_menu(m, "again.def", {"s"});
        EXPECT_EQ(said.find(" Error "), std::string::npos) << said;
        EXPECT_EQ(std::memcmp(&current_definition(), &d, sizeof d), 0);
        fs::remove(fs::path(dir) / "again.def");
    }
}

// Every shipped configuration reads new text from the start: a line a
// program prints without the BIOS is heard.
TEST_F(ShippedTest, EachReadsNewTextFromTheStart) {
    for (const std::string& name : shipped_names()) {
        SCOPED_TRACE(name);
        ship(name);
        sim::Machine m;
        m.set_sandbox(dir);
        ASSERT_EQ(m.start_orvo(lower(name) + " 1"), sim::ProgramState::resident) << m.console();
        std::vector<std::string> lines;
        m.start_application(sim::apps::prompt(&lines));
        m.ticks(20);
        m.run();
        m.clear_output();
        m.write_direct("\r\nprinted by a program\r\n");
        m.ticks(40);
        m.run();
        EXPECT_NE(m.serial_output(0).find("printed by a program"), std::string::npos) << m.serial_output(0);
    }
}
