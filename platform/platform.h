// The one seam between Orvo and the machine it runs on.
//
// Everything above platform/ reaches the PC only through the operations
// declared here (and the thin BIOS and DOS wrappers in bios_calls.h and
// dos_calls.h, which are built on them). Two implementations exist:
// platform/dos (real mode, ORVO.COM) and platform/sim (the simulated PC of the
// host build). Nothing outside platform/ knows which one it is linked with.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "target.h"  // per build: RESIDENT and friends

// Far pointer as the vector table stores it: offset first, then segment.
struct FarPtr {
    uint16_t offset;
    uint16_t segment;
};

inline bool operator==(FarPtr a, FarPtr b) { return a.offset == b.offset && a.segment == b.segment; }
inline bool operator!=(FarPtr a, FarPtr b) { return !(a == b); }
inline bool is_null(FarPtr p) { return p.offset == 0 && p.segment == 0; }

enum : uint16_t {
    flag_carry = 0x0001,
    flag_zero = 0x0040,
    flag_interrupt = 0x0200,
    flag_direction = 0x0400,
};

// Register frame of an interrupt entry, and of a software interrupt or far
// call made from C++. The layout is the one the DOS entry stubs build: the
// segment registers pushed after PUSHAD, then the interrupt return frame.
struct Regs {
    uint16_t es, ds;
    uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
    uint16_t ip, cs, flags;

    uint16_t ax() const { return (uint16_t)eax; }
    uint16_t bx() const { return (uint16_t)ebx; }
    uint16_t cx() const { return (uint16_t)ecx; }
    uint16_t dx() const { return (uint16_t)edx; }
    uint16_t si() const { return (uint16_t)esi; }
    uint16_t di() const { return (uint16_t)edi; }
    uint16_t bp() const { return (uint16_t)ebp; }
    uint8_t al() const { return (uint8_t)eax; }
    uint8_t ah() const { return (uint8_t)(eax >> 8); }
    uint8_t bl() const { return (uint8_t)ebx; }
    uint8_t bh() const { return (uint8_t)(ebx >> 8); }
    uint8_t cl() const { return (uint8_t)ecx; }
    uint8_t ch() const { return (uint8_t)(ecx >> 8); }
    uint8_t dl() const { return (uint8_t)edx; }
    uint8_t dh() const { return (uint8_t)(edx >> 8); }

    void set_ax(uint16_t v) { eax = (eax & 0xFFFF0000u) | v; }
    void set_bx(uint16_t v) { ebx = (ebx & 0xFFFF0000u) | v; }
    void set_cx(uint16_t v) { ecx = (ecx & 0xFFFF0000u) | v; }
    void set_dx(uint16_t v) { edx = (edx & 0xFFFF0000u) | v; }
    void set_si(uint16_t v) { esi = (esi & 0xFFFF0000u) | v; }
    void set_di(uint16_t v) { edi = (edi & 0xFFFF0000u) | v; }
    void set_ah_al(uint8_t h, uint8_t l) { set_ax((uint16_t)(h << 8 | l)); }
    void set_dh_dl(uint8_t h, uint8_t l) { set_dx((uint16_t)(h << 8 | l)); }
    bool zero() const { return (flags & flag_zero) != 0; }
    bool carry() const { return (flags & flag_carry) != 0; }
};

// Interrupt entries of the resident program. Each has an entry stub (DOS) or
// a registered host handler (simulation) at a far address of this copy, which
// calls the handler named beside it with the caller's registers. Whatever the
// handler leaves in the frame is what the caller gets back.
enum EntryPoint : uint8_t {
    entry_timer,             // int 8    timer_hook
    entry_keyboard,          // int 9    keyboard_hook
    entry_disk,              // int 13h  drive_hook
    entry_video,             // int 10h  screen_hook
    entry_keyboard_service,  // int 16h  keyboard_service_hook
    entry_idle,              // int 28h  idle_hook
    entry_critical_error,    // int 24h  critical_error_handler
    entry_command,           // 60h-67h  command_handler
    entry_count
};

// Handlers the core supplies, one per entry point.
void timer_hook(Regs& r);
void keyboard_hook(Regs& r);
void drive_hook(Regs& r);
void screen_hook(Regs& r);
void keyboard_service_hook(Regs& r);
void idle_hook(Regs& r);
void critical_error_handler(Regs& r);
void command_handler(Regs& r);

// The handler each entry replaced (0:0 for none), supplied by the core and
// set before the entry's vector is: where an entry that cannot take an
// interrupt on a stack of its own passes it on.
extern FarPtr entry_previous[entry_count];

// The program's entry, supplied by the core. The platform has set up the
// command line arguments (from the PSP command tail, bounded) before calling.
int program_main(int argc, char** argv);

// --- machine operations -----------------------------------------------------

uint8_t peek8(uint16_t segment, uint16_t offset);
uint16_t peek16(uint16_t segment, uint16_t offset);
uint32_t peek32(uint16_t segment, uint16_t offset);
// count bytes from segment:offset into out, as peek8 would read them one by
// one (the offset wraps within the segment), in one go.
void peek_bytes(uint16_t segment, uint16_t offset, uint8_t* out, uint16_t count);
// A 16-bit digest of the characters (not the attributes) of pairs * 2 text
// cells from segment:offset: cheap enough to tell on every tick whether a
// stretch of the screen has changed.
uint16_t text_cells_digest(uint16_t segment, uint16_t offset, uint16_t pairs);
// Whether count bytes from segment:offset (wrapping as peek8 does) equal
// bytes, in one go.
bool far_bytes_equal(uint16_t segment, uint16_t offset, const uint8_t* bytes, uint16_t count);
void poke8(uint16_t segment, uint16_t offset, uint8_t value);
void poke16(uint16_t segment, uint16_t offset, uint16_t value);

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);

void disable_interrupts();
void enable_interrupts();

// Software interrupt through the vector table (INT n): registers in and out
// through the frame, flags included.
void raise_interrupt(uint8_t number, Regs& r);

// Chain to a saved handler as an interrupt would reach it: flags pushed, far
// call, the frame's registers loaded before and stored back after.
void call_far(FarPtr target, Regs& r);
// The same for a handler that takes AX and DX and gives back AX (the BIOS
// serial service), the other registers as a fresh frame has them, without a
// frame to load and store.
uint16_t call_far_ax_dx(FarPtr target, uint16_t ax, uint16_t dx);

// Far address of an entry point of this copy.
FarPtr entry_address(EntryPoint entry);

// Far address of an object of this program (resident data, a local buffer):
// what a DOS or BIOS call takes in DS:DX or ES:BX, and what another copy of
// the program finds at the same offset of its own segment.
FarPtr far_address(const void* object);

// Offset, in the program's segment, of the end of its code and data: where
// the stack reserve begins.
uint16_t program_data_end();

// Runs fn on the stack whose top is at offset stack_top of the program's
// segment, then returns to the caller's stack. Interrupts are disabled only
// while the stack pointer changes.
void run_on_stack(uint16_t stack_top, void (*fn)());

// Busy loop of count iterations: the unit of tone lengths and pitches.
void spin(uint32_t count);
