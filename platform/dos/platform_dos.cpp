// The platform seam in real mode. C++ code keeps DS = ES = SS = the program's
// segment, so far memory goes through FS.
#include "platform/bios_calls.h"
#include "platform/dos/dos_internal.h"

namespace {

inline void load_fs(uint16_t segment) { asm volatile("movw %w0, %%fs" : : "r"(segment)); }

inline uint16_t data_segment() {
    uint16_t ds;
    asm("movw %%ds, %w0" : "=r"(ds));
    return ds;
}

}  // namespace

uint8_t peek8(uint16_t segment, uint16_t offset) {
    uint8_t value;
    load_fs(segment);
    asm volatile("movb %%fs:(%k1), %0" : "=q"(value) : "r"((uint32_t)offset) : "memory");
    return value;
}

// A word or double word across the end of a segment would fault in real
// mode; those are read a byte at a time.
uint16_t peek16(uint16_t segment, uint16_t offset) {
    if (offset == 0xFFFF) return (uint16_t)(peek8(segment, offset) | peek8(segment, 0) << 8);
    uint16_t value;
    load_fs(segment);
    asm volatile("movw %%fs:(%k1), %0" : "=r"(value) : "r"((uint32_t)offset) : "memory");
    return value;
}

uint32_t peek32(uint16_t segment, uint16_t offset) {
    if (offset > 0xFFFC)
        return (uint32_t)peek16(segment, offset) | (uint32_t)peek16(segment, (uint16_t)(offset + 2)) << 16;
    uint32_t value;
    load_fs(segment);
    asm volatile("movl %%fs:(%k1), %0" : "=r"(value) : "r"((uint32_t)offset) : "memory");
    return value;
}

// The string instructions address with SI and DI alone: a run across the
// end of the segment wraps to its start byte by byte, without a fault.
void peek_bytes(uint16_t segment, uint16_t offset, uint8_t* out, uint16_t count) {
    // DS is the source for the one string move, and back at once: interrupt
    // entries load their own.
    uint32_t from = offset, to = (uint32_t)(uintptr_t)out, n = count;
    asm volatile(
        "pushw %%ds\n\t"
        "movw %w3, %%ds\n\t"
        "rep movsb\n\t"
        "popw %%ds"
        : "+S"(from), "+D"(to), "+c"(n)
        : "r"(segment)
        : "memory");
}

bool far_bytes_equal(uint16_t segment, uint16_t offset, const uint8_t* bytes, uint16_t count) {
    if (count == 0) return true;
    uint32_t from = offset, to = (uint32_t)(uintptr_t)bytes, n = count;
    bool equal;
    asm volatile(
        "pushw %%ds\n\t"
        "movw %w4, %%ds\n\t"
        "repe cmpsb\n\t"
        "popw %%ds"
        : "+S"(from), "+D"(to), "+c"(n), "=@ccz"(equal)
        : "r"(segment)
        : "memory");
    return equal;
}

void poke8(uint16_t segment, uint16_t offset, uint8_t value) {
    load_fs(segment);
    asm volatile("movb %0, %%fs:(%k1)" : : "q"(value), "r"((uint32_t)offset) : "memory");
}

void poke16(uint16_t segment, uint16_t offset, uint16_t value) {
    if (offset == 0xFFFF) {
        poke8(segment, offset, (uint8_t)value);
        poke8(segment, 0, (uint8_t)(value >> 8));
        return;
    }
    load_fs(segment);
    asm volatile("movw %0, %%fs:(%k1)" : : "r"(value), "r"((uint32_t)offset) : "memory");
}

uint8_t port_in(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void port_out(uint16_t port, uint8_t value) { asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port)); }

void disable_interrupts() { asm volatile("cli" : : : "memory"); }

void enable_interrupts() { asm volatile("sti" : : : "memory"); }

void raise_interrupt(uint8_t number, Regs& r) { orvo_raise_interrupt(number, &r); }

void call_far(FarPtr target, Regs& r) {
    orvo_call_far((uint32_t)target.segment << 16 | target.offset, &r);
}

uint16_t call_far_ax_dx(FarPtr target, uint16_t ax, uint16_t dx) {
    return orvo_call_far_ax_dx((uint32_t)target.segment << 16 | target.offset, ax, dx);
}

FarPtr entry_address(EntryPoint entry) {
    uint16_t cs;
    asm("movw %%cs, %w0" : "=r"(cs));
    return FarPtr{entry < entry_count ? orvo_entry_offsets[entry] : (uint16_t)0, cs};
}

FarPtr far_address(const void* object) { return FarPtr{(uint16_t)(uintptr_t)object, data_segment()}; }

uint16_t program_data_end() { return (uint16_t)(uintptr_t)_end; }

void run_on_stack(uint16_t stack_top, void (*fn)()) { orvo_run_on_stack(stack_top, fn); }

// One count reads the clock and compares, as one count of the speed
// measurement at installation does: tone lengths and pitches are counts
// scaled by that speed, so both loops must cost alike (a bare decrement was
// about twelve times cheaper, and tones were clicks). The value compared
// with is never reached.
void spin(uint32_t count) {
    if (count == 0) return;
    uint32_t never = bios_tick_count() - 1;
    do
        if (bios_tick_count() == never) return;
    while (--count != 0);
}

// Five instructions a pair of cells: the watch of new text runs it on every
// tick. A stretch across the end of the segment (never a text page) would
// fault: it gives 0.
uint16_t text_cells_digest(uint16_t segment, uint16_t offset, uint16_t pairs) {
    if (pairs == 0 || (uint32_t)offset + 4u * pairs > 0x10000u) return 0;
    uint32_t digest = 0, at = offset, count = pairs, cells;
    load_fs(segment);
    asm volatile(
        "1:\n\t"
        "movl %%fs:(%k1), %3\n\t"
        "andl $0x00FF00FF, %3\n\t"
        "roll $5, %0\n\t"
        "addl %3, %0\n\t"
        "addl $4, %k1\n\t"
        "loopl 1b"
        : "+r"(digest), "+r"(at), "+c"(count), "=&r"(cells)
        :
        : "memory", "cc");
    return (uint16_t)(digest ^ (digest >> 16));
}
