// The widths timer_entry.S reads the tick's variables with.
#include "core/installation.h"
#include "core/keyboard_hook.h"
#include "core/timer_hook.h"
#include "platform/bios_calls.h"
#include "review/reading_engine.h"
#include "speech/speech_state.h"
#include "windows/monitor.h"

// Assembly states its operand widths itself, so a variable narrowed to a byte would be read
// together with its neighbour. The build stops here instead.
static_assert(sizeof tick_busy == 2 && sizeof reader_lock == 2 && sizeof suspended == 2, "word flags");
static_assert(sizeof review_request == 2 && sizeof reader_mode == 2 && sizeof task_depth == 2, "word flags");
static_assert(sizeof keyboard_busy == 2, "word flag");
static_assert(sizeof background_task == 4 && sizeof engine_running == 4 && sizeof last_echo_time == 4,
              "double words");
static_assert(sizeof shift_warning_counter == 1 && sizeof previous_shift_byte == 1, "bytes");
static_assert(sizeof tracking_counter == 1 && sizeof tracking_period == 1 && sizeof tracking_enabled == 1, "bytes");
static_assert(sizeof monitor_counter == 1 && sizeof monitor_period == 1 && sizeof monitoring_enabled == 1, "bytes");
// Index 0 lets the saved table's own address serve for the timer's vector, with no offset to add.
static_assert(saved_timer == 0 && sizeof(FarPtr) == 4, "the timer's saved vector first, offset then segment");
// Both Shift keys fit one mask: 01h | 02h = 03h.
static_assert(shift_caps_lock == 0x40 && (shift_left | shift_right) == 0x03, "shift-state bits");
