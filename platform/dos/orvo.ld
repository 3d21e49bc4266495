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
        /* The size of each group of brought-in code, in the order of
           platform/overlay.h (platform/dos/overlays.cpp). */
        . = ALIGN(2);
        __group_sizes = .;
        SHORT(SIZEOF(.overlay_load))
        SHORT(SIZEOF(.overlay_definition))
        SHORT(SIZEOF(.overlay_questions))
        SHORT(SIZEOF(.overlay_write))
        SHORT(SIZEOF(.overlay_reader))
        SHORT(SIZEOF(.overlay_windows))
        SHORT(SIZEOF(.overlay_search))
        SHORT(SIZEOF(.overlay_inquiry))
        SHORT(SIZEOF(.overlay_dialogs))
        SHORT(SIZEOF(.overlay_positions))
        __group_sizes_end = .;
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
        /* Largest alignment first: no padding between small variables. */
        *(SORT_BY_ALIGNMENT(.bss) SORT_BY_ALIGNMENT(.bss.*))
        *(COMMON)
        . = ALIGN(2);
    }
    /* One area for the code of review-mode commands, as large as the largest
       group with its scratch data. A group is brought into the area when a
       command of it starts; it reaches no other group. The first group is
       stored where it runs, among the zero-filled bytes of the file, so that
       DOS loads it there with the start, which loads a configuration with it.
       The others are stored in ORVO.COM past what DOS loads, as if the image
       went on after the start's code. A group's scratch data lies past its
       code, over the other groups' code, and is not stored: it holds nothing
       once another group is brought in, so only its own group reaches it. */
    . = ALIGN(16);
    __overlay_area = .;
    /* Each group's texts first: the area's start, which the start-up code
       and the loader name, is then no function's address. */
    .overlay_load __overlay_area : AT(__overlay_area) {
        *(.overlay.load.text) *(.overlay.load .overlay.load.*) . = ALIGN(2);
    }
    OVERLAY __overlay_area : AT (__overlay_load)
    {
        .overlay_definition { *(.overlay.definition.text) *(.overlay.definition .overlay.definition.*) . = ALIGN(2); }
        .overlay_questions { *(.overlay.questions.text) *(.overlay.questions .overlay.questions.*) . = ALIGN(2); }
        .overlay_write { *(.overlay.write.text) *(.overlay.write .overlay.write.*) . = ALIGN(2); }
        .overlay_reader { *(.overlay.reader.text) *(.overlay.reader .overlay.reader.*) . = ALIGN(2); }
        .overlay_windows { *(.overlay.windows.text) *(.overlay.windows .overlay.windows.*) . = ALIGN(2); }
        .overlay_search { *(.overlay.search.text) *(.overlay.search .overlay.search.*) . = ALIGN(2); }
        .overlay_inquiry { *(.overlay.inquiry.text) *(.overlay.inquiry .overlay.inquiry.*) . = ALIGN(2); }
        .overlay_dialogs { *(.overlay.dialogs.text) *(.overlay.dialogs .overlay.dialogs.*) . = ALIGN(2); }
        .overlay_positions { *(.overlay.positions.text) *(.overlay.positions .overlay.positions.*) . = ALIGN(2); }
    }
    . = MAX(., __overlay_area + SIZEOF(.overlay_load));
    __overlay_code_end = .;
    __scratch_load = ALIGN(ADDR(.overlay_load) + SIZEOF(.overlay_load), 4);
    .scratch_load __scratch_load (NOLOAD) : AT(__scratch_load) { *(.scratch.load) }
    __scratch_definition = ALIGN(ADDR(.overlay_definition) + SIZEOF(.overlay_definition), 4);
    .scratch_definition __scratch_definition (NOLOAD) : AT(__scratch_definition) { *(.scratch.definition) }
    __scratch_questions = ALIGN(ADDR(.overlay_questions) + SIZEOF(.overlay_questions), 4);
    .scratch_questions __scratch_questions (NOLOAD) : AT(__scratch_questions) { *(.scratch.questions) }
    __scratch_write = ALIGN(ADDR(.overlay_write) + SIZEOF(.overlay_write), 4);
    .scratch_write __scratch_write (NOLOAD) : AT(__scratch_write) { *(.scratch.write) }
    __scratch_reader = ALIGN(ADDR(.overlay_reader) + SIZEOF(.overlay_reader), 4);
    .scratch_reader __scratch_reader (NOLOAD) : AT(__scratch_reader) { *(.scratch.reader) }
    __scratch_windows = ALIGN(ADDR(.overlay_windows) + SIZEOF(.overlay_windows), 4);
    .scratch_windows __scratch_windows (NOLOAD) : AT(__scratch_windows) { *(.scratch.windows) }
    __scratch_search = ALIGN(ADDR(.overlay_search) + SIZEOF(.overlay_search), 4);
    .scratch_search __scratch_search (NOLOAD) : AT(__scratch_search) { *(.scratch.search) }
    __scratch_inquiry = ALIGN(ADDR(.overlay_inquiry) + SIZEOF(.overlay_inquiry), 4);
    .scratch_inquiry __scratch_inquiry (NOLOAD) : AT(__scratch_inquiry) { *(.scratch.inquiry) }
    __scratch_dialogs = ALIGN(ADDR(.overlay_dialogs) + SIZEOF(.overlay_dialogs), 4);
    .scratch_dialogs __scratch_dialogs (NOLOAD) : AT(__scratch_dialogs) { *(.scratch.dialogs) }
    __scratch_positions = ALIGN(ADDR(.overlay_positions) + SIZEOF(.overlay_positions), 4);
    .scratch_positions __scratch_positions (NOLOAD) : AT(__scratch_positions) { *(.scratch.positions) }
    __overlay_area_end = ALIGN(MAX(__overlay_code_end,
        MAX((SIZEOF(.scratch_load) ? __scratch_load + SIZEOF(.scratch_load) : 0),
        MAX((SIZEOF(.scratch_definition) ? __scratch_definition + SIZEOF(.scratch_definition) : 0),
        MAX((SIZEOF(.scratch_questions) ? __scratch_questions + SIZEOF(.scratch_questions) : 0),
        MAX((SIZEOF(.scratch_write) ? __scratch_write + SIZEOF(.scratch_write) : 0),
        MAX((SIZEOF(.scratch_reader) ? __scratch_reader + SIZEOF(.scratch_reader) : 0),
        MAX((SIZEOF(.scratch_windows) ? __scratch_windows + SIZEOF(.scratch_windows) : 0),
        MAX((SIZEOF(.scratch_search) ? __scratch_search + SIZEOF(.scratch_search) : 0),
        MAX((SIZEOF(.scratch_inquiry) ? __scratch_inquiry + SIZEOF(.scratch_inquiry) : 0),
        MAX((SIZEOF(.scratch_dialogs) ? __scratch_dialogs + SIZEOF(.scratch_dialogs) : 0),
        (SIZEOF(.scratch_positions) ? __scratch_positions + SIZEOF(.scratch_positions) : 0))))))))))), 2);
    . = __overlay_area_end;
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

NOCROSSREFS(.overlay_load .overlay_definition .overlay_questions .overlay_write .overlay_reader .overlay_windows .overlay_search .overlay_inquiry .overlay_dialogs .overlay_positions)
/* Only its own group reaches a group's scratch data (and resident code its
   commands call). */
NOCROSSREFS_TO(.scratch_load .overlay_definition .overlay_questions .overlay_write .overlay_reader .overlay_windows .overlay_search .overlay_inquiry .overlay_dialogs .overlay_positions)
NOCROSSREFS_TO(.scratch_definition .overlay_load .overlay_questions .overlay_write .overlay_reader .overlay_windows .overlay_search .overlay_inquiry .overlay_dialogs .overlay_positions)
NOCROSSREFS_TO(.scratch_questions .overlay_load .overlay_definition .overlay_write .overlay_reader .overlay_windows .overlay_search .overlay_inquiry .overlay_dialogs .overlay_positions)
NOCROSSREFS_TO(.scratch_write .overlay_load .overlay_definition .overlay_questions .overlay_reader .overlay_windows .overlay_search .overlay_inquiry .overlay_dialogs .overlay_positions)
NOCROSSREFS_TO(.scratch_reader .overlay_load .overlay_definition .overlay_questions .overlay_write .overlay_windows .overlay_search .overlay_inquiry .overlay_dialogs .overlay_positions)
NOCROSSREFS_TO(.scratch_windows .overlay_load .overlay_definition .overlay_questions .overlay_write .overlay_reader .overlay_search .overlay_inquiry .overlay_dialogs .overlay_positions)
NOCROSSREFS_TO(.scratch_search .overlay_load .overlay_definition .overlay_questions .overlay_write .overlay_reader .overlay_windows .overlay_inquiry .overlay_dialogs .overlay_positions)
NOCROSSREFS_TO(.scratch_inquiry .overlay_load .overlay_definition .overlay_questions .overlay_write .overlay_reader .overlay_windows .overlay_search .overlay_dialogs .overlay_positions)
NOCROSSREFS_TO(.scratch_dialogs .overlay_load .overlay_definition .overlay_questions .overlay_write .overlay_reader .overlay_windows .overlay_search .overlay_inquiry .overlay_positions)
NOCROSSREFS_TO(.scratch_positions .overlay_load .overlay_definition .overlay_questions .overlay_write .overlay_reader .overlay_windows .overlay_search .overlay_inquiry .overlay_dialogs)
