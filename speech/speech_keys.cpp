#include "speech/speech_keys.h"

#include "platform/platform.h"
#include "platform/shared_state.h"
#include "platform/text.h"
#include "speech/beeper.h"
#include "speech/speech.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"

// Held while the reader is off. The tick tests it beside tick_busy, so a mode
// key that interrupts a background pass holding tick_busy takes the lock at
// once instead of waiting for a pass that cannot go on underneath it.
RESIDENT uint16_t reader_lock = 0;

RESIDENT void (*stop_running_reading)() = nullptr;

// One busy byte per sending handler, against a repeat of its key arriving in
// a nested keyboard interrupt while it sends.
RESIDENT uint8_t ctrl_plus_busy = 0;
RESIDENT uint8_t ctrl_minus_busy = 0;
RESIDENT uint8_t ctrl_shift_plus_busy = 0;
RESIDENT uint8_t ctrl_shift_minus_busy = 0;
RESIDENT uint8_t alt_shift_plus_busy = 0;
RESIDENT uint8_t alt_shift_minus_busy = 0;
RESIDENT uint8_t faster_busy = 0;
RESIDENT uint8_t slower_busy = 0;
RESIDENT uint8_t preset_busy = 0;
RESIDENT uint8_t set_rate_busy = 0;

enum : uint16_t { rate_text_size = 8 };  // "65535" and its terminator
RESIDENT char rate_text[rate_text_size] = "";

namespace {

template <typename T>
uint16_t flip(T& option) {
    option = option ? 0 : 1;
    tones(option ? 1 : 2);
    return 1;
}

template <size_t N>
uint16_t send_sequence(uint8_t& busy, const char (&text)[N]) {
    if (busy) return 0;
    busy = 1;
    // Sent even while cell speech is muted.
    uint16_t saved_muted = cell_speech_muted;
    cell_speech_muted = 0;
    if (text[0]) send_field(text);
    cell_speech_muted = saved_muted;
    busy = 0;
    return 1;
}

}  // namespace

uint16_t toggle_phonetic(uint16_t) { return flip(phonetic_mode); }
uint16_t toggle_letter_by_letter(uint16_t) { return flip(letter_by_letter); }
uint16_t toggle_punctuation(uint16_t) { return flip(punctuation_names); }
uint16_t toggle_space_names(uint16_t) { return flip(name_spaces); }
uint16_t toggle_caps_marking(uint16_t) { return flip(caps_marking); }
uint16_t toggle_key_echo(uint16_t) { return flip(key_echo); }
uint16_t toggle_screen_write_echo(uint16_t) { return flip(screen_write_echo); }
uint16_t toggle_high_characters(uint16_t) { return flip(speak_high_characters); }
uint16_t toggle_attribute_changes(uint16_t) { return flip(announce_attribute_changes); }
uint16_t toggle_click_on_stop(uint16_t) { return flip(click_on_stop); }
uint16_t toggle_shift_silences(uint16_t) { return flip(shift_silences); }
uint16_t toggle_index_pacing(uint16_t) { return flip(index_pacing); }
uint16_t toggle_flow_control(uint16_t) {
    // A packed field: flipped through a copy.
    uint16_t option = current_definition().xon_xoff;
    flip(option);
    current_definition().xon_xoff = option;
    return 1;
}

uint16_t ctrl_plus_key(uint16_t) { return send_sequence(ctrl_plus_busy, current_definition().ctrl_plus_text); }
uint16_t ctrl_minus_key(uint16_t) { return send_sequence(ctrl_minus_busy, current_definition().ctrl_minus_text); }
uint16_t ctrl_shift_plus_key(uint16_t) {
    return send_sequence(ctrl_shift_plus_busy, current_definition().ctrl_shift_plus_text);
}
uint16_t ctrl_shift_minus_key(uint16_t) {
    return send_sequence(ctrl_shift_minus_busy, current_definition().ctrl_shift_minus_text);
}
uint16_t alt_shift_plus_key(uint16_t) {
    return send_sequence(alt_shift_plus_busy, current_definition().alt_shift_plus_text);
}
uint16_t alt_shift_minus_key(uint16_t) {
    return send_sequence(alt_shift_minus_busy, current_definition().alt_shift_minus_text);
}

void set_rate(uint16_t rate) {
    if (rate == speech_rate || set_rate_busy) return;
    set_rate_busy = 1;
    uint16_t saved_muted = cell_speech_muted;
    cell_speech_muted = 0;
    if (is_dectalk)
        decimal_text(rate_text, sizeof rate_text, rate);
    else
        hex_text(rate_text, sizeof rate_text, rate);
    tone();
    SynthDefinition& def = current_definition();
    send_field(def.rate_prefix);
    send_field(rate_text);
    send_field(def.rate_suffix);
    speech_rate = rate;
    cell_speech_muted = saved_muted;
    set_rate_busy = 0;
}

uint16_t faster(uint16_t) {
    if (faster_busy) return 0;
    faster_busy = 1;
    uint16_t saved_muted = cell_speech_muted;
    cell_speech_muted = 0;
    SynthDefinition& def = current_definition();
    if (def.faster_text[0]) {
        send_field(def.faster_text);
    } else {
        // Computed wide, so a step past 65535 is refused rather than wrapped.
        uint32_t rate = (uint32_t)speech_rate + def.rate_step;
        if (rate <= def.rate_max) set_rate((uint16_t)rate);
    }
    cell_speech_muted = saved_muted;
    faster_busy = 0;
    return 1;
}

uint16_t slower(uint16_t) {
    if (slower_busy) return 0;
    slower_busy = 1;
    uint16_t saved_muted = cell_speech_muted;
    cell_speech_muted = 0;
    SynthDefinition& def = current_definition();
    if (def.slower_text[0]) {
        send_field(def.slower_text);
    } else if ((uint32_t)speech_rate >= (uint32_t)def.rate_min + def.rate_step) {
        set_rate((uint16_t)(speech_rate - def.rate_step));
    }
    cell_speech_muted = saved_muted;
    slower_busy = 0;
    return 1;
}

uint16_t next_preset_rate(uint16_t) {
    if (preset_busy) return 1;
    preset_busy = 1;
    uint16_t saved_muted = cell_speech_muted;
    cell_speech_muted = 0;
    uint16_t used = 0;
    if (!is_accent_mini) {
        speech_rate = (uint16_t)((speech_rate + 1) % 3);
        tones((uint16_t)(speech_rate + 1));
        send_field(current_definition().rate_preset_text[speech_rate]);
        used = 1;
    }
    cell_speech_muted = saved_muted;
    preset_busy = 0;
    return used;
}

uint16_t restart_synthesizer(uint16_t) {
    stop_speech(0);
    SynthDefinition& def = current_definition();
    send_field(def.reset_text);
    end_phrase();
    // As sent at the start: its control sequences go out whole whatever the
    // speech modes (letter by letter would spell them).
    send_field(def.init_text);
    end_phrase();
    // Only a reading that runs is stopped; a request left set would cancel
    // the next one as soon as it started.
    if (stop_running_reading) stop_running_reading();
    return 1;
}

namespace {

void reader_mode_changed() {
    tones((uint16_t)(reader_mode + 1));
    reader_lock = reader_mode == 0 ? 1 : 0;
}

}  // namespace

uint16_t reader_mode_up(uint16_t) {
    if (review_loop_depth != 0) return 1;
    reader_mode = (uint16_t)((reader_mode + 1) % 3);
    reader_mode_changed();
    return 1;
}

uint16_t reader_mode_down(uint16_t) {
    if (review_loop_depth != 0) return 1;
    reader_mode = (uint16_t)(reader_mode == 0 || reader_mode > 2 ? 2 : reader_mode - 1);
    reader_mode_changed();
    return 1;
}
