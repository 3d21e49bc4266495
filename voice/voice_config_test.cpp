// ORVO voice 1 in the simulated PC, with the shipped VOICE.CFG: what Orvo
// sends on COM1, read by orvo-voice's decoder, as each speech key is pressed.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bios_calls.h"
#include "platform/sim/machine.h"
#include "speech/synth_definition.h"
#include "voice/decoder.h"
#include "voice/definition_file.h"

namespace {

using namespace voice;

// Stands in for the Speaker: keeps the phrases in order and counts the stops, so a test can look
// at both.
struct Heard : PhraseSink {
    std::vector<Phrase> phrases;
    int stops = 0;
    void phrase(Phrase&& p) override { phrases.push_back(std::move(p)); }
    void stop() override { stops++; }
};

// Bytes go from the simulated COM1 through the decoder into heard. The decoder reports to heard,
// which is declared before it and so is destroyed after it.
struct VoiceOnCom1 : ::testing::Test {
    std::string dir;
    sim::Machine m;
    std::vector<std::string> lines_read;
    SynthDefinition def;
    Heard heard;
    std::unique_ptr<DefinitionDecoder> decoder;
    size_t taken = 0;

    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the finished name over
        // the X characters.
        char pattern[] = "/tmp/orvo_voice_cfg_XXXXXX";
        dir = mkdtemp(pattern);
        std::ifstream in(VOICE_CFG_PATH, std::ios::binary);
        ASSERT_TRUE(in) << "VOICE.CFG (made by orvo-cfg from synths/VOICE.DEF) is missing";
        std::ofstream(dir + "/VOICE.CFG", std::ios::binary) << in.rdbuf();
        std::string error;
        // The decoder works from the text definition while the simulated program loads the .CFG
        // copy, so the tests also show that the two agree.
        ASSERT_TRUE(load_definition_file(VOICE_DEF_PATH, def, error)) << error;
        m.set_sandbox(dir);
        decoder = std::make_unique<DefinitionDecoder>(heard, def);
    }
    void TearDown() override { system(("rm -rf " + dir).c_str()); }

    // What COM1 has received since the last look, through the decoder.
    void listen() {
        // The output is taken as everything sent since the start, so the bytes already decoded are
        // skipped: with 40 taken and 52 there, the last 12 are fed.
        std::string out = m.serial_output(0);
        decoder->feed((const uint8_t*)out.data() + taken, out.size() - taken);
        taken = out.size();
    }
    // The key's output has been decoded by the time this returns, so settings and stops can be
    // compared straight after it. Text without a phrase end may still need a flush.
    void press(const std::string& key) {
        m.key(key);
        m.ticks(1);
        m.run();
        listen();
    }
};

}  // namespace

TEST_F(VoiceOnCom1, TheShippedConfigurationHoldsTheShippedDefinition) {
    ASSERT_EQ(m.start_orvo("voice 1"), sim::ProgramState::resident);
    SynthDefinition& loaded = synth_definitions[current_synth];
    // The text form carries every field but the spare ones.
    EXPECT_STREQ(loaded.name, def.name);
    EXPECT_STREQ(loaded.init_text, def.init_text);
    EXPECT_STREQ(loaded.stop_text, def.stop_text);
    EXPECT_EQ(loaded.port, 0);
    EXPECT_EQ(loaded.line_control, 0xE3);
    EXPECT_EQ(loaded.xon_xoff, 1);
    EXPECT_EQ(loaded.rate_max, def.rate_max);
    // The same value as in the record, now read from the simulated port, which shows that the
    // setting got as far as the hardware.
    EXPECT_EQ(m.serial_line_control(0), 0xE3);
}

TEST_F(VoiceOnCom1, OrvoStartsSpeakingAndEverySpeechKeyActsOnTheVoice) {
    ASSERT_EQ(m.start_orvo("voice 1"), sim::ProgramState::resident);
    m.start_application(sim::apps::prompt(&lines_read));
    listen();
    // Hands over text still held for want of a phrase end, so the ready message is complete before
    // it is looked at.
    decoder->flush();
    ASSERT_FALSE(heard.phrases.empty());
    EXPECT_EQ(heard.phrases[0].text, "Orvo and voice synthesizer, ready.");
    // Kept for the end of the test, where a restart has to bring back exactly these values.
    const Settings start = heard.phrases[0].settings;
    EXPECT_EQ(start.rate, 200);

    // The member pointer lets one loop check four different settings. Only the direction is
    // compared, so the size of a step can change in the definition without breaking the test.
    struct Key {
        const char* key;
        int Settings::*field;
        int change;  // sign of the change
    } keys[] = {
        {"alt+KP_Add", &Settings::rate, +1},
        {"alt+KP_Subtract", &Settings::rate, -1},
        {"ctrl+KP_Add", &Settings::volume, +1},
        {"ctrl+KP_Subtract", &Settings::volume, -1},
        {"ctrl+shift+KP_Add", &Settings::pitch, +1},
        {"ctrl+shift+KP_Subtract", &Settings::pitch, -1},
        {"alt+shift+KP_Add", &Settings::range, +1},
        {"alt+shift+KP_Subtract", &Settings::range, -1},
    };
    for (const Key& k : keys) {
        Settings before = decoder->settings();
        press(k.key);
        Settings after = decoder->settings();
        int delta = after.*(k.field) - before.*(k.field);
        // Reduces the change to its sign: +20 becomes 1, -20 becomes -1, and a key without effect
        // gives 0 and fails.
        EXPECT_EQ(delta > 0 ? 1 : delta < 0 ? -1 : 0, k.change) << k.key;
    }
    // The preset key steps through the three preset rates.
    std::vector<int> rates;
    for (int i = 0; i < 3; i++) {
        press("ctrl+shift+r");
        rates.push_back(decoder->settings().rate);
    }
    // Sorted because the test does not fix which preset comes first, only that three presses reach
    // all three.
    std::sort(rates.begin(), rates.end());
    EXPECT_EQ(rates, (std::vector<int>{166, 266, 366}));

    // Stop.
    int stops = heard.stops;
    // Compared with the count just before, since earlier keys may have caused stops of their own.
    press("alt+KP_Insert");
    EXPECT_EQ(heard.stops, stops + 1);

    // Restart: the start values and the ready message again.
    press("alt+KP_Add");
    // Moves a second setting off its start value, so the comparison below cannot pass unless the
    // restart puts the settings back.
    press("ctrl+KP_Add");
    size_t phrases = heard.phrases.size();
    press("alt+shift+Escape");
    decoder->flush();
    // Makes sure that back() is a phrase spoken after the restart and not the first ready message
    // again.
    ASSERT_GT(heard.phrases.size(), phrases);
    EXPECT_EQ(heard.phrases.back().text, "Orvo and voice synthesizer, ready.");
    EXPECT_EQ(heard.phrases.back().settings, start);
}

namespace {

// A text that fills its whole field has no closing zero; strnlen stops at the field's size instead
// of reading into the next one.
std::string field_of(const char* f, size_t size) { return std::string(f, strnlen(f, size)); }

}  // namespace

// Each configuration gets a directory, a machine and a decoder of its own, and the decoder's
// settings are compared before and after groups of keys. A failed EXPECT names the configuration
// and goes on; a failed ASSERT ends the test for those that remain.
TEST(EveryShippedConfiguration, StopKeysCapitalsAndRestartsLeaveWhatTheUserSet) {
    // Each shipped configuration started as ORVO NAME 1; what COM1 gets is
    // read by the voice as that definition. Alt+Del sends the capitals-off
    // text whether capitals were on or not.
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(VOICE_CFG_DIR)) {
        if (e.path().extension() != ".CFG") continue;
        const std::string name = e.path().stem().string();
        char pattern[] = "/tmp/orvo_voice_cfg_XXXXXX";
        std::string dir = mkdtemp(pattern);
        std::filesystem::copy_file(e.path(), dir + "/" + name + ".CFG");
        SynthDefinition def;
        std::string error;
        ASSERT_TRUE(load_configuration_definition(e.path().string(), def, error)) << error;
        Heard heard;
        DefinitionDecoder decoder(heard, def);
        {
            // The block ends the machine before its sandbox directory is removed.
            sim::Machine m;
            m.set_sandbox(dir);
            size_t taken = 0;
            auto listen = [&] {
                std::string out = m.serial_output(0);
                decoder.feed((const uint8_t*)out.data() + taken, out.size() - taken);
                taken = out.size();
                // Finishes whatever is half read after each look. The same decoder is fed again
                // later, so the comparisons rely on its settings outliving an end of stream.
                decoder.end_of_stream();
            };
            auto press = [&](const std::string& key) {
                m.key(key);
                m.ticks(2);
                m.run();
                listen();
            };
            ASSERT_EQ(m.start_orvo(name + " 1"), sim::ProgramState::resident) << name;
            std::vector<std::string> lines;
            m.start_application(sim::apps::prompt(&lines));
            m.put_text(1, 3, "Read This Line With Capitals");
            listen();
            const Settings started = decoder.settings();
            // The user's own: louder and higher where the definition can.
            if (field_of(def.ctrl_plus_text, sizeof def.ctrl_plus_text).size()) press("ctrl+KP_Add");
            // An empty text means the definition has nothing to send for that key, so the key is
            // left out.
            if (field_of(def.ctrl_shift_plus_text, sizeof def.ctrl_shift_plus_text).size()) {
                press("ctrl+shift+KP_Add");
                press("ctrl+shift+KP_Add");
            }
            const Settings set = decoder.settings();
            // Several presses make a drift plain: a capitals-off text that lowered the pitch by 35
            // each time would have taken off up to 105 after three.
            for (int i = 0; i < 3; i++) press("alt+KP_Delete");
            EXPECT_EQ(decoder.settings(), set) << name << ": after three stop keys";
            press("ctrl+shift+c");  // capitals marked
            video_set_cursor(CursorPos{4, 2});
            press("alt+Return");
            // Cuts the reading short, perhaps between a capital's on and off texts; the second
            // reading must still end at the user's own values.
            press("alt+KP_Delete");
            press("alt+Return");
            m.ticks(40);
            m.run();
            listen();
            EXPECT_EQ(decoder.settings(), set) << name << ": after a line of capitals, cut short and read again";
            press("alt+shift+Escape");
            EXPECT_EQ(decoder.settings().rate, started.rate) << name << ": after a restart";
            // Only the rate is held against the start. This copy is taken so that the stop keys
            // after a restart are checked on every setting.
            const Settings restarted = decoder.settings();
            press("alt+KP_Delete");
            press("alt+KP_Delete");
            EXPECT_EQ(decoder.settings(), restarted) << name << ": stop keys after a restart";
        }
        std::filesystem::remove_all(dir);
    }
}
