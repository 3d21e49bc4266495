// The speech control keys: switches by their tones, rate and sequence keys by
// the bytes the synthesizer receives, the reader mode by its tones and by
// what the clock tick then does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/review_mode.h"
#include "core/timer_hook.h"
#include "platform/sim/machine.h"
#include "review/reading_engine.h"
#include "speech/beeper.h"
#include "speech/port_driver.h"
#include "speech/speech.h"
#include "speech/speech_keys.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"
#include "speech/synth_start.h"
#include "tests/resident_fixture.h"

namespace {

// The escape byte stands apart from the letters sent after it because a hex escape in a literal
// swallows the hex digits that follow: "\x1bA3" would be read as one oversized escape, not as ESC,
// A and 3.
const std::string esc = "\x1b";

using Pc = fixture::QuietPc;

// m refers into pc, so pc has to be declared first. The tests write straight into global speech
// state and into synth_definitions and put nothing back; they count on the Pc built for the next
// test to start again from the initial values.
struct KeysTest : ::testing::Test {
    Pc pc;
    sim::Machine& m = pc.m;
    SynthDefinition& other = synth_definitions[synth_other];
    // The accent mini as installation leaves it: started on LPT3.
    void start_accent_mini() {
        // The definition is chosen before the start, which works on the current one. Clearing the
        // output afterwards drops the start text, so printed() holds only what the key under test
        // sends.
        current_synth = synth_accent_mini;
        start_synthesizer();
        m.clear_output();
    }
    std::string printed() const { return m.printer_output(2); }
};

// value is a function and not a pointer to a flag because flow control is no plain global: it is a
// field of whichever definition is current.
struct Switch {
    const char* what;
    uint16_t (*handler)(uint16_t);
    uint16_t (*value)();
    uint16_t initial;
};

const Switch switches[] = {
    {"phonetic", toggle_phonetic, [] { return (uint16_t)phonetic_mode; }, 0},
    {"letter by letter", toggle_letter_by_letter, [] { return (uint16_t)letter_by_letter; }, 0},
    {"punctuation", toggle_punctuation, [] { return (uint16_t)punctuation_names; }, 0},
    {"space names", toggle_space_names, [] { return (uint16_t)name_spaces; }, 0},
    {"caps marking", toggle_caps_marking, [] { return (uint16_t)caps_marking; }, 0},
    {"key echo", toggle_key_echo, [] { return (uint16_t)key_echo; }, 0},
    {"screen write echo", toggle_screen_write_echo, [] { return (uint16_t)screen_write_echo; }, 1},
    {"high characters", toggle_high_characters, [] { return (uint16_t)speak_high_characters; }, 0},
    {"attribute changes", toggle_attribute_changes, [] { return (uint16_t)announce_attribute_changes; }, 0},
    {"click on stop", toggle_click_on_stop, [] { return (uint16_t)click_on_stop; }, 1},
    {"shift silences", toggle_shift_silences, [] { return (uint16_t)shift_silences; }, 0},
    {"index pacing", toggle_index_pacing, [] { return (uint16_t)index_pacing; }, 0},
    {"flow control", toggle_flow_control, [] { return (uint16_t)current_definition().xon_xoff; }, 1},
};

// A switch that starts at 0 goes to 1 with one tone, then back to 0 with two; one that starts at 1
// goes to 0 with two tones, then back to 1 with one. The tone count therefore follows the new
// state, not the number of the press.
TEST(SpeechSwitches, SoundOneToneOnAndTwoOff) {
    for (const Switch& s : switches) {
        sim::Machine m;  // built-in flow control on for the other definition
        EXPECT_EQ(s.value(), s.initial) << s.what;
        for (int press = 0; press < 2; press++) {
            size_t before = m.tones().size();
            EXPECT_EQ(s.handler(0), 1u) << s.what;
            uint16_t now = s.value();
            EXPECT_EQ(now, s.initial ? (press ? 1 : 0) : (press ? 0 : 1)) << s.what;
            EXPECT_EQ(m.tones().size() - before, now ? 1u : 2u) << s.what;
        }
    }
}

TEST_F(KeysTest, FlowControlOffSendsWithoutReceiveRequests) {
    // Flow control is turned on by hand first, so that the toggle has something to turn off. The
    // poll count then shows that the sender no longer asks the port for a received byte.
    other.xon_xoff = 1;
    toggle_flow_control(0);
    send_raw("ab");
    EXPECT_EQ(m.serial_output(0), "ab");
    EXPECT_EQ(m.serial_receive_polls(0), 0u);
}

struct SequenceKey {
    uint16_t (*handler)(uint16_t);
    const char* sent;  // after ESC, by the accent mini
};

const SequenceKey sequence_keys[] = {
    {ctrl_plus_key, "+A"},       {ctrl_minus_key, "-A"},       {ctrl_shift_plus_key, "+P"},
    {ctrl_shift_minus_key, "-P"}, {alt_shift_plus_key, "+V"}, {alt_shift_minus_key, "-V"},
};

// A sequence key has to get through the mute without lifting it for good, so the flag is checked
// again after the send. With a definition that lacks the text the handler still returns 1: the key
// counts as handled although no byte goes out.
TEST(SequenceKeys, SendTheirSequenceEvenWhileMuted) {
    for (const SequenceKey& k : sequence_keys) {
        Pc pc;
        current_synth = synth_accent_mini;
        cell_speech_muted = 1;
        EXPECT_EQ(k.handler(0), 1u) << k.sent;
        EXPECT_EQ(pc.m.printer_output(2), esc + k.sent) << k.sent;
        EXPECT_EQ(cell_speech_muted, 1u) << k.sent;
        EXPECT_TRUE(pc.m.tones().empty()) << k.sent;
        // The other definition has none of these texts.
        current_synth = synth_other;
        EXPECT_EQ(k.handler(0), 1u) << k.sent;
        EXPECT_EQ(pc.m.serial_output(0), "") << k.sent;
    }
}

TEST_F(KeysTest, ASequenceKeyRepeatedWhileItSendsIsNotRunAgain) {
    current_synth = synth_other;
    strcpy(other.ctrl_plus_text, "+a");
    // Starts at 9, a value the test does not expect from the handler, so that a 0 at the end
    // proves the nested call took place and was refused.
    uint16_t nested_result = 9;
    bool nested = false;
    // INT 14h function 1 sends one character, so the hook calls the key handler again in the
    // middle of its own send. The nested flag is set before that call; otherwise a handler that
    // did send again would re-enter the hook without end.
    m.hook_vector(0x14, [&](Regs& r) {
        if (r.ah() == 1 && !nested) {
            nested = true;
            nested_result = ctrl_plus_key(0);
        }
    });
    // Taken after the hook is in place, so that the saved entry leads through the hook.
    saved_serial_entry = m.vector(0x14);
    EXPECT_EQ(ctrl_plus_key(0), 1u);
    EXPECT_EQ(nested_result, 0u);
    EXPECT_EQ(m.serial_output(0), "+a");
}

// This synthesizer steps its rate itself on a relative sequence, so speech_rate stays at 13 and
// the click of the numeric rate keys is not heard.
TEST_F(KeysTest, TheAccentMiniRateKeysSendItsOwnSequences) {
    start_accent_mini();
    EXPECT_EQ(faster(0), 1u);
    EXPECT_EQ(slower(0), 1u);
    EXPECT_EQ(printed(), esc + "+R" + esc + "-R");
    EXPECT_EQ(speech_rate, 13u);
    EXPECT_TRUE(m.tones().empty());
}

struct RateCase {
    const char* what;
    uint16_t rate_min, rate_max;
    uint8_t rate_step;
    uint16_t start;
    uint16_t (*key)(uint16_t);
    uint8_t dectalk;
    const char* sent;
    uint16_t rate_after;
};

// A step that would leave the range is refused, not cut to the bound: 3 + 2 = 5 with a top of 4
// leaves 3. 0xFFFA + 10 is 65540, which wraps to 4 in 16 bits and would look valid, so it must be
// refused too. The number goes out in hexadecimal, 13 as d, except for a dectalk, which gets 13.
const RateCase rate_cases[] = {
    {"faster within the range", 0, 20, 2, 3, faster, 0, "[5]", 5},
    {"faster up to the top", 0, 5, 2, 3, faster, 0, "[5]", 5},
    {"faster past the top", 0, 4, 2, 3, faster, 0, "", 3},
    {"faster in hexadecimal", 0, 20, 10, 3, faster, 0, "[d]", 13},
    {"faster for a dectalk", 0, 20, 10, 3, faster, 1, "[13]", 13},
    {"faster past 65535", 0, 0xFFFF, 10, 0xFFFA, faster, 0, "", 0xFFFA},
    {"slower within the range", 0, 20, 2, 3, slower, 0, "[1]", 1},
    {"slower down to the bottom", 1, 20, 2, 3, slower, 0, "[1]", 1},
    {"slower below the bottom", 2, 20, 2, 3, slower, 0, "", 3},
    {"slower at 0", 0, 20, 1, 0, slower, 0, "", 0},
    {"a zero step sends nothing", 0, 20, 0, 3, faster, 0, "", 3},
};

TEST(RateKeys, StepTheNumericRateBetweenItsBounds) {
    for (const RateCase& c : rate_cases) {
        Pc pc;
        SynthDefinition& def = synth_definitions[synth_other];
        def.rate_min = c.rate_min;
        def.rate_max = c.rate_max;
        def.rate_step = c.rate_step;
        strcpy(def.rate_prefix, "[");
        strcpy(def.rate_suffix, "]");
        speech_rate = c.start;
        is_dectalk = c.dectalk;
        // The rate keys send through the mute as the sequence keys do, and the flag must still be
        // set afterwards.
        cell_speech_muted = 1;
        EXPECT_EQ(c.key(0), 1u) << c.what;
        EXPECT_EQ(pc.m.serial_output(0), c.sent) << c.what;
        EXPECT_EQ(speech_rate, c.rate_after) << c.what;
        EXPECT_EQ(pc.m.tones().size(), *c.sent ? 1u : 0u) << c.what;  // the rate click
        EXPECT_EQ(cell_speech_muted, 1u) << c.what;
    }
}

// An unchanged rate sends no bytes and makes no click, which is also why a zero step is silent.
// The largest 16-bit rate goes out as four hexadecimal digits.
TEST_F(KeysTest, SetRateToTheCurrentRateDoesNothing) {
    set_rate(speech_rate);
    EXPECT_EQ(m.serial_output(0), "");
    EXPECT_TRUE(m.tones().empty());
    set_rate(0xFFFF);
    EXPECT_EQ(m.serial_output(0), "ffff");
}

// The next preset is (rate + 1) modulo 3, so the initial 3 gives 4 mod 3 = 1, then 2, 0 and 1. The
// tones number one more than the index, which lets preset 0 be heard.
TEST_F(KeysTest, PresetRatesCycleWithTheirTones) {
    strcpy(other.rate_preset_text[0], "slow");
    strcpy(other.rate_preset_text[1], "mid");
    strcpy(other.rate_preset_text[2], "fast");
    // From the initial rate 3: 1, 2, 0, 1.
    const char* expected[] = {"mid", "fast", "slow", "mid"};
    const size_t expected_tones[] = {2, 3, 1, 2};
    std::string all;
    for (int i = 0; i < 4; i++) {
        size_t before = m.tones().size();
        EXPECT_EQ(next_preset_rate(0), 1u);
        all += expected[i];
        EXPECT_EQ(m.serial_output(0), all) << i;
        EXPECT_EQ(m.tones().size() - before, expected_tones[i]) << i;
    }
    // Faster now counts from the preset index.
    other.rate_max = 10;
    other.rate_step = 1;
    // The last preset left speech_rate at 1, so one step of 1 gives 2, within the top of 10.
    faster(0);
    EXPECT_EQ(m.serial_output(0), all + "2");
}

// A result of 0 hands the key on, since this definition has no preset texts to send; the rate and
// the tones stay untouched.
TEST_F(KeysTest, TheAccentMiniLetsThePresetKeyThrough) {
    start_accent_mini();
    EXPECT_EQ(next_preset_rate(0), 0u);
    EXPECT_EQ(printed(), "");
    EXPECT_TRUE(m.tones().empty());
    EXPECT_EQ(speech_rate, 13u);
}

TEST_F(KeysTest, RestartResetsAndReinitialisesTheSynthesizer) {
    start_accent_mini();
    // The init text goes out whole as at the start, whatever the modes:
    // spelled, its control sequences would be broken.
    letter_by_letter = 1;
    engine_stop_request = 0;
    EXPECT_EQ(restart_synthesizer(0), 1u);
    std::string init = esc + "YX" + esc + "YZ" + esc + "A3" + esc + "R9" + esc + "=B" + esc + "Op" + esc +
                       "=F  Orvo and accent mini, ready.";
    // The stop text goes out first, then the reset with its phrase end, then the init text with
    // another.
    EXPECT_EQ(printed(), esc + "=x" + esc + "=X.\r " + init + ".\r ");
    EXPECT_EQ(engine_stop_request, 0u) << "nothing was reading: no stop is left for the next reading";
    EXPECT_EQ(m.tones().size(), 1u);  // the stop click; no rate is sent
    EXPECT_EQ(m.serial_initialised(0), false);
}

// Up runs 2, 0, 1, 2 and down runs 2, 1, 0, 2, wrapping at both ends. Mode m sounds m + 1 tones,
// and reader_lock is set in mode 0 alone.
TEST_F(KeysTest, ReaderModeCyclesWithItsTones) {
    struct Step {
        uint16_t (*key)(uint16_t);
        uint16_t mode;
        uint16_t locked;
    };
    const Step steps[] = {
        {reader_mode_up, 0, 1}, {reader_mode_up, 1, 0}, {reader_mode_up, 2, 0},
        {reader_mode_down, 1, 0}, {reader_mode_down, 0, 1}, {reader_mode_down, 2, 0},
    };
    // The steps are relative to this mode, so the test gives up here if it differs.
    ASSERT_EQ(reader_mode, 2u);
    for (const Step& s : steps) {
        size_t before = m.tones().size();
        EXPECT_EQ(s.key(0), 1u);
        EXPECT_EQ(reader_mode, s.mode);
        EXPECT_EQ(m.tones().size() - before, s.mode + 1u) << s.mode;
        EXPECT_EQ(reader_lock, s.locked) << s.mode;
    }
}

// Inside the review loop the keys are still taken, with a result of 1, but neither the mode nor
// the tones change.
TEST_F(KeysTest, ReaderModeKeysDoNothingInTheReviewLoop) {
    review_loop_depth = 1;
    EXPECT_EQ(reader_mode_up(0), 1u);
    EXPECT_EQ(reader_mode_down(0), 1u);
    EXPECT_EQ(reader_mode, 2u);
    EXPECT_TRUE(m.tones().empty());
}

// The tick runs no background work while the reader is off, even when the
// mode key arrives while a background pass holds tick_busy.
int background_runs = 0;
void count_background() { background_runs++; }

TEST(ReaderMode, OffStopsTheBackgroundWorkOnTheTick) {
    sim::Machine m;
    m.start_orvo("other 1");
    std::vector<uint16_t> keys;
    m.start_application(sim::apps::key_reader(&keys));
    background_task = count_background;
    background_runs = 0;
    m.ticks(2);
    m.run();
    // Proves that the tick does run the task while the reader is on; without this, the later count
    // of 0 would mean nothing.
    ASSERT_GT(background_runs, 0);

    // The mode key arrives while tick_busy is held and the flag is released afterwards. Being off
    // must therefore be remembered apart from tick_busy, or the end of the pass would switch the
    // background work on again.
    tick_busy = 1;  // a pass in progress
    reader_mode_up(0);  // 2 -> 0: off
    tick_busy = 0;  // the pass ends
    background_runs = 0;
    m.ticks(3);
    m.run();
    EXPECT_EQ(background_runs, 0);

    reader_mode_up(0);  // 0 -> 1: on again
    m.ticks(2);
    m.run();
    EXPECT_GT(background_runs, 0);
}

}  // namespace
