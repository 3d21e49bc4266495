#include "core/keyboard_hook.h"

#include "core/installation.h"
#include "platform/bios_calls.h"
#include "review/reading_engine.h"
#include "speech/speech.h"
#include "speech/speech_keys.h"
#include "speech/speech_state.h"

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

// Scan codes of the hot-key table, one bit each.
RESIDENT uint8_t hot_key_scan_codes[16] = {};

bool may_be_hot_key(uint8_t scan_code) {
    if (scan_code & 0x80) return false;
    return (hot_key_scan_codes[scan_code >> 3] >> (scan_code & 7)) & 1;
}

}  // namespace

void prepare_hot_keys() {
    for (const HotKeyEntry* row = hot_key_table; row->key != 0 || row->shift_mask != 0; row++) {
        uint8_t code = (uint8_t)(row->key >> 8);
        if (code < 0x80) hot_key_scan_codes[code >> 3] |= (uint8_t)(1 << (code & 7));
    }
}

uint16_t dispatch_hot_key(const HotKeyEntry* table, uint16_t scan_code, uint16_t shift_state) {
    uint16_t mask = (uint16_t)(shift_state & shift_key_bits);
    for (const HotKeyEntry* row = table; row->key != 0 || row->shift_mask != 0; row++) {
        if ((row->key >> 8) != scan_code || row->shift_mask != mask) continue;
        // With the reader off, only the key that turns it back on acts.
        if (reader_mode == 0 && row->handler != reader_mode_up) return 0;
        if (shift_silences == 1) silence(0);
        // An abort meant for the interrupted text is kept for it, not spent
        // on the first thing the handler itself says.
        uint16_t pending_abort = abort_text;
        abort_text = 0;
        disable_interrupts();
        uint16_t result = row->handler(scan_code);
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
    if (shift_silences == 1 && shift_state != last_shift_state) {
        stop_speech(0);
        if (shift_state & shift_right) abort_text = 1;
    }
    // Kept up to date with the option off too, so switching it on does not
    // count as a change.
    last_shift_state = shift_state;

    // Bytes no row can match (releases, prefixes, shift keys, most letters)
    // go on at once: DOSBox's keyboard puts the next byte of a sequence (the
    // key after an E0, the letter after its shift) into the data port soon
    // after a read, and a BIOS that reads the port late takes that byte
    // instead of this one.
    uint16_t result = may_be_hot_key(scan_code) ? dispatch_hot_key(hot_key_table, scan_code, shift_state) : 0;
    if (result != 0) {
        acknowledge_key();
        disable_interrupts();
        keyboard_busy = 0;
        return;
    }
    disable_interrupts();
    keyboard_busy = 0;
    // The BIOS reads the same byte from the port, stores the key and ends
    // the interrupt.
    call_far(saved_vectors[saved_keyboard], r);
}
