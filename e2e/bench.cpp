// BENCH.COM: counts what the resident ORVO costs, in instructions, on DOSBox
// with a fixed cycle count (one cycle, one instruction) and RDTSC.
//
//   BENCH hook     stays resident in front of the BIOS serial service: a
//                  service of a few instructions answers every int 14h call
//                  at once and counts it, so the synthesizer costs nothing
//                  and ORVO's own work is what is measured. Load it before
//                  ORVO.
//   BENCH base     the bare BIOS timer tick and the serial service's own
//                  instructions, a send and a status call (before ORVO),
//                  and the free conventional memory.
//   BENCH run WT ME MP CB NR NW
//                  with ORVO resident: its memory block, an idle tick, a tick
//                  watching for new text, a tick with ten monitored windows,
//                  and the hot keys Ctrl+1 (the whole screen) and Ctrl+2 (one
//                  cell) when the runner holds down 1 and then 2. WT, ME, MP,
//                  CB, NR, NW are the hex offsets of window_table,
//                  monitoring_enabled, monitor_period, current_bank,
//                  new_text_reading and new_text_watch in ORVO's segment,
//                  from its link map.
//   BENCH mem      where ORVO is and the free conventional memory.
//   BENCH ticks TB KB TC TP MC MP ME PS LE WT CB
//                  with ORVO resident and IRQ 0 masked: calls ORVO's timer
//                  entry tick by tick and checks what each tick did (quiet
//                  ticks chained and counted, held ticks not counted, work
//                  on a changed shift state, an echoed phrase and a monitored
//                  window done when due). The arguments are the hex offsets
//                  of tick_busy, keyboard_busy, tracking_counter,
//                  tracking_period, monitor_counter, monitor_period,
//                  monitoring_enabled, previous_shift_byte, last_echo_time,
//                  window_table and current_bank; "check_NAME 1" a pass.
// Each run appends "name value" lines to BENCH.TXT.
#include "e2e/dos_program.h"
#include "platform/bios_calls.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos_calls.h"

namespace {

// --- report ---------------------------------------------------------------------

int report_handle = -1;

void put_line(const char* name, uint32_t value) {
    char line[48];
    size_t n = 0;
    while (*name && n < 30) line[n++] = *name++;
    line[n++] = ' ';
    char digits[11];
    int i = 10;
    digits[i] = '\0';
    do {
        digits[--i] = (char)('0' + value % 10);
        value /= 10;
    } while (value && i > 0);
    for (const char* d = digits + i; *d; d++) line[n++] = *d;
    line[n++] = '\r';
    line[n++] = '\n';
    if (report_handle >= 0) dos_write(report_handle, line, (uint16_t)n);
}

bool open_report() {
    report_handle = dos_open("BENCH.TXT", 1);
    if (report_handle < 0) report_handle = dos_create("BENCH.TXT");
    if (report_handle < 0) return false;
    dos_seek(report_handle, 0, 2);
    return true;
}

// --- measuring ------------------------------------------------------------------

uint32_t cycles() {
    uint32_t lo, hi;
    asm volatile("rdtsc" : "=a"(lo), "=d"(hi));
    return lo;
}

// Keeps the real timer (IRQ 0) out of the counts.
void mask_timer(bool masked) {
    uint8_t m = port_in(0x21);
    port_out(0x21, masked ? (uint8_t)(m | 1) : (uint8_t)(m & ~1));
}

FarPtr vector(uint8_t n) { return dos_get_vector(n); }

// Cost of one call of the handler at target, the cheapest of samples calls
// (interrupts from outside only ever add).
uint32_t cheapest_call(FarPtr target, uint16_t ax, int samples) {
    uint32_t best = 0xFFFFFFFFu;
    for (int i = 0; i < samples; i++) {
        Regs r = regs_with_ax(ax);
        uint32_t start = cycles();
        call_far(target, r);
        uint32_t used = cycles() - start;
        if (used < best) best = used;
    }
    return best;
}

uint32_t cost_of_empty_measure() {
    uint32_t best = 0xFFFFFFFFu;
    for (int i = 0; i < 16; i++) {
        uint32_t start = cycles();
        uint32_t used = cycles() - start;
        if (used < best) best = used;
    }
    return best;
}

// --- the serial service (resident copy) -----------------------------------------

enum : uint8_t { stats_vector = 0x7E };

struct SerialStats {
    uint32_t calls;
    uint32_t sends;
    uint32_t first_send;  // cycle count of the first send after capture was set
    uint16_t capture;
};

extern "C" {
SerialStats bench_stats = {0, 0, 0, 0};
void bench_serial();
void bench_iret();
}

// int 14h as a service with as little work as one can do: every call
// counted and answered at once (a send sent, nothing received, the line
// ready). What ORVO pays for calling it is ORVO's; only these instructions
// are taken off its counts.
asm(R"(
        .pushsection .text.bench_serial, "ax"
        .code16
        .globl  bench_serial
bench_serial:
        incl    %cs:bench_stats
        cmpb    $1, %ah
        je      2f
        cmpb    $2, %ah
        je      1f
        movw    $0x6030, %ax
        iret
1:      movw    $0x8000, %ax
        iret
2:      incl    %cs:bench_stats+4
        movb    $0x60, %ah
        cmpw    $0, %cs:bench_stats+12
        jne     3f
        iret
3:      pushl   %eax
        pushl   %edx
        rdtsc
        movl    %eax, %cs:bench_stats+8
        movw    $0, %cs:bench_stats+12
        popl    %edx
        popl    %eax
        iret
        .globl  bench_iret
bench_iret:
        iret
        .code16gcc
        .popsection
)");

// The stats of the resident service, reached through its vector.
struct RemoteStats {
    FarPtr at;
    bool present() const { return !is_null(at); }
    uint32_t get(uint16_t field) const { return peek32(at.segment, (uint16_t)(at.offset + field)); }
    void clear() const {
        for (uint16_t i = 0; i < sizeof(SerialStats); i++) poke8(at.segment, (uint16_t)(at.offset + i), 0);
    }
    void capture() const { poke16(at.segment, (uint16_t)(at.offset + __builtin_offsetof(SerialStats, capture)), 1); }
};

RemoteStats remote_stats() { return RemoteStats{vector(stats_vector)}; }

FarPtr own_code(void (*f)()) { return {(uint16_t)(uintptr_t)f, far_address(&bench_stats).segment}; }

int stay_in_front_of_serial() {
    if (!is_null(vector(stats_vector))) return 1;
    dos_set_vector(0x14, own_code(bench_serial));
    dos_set_vector(stats_vector, far_address(&bench_stats));
    dos_keep_resident(0, (uint16_t)((program_data_end() + 15) / 16 + 1));
}

// The service's own instructions for a call with this AX: what the call
// costs beyond a call of a lone IRET, and the IRET, which is the service's.
uint32_t service_cost(uint16_t ax) {
    FarPtr service = vector(0x14);
    FarPtr bare = {(uint16_t)(uintptr_t)&bench_iret, far_address(&bench_stats).segment};
    return cheapest_call(service, ax, 64) - cheapest_call(bare, ax, 64) + 1;
}

// --- keyboard: the held key the runner types -------------------------------------

struct HotKeyRun {
    uint8_t scan;
    uint8_t samples;
    uint32_t total;      // cycles of all samples, serial calls included
    uint32_t to_first;   // cycles to the first byte sent, cheapest sample
    uint32_t calls;      // serial calls made by all samples
    uint32_t sends;
    uint8_t done;
};

HotKeyRun hot_key_runs[2] = {{0x02, 2, 0, 0, 0, 0, 0}, {0x03, 16, 0, 0, 0, 0, 0}};
FarPtr orvo_keyboard = {0, 0};
uint8_t measuring = 0;

// Calls ORVO's keyboard entry as the held key's interrupt would, with Ctrl
// down: the key stays in port 60h while nothing else is typed.
void measure_hot_key(HotKeyRun& run) {
    RemoteStats serial = remote_stats();
    uint8_t shift = peek8(0x40, 0x17);
    poke8(0x40, 0x17, (uint8_t)((shift & 0xF0) | 0x04));
    mask_timer(true);
    uint32_t best_first = 0xFFFFFFFFu;
    for (int i = 0; i < run.samples; i++) {
        serial.clear();
        serial.capture();
        Regs r = regs_with_ax(0);
        uint32_t start = cycles();
        call_far(orvo_keyboard, r);
        uint32_t used = cycles() - start;
        run.total += used;
        run.calls += serial.get(__builtin_offsetof(SerialStats, calls));
        run.sends += serial.get(__builtin_offsetof(SerialStats, sends));
        uint32_t first = serial.get(__builtin_offsetof(SerialStats, first_send)) - start;
        if (first < best_first) best_first = first;
    }
    mask_timer(false);
    poke8(0x40, 0x17, shift);
    run.to_first = best_first;
    run.done = 1;
}

}  // namespace

// The handlers each entry replaced, for an entry that finds its stack taken.
FarPtr entry_previous[entry_count] = {};

void command_handler(Regs&) {}

void keyboard_hook(Regs& r) {
    uint8_t scan = port_in(0x60);
    if (measuring) {
        for (HotKeyRun& run : hot_key_runs)
            if (scan == run.scan && !run.done) {
                measure_hot_key(run);
                return;
            }
    }
    call_far(orvo_keyboard, r);
}

void timer_hook(Regs&) {}
void drive_hook(Regs&) {}
void screen_hook(Regs&) {}
void keyboard_service_hook(Regs&) {}
void idle_hook(Regs&) {}
void critical_error_handler(Regs&) {}

namespace {

// A .COM program owns all memory: give back what lies above the program
// first.
uint16_t free_paragraphs() {
    Regs shrink = regs_with_ax(0x4A00);
    shrink.es = dos_get_psp();
    shrink.set_bx((uint16_t)((program_data_end() + 0x1000 + 15) / 16));
    raise_interrupt(0x21, shrink);
    Regs r = regs_with_ax(0x4800);
    r.set_bx(0xFFFF);
    raise_interrupt(0x21, r);
    return r.bx();
}

// ORVO's segment: a user vector 60h-67h that leads into a program's own
// memory block (the BIOS and the EMS driver keep some of them in ROM).
uint16_t orvo_segment() {
    for (uint8_t v = 0x60; v <= 0x67; v++) {
        uint16_t seg = vector(v).segment;
        if (is_null(vector(v)) || seg == 0) continue;
        uint8_t kind = peek8((uint16_t)(seg - 1), 0);
        if ((kind == 'M' || kind == 'Z') && peek16((uint16_t)(seg - 1), 1) == seg) return seg;
    }
    return 0;
}

void report_memory() {
    put_line("free_paragraphs", free_paragraphs());
    uint16_t orvo = orvo_segment();
    if (orvo == 0) return;
    put_line("orvo_segment", orvo);
    put_line("resident_paragraphs", peek16((uint16_t)(orvo - 1), 3));
}

int base() {
    mask_timer(true);
    put_line("measure_overhead", cost_of_empty_measure());
    put_line("bare_tick", cheapest_call(vector(0x08), 0, 64));
    if (remote_stats().present()) {
        put_line("serial_send", service_cost(0x0141));
        put_line("serial_status", service_cost(0x0300));
    }
    mask_timer(false);
    put_line("free_paragraphs_before", free_paragraphs());
    return 0;
}

void fill_screen() {
    static const char words[] = "The quick brown fox jumps over the lazy dog. ";
    uint16_t k = 0;
    for (uint16_t cell = 0; cell < 80 * 25; cell++) {
        poke16(0xB800, (uint16_t)(cell * 2), (uint16_t)(0x0700 | (uint8_t)words[k]));
        k = (uint16_t)((k + 1) % (sizeof words - 1));
    }
}

struct OrvoData {
    uint16_t segment, window_table, monitoring_enabled, monitor_period, current_bank;

    void set_window(uint16_t n, uint8_t top, uint8_t bottom, uint8_t left, uint8_t right, uint8_t monitored,
                    uint8_t related) const {
        uint16_t w = (uint16_t)(window_table + 12 * n);
        const uint8_t bytes[10] = {top, bottom, left, right, top, left, monitored, related, 0, 0};
        for (uint16_t i = 0; i < 10; i++) poke8(segment, (uint16_t)(w + i), bytes[i]);
        poke16(segment, (uint16_t)(w + 10), (uint16_t)((bottom - top + 1) * 2 * (right - left + 1)));
    }
};

// What the ticks of whole monitor periods cost, each the cheapest of several
// runs of periods ticks (a run starts where the last ended, so the n-th tick
// of every run does the same work): their average, and the dearest of them.
struct TickCost {
    uint32_t average, dearest;
};

enum : uint16_t { max_periods = 32 };

TickCost tick_cost(uint16_t periods) {
    if (periods > max_periods) periods = max_periods;
    FarPtr tick = vector(0x08);
    uint32_t cheapest[max_periods];
    for (uint16_t i = 0; i < periods; i++) cheapest[i] = 0xFFFFFFFFu;
    mask_timer(true);
    for (int run = 0; run < 24; run++) {
        for (uint16_t i = 0; i < periods; i++) {
            Regs r = regs_with_ax(0);
            uint32_t start = cycles();
            call_far(tick, r);
            uint32_t used = cycles() - start;
            if (used < cheapest[i]) cheapest[i] = used;
        }
    }
    mask_timer(false);
    TickCost cost = {0, 0};
    for (uint16_t i = 0; i < periods; i++) {
        cost.average += cheapest[i];
        if (cheapest[i] > cost.dearest) cost.dearest = cheapest[i];
    }
    cost.average /= periods;
    return cost;
}

bool wait_ticks(uint32_t ticks) {
    uint32_t start = bios_tick_count();
    for (uint32_t i = 0; i < 50000000u; i++)
        if (bios_tick_count() - start >= ticks) return true;
    return false;
}

// Every tick of a run of ticks as it came, not the cheapest of several: the
// average and the dearest.
TickCost each_tick(uint16_t ticks) {
    FarPtr tick = vector(0x08);
    TickCost cost = {0, 0};
    mask_timer(true);
    for (uint16_t i = 0; i < ticks; i++) {
        Regs r = regs_with_ax(0);
        uint32_t start = cycles();
        call_far(tick, r);
        uint32_t used = cycles() - start;
        cost.average += used;
        if (used > cost.dearest) cost.dearest = used;
    }
    mask_timer(false);
    cost.average /= ticks;
    return cost;
}

// The watch of new text switched on over the unchanged screen: once it has
// read the screen (the switch alone takes no first look), four sweeps of it.
void new_text_ticks(uint16_t segment, uint16_t reading, uint16_t watch) {
    enum : uint16_t { started_offset = 20, halves = 50 };
    poke8(segment, reading, 1);
    poke8(segment, (uint16_t)(watch + started_offset), 1);
    wait_ticks(60);
    TickCost watched = each_tick(4 * halves);
    put_line("new_text_tick", watched.average);
    put_line("new_text_tick_dearest", watched.dearest);
    poke8(segment, reading, 0);
}

int run(char** argv) {
    OrvoData orvo = {orvo_segment(), hex_argument(argv[2]), hex_argument(argv[3]), hex_argument(argv[4]),
                     hex_argument(argv[5])};
    if (orvo.segment == 0 || !remote_stats().present()) {
        put_line("no_orvo", 1);
        return 1;
    }
    report_memory();
    fill_screen();
    TickCost idle = tick_cost(4);
    put_line("idle_tick", idle.average);
    put_line("idle_tick_dearest", idle.dearest);
    new_text_ticks(orvo.segment, hex_argument(argv[6]), hex_argument(argv[7]));

    // Ten monitored one-row windows in bank 0; each relates to a one-cell
    // window of bank 1, so a change (there is none) would say little.
    poke16(orvo.segment, orvo.current_bank, 0);
    for (uint16_t n = 1; n <= 10; n++) {
        orvo.set_window(n, (uint8_t)(n + 2), (uint8_t)(n + 2), 10, 25, 1, (uint8_t)(10 + n));
        orvo.set_window((uint16_t)(10 + n), 1, 1, 1, 1, 0, 0);
    }
    uint8_t period = peek8(orvo.segment, orvo.monitor_period);
    if (period == 0) period = 1;
    poke8(orvo.segment, orvo.monitoring_enabled, 1);
    wait_ticks(period * 3 + 2);  // the first checks take the snapshots
    put_line("monitor_period", period);
    // Every tick as it came over ten periods: a round of checks may span
    // more ticks than a period holds.
    TickCost monitored = each_tick((uint16_t)(10 * period));
    put_line("monitored_tick", monitored.average);
    put_line("monitored_tick_dearest", monitored.dearest);
    poke8(orvo.segment, orvo.monitoring_enabled, 0);
    for (uint16_t n = 1; n <= 10; n++) orvo.set_window(n, 1, 1, 1, 1, 0, 0);

    // Window 1 the whole screen, window 2 one cell; the runner holds 1, then 2.
    orvo.set_window(1, 1, 25, 1, 80, 0, 0);
    orvo.set_window(2, 5, 5, 5, 5, 0, 0);
    orvo_keyboard = vector(0x09);
    entry_previous[entry_keyboard] = orvo_keyboard;
    dos_set_vector(0x09, entry_address(entry_keyboard));
    measuring = 1;
    put_line("ready_for_keys", 1);
    dos_close(report_handle);  // DOSBox writes a file out when it is closed
    if (!open_report()) return 2;
    for (int i = 0; i < 40 && !(hot_key_runs[0].done && hot_key_runs[1].done); i++) wait_ticks(9);
    measuring = 0;
    dos_set_vector(0x09, orvo_keyboard);
    const char* names[2] = {"window_read", "one_cell_read"};
    for (int k = 0; k < 2; k++) {
        const HotKeyRun& hk = hot_key_runs[k];
        if (!hk.done) {
            put_line(names[k], 0);
            continue;
        }
        char name[32];
        size_t n = 0;
        for (const char* p = names[k]; *p; p++) name[n++] = *p;
        const char* parts[4] = {"_total", "_calls", "_sends", "_to_first"};
        const uint32_t values[4] = {hk.total / hk.samples, hk.calls / hk.samples, hk.sends / hk.samples, hk.to_first};
        for (int j = 0; j < 4; j++) {
            size_t m = n;
            for (const char* p = parts[j]; *p; p++) name[m++] = *p;
            name[m] = '\0';
            put_line(name, values[j]);
        }
    }
    return 0;
}

// --- what ORVO's timer entry does, tick by tick ----------------------------------

struct TickVars {
    uint16_t segment, tick_busy, keyboard_busy, tracking_counter, tracking_period, monitor_counter, monitor_period,
        monitoring_enabled, previous_shift_byte, last_echo_time;
    OrvoData windows;

    uint8_t byte(uint16_t offset) const { return peek8(segment, offset); }
};

// Ticks through the timer vector; true when each reached the BIOS's count.
bool ticks(uint16_t n) {
    FarPtr tick = vector(0x08);
    bool counted = true;
    for (uint16_t i = 0; i < n; i++) {
        uint32_t before = bios_tick_count();
        Regs r = regs_with_ax(0);
        call_far(tick, r);
        counted = counted && bios_tick_count() == before + 1;
    }
    return counted;
}

// Quiet ticks count both periods and wrap each at its length.
bool quiet_ticks_counted(const TickVars& v) {
    poke8(v.segment, v.tracking_counter, 0);
    poke8(v.segment, v.monitor_counter, 0);
    uint8_t tp = v.byte(v.tracking_period), mp = v.byte(v.monitor_period);
    bool ok = tp > 1 && mp > 1;
    for (uint16_t i = 1; i <= 2 * mp + 1; i++) {
        ok = ticks(1) && ok;
        ok = ok && v.byte(v.tracking_counter) == i % tp && v.byte(v.monitor_counter) == i % mp;
    }
    return ok;
}

// A tick that comes while a key is handled, or inside a tick, leaves the
// periods as they were but still reaches the BIOS.
bool held_ticks_not_counted(const TickVars& v) {
    bool ok = true;
    const uint16_t flags[2] = {v.keyboard_busy, v.tick_busy};
    for (uint16_t flag : flags) {
        poke8(v.segment, v.monitor_counter, 1);
        poke16(v.segment, flag, 1);
        ok = ticks(3) && ok;
        poke16(v.segment, flag, 0);
        ok = ok && v.byte(v.monitor_counter) == 1;
    }
    return ok;
}

// A shift-state change (Ctrl here, which sounds no tone) is taken in on the
// tick that sees it, and that tick still counts.
bool shift_change_seen(const TickVars& v) {
    uint8_t shift = peek8(0x40, 0x17);
    poke8(v.segment, v.monitor_counter, 0);
    poke8(0x40, 0x17, (uint8_t)(shift ^ 0x04));
    bool ok = ticks(1) && v.byte(v.previous_shift_byte) == (uint8_t)(shift ^ 0x04) && v.byte(v.monitor_counter) == 1;
    poke8(0x40, 0x17, shift);
    ok = ticks(1) && ok && v.byte(v.previous_shift_byte) == shift;
    return ok;
}

// An echoed phrase older than the time-out ends at the next tick.
bool echo_phrase_ended(const TickVars& v) {
    uint32_t long_ago = bios_tick_count() - 200;
    poke16(v.segment, v.last_echo_time, (uint16_t)long_ago);
    poke16(v.segment, (uint16_t)(v.last_echo_time + 2), (uint16_t)(long_ago >> 16));
    return ticks(1) && peek32(v.segment, v.last_echo_time) == 0;
}

// A monitored window that changes is read on the tick its period ends, and
// not before; one left as it was is not read.
bool monitored_window_read(const TickVars& v) {
    RemoteStats serial = remote_stats();
    uint8_t period = v.byte(v.monitor_period);
    poke16(v.segment, v.windows.current_bank, 0);
    v.windows.set_window(1, 3, 3, 10, 25, 1, 2);
    v.windows.set_window(2, 5, 5, 5, 5, 0, 0);
    poke8(v.segment, v.monitoring_enabled, 1);
    poke8(v.segment, v.monitor_counter, 0);
    bool ok = ticks((uint16_t)(2 * period));  // the first check takes the snapshot
    serial.clear();
    ok = ticks(period) && ok;
    uint32_t unchanged = serial.get(__builtin_offsetof(SerialStats, sends));
    uint16_t cell = (uint16_t)(((3 - 1) * 80 + (12 - 1)) * 2);
    poke8(0xB800, cell, (uint8_t)(peek8(0xB800, cell) ^ 0x20));
    ok = ticks((uint16_t)(period - 1)) && ok;
    uint32_t early = serial.get(__builtin_offsetof(SerialStats, sends));
    ok = ticks(1) && ok;
    uint32_t due = serial.get(__builtin_offsetof(SerialStats, sends));
    poke8(v.segment, v.monitoring_enabled, 0);
    v.windows.set_window(1, 1, 1, 1, 1, 0, 0);
    v.windows.set_window(2, 1, 1, 1, 1, 0, 0);
    return ok && unchanged == 0 && early == 0 && due > 0;
}

int check_ticks(char** argv) {
    TickVars v = {orvo_segment(), 0, 0, 0, 0, 0, 0, 0, 0, 0, {}};
    uint16_t* fields[9] = {&v.tick_busy,       &v.keyboard_busy,  &v.tracking_counter,
                           &v.tracking_period, &v.monitor_counter, &v.monitor_period,
                           &v.monitoring_enabled, &v.previous_shift_byte, &v.last_echo_time};
    for (int i = 0; i < 9; i++) *fields[i] = hex_argument(argv[2 + i]);
    v.windows = {v.segment, hex_argument(argv[11]), v.monitoring_enabled, v.monitor_period, hex_argument(argv[12])};
    if (v.segment == 0 || !remote_stats().present()) {
        put_line("no_orvo", 1);
        return 1;
    }
    fill_screen();
    mask_timer(true);
    struct Check {
        const char* name;
        bool (*check)(const TickVars&);
    };
    const Check checks[] = {
        {"check_quiet_ticks_counted", quiet_ticks_counted}, {"check_held_ticks_not_counted", held_ticks_not_counted},
        {"check_shift_change_seen", shift_change_seen},     {"check_echo_phrase_ended", echo_phrase_ended},
        {"check_monitored_window_read", monitored_window_read},
    };
    int status = 0;
    for (const Check& c : checks) {
        bool ok = c.check(v);
        put_line(c.name, ok ? 1 : 0);
        if (!ok) status = 1;
    }
    mask_timer(false);
    return status;
}

}  // namespace

int program_main(int argc, char** argv) {
    if (argc == 2 && is_word(argv[1], "hook")) return stay_in_front_of_serial();
    if (!open_report()) return 2;
    int status = 1;
    if (argc == 2 && is_word(argv[1], "base"))
        status = base();
    else if (argc == 2 && is_word(argv[1], "mem")) {
        report_memory();
        status = 0;
    } else if (argc == 8 && is_word(argv[1], "run"))
        status = run(argv);
    else if (argc == 13 && is_word(argv[1], "ticks"))
        status = check_ticks(argv);
    dos_close(report_handle);
    return status;
}
