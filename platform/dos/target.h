// DOS build: resident data is ordinary data of the one segment. Code and
// constants only the start uses are linked above what stays resident and are
// given back to DOS with the rest of the start when the program stays
// resident.
#pragma once
#define RESIDENT
#define START_ONLY __attribute__((section(".start_only")))
#define START_ONLY_DATA __attribute__((section(".start_only.data")))
// A text literal only the start uses, kept with the start's constants.
#define START_TEXT(text)                                      \
    ({                                                        \
        static START_ONLY_DATA const char start_text_[] = text; \
        start_text_;                                          \
    })
// Code only review-mode commands run, kept out of the resident image: each
// group is linked at one shared area and brought into it from XMS or from
// ORVO.COM when a command of the group starts (platform/overlay.h).
#define BROUGHT_IN(group) __attribute__((section(".overlay." #group), noinline))
// A table of constants that only brought-in code of the group uses.
#define BROUGHT_IN_CONST(group) __attribute__((section(".overlay." #group ".text")))
// Data only the group's commands use, and only while one runs: it lies in
// the area past the group's code, is not stored, and holds nothing once
// another group has been brought in.
#define BROUGHT_IN_SCRATCH(group) __attribute__((section(".scratch." #group)))
// A text literal that only brought-in code of the group uses, brought in
// with it.
#define BROUGHT_IN_TEXT(group, text)                                                 \
    ({                                                                               \
        static __attribute__((section(".overlay." #group ".text"))) const char text_[] = text; \
        text_;                                                                       \
    })
// Code addresses in constant tables are 16 bits wide (platform/near_code.h).
#define NEAR_CODE_TABLES 1
