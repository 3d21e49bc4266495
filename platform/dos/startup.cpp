// The C++ half of the start: private stacks filled, the command tail split
// into arguments, the program run.
#include "platform/dos/dos_internal.h"
#include "platform/dos/dos_layout.h"

extern "C" {

void (*const orvo_entry_handlers[entry_count])(Regs&) = {
    timer_hook, keyboard_hook, drive_hook, screen_hook,
    keyboard_service_hook, idle_hook, critical_error_handler, command_handler,
};

}  // extern "C"

namespace {

// PSP:80h holds the tail's length, PSP:81h the tail (up to 127 bytes, ended
// by CR).
enum : uint16_t { tail_length_offset = 0x80, tail_offset = 0x81, tail_limit = 127, max_arguments = 32 };

// Needed only until the program goes resident: kept with the start's code.
#define START_SCRATCH __attribute__((section(".start_only.scratch")))
START_SCRATCH char tail_storage[tail_limit + 1];
START_SCRATCH char program_name[] = "ORVO";
START_SCRATCH char* arguments[max_arguments + 1];

START_ONLY int split_tail() {
    uint16_t psp = far_address(tail_storage).segment;
    uint16_t length = peek8(psp, tail_length_offset);
    if (length > tail_limit) length = tail_limit;
    int argc = 0;
    arguments[argc++] = program_name;
    uint16_t out = 0;
    uint16_t i = 0;
    while (i < length) {
        char c = (char)peek8(psp, (uint16_t)(tail_offset + i));
        if (c == '\r') break;
        if (c == ' ' || c == '\t') {
            i++;
            continue;
        }
        if (argc == max_arguments) break;
        arguments[argc++] = &tail_storage[out];
        while (i < length) {
            c = (char)peek8(psp, (uint16_t)(tail_offset + i));
            if (c == '\r' || c == ' ' || c == '\t') break;
            tail_storage[out++] = c;  // out < i + 1 <= tail_limit
            i++;
        }
        tail_storage[out++] = '\0';  // at most one terminator per tail byte
        if (c == '\r') break;
    }
    arguments[argc] = nullptr;
    return argc;
}

START_ONLY void fill_stacks() {
    for (int e = 0; e < entry_count; e++)
        for (uint16_t p = orvo_entry_stack_bottom[e]; p < orvo_entry_stack_top[e]; p++) *(uint8_t*)(uintptr_t)p = DOS_STACK_FILL;
}

}  // namespace

uint16_t dos_stack_size(EntryPoint entry) {
    if (entry >= entry_count) return 0;
    return (uint16_t)(orvo_entry_stack_top[entry] - orvo_entry_stack_bottom[entry]);
}

uint16_t dos_stack_use(EntryPoint entry) {
    if (entry >= entry_count) return 0;
    uint16_t p = orvo_entry_stack_bottom[entry];
    while (p < orvo_entry_stack_top[entry] && *(const uint8_t*)(uintptr_t)p == DOS_STACK_FILL) p++;
    return (uint16_t)(orvo_entry_stack_top[entry] - p);
}

extern "C" START_ONLY int orvo_start() {
    fill_stacks();
    int argc = split_tail();
    return program_main(argc, arguments);
}
