#include "core/timer_hook.h"

#include <stddef.h>

#include "core/dos_flags.h"
#include "core/review_mode.h"
#include "platform/bios_calls.h"
#include "platform/saved_vectors.h"
#include "review/reading_engine.h"
#include "speech/speech_state.h"
#include "windows/monitor.h"
#include "windows/new_text.h"

RESIDENT uint16_t tick_busy = 0;
RESIDENT uint16_t installation_done = 0;
RESIDENT uint16_t drive_busy = 0;
RESIDENT void (*background_task)() = nullptr;
RESIDENT uint16_t task_depth = 0;

namespace {

// During "Abort, Retry, Fail?" InDOS may read 0, but DOS is still inside
// the failed call and must not be entered.
bool dos_busy() { return peek8(indos_flag.segment, indos_flag.offset) != 0 || dos_in_critical_error(); }

}  // namespace

// The DOS timer entry mirrors the tests up to the background task for its
// quiet ticks (platform/dos/timer_entry.S).
void timer_hook(Regs& r) {
    // The BIOS counts the tick and ends the interrupt first.
    if (!is_null(saved_vectors[saved_timer])) call_far(saved_vectors[saved_timer], r);
    if (tick_busy || reader_lock) return;
    tick_busy = 1;

    // A hot key interrupted by this tick must finish first: review mode
    // entered inside it would cut its speech and hold the keyboard busy.
    if (review_request == 1 && installation_done == 1 && !suspended && !in_review_mode && !keyboard_busy &&
        !dos_busy()) {
        // A disk call in progress: wait for a later tick, and do no
        // background work on this one either.
        if (drive_busy == 0) {
            send_end_of_interrupt();
            review_request = 0;
            enter_review_mode();
        }
        tick_busy = 0;
        return;
    }

    if (reader_mode != 0 && !suspended && task_depth == 0 && background_task) {
        task_depth++;
        background_task();
        task_depth--;
    }
    tick_busy = 0;
}

// The DOS timer entry (platform/dos/timer_entry.S) reads these variables
// with these widths to let quiet ticks go on before the frame is built.
static_assert(sizeof tick_busy == 2 && sizeof reader_lock == 2 && sizeof suspended == 2, "word flags");
static_assert(sizeof review_request == 2 && sizeof reader_mode == 2 && sizeof task_depth == 2, "word flags");
static_assert(sizeof keyboard_busy == 2, "word flag");
static_assert(sizeof last_echo_time == 4, "double word");
#if __SIZEOF_POINTER__ == 4  // the DOS build's near pointers, read as double words
static_assert(sizeof background_task == 4 && sizeof engine_running == 4, "double words");
#endif
static_assert(sizeof shift_warning_counter == 1 && sizeof previous_shift_byte == 1, "bytes");
static_assert(sizeof new_text_reading == 1, "byte");
static_assert(offsetof(NewTextWatch, due) == 0 && offsetof(NewTextWatch, held) == 4, "the watch's masks");
static_assert(offsetof(NewTextWatch, geometry) == 8 && offsetof(NewTextWatch, text_segment) == 10 &&
                  offsetof(NewTextWatch, half_pairs) == 12 && offsetof(NewTextWatch, sweep_offset) == 14 &&
                  offsetof(NewTextWatch, last_cursor) == 16,
              "the watch's words");
static_assert(offsetof(NewTextWatch, sweep) == 18 && offsetof(NewTextWatch, awake) == 19 &&
                  offsetof(NewTextWatch, started) == 20 && offsetof(NewTextWatch, poked) == 21 &&
                  offsetof(NewTextWatch, seen) == 22,
              "the watch's bytes and digests");
static_assert(sizeof in_review_mode == 2 && sizeof dialog_waiting == 1, "pause flags");
static_assert(sizeof tracking_counter == 1 && sizeof tracking_period == 1 && sizeof tracking_enabled == 1, "bytes");
static_assert(sizeof monitor_counter == 1 && sizeof monitor_period == 1 && sizeof monitoring_enabled == 1 &&
                  sizeof monitor_next_slot == 1, "bytes");
static_assert(saved_timer == 0 && sizeof(FarPtr) == 4, "the timer's saved vector first, offset then segment");
static_assert(shift_caps_lock == 0x40 && (shift_left | shift_right) == 0x03, "shift-state bits");
