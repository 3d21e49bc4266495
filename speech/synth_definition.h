// Synthesizer definitions: one record of texts and numbers per device.
#pragma once

#include <stdint.h>

// Holds the texts, port settings and rate limits that the speech routines and port driver read
// through current_definition. Configuration files carry the same bytes, so field order and sizes
// must stay fixed. A text may fill its field without a terminator, so reads must stop at the field
// size, as send_field does.
struct SynthDefinition {
    char name[16];
    char init_text[80];
    char stop_text[12];
    char spare_text_a[12];
    char spare_text_b[12];
    char end_phrase_text[8];
    char rate_preset_text[3][9];
    char spare_text_c[9];
    uint8_t line_control;
    char caps_on_text[9];
    char caps_off_text[9];
    uint8_t reserved_a;
    uint16_t port;
    uint16_t rate_min;
    uint16_t rate_max;
    uint16_t spare_word_a;
    uint16_t spare_word_b;
    uint16_t default_rate;
    uint8_t rate_step;
    char rate_prefix[12];
    char rate_suffix[12];
    char faster_text[9];
    char slower_text[9];
    uint8_t spare_byte;
    char ctrl_plus_text[9];
    char ctrl_minus_text[9];
    uint16_t xon_xoff;
    char reset_text[9];
    char ctrl_shift_plus_text[16];
    char ctrl_shift_minus_text[16];
    char alt_shift_plus_text[16];
    char alt_shift_minus_text[16];
    uint8_t reserved_b[19];
} __attribute__((packed));

static_assert(sizeof(SynthDefinition) == 364, "SynthDefinition is stored byte for byte");

enum : uint16_t { synth_accent_mini = 0, synth_other = 1, synth_slot_count = 2 };

extern SynthDefinition synth_definitions[synth_slot_count];
extern uint16_t current_synth;
// start_synthesizer sets this from the record's name; set_rate then writes rates in decimal
// instead of hexadecimal.
extern uint8_t is_dectalk;
extern uint8_t is_accent_mini;

// The definition selected by current_synth.
SynthDefinition& current_definition();

// The rate a configuration brought, which the next start of the
// synthesizer sets in place of the definition's default when the
// definition's range holds it; rate_unknown when there is none.
extern uint16_t configured_rate;
