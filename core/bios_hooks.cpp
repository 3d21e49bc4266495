#include "core/bios_hooks.h"

#include "core/installation.h"
#include "core/timer_hook.h"
#include "platform/bios_calls.h"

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
    // The caller's registers and flags pass through both ways untouched.
    call_far(saved_vectors[saved_video], r);
}

void keyboard_service_hook(Regs& r) {
    uint8_t function = r.ah();
    call_far(saved_vectors[saved_keyboard_service], r);
    if (function == 0x00) last_key_read = r.ax();
}

uint16_t raw_key_service(uint16_t ax, bool* zero_flag) {
    Regs r = regs_with_ax(ax);
    r.flags = flag_interrupt;
    call_far(saved_vectors[saved_keyboard_service], r);
    if (zero_flag) *zero_flag = r.zero();
    return r.ax();
}
