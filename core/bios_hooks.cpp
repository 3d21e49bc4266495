#include "core/bios_hooks.h"

#include "core/installation.h"
#include "core/timer_hook.h"
#include "platform/bios_calls.h"
#include "review/reading_engine.h"
#include "speech/naming.h"
#include "speech/speech.h"
#include "speech/speech_state.h"
#include "windows/monitor.h"
#include "windows/window_table.h"

RESIDENT uint8_t screen_hook_busy = 0;
RESIDENT uint16_t last_key_read = 0;

void drive_hook(Regs& r) {
    // A counter, not a flag: nested or overlapping disk calls keep it above
    // zero until the outermost one returns.
    drive_busy++;
    call_far(saved_vectors[saved_disk], r);
    drive_busy--;
}

void screen_hook(Regs& r) {
    // Our own cursor query below comes back here while busy and goes
    // straight on to the BIOS.
    if (!screen_hook_busy) {
        screen_hook_busy = 1;
        uint8_t function = r.ah();
        uint8_t c = r.al();
        if (reader_mode != 0 && screen_write_echo == 1 && (function == 0x09 || function == 0x0E) &&
            (speak_high_characters == 1 || (c >= 0x20 && c <= 0x7F))) {
            CursorPos at = video_get_cursor();
            uint8_t column = (uint8_t)(at.column + 1), row = (uint8_t)(at.row + 1);
            const ScreenWindow& w = current_window_record();
            if (row >= w.top && row <= w.bottom && column >= w.left && column <= w.right) {
                // Spoken before the BIOS draws it; without letter by letter
                // the background task ends the phrase once echo falls silent.
                speak_char(c);
                if (letter_by_letter == 1) end_phrase();
                last_echo_time = bios_tick_count();
            }
        }
        screen_hook_busy = 0;
    }
    call_far(saved_vectors[saved_video], r);
}

namespace {

// The previous keyboard service with the caller's other registers. The BIOS
// takes interrupts inside its own calls; that is where keys arrive while we
// wait, so they are on for the call only.
uint16_t previous_service(const Regs& caller, uint16_t ax, bool& zero) {
    Regs r = caller;
    r.set_ax(ax);
    enable_interrupts();
    call_far(saved_vectors[saved_keyboard_service], r);
    disable_interrupts();
    zero = r.zero();
    return r.ax();
}

bool engine_feeds() { return engine_running && reader_mode != 0; }

// A check of the real keyboard whose answer is not wanted: while the engine
// has no key to give, keys and ticks are still served and time passes.
void idle_check(const Regs& caller) {
    bool zero;
    previous_service(caller, 0x0100, zero);
}

// Function 1 as the hook answers it.
uint16_t check_key(const Regs& caller, bool& zero) {
    if (engine_feeds()) {
        uint16_t key = engine_running(0x0100);
        if (key != 0) {
            zero = false;
            return key;
        }
        if (engine_running) {
            idle_check(caller);
            zero = true;
            return 0;
        }
    }
    return previous_service(caller, 0x0100, zero);
}

// Function 0 as the hook answers it, before echo. The wait is a run of
// checks as above, so that a reading started meanwhile takes over at any of
// them.
uint16_t read_key(const Regs& caller, bool& zero) {
    for (;;) {
        if (engine_feeds()) {
            uint16_t key = engine_running(0x0000);
            if (key != 0) {
                zero = false;
                return key;
            }
            if (engine_running) {
                idle_check(caller);
                continue;
            }
        }
        do
            check_key(caller, zero);
        while (zero);
        if (!engine_feeds()) return previous_service(caller, 0x0000, zero);
    }
}

void echo_key(uint16_t key) {
    uint8_t c = (uint8_t)key;
    if (c == 0) {
        speak_key_name((uint8_t)(key >> 8));
        return;
    }
    uint16_t punctuation = punctuation_names, translate = translate_chars;
    punctuation_names = 1;
    translate_chars = 1;
    speak_char(c);
    // Letters gather into a word that the next non-letter ends.
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (letter_by_letter == 1 || !letter) end_phrase();
    punctuation_names = punctuation;
    translate_chars = translate;
}

}  // namespace

void keyboard_service_hook(Regs& r) {
    uint8_t function = r.ah();
    if (function != 0x00 && function != 0x01) {
        // Chained exactly as called: the enhanced functions are the
        // application's own business, never fed nor echoed.
        call_far(saved_vectors[saved_keyboard_service], r);
        return;
    }
    disable_interrupts();
    bool zero = true;
    uint16_t key = function == 0x01 ? check_key(r, zero) : read_key(r, zero);
    if (function == 0x00) {
        if (key_echo == 1 && !engine_running && reader_mode != 0 && (uint8_t)key < 0x80) echo_key(key);
        last_key_read = key;
    }
    // Only AX and the zero flag are ours; the caller's interrupt flag comes
    // back with the return.
    r.set_ax(key);
    r.flags = (uint16_t)(zero ? (r.flags | flag_zero) : (r.flags & ~flag_zero));
}

uint16_t raw_key_service(uint16_t ax, bool* zero_flag) {
    Regs r = regs_with_ax(ax);
    r.flags = flag_interrupt;
    call_far(saved_vectors[saved_keyboard_service], r);
    if (zero_flag) *zero_flag = r.zero();
    return r.ax();
}
