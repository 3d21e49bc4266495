#include "core/bios_hooks.h"

#include "core/timer_hook.h"
#include "platform/bios_calls.h"
#include "platform/saved_vectors.h"
#include "review/reading_engine.h"
#include "review/window_table.h"
#include "speech/speech.h"
#include "speech/speech_state.h"
#include "windows/monitor.h"
#include "windows/new_text.h"

RESIDENT uint8_t screen_hook_busy = 0;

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
        // Writes and scrolls: the screen is looked at on the next tick.
        if (function == 0x06 || function == 0x07 || function == 0x09 || function == 0x0A || function == 0x0E ||
            function == 0x13)
            new_text_screen_call();
        if (reader_mode != 0 && screen_write_echo == 1 && (function == 0x09 || function == 0x0E) &&
            (speak_high_characters == 1 || (c >= 0x20 && c <= 0x7F))) {
            CursorPos at = video_get_cursor();
            uint8_t column = (uint8_t)(at.column + 1), row = (uint8_t)(at.row + 1);
            const ScreenWindow& w = current_window_record();
            if (row >= w.top && row <= w.bottom && column >= w.left && column <= w.right) {
                // Spoken before the BIOS draws it; without letter by letter
                // the background task ends the phrase once echo falls silent.
                speak_char(c);
                new_text_echoed();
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

// Taken once per use: silence may end the reading in an interrupt between a
// test and the call.
EngineStep feeding() { return reader_mode != 0 ? engine_running : nullptr; }

bool engine_feeds() { return feeding() != nullptr; }

// A check of the real keyboard whose answer is not wanted: while the engine
// has no key to give, keys and ticks are still served and time passes.
void idle_check(const Regs& caller, uint16_t check) {
    bool zero;
    previous_service(caller, check, zero);
}

// Function 1 (or 11h: enhanced is 1000h for those) as the hook answers it.
uint16_t check_key(const Regs& caller, uint16_t enhanced, bool& zero) {
    uint16_t check = (uint16_t)(enhanced | 0x0100);
    if (EngineStep step = feeding()) {
        uint16_t key = step(check);
        if (key != 0) {
            zero = false;
            return key;
        }
        if (engine_running) {
            idle_check(caller, check);
            zero = true;
            return 0;
        }
    }
    return previous_service(caller, check, zero);
}

// Function 0 (or 10h) as the hook answers it, before echo. The wait is a run
// of checks as above, so that a reading started meanwhile takes over at any
// of them.
uint16_t read_key(const Regs& caller, uint16_t enhanced, bool& zero) {
    for (;;) {
        if (EngineStep step = feeding()) {
            uint16_t key = step(enhanced);
            if (key != 0) {
                zero = false;
                return key;
            }
            if (engine_running) {
                idle_check(caller, (uint16_t)(enhanced | 0x0100));
                continue;
            }
        }
        do
            check_key(caller, enhanced, zero);
        while (zero);
        if (engine_feeds()) continue;
        // The BIOS read waits inside the BIOS, where no reading started
        // meanwhile can reach the program: it is made only for a key that
        // a check just before it still finds (under DOSBox a check can find
        // a key that is gone by the read).
        bool none = true;
        previous_service(caller, (uint16_t)(enhanced | 0x0100), none);
        if (!none && !engine_feeds()) return previous_service(caller, enhanced, zero);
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
    // The enhanced read and check (10h, 11h) are served as the plain ones:
    // DOSBox's shell and many programs read only with them, and a reading
    // must reach them too. The rest, 12h's shift state included, goes on as
    // called, as 02h does.
    uint16_t enhanced = (uint16_t)((function & 0x10) << 8);
    uint8_t plain = (uint8_t)(function & ~0x10);
    if (plain > 0x01) {
        call_far(saved_vectors[saved_keyboard_service], r);
        return;
    }
    disable_interrupts();
    bool zero = true;
    uint16_t key = plain == 0x01 ? check_key(r, enhanced, zero) : read_key(r, enhanced, zero);
    if (plain == 0x00) {
        // The enhanced read gives grey keys with E0 where the plain one has
        // 0: remembered and named as the plain read gives them.
        uint16_t seen = enhanced && (uint8_t)key == 0xE0 && (key >> 8) != 0 ? (uint16_t)(key & 0xFF00) : key;
        if (key_echo == 1 && !engine_running && reader_mode != 0 && (uint8_t)seen < 0x80) echo_key(seen);
        last_key_read = seen;
    }
    // Only AX and the zero flag are ours; the caller's interrupt flag comes
    // back with the return.
    r.set_ax(key);
    r.flags = (uint16_t)(zero ? (r.flags | flag_zero) : (r.flags & ~flag_zero));
}
