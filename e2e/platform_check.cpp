// PCHECK.COM: checks of the DOS platform seam that only a real DOS can make.
// It is linked with platform/dos and the common BIOS and DOS wrappers and
// supplies its own handlers. Each check writes one line to PCHECK.TXT,
// "name ok ..." or "name FAIL ...", with the values it saw; the DOSBox test
// reads the file.
#include "e2e/dos_program.h"
#include "platform/bios_calls.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/dos_layout.h"
#include "platform/dos_calls.h"

extern "C" uint16_t orvo_call_out_sp;
extern "C" uint8_t probe_int_site[2];

namespace {

// --- report ------------------------------------------------------------------

char report[256];
size_t report_used = 0;

void put(const char* text) {
    while (*text && report_used + 1 < sizeof report) report[report_used++] = *text++;
}

void put_hex(uint32_t value, int digits) {
    char text[9];
    if (digits > 8) digits = 8;
    for (int i = digits - 1; i >= 0; i--) {
        text[i] = "0123456789ABCDEF"[value & 15];
        value >>= 4;
    }
    text[digits] = '\0';
    put(text);
}

void put_dec(uint32_t value) {
    char text[11];
    int i = 10;
    text[i] = '\0';
    do {
        text[--i] = (char)('0' + value % 10);
        value /= 10;
    } while (value && i > 0);
    put(text + i);
}

void begin(const char* name, bool ok) {
    put(name);
    put(ok ? " ok" : " FAIL");
}

void field(const char* name, uint32_t value, int hex_digits = 0) {
    put(" ");
    put(name);
    put("=");
    if (hex_digits)
        put_hex(value, hex_digits);
    else
        put_dec(value);
}

// Each line goes to the file as soon as it is complete, so that a check that
// hangs still leaves the ones before it.
int report_handle = -1;

void end_line() {
    put("\r\n");
    if (report_handle >= 0) dos_write(report_handle, report, (uint16_t)report_used);
    report_used = 0;
}

// --- handlers ------------------------------------------------------------------

FarPtr saved_timer = {0, 0};
FarPtr saved_keyboard_service = {0, 0};
volatile uint16_t timer_calls = 0;
uint16_t service_calls = 0;

// The command entry doubles as a probe of the entry stubs: it reports the
// stack it runs on, answers AX with its complement, sets the carry flag and
// returns ES = B800h, and for some AX values raises itself again.
enum : uint16_t { probe_depth_limit = 4 };
uint8_t probe_vector = 0;
uint16_t probe_stack[probe_depth_limit];
uint16_t probe_depth = 0;
uint16_t probe_nested_ax = 0;
uint16_t probe_nested_flags = 0;

// INT probe_vector with SS moved by 10h paragraphs (the same memory seen from
// another segment), as when an interrupt arrives on some other program's
// stack.
__attribute__((noinline)) void raise_from_foreign_stack(Regs& r) {
    uint32_t eax = r.eax;
    uint16_t flags;
    // The interrupt number is patched into the instruction (int takes no
    // register); the jump flushes the prefetch queue. The handler returns
    // ES = B800h, so ES is kept on the stack.
    probe_int_site[1] = probe_vector;
    asm volatile(
        "jmp 2f\n"
        "2:\n\t"
        "pushw %%es\n\t"
        "movw %%ss, %%bx\n\t"
        "movl %%esp, %%esi\n\t"
        "movw %%bx, %%dx\n\t"
        "addw $0x10, %%dx\n\t"
        "cli\n\t"
        "movw %%dx, %%ss\n\t"
        "subl $0x100, %%esp\n"
        ".globl probe_int_site\n"
        "probe_int_site:\tint $0\n\t"
        "movw %%bx, %%ss\n\t"
        "movl %%esi, %%esp\n\t"
        "pushfw\n\t"
        "popw %w[flags]\n\t"
        "popw %%es\n\t"
        "sti"
        : "+a"(eax), [flags] "=&c"(flags)
        :
        : "ebx", "edx", "esi", "edi", "memory", "cc");
    r.eax = eax;
    r.flags = flags;
}

}  // namespace

// Where the entries pass on what they cannot take on a stack of their own;
// the checks set the command entry's.
FarPtr entry_previous[entry_count] = {};

void timer_hook(Regs& r) {
    call_far(saved_timer, r);
    timer_calls = (uint16_t)(timer_calls + 1);
}

void keyboard_service_hook(Regs& r) {
    service_calls++;
    call_far(saved_keyboard_service, r);
}

void command_handler(Regs& r) {
    uint8_t here = 0;
    if (probe_depth < probe_depth_limit) probe_stack[probe_depth] = (uint16_t)(uintptr_t)&here;
    probe_depth++;
    uint16_t ax = r.ax();
    if (ax == 0x1111) {
        // Nested, with SS already the program's.
        Regs n = regs_with_ax(0x2222);
        raise_interrupt(probe_vector, n);
        probe_nested_ax = n.ax();
        probe_nested_flags = n.flags;
    } else if (ax == 0x5555) {
        // Nested from a foreign stack with no call out in progress: a
        // request the entry can only pass on (to the BIOS memory size
        // service, which keeps the registers the helper needs).
        Regs n = regs_with_ax(0x3000);
        uint16_t saved = orvo_call_out_sp;
        orvo_call_out_sp = 0;
        raise_from_foreign_stack(n);
        orvo_call_out_sp = saved;
        probe_nested_ax = n.ax();
        probe_nested_flags = n.flags;
    } else if (ax == 0x3333) {
        // Nested from a foreign stack while a call out of this one is in
        // progress, as raise_interrupt records it.
        Regs n = regs_with_ax(0x4444);
        uint16_t saved = orvo_call_out_sp;
        orvo_call_out_sp = (uint16_t)(uintptr_t)&here;
        raise_from_foreign_stack(n);
        orvo_call_out_sp = saved;
        probe_nested_ax = n.ax();
        probe_nested_flags = n.flags;
    }
    r.set_ax((uint16_t)~ax);
    r.flags |= flag_carry;
    r.es = 0xB800;
}

void keyboard_hook(Regs&) {}
void drive_hook(Regs&) {}
void screen_hook(Regs&) {}
void idle_hook(Regs&) {}
void critical_error_handler(Regs&) {}

namespace {

// --- checks --------------------------------------------------------------------

// Bounded waits: DOSBox runs a few million instructions a second.
enum : uint32_t { wait_polls = 3000000 };

bool wait_ticks(uint32_t ticks) {
    uint32_t start = bios_tick_count();
    for (uint32_t i = 0; i < wait_polls; i++)
        if (bios_tick_count() - start >= ticks) return true;
    return false;
}

void check_ticks() {
    uint32_t before = bios_tick_count();
    bool waited = wait_ticks(3);
    uint32_t after = bios_tick_count();
    // The BIOS time-of-day service reads the same count.
    Regs r = regs_with_ax(0x0000);
    raise_interrupt(0x1A, r);
    uint32_t bios = (uint32_t)r.cx() << 16 | r.dx();
    bool ok = waited && after - before >= 3 && bios - after <= 1;
    begin("ticks", ok);
    field("advanced", after - before);
    field("bios_minus_peek", bios - after);
    end_line();
}

// A run of far bytes across the end of a segment (the BIOS's, which stays
// put) reads and compares as the bytes one at a time do, wrapping to the
// segment's start, and without a fault.
void check_segment_end() {
    const uint16_t segment = 0xF000, start = 0xFFFD;
    uint8_t run[6], each[6];
    peek_bytes(segment, start, run, sizeof run);
    for (uint16_t i = 0; i < sizeof each; i++) each[i] = peek8(segment, (uint16_t)(start + i));
    bool same = true;
    for (uint16_t i = 0; i < sizeof run; i++) same = same && run[i] == each[i];
    bool equal = far_bytes_equal(segment, start, each, sizeof each);
    each[4] ^= 0x01;  // a byte past the wrap
    bool told = !far_bytes_equal(segment, start, each, sizeof each);
    begin("segment_end", same && equal && told);
    field("read", same ? 1 : 0);
    field("equal", equal ? 1 : 0);
    field("differs", told ? 1 : 0);
    end_line();
}

void check_video() {
    uint8_t mode = video_mode();
    uint16_t segment = mode == 7 ? 0xB000 : 0xB800;
    CursorPos saved = video_get_cursor();
    // BIOS write, read back from video memory.
    video_set_cursor(CursorPos{70, 24});
    video_write_cell('Q', 0x1E, 1);
    uint16_t seen = peek16(segment, (24 * 80 + 70) * 2);
    // Video memory write, read back through the BIOS.
    poke16(segment, (24 * 80 + 71) * 2, 0x2F5A);
    video_set_cursor(CursorPos{71, 24});
    uint16_t read = video_read_cell();
    uint8_t byte = peek8(segment, (24 * 80 + 71) * 2 + 1);
    video_set_cursor(saved);
    begin("video", seen == 0x1E51 && read == 0x2F5A && byte == 0x2F);
    field("mode", mode, 2);
    field("peek", seen, 4);
    field("bios_read", read, 4);
    end_line();
}

void check_vector() {
    uint8_t v = 0;
    for (uint8_t n = 0x60; n <= 0x67; n++)
        if (is_null(dos_get_vector(n))) {
            v = n;
            break;
        }
    if (v == 0) {
        begin("vector", false);
        put(" no free vector in 60h-67h");
        end_line();
        return;
    }
    probe_vector = v;
    FarPtr entry = entry_address(entry_command);
    dos_set_vector(v, entry);
    FarPtr got = dos_get_vector(v);
    FarPtr table = FarPtr{peek16(0, (uint16_t)(v * 4)), peek16(0, (uint16_t)(v * 4 + 2))};
    uint16_t psp = dos_get_psp();
    bool ok = got == entry && table == entry && entry.segment == psp && far_address(report).segment == psp;
    begin("vector", ok);
    field("number", v, 2);
    field("segment", got.segment, 4);
    field("offset", got.offset, 4);
    field("psp", psp, 4);
    end_line();
}

uint16_t memory_size() {
    Regs r = regs_with_ax(0x3000);
    raise_interrupt(0x12, r);
    return r.ax();
}

bool in_command_stack(uint16_t p) {
    return p >= orvo_entry_stack_bottom[entry_command] && p < orvo_entry_stack_top[entry_command];
}

void check_entry() {
    if (probe_vector == 0) return;
    // One entry: registers and flags through the frame, the private stack.
    probe_depth = 0;
    Regs r = regs_with_ax(0x1234);
    r.set_bx(0xBEEF);
    raise_interrupt(probe_vector, r);
    bool single = r.ax() == 0xEDCB && r.carry() && r.es == 0xB800 && r.bx() == 0xBEEF && probe_depth == 1 &&
                  in_command_stack(probe_stack[0]);
    begin("entry", single);
    field("ax", r.ax(), 4);
    field("es", r.es, 4);
    field("stack", probe_stack[0], 4);
    end_line();

    // Nested on the program's stack: the inner entry stays below the outer.
    probe_depth = 0;
    probe_nested_ax = 0;
    r = regs_with_ax(0x1111);
    raise_interrupt(probe_vector, r);
    bool nested = r.ax() == 0xEEEE && probe_depth == 2 && probe_nested_ax == 0xDDDD &&
                  (probe_nested_flags & flag_carry) && in_command_stack(probe_stack[0]) &&
                  probe_stack[1] < probe_stack[0] && probe_stack[1] + 600 > probe_stack[0];
    begin("entry_nested", nested);
    field("outer", probe_stack[0], 4);
    field("inner", probe_stack[1], 4);
    end_line();

    // Entered from a foreign stack, then again from a foreign stack while the
    // first is still running: the private stack first, then below the call
    // out in progress.
    probe_depth = 0;
    probe_nested_ax = 0;
    r = regs_with_ax(0x3333);
    raise_from_foreign_stack(r);
    uint16_t limit = (uint16_t)(probe_stack[0] - DOS_CALL_OUT_MARGIN);
    bool foreign = r.ax() == 0xCCCC && r.carry() && probe_depth == 2 && probe_nested_ax == 0xBBBB &&
                   in_command_stack(probe_stack[0]) && probe_stack[1] < limit && probe_stack[1] + 400 > limit;
    begin("entry_foreign_stack", foreign);
    field("outer", probe_stack[0], 4);
    field("inner", probe_stack[1], 4);
    end_line();

    // Nested from a foreign stack with no call out in progress: no stack of
    // ours is free, so the entry runs nothing and uses none of its segment
    // (not even the offsets past its data); it passes the interrupt on to
    // the handler it replaced, here the BIOS, or answers AX = 0 without one.
    enum : uint16_t { watch_start = 0xF000, watch_end = 0xFFF0, watch_fill = 0xA5C3 };
    bool watch_room = program_data_end() + DOS_STARTUP_STACK < watch_start;
    for (uint16_t p = watch_start; p < watch_end; p = (uint16_t)(p + 2)) *(uint16_t*)(uintptr_t)p = watch_fill;
    uint16_t answers[2] = {0, 0};
    uint16_t depths[2] = {0, 0};
    for (int pass = 0; pass < 2; pass++) {
        entry_previous[entry_command] = pass == 0 ? FarPtr{0, 0} : dos_get_vector(0x12);
        probe_depth = 0;
        probe_nested_ax = 0xFFFF;
        r = regs_with_ax(0x5555);
        raise_from_foreign_stack(r);
        answers[pass] = probe_nested_ax;
        depths[pass] = probe_depth;
    }
    entry_previous[entry_command] = FarPtr{0, 0};
    uint16_t changed = 0;
    for (uint16_t p = watch_start; p < watch_end; p = (uint16_t)(p + 2))
        if (*(const uint16_t*)(uintptr_t)p != watch_fill) changed++;
    bool passed = watch_room && changed == 0 && depths[0] == 1 && depths[1] == 1 && answers[0] == 0 &&
                  answers[1] == memory_size() && answers[1] != 0;
    begin("entry_foreign_nested", passed);
    field("without_previous", answers[0], 4);
    field("passed_on", answers[1], 4);
    field("depths", depths[0] * 10u + depths[1]);
    field("words_changed", changed);
    end_line();

    dos_set_vector(probe_vector, FarPtr{0, 0});
}

void store_key(uint16_t key) {
    Regs r = regs_with_ax(0x0500);  // AT BIOS: put a key into the buffer
    r.set_cx(key);
    raise_interrupt(0x16, r);
}

void drain_keys() {
    uint16_t key;
    for (int i = 0; i < 32 && keyboard_peek(key); i++) keyboard_read();
}

void check_chain() {
    // DOS version through the vector and through a far call to its handler.
    Regs a = regs_with_ax(0x3000);
    raise_interrupt(0x21, a);
    Regs b = regs_with_ax(0x3000);
    call_far(dos_get_vector(0x21), b);
    bool version = a.ax() == b.ax() && b.al() >= 2;
    begin("chain_dos_version", version);
    field("through_vector", a.ax(), 4);
    field("far_call", b.ax(), 4);
    end_line();

    // Key available: the zero flag is the answer.
    drain_keys();
    FarPtr bios16 = dos_get_vector(0x16);
    Regs e = regs_with_ax(0x0100);
    call_far(bios16, e);
    store_key(0x1E61);
    Regs k = regs_with_ax(0x0100);
    call_far(bios16, k);
    drain_keys();
    bool ok = e.zero() && !k.zero() && k.ax() == 0x1E61;
    begin("chain_key_available", ok);
    field("empty_zf", e.zero());
    field("stored_zf", k.zero());
    field("stored_ax", k.ax(), 4);
    end_line();
}

void check_hooked_service() {
    // int 16h through our entry stub and a chained call: the caller gets the
    // chained handler's zero flag through the stub's return.
    drain_keys();
    saved_keyboard_service = dos_get_vector(0x16);
    dos_set_vector(0x16, entry_address(entry_keyboard_service));
    service_calls = 0;
    uint16_t key = 0;
    bool none = !keyboard_peek(key);
    store_key(0x2C7A);
    bool some = keyboard_peek(key);
    uint16_t read = keyboard_read();
    uint16_t calls = service_calls;
    dos_set_vector(0x16, saved_keyboard_service);
    drain_keys();
    begin("hooked_key_service", none && some && key == 0x2C7A && read == 0x2C7A && calls == 4);
    field("calls", calls);
    field("key", key, 4);
    end_line();
}

void check_timer() {
    // The hardware interrupt through our stub, chained to the BIOS.
    saved_timer = dos_get_vector(0x08);
    disable_interrupts();
    poke16(0, 8 * 4, entry_address(entry_timer).offset);
    poke16(0, 8 * 4 + 2, entry_address(entry_timer).segment);
    enable_interrupts();
    uint32_t before = bios_tick_count();
    bool waited = wait_ticks(4);
    uint32_t after = bios_tick_count();
    dos_set_vector(0x08, saved_timer);
    uint16_t calls = timer_calls;
    begin("timer_hook", waited && calls >= 4 && after - before >= 4 && calls <= after - before + 1);
    field("calls", calls);
    field("ticks", after - before);
    end_line();
}

uint8_t stack_a[256];
uint8_t stack_b[256];
uint16_t seen_a = 0, seen_b = 0;
uint32_t seen_flags = 0;

void on_stack_b() {
    uint8_t here = 0;
    seen_b = (uint16_t)(uintptr_t)&here;
}

void on_stack_a() {
    uint8_t here = 0;
    seen_a = (uint16_t)(uintptr_t)&here;
    run_on_stack((uint16_t)(far_address(stack_b).offset + sizeof stack_b - 4), on_stack_b);
    uint32_t f;
    asm volatile("pushfl\n\tpopl %0" : "=r"(f));
    seen_flags = f;
}

void check_run_on_stack() {
    uint8_t here = 0;
    uint16_t before = (uint16_t)(uintptr_t)&here;
    run_on_stack((uint16_t)(far_address(stack_a).offset + sizeof stack_a - 4), on_stack_a);
    uint16_t a = far_address(stack_a).offset, b = far_address(stack_b).offset;
    bool ok = seen_a >= a && seen_a < a + sizeof stack_a && seen_b >= b && seen_b < b + sizeof stack_b &&
              (seen_flags & flag_interrupt) && before == (uint16_t)(uintptr_t)&here;
    begin("run_on_stack", ok);
    field("a", seen_a, 4);
    field("b", seen_b, 4);
    end_line();
}

void check_spin_and_layout() {
    uint32_t start = bios_tick_count();
    spin(400000);
    uint32_t ticks = bios_tick_count() - start;
    uint16_t end = program_data_end();
    bool layout = end > far_address(&report[sizeof report - 1]).offset && end >= orvo_entry_stack_top[entry_command];
    begin("spin_and_layout", ticks >= 1 && layout);
    field("spin_ticks", ticks);
    field("data_end", end, 4);
    end_line();
}

void report_stacks() {
    static const char* const names[entry_count] = {"timer", "keyboard", "disk", "video", "keyboard_service",
                                                   "idle", "critical_error", "command"};
    put("stacks");
    for (int e = 0; e < entry_count; e++) {
        put(" ");
        put(names[e]);
        put("=");
        put_dec(dos_stack_use((EntryPoint)e));
        put("/");
        put_dec(dos_stack_size((EntryPoint)e));
    }
    end_line();
}

// A stack's bound on the command line: a hex offset, or "@OFFSET" for the
// word kept at that offset (a top the program sets when it starts).
uint16_t bound_argument(uint16_t segment, const char* p) {
    return p[0] == '@' ? peek16(segment, hex_argument(p + 1)) : hex_argument(p);
}

// " USED/SIZE" of the stack from bottom to top: its deepest use is where the
// fill first gives way.
void put_stack(uint16_t segment, uint16_t bottom, uint16_t top) {
    uint16_t p = bottom;
    while (p < top && peek8(segment, p) == DOS_STACK_FILL) p++;
    put(" ");
    put_dec((uint16_t)(top - p));
    put("/");
    put_dec((uint16_t)(top - bottom));
}

// "PCHECK fill V BOTTOM TOP...": fills those stacks of the resident program
// that vector V (hex) leads to, so that their deepest use from then on can
// be read. Nothing is left on them while a program runs in the foreground.
int fill_resident_stacks(int argc, char** argv) {
    uint16_t segment = dos_get_vector((uint8_t)hex_argument(argv[2])).segment;
    for (int i = 3; i + 1 < argc; i += 2) {
        uint16_t bottom = bound_argument(segment, argv[i]), top = bound_argument(segment, argv[i + 1]);
        for (uint16_t p = bottom; p < top; p++) poke8(segment, p, DOS_STACK_FILL);
    }
    return 0;
}

// "PCHECK stacks V BOTTOMS TOPS [BOTTOM TOP...]": the deepest use of each
// private stack of the resident program that vector V (hex) leads to, from
// its tables of stack bottoms and tops (hex offsets, from its link map),
// then of each further stack given by its bounds, into STACKS.TXT.
int report_resident_stacks(int argc, char** argv) {
    uint16_t vector = hex_argument(argv[2]);
    uint16_t segment = dos_get_vector((uint8_t)vector).segment;
    uint16_t bottoms = hex_argument(argv[3]), tops = hex_argument(argv[4]);
    report_handle = dos_create("STACKS.TXT");
    if (report_handle < 0) return 2;
    put("stacks");
    for (int e = 0; e < entry_count; e++) {
        uint16_t bottom = peek16(segment, (uint16_t)(bottoms + 2 * e));
        put_stack(segment, bottom, peek16(segment, (uint16_t)(tops + 2 * e)));
    }
    for (int i = 5; i + 1 < argc; i += 2)
        put_stack(segment, bound_argument(segment, argv[i]), bound_argument(segment, argv[i + 1]));
    end_line();
    dos_close(report_handle);
    return 0;
}

// Rounds of setting the flags and testing them a moment later, for about
// the given ticks: an interrupt that comes between must give them back as
// they were (a tick or a key passed on to the BIOS on the way). Keys typed
// meanwhile are read and dropped.
int report_flags(uint32_t ticks) {
    uint32_t start = bios_tick_count(), rounds = 0, wrong = 0;
    while (bios_tick_count() - start < ticks && rounds < 50000000) {
        uint16_t bad, scratch;
        asm volatile(
            "xorw   %0, %0\n\t"  // ZF set, CF clear
            ".rept 200\n\tnop\n\t.endr\n\t"
            "jz     1f\n\t"
            "incw   %0\n"
            "1:\n\t"
            "jnc    2f\n\t"
            "incw   %0\n"
            "2:\n\t"
            "movw   $1, %1\n\t"
            "testw  %1, %1\n\t"  // ZF clear
            "stc\n\t"
            ".rept 200\n\tnop\n\t.endr\n\t"
            "jnz    3f\n\t"
            "incw   %0\n"
            "3:\n\t"
            "jc     4f\n\t"
            "incw   %0\n"
            "4:\n\t"
            : "=&r"(bad), "=&r"(scratch)
            :
            : "cc");
        wrong += bad;
        rounds++;
        if ((rounds & 63) == 0) drain_keys();
    }
    report_handle = dos_create("FLAGS.TXT");
    if (report_handle < 0) return 2;
    begin("flags", wrong == 0);
    field("rounds", rounds);
    field("wrong", wrong);
    field("ticks", bios_tick_count() - start);
    end_line();
    dos_close(report_handle);
    return wrong == 0 ? 0 : 1;
}

}  // namespace

// "PCHECK wait N" only waits N ticks: DOSBox tests run it after a resident
// program so that DOS keeps running while the serial bytes go out.
int program_main(int argc, char** argv) {
    if (argc >= 5 && argc % 2 == 1 && is_word(argv[1], "stacks")) return report_resident_stacks(argc, argv);
    if (argc >= 5 && argc % 2 == 1 && is_word(argv[1], "fill")) return fill_resident_stacks(argc, argv);
    // Calls that reach the resident program's entries that DOSBox itself
    // never makes, so that its stack check sees every entry used:
    // "PCHECK disk": BIOS disk services (reset, parameters, a read that
    // finds no disk); "PCHECK criterr V OFFSET": a critical error through
    // the entry at OFFSET of the program vector V leads to; "PCHECK idle":
    // DOS's idle call, with the InDOS byte set as while DOS waits for
    // console input, until Q is pressed (or about 60 s).
    // "PCHECK flags TICKS": FLAGS.TXT says whether interrupts gave the
    // flags back as the interrupted program set them.
    if (argc == 3 && is_word(argv[1], "flags")) return report_flags(hex_argument(argv[2]));
    if (argc == 2 && is_word(argv[1], "disk")) {
        static uint8_t sector[512];
        const uint16_t calls[][2] = {{0x0000, 0x0000}, {0x0800, 0x0080}, {0x0201, 0x0000}, {0x1500, 0x0080}};
        for (const auto& c : calls) {
            Regs r = regs_with_ax(c[0]);
            r.set_dx(c[1]);
            r.set_cx(0x0001);
            r.es = far_address(sector).segment;
            r.set_bx(far_address(sector).offset);
            raise_interrupt(0x13, r);
        }
        return 0;
    }
    if (argc == 4 && is_word(argv[1], "criterr")) {
        FarPtr entry = {hex_argument(argv[3]), dos_get_vector((uint8_t)hex_argument(argv[2])).segment};
        FarPtr saved = dos_get_vector(0x24);
        dos_set_vector(0x24, entry);
        Regs r = regs_with_ax(0x1A02);  // a write to drive C: failed
        r.set_di(0x0002);
        raise_interrupt(0x24, r);
        dos_set_vector(0x24, saved);
        return r.al() == 0 ? 0 : 1;
    }
    if (argc == 2 && is_word(argv[1], "idle")) {
        FarPtr indos = dos_indos_address();
        uint8_t saved = peek8(indos.segment, indos.offset);
        uint32_t start = bios_tick_count();
        uint16_t key = 0;
        poke8(indos.segment, indos.offset, 1);
        while (bios_tick_count() - start < 18 * 60) {
            Regs r = regs_with_ax(0);
            raise_interrupt(0x28, r);
            if (keyboard_peek(key)) {
                key = keyboard_read();
                if ((uint8_t)key == 'q' || (uint8_t)key == 'Q') break;
            }
        }
        poke8(indos.segment, indos.offset, saved);
        return 0;
    }
    // "PCHECK nest V TOP": NEST.COM's check through the disk service, TOP
    // the top of the stack the resident program's disk entry runs on (as
    // for "stacks"); NEST.TXT says whether NEST answered, how many bytes of
    // that stack it watched and how many changed under the nested calls.
    if (argc == 4 && is_word(argv[1], "nest")) {
        uint16_t segment = dos_get_vector((uint8_t)hex_argument(argv[2])).segment;
        Regs r = regs_with_ax(0x7700);
        r.set_cx(bound_argument(segment, argv[3]));
        raise_interrupt(0x13, r);
        report_handle = dos_create("NEST.TXT");
        if (report_handle < 0) return 2;
        put("nest");
        field("answered", r.bx() == 0x4E53 ? 1 : 0);
        field("watched", r.dx());
        field("changed", r.ax());
        end_line();
        dos_close(report_handle);
        return 0;
    }
    // "PCHECK peek V OFFSET": the word at that offset of the resident
    // program vector V (hex) leads to, in decimal, into PEEK.TXT.
    if (argc == 4 && is_word(argv[1], "peek")) {
        uint16_t segment = dos_get_vector((uint8_t)hex_argument(argv[2])).segment;
        report_handle = dos_create("PEEK.TXT");
        if (report_handle < 0) return 2;
        put("peek");
        field("value", peek16(segment, hex_argument(argv[3])));
        end_line();
        dos_close(report_handle);
        return 0;
    }
    // "PCHECK xms N": the free extended memory the XMS driver reports, in
    // KB, into XMSN.TXT (0 without a driver).
    if (argc == 3 && is_word(argv[1], "xms")) {
        char name[] = "XMS0.TXT";
        name[3] = argv[2][0];
        Regs r = regs_with_ax(0x4300);
        raise_interrupt(0x2F, r);
        uint32_t free_kb = 0;
        if (r.al() == 0x80) {
            r = regs_with_ax(0x4310);
            raise_interrupt(0x2F, r);
            uint32_t entry = (uint32_t)r.es << 16 | r.bx();
            r = regs_with_ax(0x0800);
            orvo_call_xms(entry, &r);
            free_kb = r.dx();
        }
        report_handle = dos_create(name);
        if (report_handle < 0) return 2;
        put("xms");
        field("free", free_kb);
        end_line();
        dos_close(report_handle);
        return 0;
    }
    // "PCHECK say WORD...": the words through the BIOS teletype, as programs
    // that write through the video service do (the shell does not).
    if (argc >= 3 && is_word(argv[1], "say")) {
        for (int i = 2; i < argc; i++) {
            if (i > 2) video_teletype(' ');
            for (const char* p = argv[i]; *p; p++) video_teletype((uint8_t)*p);
        }
        video_teletype('\r');
        video_teletype('\n');
        return 0;
    }
    // "PCHECK send N": N lines of text to COM1 through the BIOS, each byte
    // after a status call, as a synthesizer driver with flow control sends;
    // SEND.TXT counts the calls whose AL came back other than sent (the byte
    // the port was given) and those that timed out.
    if (argc == 3 && is_word(argv[1], "send")) {
        uint32_t lines = 0;
        for (const char* p = argv[2]; *p >= '0' && *p <= '9' && lines < 10000; p++) lines = lines * 10 + (uint32_t)(*p - '0');
        static const char text[] = "Type S, to save a synthesizer definition, or C, to save the entire configuration.\r";
        FarPtr bios = dos_get_vector(0x14);
        serial_call(bios, 0, 0xE2, 0);
        uint32_t changed = 0, timed_out = 0;
        for (uint32_t n = 0; n < lines; n++)
            for (const char* p = text; *p; p++) {
                serial_call(bios, 3, 0, 0);
                uint16_t ax = serial_call(bios, 1, (uint8_t)*p, 0);
                if ((uint8_t)ax != (uint8_t)*p) changed++;
                if (ax & 0x8000) timed_out++;
            }
        report_handle = dos_create("SEND.TXT");
        put("send");
        field("lines", lines);
        field("al_changed", changed);
        field("timed_out", timed_out);
        end_line();
        dos_close(report_handle);
        return 0;
    }
    // "PCHECK poke ROW WORD...": the words straight into video memory on
    // that row (from 1), as full-screen programs write; the cursor stays.
    if (argc >= 4 && is_word(argv[1], "poke")) {
        uint16_t row = (uint16_t)(hex_argument(argv[2]) - 1), at = (uint16_t)(row * 160), end = (uint16_t)(at + 160);
        if (row >= 25) return 2;
        for (int i = 3; i < argc && at < end; i++) {
            if (i > 3) poke8(0xB800, at, ' '), at = (uint16_t)(at + 2);
            for (const char* p = argv[i]; *p && at < end; p++, at = (uint16_t)(at + 2)) poke8(0xB800, at, (uint8_t)*p);
        }
        return 0;
    }
    // "PCHECK clock N": a clock at the right of the screen's middle row,
    // written into video memory once a second for N seconds.
    if (argc == 3 && is_word(argv[1], "clock")) {
        uint16_t seconds = hex_argument(argv[2]);
        for (uint16_t s = 0; s < seconds && s < 60; s++) {
            const char text[9] = {'1', '2', ':', '0', '0', ':', (char)('0' + s / 10), (char)('0' + s % 10), 0};
            for (uint16_t c = 0; c < 8; c++) poke8(0xB800, (uint16_t)((12 * 80 + 70 + c) * 2), (uint8_t)text[c]);
            uint32_t start = bios_tick_count();
            while (bios_tick_count() - start < 18) {
            }
        }
        return 0;
    }
    if (argc == 3 && is_word(argv[1], "wait")) {
        uint32_t ticks = 0;
        for (const char* p = argv[2]; *p >= '0' && *p <= '9' && ticks < 10000; p++) ticks = ticks * 10 + (uint32_t)(*p - '0');
        uint32_t start = bios_tick_count();
        while (bios_tick_count() - start < ticks) {
        }
        return 0;
    }
    report_handle = dos_create("PCHECK.TXT");
    if (report_handle < 0) return 2;
    // The command line as the platform split it.
    put("arguments");
    for (int i = 1; i < argc; i++) {
        put(" [");
        put(argv[i]);
        put("]");
    }
    end_line();
    check_ticks();
    check_segment_end();
    check_video();
    check_vector();
    check_entry();
    check_chain();
    check_hooked_service();
    check_timer();
    check_run_on_stack();
    check_spin_and_layout();
    report_stacks();
    put("done");
    end_line();
    dos_close(report_handle);
    return 0;
}
