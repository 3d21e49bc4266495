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
#define BIOS_VIDEO_MODE 0x0449  // and the columns after it
#define BIOS_CURSOR 0x0450
#define BIOS_TICK_COUNT 0x046C

// The watch of new text, NewTextWatch (windows/new_text.h), field offsets.
#define NT_DUE 0
#define NT_HELD 4
#define NT_GEOMETRY 8
#define NT_SEGMENT 10
#define NT_PAIRS 12
#define NT_SWEEP_OFFSET 14
#define NT_CURSOR 16
#define NT_SWEEP 18
#define NT_AWAKE 19
#define NT_STARTED 20
#define NT_POKED 21
#define NT_SEEN 22
#define NT_HALVES 50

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
        // The watch of new text (windows/new_text.cpp, new_text_tick): its
        // quiet tick looks at one half row, here; anything more is work.
        cmpb    $0, %cs:new_text_reading
        je      5f
        cmpb    $0, %cs:new_text_watch+NT_STARTED
        je      5f
        movw    %cs:in_review_mode, %ax
        orb     %ah, %al
        orb     %cs:dialog_waiting, %al
        jnz     5f
        movb    %cs:new_text_watch+NT_AWAKE, %al
        orb     %cs:new_text_watch+NT_POKED, %al
        jnz     full
        cmpl    $0, %cs:new_text_watch+NT_DUE
        jne     full
        pushw   %ds
        xorw    %ax, %ax
        movw    %ax, %ds
        // A row held as chatter: work once in sixteen ticks, counted as
        // new_text_tick sees the count, after the BIOS's increment.
        cmpl    $0, %cs:new_text_watch+NT_HELD
        je      6f
        movb    BIOS_TICK_COUNT, %al
        incb    %al
        testb   $0x0F, %al
        jz      7f
6:      movw    BIOS_VIDEO_MODE, %ax
        cmpw    %cs:new_text_watch+NT_GEOMETRY, %ax
        jne     7f
        movw    BIOS_CURSOR, %ax
        cmpw    %cs:new_text_watch+NT_CURSOR, %ax
        jne     7f
        popw    %ds
        cmpw    $0, %cs:new_text_watch+NT_PAIRS
        je      5f
        // The half row's digest, as text_cells_digest makes it.
        pushl   %ecx
        pushl   %edx
        pushl   %esi
        pushw   %ds
        movzwl  %cs:new_text_watch+NT_PAIRS, %ecx
        movzwl  %cs:new_text_watch+NT_SWEEP_OFFSET, %esi
        movw    %cs:new_text_watch+NT_SEGMENT, %ax
        movw    %ax, %ds
        xorl    %eax, %eax
8:      movl    (%esi), %edx
        andl    $0x00FF00FF, %edx
        roll    $5, %eax
        addl    %edx, %eax
        addl    $4, %esi
        loopl   8b
        popw    %ds
        movl    %eax, %edx
        shrl    $16, %edx
        xorw    %dx, %ax
        movzbl  %cs:new_text_watch+NT_SWEEP, %esi
        cmpw    %ax, %cs:new_text_watch+NT_SEEN(,%esi,2)
        popl    %esi
        popl    %edx
        popl    %ecx
        jne     full
        // Unchanged: the next half row next time.
        incb    %cs:new_text_watch+NT_SWEEP
        cmpb    $NT_HALVES, %cs:new_text_watch+NT_SWEEP
        jb      9f
        movb    $0, %cs:new_text_watch+NT_SWEEP
        movw    $0, %cs:new_text_watch+NT_SWEEP_OFFSET
        jmp     5f
9:      movw    %cs:new_text_watch+NT_PAIRS, %ax
        shlw    $2, %ax
        addw    %ax, %cs:new_text_watch+NT_SWEEP_OFFSET
        jmp     5f
7:      popw    %ds
        jmp     full
5:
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
