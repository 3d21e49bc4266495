#include "speech/synth_definition.h"

#include <stddef.h>

#include "platform/platform.h"
#include "speech/speech_state.h"

// The record is exchanged byte for byte with configuration files.
static_assert(offsetof(SynthDefinition, name) == 0, "name");
static_assert(offsetof(SynthDefinition, init_text) == 16, "init_text");
static_assert(offsetof(SynthDefinition, stop_text) == 96, "stop_text");
static_assert(offsetof(SynthDefinition, spare_text_a) == 108, "spare_text_a");
static_assert(offsetof(SynthDefinition, spare_text_b) == 120, "spare_text_b");
static_assert(offsetof(SynthDefinition, end_phrase_text) == 132, "end_phrase_text");
static_assert(offsetof(SynthDefinition, rate_preset_text) == 140, "rate_preset_text");
static_assert(offsetof(SynthDefinition, spare_text_c) == 167, "spare_text_c");
static_assert(offsetof(SynthDefinition, line_control) == 176, "line_control");
static_assert(offsetof(SynthDefinition, caps_on_text) == 177, "caps_on_text");
static_assert(offsetof(SynthDefinition, caps_off_text) == 186, "caps_off_text");
static_assert(offsetof(SynthDefinition, reserved_a) == 195, "reserved_a");
static_assert(offsetof(SynthDefinition, port) == 196, "port");
static_assert(offsetof(SynthDefinition, rate_min) == 198, "rate_min");
static_assert(offsetof(SynthDefinition, rate_max) == 200, "rate_max");
static_assert(offsetof(SynthDefinition, spare_word_a) == 202, "spare_word_a");
static_assert(offsetof(SynthDefinition, spare_word_b) == 204, "spare_word_b");
static_assert(offsetof(SynthDefinition, default_rate) == 206, "default_rate");
static_assert(offsetof(SynthDefinition, rate_step) == 208, "rate_step");
static_assert(offsetof(SynthDefinition, rate_prefix) == 209, "rate_prefix");
static_assert(offsetof(SynthDefinition, rate_suffix) == 221, "rate_suffix");
static_assert(offsetof(SynthDefinition, faster_text) == 233, "faster_text");
static_assert(offsetof(SynthDefinition, slower_text) == 242, "slower_text");
static_assert(offsetof(SynthDefinition, spare_byte) == 251, "spare_byte");
static_assert(offsetof(SynthDefinition, ctrl_plus_text) == 252, "ctrl_plus_text");
static_assert(offsetof(SynthDefinition, ctrl_minus_text) == 261, "ctrl_minus_text");
static_assert(offsetof(SynthDefinition, xon_xoff) == 270, "xon_xoff");
static_assert(offsetof(SynthDefinition, reset_text) == 272, "reset_text");
static_assert(offsetof(SynthDefinition, ctrl_shift_plus_text) == 281, "ctrl_shift_plus_text");
static_assert(offsetof(SynthDefinition, ctrl_shift_minus_text) == 297, "ctrl_shift_minus_text");
static_assert(offsetof(SynthDefinition, alt_shift_plus_text) == 313, "alt_shift_plus_text");
static_assert(offsetof(SynthDefinition, alt_shift_minus_text) == 329, "alt_shift_minus_text");
static_assert(offsetof(SynthDefinition, reserved_b) == 345, "reserved_b");

// ESC is written as an octal escape: a hex escape would swallow the letters
// A to F that follow it.
#define ESC "\033"

RESIDENT SynthDefinition synth_definitions[synth_slot_count] = {
    {
        /* name */ "accent mini",
        /* init_text */ ESC "YX" ESC "YZ" ESC "A3" ESC "R9" ESC "=B" ESC "Op" ESC "=F"
                        "  Orvo and accent mini, ready.",
        /* stop_text */ ESC "=x",
        /* spare_text_a */ ESC "OP",
        /* spare_text_b */ ESC "Op",
        /* end_phrase_text */ ".\r ",
        /* rate_preset_text */ {ESC "R4", ESC "R9", ESC "Rf"},
        /* spare_text_c */ "",
        /* line_control */ 0xE2,
        /* caps_on_text */ ESC "V7",
        /* caps_off_text */ ESC "V5",
        /* reserved_a */ 0,
        /* port */ 6,
        /* rate_min */ 0,
        /* rate_max */ 15,
        /* spare_word_a */ 0,
        /* spare_word_b */ 9,
        /* default_rate */ 13,
        /* rate_step */ 1,
        /* rate_prefix */ ESC "R",
        /* rate_suffix */ "",
        /* faster_text */ ESC "+R",
        /* slower_text */ ESC "-R",
        /* spare_byte */ 5,
        /* ctrl_plus_text */ ESC "+A",
        /* ctrl_minus_text */ ESC "-A",
        /* xon_xoff */ 0,
        /* reset_text */ ESC "=X",
        /* ctrl_shift_plus_text */ ESC "+P",
        /* ctrl_shift_minus_text */ ESC "-P",
        /* alt_shift_plus_text */ ESC "+V",
        /* alt_shift_minus_text */ ESC "-V",
        /* reserved_b */ {0},
    },
    {
        /* name */ "other",
        /* init_text */ " Orvo and other synthesizer, ready.\r",
        /* stop_text */ "",
        /* spare_text_a */ "",
        /* spare_text_b */ "",
        /* end_phrase_text */ "\r ",
        /* rate_preset_text */ {"", "", ""},
        /* spare_text_c */ "",
        /* line_control */ 0xE2,
        /* caps_on_text */ " cap ",
        /* caps_off_text */ "",
        /* reserved_a */ 0,
        /* port */ 0,
        /* rate_min */ 0,
        /* rate_max */ 0,
        /* spare_word_a */ 0,
        /* spare_word_b */ 0,
        /* default_rate */ 0,
        /* rate_step */ 0,
        /* rate_prefix */ "",
        /* rate_suffix */ "",
        /* faster_text */ "",
        /* slower_text */ "",
        /* spare_byte */ 0,
        /* ctrl_plus_text */ "",
        /* ctrl_minus_text */ "",
        /* xon_xoff */ 1,
        /* reset_text */ "",
        /* ctrl_shift_plus_text */ "",
        /* ctrl_shift_minus_text */ "",
        /* alt_shift_plus_text */ "",
        /* alt_shift_minus_text */ "",
        /* reserved_b */ {0},
    },
};

#undef ESC

RESIDENT uint16_t current_synth = synth_other;
RESIDENT uint8_t is_dectalk = 0;
RESIDENT uint8_t is_accent_mini = 0;
RESIDENT uint16_t configured_rate = rate_unknown;

SynthDefinition& current_definition() {
    // current_synth can come from outside (a later start, a patched image):
    // an out-of-range value falls back to the other slot rather than reading
    // past the table.
    if (current_synth >= synth_slot_count) return synth_definitions[synth_other];
    return synth_definitions[current_synth];
}
