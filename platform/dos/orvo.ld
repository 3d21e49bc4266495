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
    /* One area for the code of review-mode commands, as large as the largest
       group. Each group is stored in ORVO.COM past what DOS loads, as if the
       image went on after the start's code, and is brought into the area when
       a command of it starts. A group reaches no other group. */
    . = ALIGN(16);
    __overlay_area = .;
    OVERLAY __overlay_area : NOCROSSREFS AT (__overlay_load)
    {
        .overlay_load { *(.overlay.load .overlay.load.*) . = ALIGN(2); }
        .overlay_save { *(.overlay.save .overlay.save.*) . = ALIGN(2); }
        .overlay_reader { *(.overlay.reader .overlay.reader.*) . = ALIGN(2); }
        .overlay_windows { *(.overlay.windows .overlay.windows.*) . = ALIGN(2); }
        .overlay_search { *(.overlay.search .overlay.search.*) . = ALIGN(2); }
        .overlay_inquiry { *(.overlay.inquiry .overlay.inquiry.*) . = ALIGN(2); }
        .overlay_dialogs { *(.overlay.dialogs .overlay.dialogs.*) . = ALIGN(2); }
    }
    __overlay_area_end = .;
    _end = .;
    ASSERT(_end <= 0x10000, "ORVO.COM does not fit in one segment")
    /* Above the review-mode reserve, which is kept resident: the start's own
       code, dropped when the program stays resident. The zero-filled data and
       the reserve below it are stored as zeros in the file. */
    . = ALIGN(_end + orvo_stack_reserve + 32, 16);
    .start_only : AT(ADDR(.start_only)) { *(.start_only) *(.start_only.data) *(.start_only.scratch) }
    __start_only_end = .;
    __overlay_load = ALIGN(__start_only_end, 16);
    ASSERT(__start_only_end <= 0x10000, "ORVO.COM's start does not fit in the segment")
    /DISCARD/ : {
        *(.eh_frame*) *(.comment) *(.note*) *(.gnu.lto*)
    }
}
