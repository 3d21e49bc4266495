#include "core/keyboard_hook.h"

#include "platform/bios_calls.h"
#include "platform/saved_vectors.h"
#include "review/reading_engine.h"
#include "speech/speech.h"
#include "speech/speech_keys.h"
#include "speech/speech_state.h"
#include "windows/new_text.h"

RESIDENT uint16_t last_shift_state = 0;

namespace {

enum : uint8_t { keyboard_acknowledge = 0x80, shift_key_bits = 0x0F };

// Tells the keyboard its byte was taken and ends the interrupt, which is
// otherwise the BIOS handler's job.
void acknowledge_key() {
    uint8_t b = port_in(port_b);
    port_out(port_b, (uint8_t)(b | keyboard_acknowledge));
    port_out(port_b, b);
    send_end_of_interrupt();
}

// For each scan code, one bit for each group of shift states some row of
// the table asks for it with: a key no row matches is known in a few
// instructions.
RESIDENT uint8_t hot_key_shift_states[hot_key_scan_limit] = {};

bool may_be_hot_key(uint8_t scan_code, uint8_t shift_state) {
    if (scan_code >= hot_key_scan_limit) return false;
    return hot_key_shift_states[scan_code] & shift_group_bit(shift_state & shift_key_bits);
}

// The shift key silences speech: called once the key's byte is taken.
void shift_changed_silence(uint8_t shift_state) {
    stop_speech(0);
    if (shift_state & shift_right) abort_text = 1;
}

}  // namespace

void prepare_hot_keys() {
    for (const HotKeyEntry* row = hot_key_table; !is_end_row(*row); row++) {
        uint8_t code = hot_key_scan(*row);
        for (uint8_t n = stored_scan_span((uint8_t)row->shift_mask); n; n--, code++)
            if (code < hot_key_scan_limit) hot_key_shift_states[code] |= shift_group_bit(row->shift_mask & shift_key_bits);
    }
}

uint16_t dispatch_hot_key(const HotKeyEntry* table, uint16_t scan_code, uint16_t shift_state) {
    uint16_t mask = (uint16_t)(shift_state & shift_key_bits);
    for (const HotKeyEntry* row = table; !is_end_row(*row); row++) {
        if (!hot_key_row_takes(hot_key_scan(*row), (uint8_t)row->shift_mask, scan_code, mask)) continue;
        // With the reader off, only the key that turns it back on acts.
        if (reader_mode == 0 && !is_handler(*row, reader_mode_up)) return 0;
        if (shift_silences == 1) silence(0);
        // An abort meant for the interrupted text is kept for it, not spent
        // on the first thing the handler itself says.
        uint16_t pending_abort = abort_text;
        abort_text = 0;
        disable_interrupts();
        uint16_t result = key_handler(*row)(scan_code);
        enable_interrupts();
        if (pending_abort) abort_text = 1;
        return result;
    }
    return 0;
}

void keyboard_hook(Regs& r) {
    // A key arriving while a hot key runs is passed on unexamined: never
    // lost, but it cannot act as a hot key.
    if (keyboard_busy) {
        call_far(saved_vectors[saved_keyboard], r);
        return;
    }
    keyboard_busy = 1;
    enable_interrupts();

    uint8_t scan_code = port_in(keyboard_data_port);
    uint8_t shift_state = bios_shift_state();
    bool silence_now = shift_silences == 1 && shift_state != last_shift_state;
    // A key press ends the reading of new text: its stop goes with the
    // shift key's silence, at the same safe points.
    bool cut_new_text = new_text_key(scan_code);
    // Kept up to date with the option off too, so switching it on does not
    // count as a change.
    last_shift_state = shift_state;

    // A byte no row matches (releases, prefixes, shift keys, keys without
    // their hot-key shifts) goes on at once, before anything slow: DOSBox's
    // keyboard puts its next queued byte into the data port soon after a
    // read, and a BIOS that reads the port late takes that byte instead of
    // this one, so a key typed ahead is lost. Its silence comes after.
    if (may_be_hot_key(scan_code, shift_state)) {
        if (silence_now) shift_changed_silence(shift_state);
        if (cut_new_text && !silence_now) stop_speech(0);
        silence_now = cut_new_text = false;
        // A hot key's byte never reaches the BIOS, so the BIOS would take
        // the next one (a Ctrl or Alt release, which may come while the
        // handler still speaks and goes straight on to it) as a grey key's
        // and leave the shift held: the prefix ends before the handler runs,
        // as the BIOS would have ended it, and stands again for a key that
        // turns out to be no hot key after all.
        uint8_t flags = peek8(bios_data_segment, bios_keyboard_flags_offset);
        if (flags & keyboard_flag_e0)
            poke8(bios_data_segment, bios_keyboard_flags_offset, (uint8_t)(flags & ~keyboard_flag_e0));
        if (dispatch_hot_key(hot_key_table, scan_code, shift_state) != 0) {
            acknowledge_key();
            disable_interrupts();
            keyboard_busy = 0;
            return;
        }
        if (flags & keyboard_flag_e0)
            poke8(bios_data_segment, bios_keyboard_flags_offset,
                  (uint8_t)(peek8(bios_data_segment, bios_keyboard_flags_offset) | keyboard_flag_e0));
    }
    disable_interrupts();
    keyboard_busy = 0;
    // The BIOS reads the same byte from the port, stores the key and ends
    // the interrupt.
    call_far(saved_vectors[saved_keyboard], r);
    if (!silence_now && !cut_new_text) return;
    keyboard_busy = 1;
    if (silence_now)
        shift_changed_silence(shift_state);
    else
        stop_speech(0);
    disable_interrupts();
    keyboard_busy = 0;
}
