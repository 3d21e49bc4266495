// GUARD.COM: a program loaded after ORVO that, like many resident programs,
// hooks the timer and switches to a stack of its own before chaining (a new
// one at each nesting level, so that ticks nested inside ORVO's reach ORVO on
// a stack that is not ORVO's). It fills the start of its memory, which lies
// just past ORVO's block, with a pattern and checks it when Q is pressed (or
// after a time limit); GUARD.TXT says whether any byte changed, in the part
// ORVO's 64 KB segment covers and elsewhere.
#include "e2e/unused_entries.h"
#include "platform/bios_calls.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos_calls.h"

enum : uint16_t { guard_levels = 4, guard_level_stack = 256, guard_size = 12288 };
enum : uint8_t { guard_fill = 0xC5 };

extern "C" {
volatile uint8_t guard_depth = 0;
volatile uint16_t guard_nested = 0;
FarPtr guard_previous = {0, 0};
uint8_t guard_stack[guard_levels * guard_level_stack];
void guard_timer();
}

// In the start-up section, right behind the .COM's first instruction: the
// memory the next program's data would otherwise hold, where a stack placed
// past ORVO's block lands.
__attribute__((section(".startup"))) uint8_t guard_area[guard_size];

asm(R"(
        .pushsection .text.guard_timer, "ax"
        .code16
        .globl  guard_timer
guard_timer:
        cli
        cmpb    $4, %cs:guard_depth
        jae     1f
        cmpb    $0, %cs:guard_depth
        je      2f
        incw    %cs:guard_nested
2:      pushw   %ax
        pushw   %bx
        pushw   %cx
        movw    %ss, %ax
        movw    %sp, %bx
        movzbw  %cs:guard_depth, %cx
        incb    %cs:guard_depth
        shlw    $8, %cx
        negw    %cx
        addw    $guard_stack + 1024, %cx
        pushw   %cs
        popw    %ss
        movw    %cx, %sp
        pushw   %ax
        pushw   %bx
        pushfw
        lcallw  *%cs:guard_previous
        cli
        popw    %bx
        popw    %ax
        movw    %ax, %ss
        movw    %bx, %sp
        decb    %cs:guard_depth
        popw    %cx
        popw    %bx
        popw    %ax
        iret
1:      ljmpw   *%cs:guard_previous
        .code16gcc
        .popsection
)");

static_assert(guard_levels * guard_level_stack == 1024, "the stub's stack top");

namespace {

char line[160];
size_t used = 0;

void put(const char* text) {
    while (*text && used + 1 < sizeof line) line[used++] = *text++;
}

void put_number(uint32_t value, uint32_t base) {
    char text[11];
    int i = 10;
    text[i] = '\0';
    do {
        text[--i] = "0123456789ABCDEF"[value % base];
        value /= base;
    } while (value && i > 0);
    put(text + i);
}

void field(const char* name, uint32_t value, uint32_t base = 10) {
    put(" ");
    put(name);
    put("=");
    put_number(value, base);
}

void set_timer(FarPtr handler) {
    disable_interrupts();
    poke16(0, 8 * 4, handler.offset);
    poke16(0, 8 * 4 + 2, handler.segment);
    enable_interrupts();
}

}  // namespace

// "GUARD" waits for Q (at most about 90 s) with the timer hooked.
int program_main(int, char**) {
    int handle = dos_create("GUARD.TXT");
    if (handle < 0) return 2;
    for (uint16_t i = 0; i < guard_size; i++) guard_area[i] = guard_fill;

    // The previous timer handler is ORVO's entry, in ORVO's own segment; its
    // memory block ends where the memory past it begins.
    guard_previous = dos_get_vector(0x08);
    uint16_t orvo = guard_previous.segment;
    uint32_t past_start = ((uint32_t)orvo + peek16((uint16_t)(orvo - 1), 3)) * 16;
    uint32_t past_end = (uint32_t)orvo * 16 + 0x10000;
    uint32_t area_start = (uint32_t)far_address(guard_area).segment * 16 + far_address(guard_area).offset;
    uint32_t area_end = area_start + guard_size;
    uint32_t low = past_start > area_start ? past_start : area_start;
    uint32_t high = past_end < area_end ? past_end : area_end;
    uint32_t covered = high > low ? high - low : 0;

    FarPtr own = {(uint16_t)(uintptr_t)&guard_timer, far_address(guard_area).segment};
    set_timer(own);
    uint32_t start = bios_tick_count();
    uint16_t key = 0;
    while (bios_tick_count() - start < 18 * 90) {
        if (keyboard_peek(key)) {
            key = keyboard_read();
            if ((uint8_t)key == 'q' || (uint8_t)key == 'Q') break;
        }
    }
    set_timer(guard_previous);

    // Changes in the memory ORVO's own offsets reach past its block, and
    // apart from them those anywhere else in the area (a write through an
    // offset above 64 KB, which a real 386 would refuse).
    uint16_t changed = 0, first = 0, elsewhere = 0, elsewhere_first = 0;
    uint32_t elsewhere_past_orvo = 0;
    uint8_t elsewhere_value = 0;
    for (uint16_t i = 0; i < guard_size; i++)
        if (guard_area[i] != guard_fill) {
            uint32_t at = area_start + i;
            uint16_t offset = far_address(&guard_area[i]).offset;
            if (at >= low && at < high) {
                if (changed == 0) first = offset;
                changed++;
            } else {
                if (elsewhere == 0) {
                    elsewhere_first = offset;
                    elsewhere_past_orvo = at - (uint32_t)orvo * 16;
                    elsewhere_value = guard_area[i];
                }
                elsewhere++;
            }
        }
    put(changed == 0 ? "guard intact" : "guard corrupt");
    field("changed", changed);
    field("first", first, 16);
    field("elsewhere", elsewhere);
    field("elsewhere_first", elsewhere_first, 16);
    field("elsewhere_at", elsewhere_past_orvo, 16);
    field("elsewhere_value", elsewhere_value, 16);
    field("covered", covered);
    field("nested_ticks", guard_nested);
    field("ticks", bios_tick_count() - start);
    put("\r\n");
    dos_write(handle, line, (uint16_t)used);
    dos_close(handle);
    return 0;
}
