/* ORVO.COM: one flat image at offset 100h of the PSP's segment, the start-up
   code first. Zero-filled data follows the image and is not stored in it. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        *(.startup)
        __startup_end = .;
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .data : {
        *(.data .data.*)
        *(orvo_resident)
    }
    /* The resident program has no static constructors: it must not need any. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported")
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(2);
    }
    _end = .;
    ASSERT(_end <= 0x10000, "ORVO.COM does not fit in one segment")
    /* Above the review-mode reserve, which is kept resident: the start's own
       code, dropped when the program stays resident. The zero-filled data and
       the reserve below it are stored as zeros in the file. */
    . = ALIGN(_end + orvo_stack_reserve + 32, 16);
    .start_only : { *(.start_only) *(.start_only.data) *(.start_only.scratch) }
    __start_only_end = .;
    ASSERT(__start_only_end <= 0x10000, "ORVO.COM's start does not fit in the segment")
    /DISCARD/ : {
        *(.eh_frame*) *(.comment) *(.note*) *(.gnu.lto*)
    }
}
