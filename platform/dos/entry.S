// Real-mode entry and exit of ORVO.COM: the .COM start, the interrupt entry
// stubs, software interrupts and far calls made with a register frame, and
// stack switching. Everything here is 16-bit code; the C++ side is 32-bit
// operand code under .code16gcc, so calls into it are calll and calls from it
// return with retl.

#include "platform/dos/dos_layout.h"

        .code16

// Offsets in struct Regs (platform/platform.h).
#define R_ES 0
#define R_DS 2
#define R_EDI 4
#define R_ESI 8
#define R_EBP 12
#define R_EBX 20
#define R_EDX 24
#define R_ECX 28
#define R_EAX 32
#define R_FLAGS 40
// es, ds, the PUSHAD block and ip, cs, flags: the words an entry copies.
#define FRAME_WORDS 21
// Carry, parity, auxiliary, zero, sign, overflow.
#define STATUS_FLAGS 0x08D5
#define NOT_STATUS_FLAGS 0xF72A
#define FRAME_SPACE 44

// ---------------------------------------------------------------------------
// Start. DOS enters a .COM at 100h with CS = DS = ES = SS = the PSP.
        .section .startup, "ax"
        .globl _start
_start:
        cld
        movzwl  %sp, %esp
        xorl    %ebp, %ebp
        // The MZ header asks DOS for the block the program keeps, with the
        // stack at its top (without the header, the largest free block):
        // refuse to start when the block cannot hold data and the start-up
        // stack, which then moves down to just above the data (into the
        // review-mode reserve).
        movl    $_end, %eax
        addl    $DOS_STARTUP_STACK, %eax
        movzwl  %sp, %edx
        cmpl    %edx, %eax
        jbe     1f
        movw    $no_memory_text, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21
        // The zero-filled data; not the area above it, where DOS loaded
        // the first group of review-mode code.
1:      movw    $__bss_start, %di
        movw    $__overlay_area, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movl    $_end, %esp
        addl    $DOS_STARTUP_STACK, %esp
        andl    $0xFFFC, %esp
        calll   orvo_start
        movb    $0x4C, %ah
        int     $0x21

no_memory_text:
        .ascii  "Not enough memory.\r\n$"

// ---------------------------------------------------------------------------
// Interrupt entries. Each stub saves the registers as struct Regs lays them
// out (PUSHAD, then DS and ES, below the interrupt's IP CS FLAGS), plus FS,
// which the far-memory helpers change, and goes to the common part with its
// number in SI.
        .text
        .macro  ENTRY_STUB name, number
        .globl  \name
\name:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        movw    $\number, %si
        jmp     entry_common
        .endm

        ENTRY_STUB orvo_entry_timer_full, 0
        // ORVO's own timer entry (timer_entry.S) tells quiet ticks first and
        // comes here for the others; programs without it come here directly.
        .weak   orvo_entry_timer
        .set    orvo_entry_timer, orvo_entry_timer_full
        ENTRY_STUB orvo_entry_keyboard, 1
        ENTRY_STUB orvo_entry_disk, 2
        ENTRY_STUB orvo_entry_video, 3
        ENTRY_STUB orvo_entry_keyboard_service, 4
        ENTRY_STUB orvo_entry_idle, 5
        ENTRY_STUB orvo_entry_critical_error, 6
        ENTRY_STUB orvo_entry_command, 7

// Which stack the handler runs on:
// - the entry's private stack when it is not in use; the entries only
//   programs reach (disk, video, keyboard service, idle, critical error,
//   command) share one, and it is in use while any of them runs on it;
// - when it is (an entry nested in one on the same stack), the current stack
//   if that is already the program's segment;
// - otherwise, below the point where the program last called out of its own
//   stack (a BIOS or DOS call that switched stacks and let an interrupt in):
//   the private stack's top would overwrite the outer entry's frames.
// Nested on a foreign stack with no call out in progress, the outer entry's
// stack pointer is known only to whoever switched stacks, so no stack of
// ours is free: the interrupt goes on unexamined to the handler the entry
// replaced, on the stack it came with (what a busy handler does anyway); an
// entry that replaced none answers AX = 0.
entry_common:
        cli                             // also when reached by a far call
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cld
        movw    %ss, %dx
        movl    %esp, %ebx
        movzbw  entry_stack_slot(%si), %di
        cmpb    $0, orvo_entry_in_use(%di)
        jne     1f
        movw    %si, %di
        shlw    $1, %di
        movzwl  orvo_entry_stack_top(%di), %ecx
        jmp     3f
1:      cmpw    %ax, %dx
        jne     2f
        movzwl  %sp, %ecx
        jmp     3f
2:      movzwl  orvo_call_out_sp, %ecx
        testw   %cx, %cx
        jz      4f
        subw    $DOS_CALL_OUT_MARGIN, %cx
3:      movw    %ax, %ss
        movl    %ecx, %esp
        // Layout on the handler's stack, from the top down:
        //   old ESP, old SS, entry number, caller's call-out SP,
        //   previous in-use byte, the frame copy.
        pushl   %ebx
        pushw   %dx
        pushw   %si
        pushw   orvo_call_out_sp
        movzbw  entry_stack_slot(%si), %di
        movzbw  orvo_entry_in_use(%di), %cx
        pushw   %cx
        movb    $1, orvo_entry_in_use(%di)
        movw    $0, orvo_call_out_sp
        subl    $FRAME_SPACE, %esp
        movw    %dx, %ds
        leaw    2(%bx), %si
        movw    %sp, %di
        movw    $FRAME_WORDS, %cx
        rep movsw
        movw    %ax, %ds
        movw    FRAME_SPACE+4(%esp), %si
        shlw    $2, %si
        xorl    %ebp, %ebp
        movzwl  %sp, %eax
        pushl   %eax
        calll   *orvo_entry_handlers(%si)
        cli
        cld
        addl    $4, %esp
        movw    FRAME_SPACE+4(%esp), %si
        movb    FRAME_SPACE(%esp), %al
        movzbw  entry_stack_slot(%si), %si
        movb    %al, orvo_entry_in_use(%si)
        movw    FRAME_SPACE+2(%esp), %ax
        movw    %ax, orvo_call_out_sp
        // The handler's results go back into the interrupted stack's frame.
        movw    FRAME_SPACE+6(%esp), %es
        movw    FRAME_SPACE+8(%esp), %di
        addw    $2, %di
        movw    %sp, %si
        movw    $FRAME_WORDS, %cx
        rep movsw
        movw    FRAME_SPACE+6(%esp), %dx
        movl    FRAME_SPACE+8(%esp), %eax
        movw    %dx, %ss
        movl    %eax, %esp
        popw    %fs
        popw    %es
        popw    %ds
        popal
        iret

// Passed on, with interrupts off until the previous handler's own return.
4:      shlw    $2, %si
        movl    entry_previous(%si), %eax
        movl    %eax, orvo_pass_on_target
        testl   %eax, %eax
        popw    %fs
        popw    %es
        popw    %ds
        popal
        jz      5f
        ljmpw   *%cs:orvo_pass_on_target
5:      xorw    %ax, %ax
        iret

// ---------------------------------------------------------------------------
// Loading a Regs frame into the registers and storing the results back.
// On entry to LOAD_FRAME, EBP holds the frame's offset and the frame pointer
// is also at the top of the stack; DS and ES are the program's.
        .macro  LOAD_FRAME
        movw    R_ES(%ebp), %es
        movl    R_EDI(%ebp), %edi
        movl    R_ESI(%ebp), %esi
        movl    R_EBX(%ebp), %ebx
        movl    R_EDX(%ebp), %edx
        movl    R_ECX(%ebp), %ecx
        movl    R_EAX(%ebp), %eax
        movw    R_DS(%ebp), %ds         // EBP addresses through SS
        movl    R_EBP(%ebp), %ebp
        .endm

// The called handler is entered with the frame's status flags (and our own
// interrupt, direction and trap flags), as the frame's owner would have
// entered it: a handler that leaves them alone then returns them unchanged,
// and an interrupted program gets its own flags back after a tick or a key
// we passed on. EBP holds the frame's offset; AX and DX are loaded after.
        .macro  FRAME_STATUS_FLAGS
        pushfw
        popw    %ax
        andw    $NOT_STATUS_FLAGS, %ax
        movw    R_FLAGS(%ebp), %dx
        andw    $STATUS_FLAGS, %dx
        orw     %dx, %ax
        pushw   %ax
        popfw
        .endm

// After the call: the frame pointer at the top of the stack; it is removed.
        .macro  STORE_FRAME
        pushfw
        pushl   %ebp
        pushw   %ds
        movw    %cs, %bp
        movw    %bp, %ds
        movl    8(%esp), %ebp
        popw    R_DS(%ebp)
        popl    R_EBP(%ebp)
        movl    %eax, R_EAX(%ebp)
        // The status flags are the call's result; the others (interrupt,
        // direction, trap) stay the frame's, so that an entry that chained
        // returns to its caller in the caller's interrupt state.
        popw    %ax
        andw    $STATUS_FLAGS, %ax
        andw    $NOT_STATUS_FLAGS, R_FLAGS(%ebp)
        orw     %ax, R_FLAGS(%ebp)
        addl    $4, %esp
        movw    %es, R_ES(%ebp)
        movl    %edi, R_EDI(%ebp)
        movl    %esi, R_ESI(%ebp)
        movl    %ebx, R_EBX(%ebp)
        movl    %edx, R_EDX(%ebp)
        movl    %ecx, R_ECX(%ebp)
        movw    %ds, %ax
        movw    %ax, %es
        cld
        .endm

// void orvo_raise_interrupt(uint32_t number, Regs* r)
// INT n through the vector table. The instruction is built on the stack, so
// that nested calls (from interrupt handlers) each have their own.
        .globl  orvo_raise_interrupt
orvo_raise_interrupt:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movb    20(%esp), %al
        subl    $4, %esp
        movb    $0xCD, (%esp)           // int imm8
        movb    %al, 1(%esp)
        movb    $0xC3, 2(%esp)          // ret
        movb    $0x90, 3(%esp)
        movw    %sp, %ax
        pushw   %ax
        pushw   orvo_call_out_sp
        movw    %sp, orvo_call_out_sp
        movl    32(%esp), %ebp
        pushl   %ebp
        FRAME_STATUS_FLAGS
        LOAD_FRAME
        callw   *6(%esp)
        STORE_FRAME
        popw    orvo_call_out_sp
        addl    $6, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

// A call out of the program: the registers the C++ side keeps across a call
// are saved, and where our stack stands is noted for an entry nested during
// the call.
        .macro  CALL_OUT_BEGIN
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   orvo_call_out_sp
        movw    %sp, orvo_call_out_sp
        .endm

        .macro  CALL_OUT_END
        popw    orvo_call_out_sp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl
        .endm

// void orvo_call_far(uint32_t target, Regs* r)
// Flags pushed and a far call: how a handler reaches the one it replaced.
        .globl  orvo_call_far
orvo_call_far:
        CALL_OUT_BEGIN
        movl    26(%esp), %ebp
        pushl   %ebp
        FRAME_STATUS_FLAGS
        LOAD_FRAME
        pushfw
        lcallw  *28(%esp)
        STORE_FRAME
        CALL_OUT_END

// void orvo_call_xms(uint32_t target, Regs* r)
// A far call without the flags: an XMS driver returns with RETF.
        .globl  orvo_call_xms
orvo_call_xms:
        CALL_OUT_BEGIN
        movl    26(%esp), %ebp
        pushl   %ebp
        FRAME_STATUS_FLAGS
        LOAD_FRAME
        lcallw  *26(%esp)
        STORE_FRAME
        CALL_OUT_END

// uint16_t orvo_call_far_ax_dx(uint32_t target, uint32_t ax, uint32_t dx)
// call_far for a handler that needs only AX and DX: target in EAX, AX in
// EDX, DX in ECX (register arguments). The other registers reach the handler
// as they are; DS and ES are the program's, and are again after.
        .globl  orvo_call_far_ax_dx
orvo_call_far_ax_dx:
        CALL_OUT_BEGIN
        pushl   %eax
        movl    %edx, %eax
        movl    %ecx, %edx
        pushfw
        lcallw  *2(%esp)
        movw    %cs, %bx
        movw    %bx, %ds
        movw    %bx, %es
        cld
        addl    $4, %esp
        movzwl  %ax, %eax
        CALL_OUT_END

// void orvo_run_on_stack(uint32_t top, void (*fn)())
// The caller's interrupt state holds on the new stack and again after.
        .globl  orvo_run_on_stack
orvo_run_on_stack:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movzwl  20(%esp), %eax
        movl    24(%esp), %ecx
        pushfw
        popw    %dx
        movl    %esp, %ebx
        movw    %ss, %si
        cli
        movw    %ds, %di
        movw    %di, %ss
        movl    %eax, %esp
        pushl   %ebx
        pushw   %si
        pushw   %dx
        pushw   %dx
        popfw
        xorl    %ebp, %ebp
        calll   *%ecx
        popw    %dx
        cli
        popw    %si
        popl    %ebx
        movw    %si, %ss
        movl    %ebx, %esp
        pushw   %dx
        popfw
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

// ---------------------------------------------------------------------------
        .data
        .globl  orvo_call_out_sp
orvo_call_out_sp:
        .word   0

// The handler an entry passes an interrupt on to, written with interrupts
// off and used before they come back on.
orvo_pass_on_target:
        .long   0

// Whether a private stack is in use, by the slot of entry_stack_slot.
        .globl  orvo_entry_in_use
orvo_entry_in_use:
        .fill   DOS_ENTRY_COUNT, 1, 0

// Each entry's stack: the timer's and the keyboard's own (hardware
// interrupts come at any moment, into any of the others), one shared by
// the rest.
        .section .rodata
entry_stack_slot:
        .byte   0, 1, 2, 2, 2, 2, 2, 2
        .data
        .balign 2

// Offsets of the stubs, in EntryPoint order.
        .globl  orvo_entry_offsets
orvo_entry_offsets:
        .word   orvo_entry_timer, orvo_entry_keyboard, orvo_entry_disk, orvo_entry_video
        .word   orvo_entry_keyboard_service, orvo_entry_idle, orvo_entry_critical_error
        .word   orvo_entry_command

// Private stacks, in EntryPoint order: bottom, and top.
        .globl  orvo_entry_stack_bottom
orvo_entry_stack_bottom:
        .word   timer_stack, keyboard_stack
        .rept   6
        .word   shared_stack
        .endr
        .globl  orvo_entry_stack_top
orvo_entry_stack_top:
        .word   timer_stack + DOS_TIMER_STACK, keyboard_stack + DOS_KEYBOARD_STACK
        .rept   6
        .word   shared_stack + DOS_SHARED_STACK
        .endr

        .section .bss.orvo_stacks, "aw", @nobits
        .balign 4
timer_stack:            .skip DOS_TIMER_STACK
keyboard_stack:         .skip DOS_KEYBOARD_STACK
shared_stack:           .skip DOS_SHARED_STACK

        .section .note.GNU-stack, "", @progbits
