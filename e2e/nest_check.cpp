// NEST.COM: stays resident in front of the BIOS disk service, to be loaded
// before ORVO (which then chains its disk entry to it). Asked with AH = 77h
// and CX = the top of the stack it is called on, it copies that stack from
// its own stack pointer up to CX, calls the video service twice (on the
// stack it was called on, then on a stack of its own), as a BIOS or a disk
// cache may call other services from inside its own, and answers with
// BX = 4E53h, DX = the bytes copied and AX = how many of them changed: a
// nested entry of ORVO that landed on the stack its disk entry is using
// writes over that entry's frames.
#include "e2e/unused_entries.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos_calls.h"

enum : uint16_t { copy_limit = 1024, own_stack_size = 512 };

extern "C" {
FarPtr nest_previous = {0, 0};
uint8_t nest_copy[copy_limit];
uint8_t nest_stack[own_stack_size];
uint16_t nest_from = 0, nest_length = 0, nest_ss = 0, nest_sp = 0;
void nest_disk();
}

asm(R"(
        .pushsection .text.nest_disk, "ax"
        .code16
        .globl  nest_disk
nest_disk:
        cmpb    $0x77, %ah
        je      1f
        ljmpw   *%cs:nest_previous
1:      cli
        cld
        pushw   %ds
        pushw   %es
        pushw   %si
        pushw   %di
        pushw   %cx
        pushw   %dx
        movw    %sp, %si
        subw    %si, %cx
        cmpw    $1024, %cx
        jbe     2f
        movw    $1024, %cx
2:      movw    %si, %cs:nest_from
        movw    %cx, %cs:nest_length
        pushw   %ss
        popw    %ds
        pushw   %cs
        popw    %es
        movw    $nest_copy, %di
        rep movsb
        movb    $0x0F, %ah
        int     $0x10
        movw    %ss, %cs:nest_ss
        movw    %sp, %cs:nest_sp
        movw    %cs, %ax
        movw    %ax, %ss
        movw    $nest_stack + 512, %sp
        movb    $0x0F, %ah
        int     $0x10
        cli
        movw    %cs:nest_ss, %ss
        movw    %cs:nest_sp, %sp
        cld
        pushw   %ss
        popw    %ds
        pushw   %cs
        popw    %es
        movw    %cs:nest_from, %si
        movw    $nest_copy, %di
        movw    %cs:nest_length, %cx
        xorw    %dx, %dx
3:      jcxz    4f
        cmpsb
        je      5f
        incw    %dx
5:      decw    %cx
        jmp     3b
4:      movw    %dx, %ax
        movw    $0x4E53, %bx
        addw    $2, %sp
        movw    %cs:nest_length, %dx
        popw    %cx
        popw    %di
        popw    %si
        popw    %es
        popw    %ds
        iret
        .code16gcc
        .popsection
)");

int program_main(int, char**) {
    nest_previous = dos_get_vector(0x13);
    FarPtr own = {(uint16_t)(uintptr_t)&nest_disk, far_address(&nest_previous).segment};
    dos_set_vector(0x13, own);
    dos_keep_resident(0, (uint16_t)((program_data_end() + 1024u) / 16 + 1));
    return 0;
}
