// ORVO's timer entry. Most ticks have nothing to do beyond the BIOS's own
// count; those are told here, on the interrupted stack, from the resident
// variables timer_hook and background_tick read, and go straight on to the
// BIOS without the register frame and stack switch of the full entry. The
// tests mirror timer_hook and background_tick (core/timer_hook.cpp,
// windows/monitor.cpp): a tick that may have work, by their tests, takes the
// full entry, which decides again from the same state. Widths: the uint16_t,
// uint8_t, uint32_t and pointer variables as declared (checked in
// core/timer_hook.cpp).
//
// Only ORVO.COM links this file; the DOS test programs keep the plain stub.

        .code16
        .text

// The BIOS shift-state byte, 0040:0017, and its bits.
#define BIOS_SHIFT_STATE 0x0417
#define SHIFT_EITHER 0x03
#define SHIFT_CAPS_LOCK 0x40

        .globl  orvo_entry_timer
orvo_entry_timer:
        cli                             // also when reached by a far call
        pushl   %eax
        // No BIOS handler saved: the full entry, which then calls none.
        cmpl    $0, %cs:saved_vectors   // saved_timer is the first
        je      full
        // Held, or the reader suspended: the BIOS alone, as in timer_hook.
        movw    %cs:tick_busy, %ax
        orw     %cs:reader_lock, %ax
        orw     %cs:suspended, %ax
        jnz     chain
        cmpw    $0, %cs:review_request
        jne     full
        // No background task to run.
        cmpw    $0, %cs:reader_mode
        je      chain
        cmpw    $0, %cs:task_depth
        jne     chain
        cmpl    $0, %cs:background_task
        je      chain
        cmpl    $_Z15background_tickv, %cs:background_task
        jne     full
        // background_tick: an echoed phrase waiting to end, the shift state
        // changed or Caps Lock held with Shift.
        cmpl    $0, %cs:last_echo_time
        jne     full
        cmpb    $0, %cs:shift_warning_counter
        jne     full
        pushw   %ds
        xorw    %ax, %ax
        movw    %ax, %ds
        movb    BIOS_SHIFT_STATE, %al
        popw    %ds
        cmpb    %cs:previous_shift_byte, %al
        jne     full
        testb   $SHIFT_CAPS_LOCK, %al
        jz      1f
        testb   $SHIFT_EITHER, %al
        jnz     full
        // The periods, counted unless a key is being handled; one that ends
        // with its pass switched on is work.
1:      movzwl  %cs:keyboard_busy, %eax
        orl     %cs:engine_running, %eax
        jnz     chain
        // A check round of the monitored windows in progress.
        cmpb    $0, %cs:monitor_next_slot
        jne     full
        movb    %cs:tracking_counter, %al
        incb    %al
        cmpb    %cs:tracking_period, %al
        jb      2f
        cmpb    $0, %cs:tracking_enabled
        jne     full
        movb    $0, %al
2:      movb    %cs:monitor_counter, %ah
        incb    %ah
        cmpb    %cs:monitor_period, %ah
        jb      3f
        cmpb    $0, %cs:monitoring_enabled
        jne     full
        movb    $0, %ah
3:      movb    %al, %cs:tracking_counter
        movb    %ah, %cs:monitor_counter
chain:  popl    %eax
        ljmpw   *%cs:saved_vectors
full:   popl    %eax
        jmp     orvo_entry_timer_full

        .section .note.GNU-stack, "", @progbits
