// The simulated PC: memory, program copies with their own resident data,
// far-call dispatch to host handlers, programs as coroutines, the event
// queue, and the platform seam acting on the current machine.
#include "platform/sim/machine.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <deque>

#include "platform/bios_calls.h"
#include "platform/overlay.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/machine_internal.h"

#if defined(__SANITIZE_ADDRESS__) || defined(SIM_ASAN_RUNTIME)
#define ORVO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVO_ASAN 1
#endif
#endif
#ifdef ORVO_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define SIM_UNPOISON(address, size) __asan_unpoison_memory_region((address), (size))
#else
#define SIM_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

extern "C" {
extern uint8_t __start_orvo_resident[];
extern uint8_t __stop_orvo_resident[];
// Absent from a program whose groups keep no scratch data.
extern uint8_t __start_orvo_scratch[] __attribute__((weak));
extern uint8_t __stop_orvo_scratch[] __attribute__((weak));
}

// The section is only created when something is tagged; the simulated PC's
// own anchor makes sure it always exists.
RESIDENT uint8_t sim_section_anchor = 0;

namespace sim {

namespace {

size_t section_size() { return (size_t)(__stop_orvo_resident - __start_orvo_resident); }

// The whole section is copied guard zones and all (the address sanitizer
// puts them between resident variables): word by word and unchecked, where a
// memcpy would be checked and report them (byte by byte, a restore's copies
// were a thirtieth of a fuzz run).
typedef uint64_t __attribute__((may_alias)) section_word;

__attribute__((no_sanitize_address)) void copy_unchecked(uint8_t* to, const uint8_t* from, size_t size) {
    size_t i = 0;
    if ((((uintptr_t)to | (uintptr_t)from) & (sizeof(section_word) - 1)) == 0) {
        volatile section_word* t = (volatile section_word*)to;
        const volatile section_word* f = (const volatile section_word*)from;
        for (; i + sizeof(section_word) <= size; i += sizeof(section_word))
            t[i / sizeof(section_word)] = f[i / sizeof(section_word)];
    }
    volatile uint8_t* t = to;
    const volatile uint8_t* f = from;
    for (; i < size; i++) t[i] = f[i];
}

void section_to(std::vector<uint8_t>& image) {
    image.resize(section_size());
    copy_unchecked(image.data(), __start_orvo_resident, image.size());
}

void section_from(const std::vector<uint8_t>& image) {
    if (image.size() == section_size()) copy_unchecked(__start_orvo_resident, image.data(), image.size());
}

// The resident data as the program image holds it, before anything ran.
std::vector<uint8_t>& initial_image() {
    static std::vector<uint8_t> image;
    if (image.empty()) section_to(image);
    return image;
}
// Taken during static initialisation, before any test changes the data.
const bool initial_image_taken = (initial_image(), true);

std::vector<Machine*>& machines() {
    static std::vector<Machine*> list;
    return list;
}

// machines().back(), kept apart: every platform call asks for it.
Machine* current_machine = nullptr;

[[noreturn]] void fatal(const char* what) {
    fprintf(stderr, "simulated PC: %s\n", what);
    abort();
}

void (*const entry_handlers[entry_count])(Regs&) = {
    timer_hook, keyboard_hook, drive_hook, screen_hook, keyboard_service_hook, idle_hook, critical_error_handler,
    command_handler,
};

const size_t coroutine_stack_size = 2u << 20;

// Stacks of ended coroutines, kept for the next ones: allocating and clearing
// 2 MiB for each program started is most of a short session's time.
std::vector<char*>& free_stacks() {
    static std::vector<char*>* stacks = new std::vector<char*>();  // kept to the end, never a leak
    return *stacks;
}

void coroutine_start();

#ifdef ORVO_ASAN
std::deque<std::vector<char>>& abandoned_frames() {
    static std::deque<std::vector<char>>* frames = new std::deque<std::vector<char>>();  // kept to the end
    return *frames;
}
size_t abandoned_bytes = 0;
#endif

}  // namespace

// --- memory ---------------------------------------------------------------

Machine::Impl::Impl() : memory(1u << 20, 0) {
    (void)initial_image_taken;
    Copy first;
    copies.push_back(first);
    note_copies();
    active_copy = 0;
    install_bios();
    install_dos();
}

Machine::Impl::~Impl() {
    for (Coroutine* co : coroutines) delete co;
    for (auto& f : files)
        if (f.second.file) fclose(f.second.file);
}

SIM_UNCHECKED uint8_t* Machine::Impl::locate(uint16_t segment, uint16_t offset, bool for_write) {
    if (segment >= mapping_segment_base && (segment - mapping_segment_base) % mapping_segment_step == 0) {
        int slot = (segment - mapping_segment_base) / mapping_segment_step;
        if (slot < mapping_slots && mapped[slot]) {
            uint8_t* p = (uint8_t*)mapped[slot] + offset;
#ifdef SIM_ASAN_RUNTIME
            if (for_write)
                __asan_store1((uintptr_t)p);
            else
                __asan_load1((uintptr_t)p);
#else
            (void)for_write;  // checked where the caller reads or writes it
#endif
            return p;
        }
    }
    return at_linear((((uint32_t)segment << 4) + offset) & 0xFFFFF);
}

void Machine::Impl::note_copies() {
    copies_low = 0xFFFFFFFFu;
    copies_high = 0;
    uint32_t size = (uint32_t)section_size();
    for (const Copy& c : copies) {
        uint32_t start = ((uint32_t)c.segment << 4) + resident_data_base;
        copies_low = std::min(copies_low, start);
        copies_high = std::max(copies_high, start + size);
    }
}

SIM_UNCHECKED uint8_t* Machine::Impl::at_linear(uint32_t address) {
    // Most addresses (the screen, the BIOS data) lie outside every copy.
    if (address < copies_low || address >= copies_high) {
        touch(address);
        return &memory[address];
    }
    // A copy's resident data lies at its place in the copy's segment.
    size_t size = section_size();
    for (size_t k = copies.size(); k-- > 0;) {
        uint32_t start = ((uint32_t)copies[k].segment << 4) + resident_data_base;
        if (address >= start && address - start < size) {
            if ((int)k == active_copy) return __start_orvo_resident + (address - start);
            if (copies[k].image.size() != size) copies[k].image = initial_image();
            return copies[k].image.data() + (address - start);
        }
    }
    touch(address);
    return &memory[address];
}

uint16_t Machine::Impl::read16(uint16_t segment, uint16_t offset) {
    return (uint16_t)(read8(segment, offset) | read8(segment, (uint16_t)(offset + 1)) << 8);
}

void Machine::Impl::write16(uint16_t segment, uint16_t offset, uint16_t value) {
    write8(segment, offset, (uint8_t)value);
    write8(segment, (uint16_t)(offset + 1), (uint8_t)(value >> 8));
}

FarPtr Machine::Impl::map_host(const void* object) {
    for (int i = 0; i < mapping_slots; i++)
        if (mapped[i] == object) return FarPtr{0, (uint16_t)(mapping_segment_base + i * mapping_segment_step)};
    int slot = next_mapping;
    next_mapping = (next_mapping + 1) % mapping_slots;
    mapped[slot] = object;
    return FarPtr{0, (uint16_t)(mapping_segment_base + slot * mapping_segment_step)};
}

// --- resident data copies ---------------------------------------------------

void Machine::Impl::activate(int copy) {
    if (copy == active_copy) return;
    size_t size = section_size();
    Copy& out = copies[(size_t)active_copy];
    section_to(out.image);
    Copy& in = copies[(size_t)copy];
    if (in.image.size() != size) in.image = initial_image();
    section_from(in.image);
    active_copy = copy;
}

int Machine::Impl::base_copy() const {
    for (size_t k = copies.size(); k-- > 0;) {
        int p = copies[k].process;
        if (p >= 0 && processes[(size_t)p].state == ProgramState::resident) return (int)k;
    }
    return (int)copies.size() - 1;
}

int Machine::Impl::copy_of_segment(uint16_t segment) const {
    // A newer copy in the same segment replaces one whose program ended.
    for (size_t k = copies.size(); k-- > 0;)
        if (copies[k].segment == segment) return (int)k;
    return -1;
}

// --- dispatch ------------------------------------------------------------------

FarPtr Machine::Impl::vector(uint8_t number) {
    uint32_t at = (uint32_t)number * 4;
    return FarPtr{(uint16_t)(memory[at] | memory[at + 1] << 8), (uint16_t)(memory[at + 2] | memory[at + 3] << 8)};
}

void Machine::Impl::set_vector(uint8_t number, FarPtr target) {
    uint32_t at = (uint32_t)number * 4;
    touch(at);
    memory[at] = (uint8_t)target.offset;
    memory[at + 1] = (uint8_t)(target.offset >> 8);
    memory[at + 2] = (uint8_t)target.segment;
    memory[at + 3] = (uint8_t)(target.segment >> 8);
}

SIM_UNCHECKED const Machine::Impl::HandlerCache* Machine::Impl::find_handler(uint32_t at) {
    HandlerCache& c = handler_cache[(at ^ at >> 16) % handler_cache_size];
    if ((c.service || c.host) && c.at == at) return &c;
    auto it = handlers.find(at);
    if (it == handlers.end()) return nullptr;
    c.at = at;
    c.service = it->second.service;
    c.host = it->second.host.get();
    return &c;
}

// Unchecked (SIM_UNCHECKED): checking its register copies alone took a tenth
// of a fuzz run; the handlers it calls are checked. The caller's frame is the
// handler's, only its flags kept aside: a copy in and out was a fifth of the
// time of a call.
SIM_UNCHECKED void Machine::Impl::dispatch(FarPtr target, Regs& frame, bool clear_interrupt_flag) {
    // The handler's frame holds the caller's flags as INT or PUSHF left
    // them; its IRET restores the interrupt flag from there.
    const uint16_t caller_flags = frame.flags;
    frame.flags = (uint16_t)((caller_flags & status_flags) | 0x0002 | (interrupts ? flag_interrupt : 0));
    if (over_limit(Machine::Limit::calls)) hold();
    if (++dispatch_depth > 200) fatal("interrupt handlers nested too deep (a chain that loops?)");
    uint16_t e = (uint16_t)((target.offset - entry_offset_base) / entry_offset_step);
    bool found = false;
    int k = target.offset >= entry_offset_base && (target.offset - entry_offset_base) % entry_offset_step == 0 &&
                    e < entry_count
                ? copy_of_segment(target.segment)
                : -1;
    if (k >= 0) {
        if (clear_interrupt_flag) interrupts = false;
        int previous = active_copy;
        activate(k);
        entry_handlers[e](frame);
        activate(previous);
        found = true;
    } else {
        // Held by the table, which only ever gains entries while programs
        // run: no copy here, which a program ended mid-call would leak.
        const HandlerCache* h = find_handler((uint32_t)target.segment << 16 | target.offset);
        if (h) {
            if (clear_interrupt_flag) interrupts = false;
            if (h->service)
                (this->*h->service)(frame);
            else
                (*h->host)(frame);
            found = true;
        }
    }
    dispatch_depth--;
    if (!found) {
        frame.flags = caller_flags;  // nothing there: as an IRET would
        return;
    }
    bool was_off = !interrupts;
    interrupts = (frame.flags & flag_interrupt) != 0;
    frame.flags = (uint16_t)((caller_flags & ~status_flags) | (frame.flags & status_flags));
    if (was_off && interrupts) interrupts_restored();
}

// --- coroutines ------------------------------------------------------------------

namespace {

Coroutine* starting = nullptr;

// Under ASan a switch of stacks is announced as a fiber switch, and contexts
// made here name no stack (see spawn): the swapcontext interceptor would
// otherwise clear the guard zones of a whole program stack twice at every
// switch into it (most of a short session's time), those of its live frames
// among them.
#ifdef ORVO_ASAN
const void* main_stack_bottom = nullptr;
size_t main_stack_size = 0;
#endif

// From the main stack into a program's.
void switch_in(ucontext_t& from, ucontext_t& to, Coroutine& co) {
#ifdef ORVO_ASAN
    void* fake_stack = nullptr;
    __sanitizer_start_switch_fiber(&fake_stack, co.stack, co.stack_size);
    swapcontext(&from, &to);
    __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#else
    (void)co;
    swapcontext(&from, &to);
#endif
}

// From a program's stack back to the main one; ending: never to come back.
void switch_out(ucontext_t& from, ucontext_t& to, bool ending) {
#ifdef ORVO_ASAN
    void* fake_stack = nullptr;
    __sanitizer_start_switch_fiber(ending ? nullptr : &fake_stack, main_stack_bottom, main_stack_size);
    swapcontext(&from, &to);
    __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#else
    (void)ending;
    swapcontext(&from, &to);
#endif
}

void coroutine_start() {
#ifdef ORVO_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &main_stack_bottom, &main_stack_size);
#endif
    Machine::Impl& m = Machine::current().impl();
    Coroutine* co = starting;
    co->body();
    if (co->process >= 0) m.end_process(ProgramState::exited, 0, 0);
    co->finished = true;
    switch_out(co->context, m.main_context, true);
    fatal("a finished program was resumed");
}

}  // namespace

void Machine::Impl::require_main(const char* what) const {
    if (running) {
        fprintf(stderr, "simulated PC: %s called from inside a program\n", what);
        abort();
    }
}

Coroutine::Coroutine() : stack(nullptr), stack_size(coroutine_stack_size) {
    std::vector<char*>& pool = free_stacks();
    if (pool.empty()) {
        stack = new char[stack_size];
    } else {
        stack = pool.back();
        pool.pop_back();
    }
}

Coroutine::~Coroutine() {
    // Frames that never returned keep their guard zones marked: those of a
    // program ended in the middle, and those of one that ended through DOS
    // (its last switch is made from inside the call). Cleared from where it
    // last stood up to the top, the stack is like a new one.
    {
        size_t used = stack_size;
#if defined(__x86_64__) && defined(REG_RSP)
        uintptr_t sp = (uintptr_t)context.uc_mcontext.gregs[REG_RSP];
        uintptr_t base = (uintptr_t)stack;
        if (sp > base + 256 && sp <= base + stack_size) used = base + stack_size - (sp - 256);
#endif
#ifdef ORVO_ASAN
        // Objects those frames own are never destroyed; a copy of the frames
        // keeps them reachable for the leak check, which would otherwise
        // report them once the stack is used again (the latest few MiB).
        if (used < stack_size) {
            std::deque<std::vector<char>>& kept = abandoned_frames();
            kept.emplace_back(used);
            copy_unchecked((uint8_t*)kept.back().data(), (const uint8_t*)stack + stack_size - used, used);
            abandoned_bytes += used;
            while (abandoned_bytes > (16u << 20)) {
                abandoned_bytes -= kept.front().size();
                kept.pop_front();
            }
        }
#endif
        SIM_UNPOISON(stack + stack_size - used, used);
    }
    free_stacks().push_back(stack);
}

Coroutine* Machine::Impl::spawn(std::function<void()> body, int process, int copy) {
    Coroutine* co = new Coroutine();
    co->body = std::move(body);
    co->process = process;
    co->active_copy = copy;
    getcontext(&co->context);
    co->context.uc_stack.ss_sp = co->stack;
    co->context.uc_stack.ss_size = co->stack_size;
    co->context.uc_link = nullptr;
    makecontext(&co->context, coroutine_start, 0);
#ifdef ORVO_ASAN
    // Only makecontext reads the stack; switches are announced as fibers.
    co->context.uc_stack.ss_sp = nullptr;
    co->context.uc_stack.ss_size = 0;
#endif
    coroutines.push_back(co);
    starting = co;
    return co;
}

ProgramState Machine::Impl::resume(Coroutine* co) {
    int main_copy = active_copy;
    bool main_interrupts = interrupts;
    int main_depth = dispatch_depth;
    activate(co->active_copy);
    interrupts = co->interrupts;
    co->waiting = false;
    running = co;
    starting = co;
    switch_in(main_context, co->context, *co);
    running = nullptr;
    co->active_copy = active_copy;
    co->interrupts = interrupts;
    dispatch_depth = main_depth;
    interrupts = main_interrupts;
    ProgramState state;
    if (co->finished) {
        state = co->process >= 0 ? processes[(size_t)co->process].state : ProgramState::exited;
        coroutines.erase(std::find(coroutines.begin(), coroutines.end(), co));
        delete co;  // main stack now: its own stack is no longer in use
    } else {
        state = ProgramState::waiting_for_key;
    }
    (void)main_copy;
    activate(base_copy());
    return state;
}

void Machine::Impl::wait_for_key() {
    if (!running) fatal("a key was awaited with no key queued, outside any program (use run_in_program)");
    hold();
}

void Machine::Impl::hold() {
    Coroutine* co = running;
    if (!co) return;
    co->waiting = true;
    int depth = dispatch_depth;
    switch_out(co->context, main_context, false);
    dispatch_depth = depth;
}

void Machine::Impl::begin_run() {
    own_ticks = 0;
    calls = 0;
    limit_hit = Machine::Limit::none;
}

SIM_UNCHECKED bool Machine::Impl::over_limit(Machine::Limit kind) {
    if (!running || !owner) return false;
    bool over = kind == Machine::Limit::ticks ? owner->run_tick_limit && ++own_ticks > owner->run_tick_limit
                                              : owner->run_call_limit && ++calls > owner->run_call_limit;
    if (over) limit_hit = kind;
    return over;
}

void Machine::Impl::end_process(ProgramState state, int status, uint16_t keep_paragraphs) {
    Coroutine* co = running;
    if (!co || co->process < 0) fatal("a program end (31h or 4Ch) outside a program started by the test");
    Process& p = processes[(size_t)co->process];
    p.state = state;
    p.status = status;
    last_exit_status = status;
    last_state = state;
    if (state == ProgramState::resident) {
        last_resident_paragraphs = keep_paragraphs;
        shrink_block(p.psp, keep_paragraphs);
    } else {
        free_owned_by(p.psp);
    }
    set_current_psp(p.previous_psp);
    co->finished = true;
    switch_out(co->context, main_context, true);
    fatal("an ended program was resumed");
}

// --- memory blocks ------------------------------------------------------------------

void Machine::Impl::merge_free_blocks() {
    uint16_t block = first_memory_block;
    while (read8(block, 0) == 'M') {
        uint16_t next = (uint16_t)(block + read16(block, 3) + 1);
        if (read16(block, 1) == 0 && read16(next, 1) == 0 && (read8(next, 0) == 'M' || read8(next, 0) == 'Z')) {
            write8(block, 0, read8(next, 0));
            write16(block, 3, (uint16_t)(read16(block, 3) + read16(next, 3) + 1));
            continue;
        }
        block = next;
    }
}

uint16_t Machine::Impl::allocate(uint16_t paragraphs, uint16_t owner) {
    merge_free_blocks();
    uint16_t block = first_memory_block;
    for (;;) {
        uint8_t kind = read8(block, 0);
        uint16_t size = read16(block, 3);
        if (read16(block, 1) == 0 && size >= paragraphs) {
            if (size > paragraphs + 1) {
                uint16_t rest = (uint16_t)(block + paragraphs + 1);
                write8(rest, 0, kind);
                write16(rest, 1, 0);
                write16(rest, 3, (uint16_t)(size - paragraphs - 1));
                write8(block, 0, 'M');
                write16(block, 3, paragraphs);
            }
            write16(block, 1, owner);
            for (int i = 8; i < 16; i++) write8(block, (uint16_t)i, 0);
            return (uint16_t)(block + 1);
        }
        if (kind != 'M') fatal("out of memory for another program");
        block = (uint16_t)(block + size + 1);
    }
}

bool Machine::Impl::free_block(uint16_t segment) {
    uint16_t block = first_memory_block;
    for (;;) {
        uint8_t kind = read8(block, 0);
        if (kind != 'M' && kind != 'Z') return false;
        if (block + 1 == segment) {
            write16(block, 1, 0);
            return true;
        }
        if (kind == 'Z') return false;
        block = (uint16_t)(block + read16(block, 3) + 1);
    }
}

void Machine::Impl::shrink_block(uint16_t segment, uint16_t paragraphs) {
    uint16_t block = (uint16_t)(segment - 1);
    uint16_t size = read16(block, 3);
    if (paragraphs == 0 || paragraphs + 1 >= size) return;
    uint16_t rest = (uint16_t)(block + paragraphs + 1);
    write8(rest, 0, read8(block, 0));
    write16(rest, 1, 0);
    write16(rest, 3, (uint16_t)(size - paragraphs - 1));
    write8(block, 0, 'M');
    write16(block, 3, paragraphs);
}

void Machine::Impl::free_owned_by(uint16_t psp) {
    uint16_t block = first_memory_block;
    for (;;) {
        uint8_t kind = read8(block, 0);
        if (kind != 'M' && kind != 'Z') return;
        if (read16(block, 1) == psp) write16(block, 1, 0);
        if (kind == 'Z') return;
        block = (uint16_t)(block + read16(block, 3) + 1);
    }
}

uint16_t Machine::Impl::create_program(const std::string& tail, const std::string& name, int copy) {
    uint16_t parent = current_psp();
    // Environment: NAME=VALUE strings, an empty one, a count word and the
    // program's path.
    std::string env;
    for (auto& v : environment) env += v.first + "=" + v.second + '\0';
    env += '\0';
    std::string path = "C:\\" + name;
    env += std::string("\x01\x00", 2) + path + '\0';
    uint16_t env_paragraphs = (uint16_t)std::max<size_t>(environment_paragraphs, (env.size() + 15) / 16);
    uint16_t env_segment = allocate(env_paragraphs, 0xFFFF);
    uint16_t psp = allocate(program_block_paragraphs, 0xFFFF);
    write16((uint16_t)(env_segment - 1), 1, psp);
    write16((uint16_t)(psp - 1), 1, psp);
    std::string mcb_name = name.substr(0, name.find('.'));
    for (size_t i = 0; i < 8 && i < mcb_name.size(); i++) {
        write8((uint16_t)(env_segment - 1), (uint16_t)(8 + i), (uint8_t)mcb_name[i]);
        write8((uint16_t)(psp - 1), (uint16_t)(8 + i), (uint8_t)mcb_name[i]);
    }
    for (size_t i = 0; i < env.size() && i < (size_t)env_paragraphs * 16; i++)
        write8(env_segment, (uint16_t)i, (uint8_t)env[i]);
    for (uint16_t i = 0; i < 0x100; i++) write8(psp, i, 0);
    write8(psp, 0, 0xCD);  // int 20h
    write8(psp, 1, 0x20);
    write16(psp, 2, (uint16_t)(psp + program_block_paragraphs));
    write16(psp, 0x16, parent);
    write16(psp, 0x2C, env_segment);
    // DOS passes the tail with its leading blank, at most 126 bytes and a CR.
    std::string t = tail;
    if (!t.empty() && t[0] != ' ' && t[0] != '\t') t = " " + t;
    if (t.size() > 126) t.resize(126);
    write8(psp, 0x80, (uint8_t)t.size());
    for (size_t i = 0; i < t.size(); i++) write8(psp, (uint16_t)(0x81 + i), (uint8_t)t[i]);
    write8(psp, (uint16_t)(0x81 + t.size()), '\r');

    Process p;
    p.psp = psp;
    p.previous_psp = parent;
    p.copy = copy;
    p.state = ProgramState::running;
    processes.push_back(p);
    set_current_psp(psp);
    dta = FarPtr{0x80, psp};
    return psp;
}

// --- events --------------------------------------------------------------------------

void Machine::Impl::deliver_byte(uint8_t byte) {
    tone_broken = true;
    held_spins = 0;
    port60 = byte;
    Regs r = {};
    r.flags = 0x0202;
    uint8_t before = in_service;
    in_service |= in_service_keyboard;
    raise_interrupt(9, r);
    in_service = before;
}

void Machine::Impl::deliver_tick() {
    tone_broken = true;
    held_spins = 0;
    Regs r = {};
    r.flags = 0x0202;
    uint8_t before = in_service;
    in_service |= in_service_timer;
    raise_interrupt(8, r);
    in_service = before;
}

void Machine::Impl::deliver_unit() {
    if (events.empty()) return;
    delivery_depth++;
    Event first = events.front();
    events.pop_front();
    if (first.kind == EventKind::tick) {
        deliver_tick();
    } else {
        deliver_byte(first.byte);
        // The rest of the same key, unless a handler underneath already took it.
        while (!events.empty() && events.front().kind == EventKind::key_byte && events.front().group == first.group) {
            Event next = events.front();
            events.pop_front();
            deliver_byte(next.byte);
        }
    }
    delivery_depth--;
}

void Machine::Impl::tick_count_read() {
    if (delivery_depth > 32) return;
    uint32_t per_tick = owner ? owner->polls_per_tick : polls_per_tick;
    if (++tick_reads < per_tick) return;
    tick_reads = 0;
    if (!interrupts) {
        // The tick happens all the same; it waits in the interrupt
        // controller until interrupts are on again.
        tick_due = true;
        return;
    }
    pass_one_tick();
}

void Machine::Impl::pass_one_tick() {
    // One tick of time passes: whatever the queue holds before its next
    // tick happens first; with no tick queued the clock ticks anyway.
    for (;;) {
        if (events.empty()) {
            if (over_limit(Machine::Limit::ticks)) {
                hold();
                continue;
            }
            delivery_depth++;
            deliver_tick();
            delivery_depth--;
            return;
        }
        bool tick = events.front().kind == EventKind::tick;
        deliver_unit();
        if (tick) return;
    }
}

void Machine::Impl::interrupts_restored() {
    // As on a PC, a tick that came while they were off arrives as soon as
    // they are on again, unless the interrupt controller still has the
    // timer's level in service (no end of interrupt yet).
    if (!tick_due || delivery_depth > 32 || (in_service & in_service_timer)) return;
    tick_due = false;
    pass_one_tick();
}

void Machine::Impl::keyboard_poll(bool interrupts_on) {
    if (interrupts_on && delivery_depth <= 32 && !events.empty()) deliver_unit();
}

// --- Machine ---------------------------------------------------------------------------

Machine::Machine() : impl_(nullptr) {
    // The machine in use until now keeps its data for when it is current
    // again; this one starts from the program image, whatever ran before.
    if (!machines().empty()) {
        Impl& before = machines().back()->impl();
        section_to(before.copies[(size_t)before.active_copy].image);
    }
    section_from(initial_image());
    machines().push_back(this);
    current_machine = this;
    impl_ = new Impl();
    impl_->owner = this;
}

Machine::~Machine() {
    delete impl_;
    auto& list = machines();
    bool was_current = list.back() == this;
    list.erase(std::find(list.begin(), list.end(), this));
    current_machine = list.empty() ? nullptr : list.back();
    // The machine that is current again gets its data back.
    if (was_current && !list.empty()) {
        Impl& now = list.back()->impl();
        section_from(now.copies[(size_t)now.active_copy].image);
    }
}

// The memory is kept apart from the rest of the state: a restore copies back
// only the pages touched since the machine last held this snapshot's memory.
struct Machine::Snapshot {
    Impl state;  // its memory empty
    std::vector<uint8_t> memory;
    std::vector<uint8_t> section;
    uint64_t number;
};

namespace {
uint64_t snapshots_taken = 0;
}  // namespace

Machine::Snapshot* Machine::save() const {
    Impl& m = *impl_;
    m.require_main("save");
    if (!m.coroutines.empty() || !m.files.empty()) fatal("a snapshot with a program waiting or a file open");
    Snapshot* s = new Snapshot{m, {}, {}, ++snapshots_taken};
    s->memory.swap(s->state.memory);
    section_to(s->section);
    memset(m.touched, 0, sizeof m.touched);
    m.memory_snapshot = s->number;
    return s;
}

void Machine::restore(const Snapshot& snapshot) {
    Impl& m = *impl_;
    m.require_main("restore");
    for (Coroutine* co : m.coroutines) delete co;
    m.coroutines.clear();
    for (auto& f : m.files)
        if (f.second.file) fclose(f.second.file);
    m.files.clear();
    std::vector<uint8_t> memory;
    memory.swap(m.memory);
    uint8_t touched[sizeof m.touched];
    memcpy(touched, m.touched, sizeof touched);
    const bool same = m.memory_snapshot == snapshot.number && memory.size() == snapshot.memory.size();
    m = snapshot.state;
    m.memory.swap(memory);
    if (same) {
        const size_t page = (size_t)1 << Impl::page_shift;
        for (size_t p = 0; p < sizeof touched; p++)
            if (touched[p]) memcpy(m.memory.data() + p * page, snapshot.memory.data() + p * page, page);
    } else {
        m.memory = snapshot.memory;
    }
    memset(m.touched, 0, sizeof m.touched);
    m.memory_snapshot = snapshot.number;
    m.owner = this;
    section_from(snapshot.section);
}

void Machine::forget(Snapshot* snapshot) {
    if (!snapshot) return;
    snapshot->state.coroutines.clear();  // none, and not its own to delete
    snapshot->state.files.clear();
    delete snapshot;
}

Machine& Machine::current() {
    if (!current_machine) fatal("no sim::Machine exists");
    return *current_machine;
}

SIM_UNCHECKED Machine::Impl& Machine::impl() { return *impl_; }

ProgramState Machine::start_orvo(const std::string& command_tail) {
    Impl& m = *impl_;
    m.begin_run();
    m.require_main("start_orvo");
    m.polls_per_tick = polls_per_tick;
    // The first start uses the data as it is (a test may have set some up);
    // every later one is a fresh load of the program.
    int copy;
    if (!m.copies[0].bound) {
        copy = 0;
    } else {
        m.copies.push_back(Copy());
        copy = (int)m.copies.size() - 1;
        m.copies[(size_t)copy].image = initial_image();
    }
    uint16_t psp = m.create_program(command_tail, "ORVO.COM", copy);
    int process = (int)m.processes.size() - 1;
    m.copies[(size_t)copy].segment = psp;
    m.note_copies();
    m.copies[(size_t)copy].bound = true;
    m.copies[(size_t)copy].process = process;
    m.activate(copy);

    // argv as the DOS start-up splits PSP:80h: blank-separated, bounded.
    Process& p = m.processes[(size_t)process];
    uint8_t length = m.read8(psp, 0x80);
    if (length > 127) length = 127;
    p.arguments.assign(5 + 2 * (size_t)length + 2, '\0');
    strcpy(p.arguments.data(), "ORVO");
    size_t out = 5;
    p.argv.clear();
    p.argv.push_back(p.arguments.data());
    uint16_t i = 0;
    while (i < length) {
        char c = (char)m.read8(psp, (uint16_t)(0x81 + i));
        if (c == '\r') break;
        if (c == ' ' || c == '\t') {
            i++;
            continue;
        }
        if (p.argv.size() == 32) break;
        size_t start = out;
        while (i < length) {
            c = (char)m.read8(psp, (uint16_t)(0x81 + i));
            if (c == '\r' || c == ' ' || c == '\t') break;
            p.arguments[out++] = c;
            i++;
        }
        p.arguments[out++] = '\0';
        p.argv.push_back(nullptr);
        p.argv.back() = p.arguments.data() + start;
        if (c == '\r') break;
    }
    p.argv.push_back(nullptr);

    Impl* impl = impl_;
    Coroutine* co = m.spawn(
        [impl, process] {
            Process& q = impl->processes[(size_t)process];
            int status = program_main((int)q.argv.size() - 1, q.argv.data());
            impl->end_process(ProgramState::exited, status & 0xFF, 0);
        },
        process, copy);
    ProgramState state = m.resume(co);
    m.last_state = state;
    return state;
}

ProgramState Machine::start_application(Program app) {
    Impl& m = *impl_;
    m.begin_run();
    m.require_main("start_application");
    m.polls_per_tick = polls_per_tick;
    m.create_program("", "APP.COM", -1);
    int process = (int)m.processes.size() - 1;
    Coroutine* co = m.spawn(std::move(app), process, m.base_copy());
    ProgramState state = m.resume(co);
    m.last_state = state;
    return state;
}

ProgramState Machine::run() {
    Impl& m = *impl_;
    m.begin_run();
    m.require_main("run");
    m.polls_per_tick = polls_per_tick;
    for (;;) {
        if (m.coroutines.empty()) {
            if (m.events.empty()) return m.last_state;
            Impl* impl = impl_;
            Coroutine* co = m.spawn(
                [impl] {
                    while (!impl->events.empty()) impl->deliver_unit();
                },
                -1, m.base_copy());
            ProgramState state = m.resume(co);
            if (state == ProgramState::waiting_for_key) return state;
            continue;
        }
        Coroutine* top = m.coroutines.back();
        int process = top->process;
        ProgramState state = m.resume(top);
        if (state == ProgramState::waiting_for_key) return state;
        if (process >= 0) m.last_state = state;
        if (m.events.empty()) return state;
    }
}

ProgramState Machine::run_in_program(Program body) {
    Impl& m = *impl_;
    m.begin_run();
    m.require_main("run_in_program");
    m.polls_per_tick = polls_per_tick;
    Coroutine* co = m.spawn(std::move(body), -1, m.base_copy());
    return m.resume(co);
}

int Machine::exit_status() const { return impl_->last_exit_status; }

Machine::Limit Machine::limit_reached() const { return impl_->limit_hit; }

void Machine::key(const std::string& name) {
    std::vector<uint8_t> bytes;
    if (!translate_key_name(name, bytes)) {
        // The test's expectations will show the missing key.
        fprintf(stderr, "simulated PC: unknown key name \"%s\" (ignored)\n", name.c_str());
        return;
    }
    key_bytes(bytes);
}

void Machine::key_modifiers_up_first(const std::string& name) {
    std::vector<uint8_t> bytes;
    if (!translate_key_name(name, bytes, true)) {
        fprintf(stderr, "simulated PC: unknown key name \"%s\" (ignored)\n", name.c_str());
        return;
    }
    key_bytes(bytes);
}

void Machine::key_bytes(const std::vector<uint8_t>& bytes) {
    uint32_t group = impl_->next_group++;
    for (uint8_t b : bytes) impl_->events.push_back(Event{EventKind::key_byte, b, group});
}

void Machine::keys(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        key(n);
        ticks(1);
    }
}

void Machine::scan(uint8_t code) { impl_->events.push_back(Event{EventKind::key_byte, code, impl_->next_group++}); }

void Machine::set_shift_state(uint8_t bits) { impl_->linear(0x417) = bits; }

void Machine::ticks(uint32_t count) {
    for (uint32_t i = 0; i < count; i++) impl_->events.push_back(Event{EventKind::tick, 0, 0});
}

std::string Machine::serial_output(int port) const {
    return port >= 0 && port < serial_ports ? impl_->serial[port].output : std::string();
}

std::string Machine::printer_output(int port) const {
    return port >= 0 && port < printer_ports ? impl_->printer[port].output : std::string();
}

void Machine::serial_input(int port, const std::string& bytes) {
    if (port < 0 || port >= serial_ports) return;
    SerialPort& s = impl_->serial[port];
    for (char c : bytes) s.input.push_back({(uint8_t)c, s.polls});
}

void Machine::serial_input_after(int port, uint32_t polls, uint8_t byte) {
    if (port < 0 || port >= serial_ports) return;
    SerialPort& s = impl_->serial[port];
    s.input.push_back({byte, s.polls + polls});
}

uint32_t Machine::serial_receive_polls(int port) const {
    return port >= 0 && port < serial_ports ? (uint32_t)impl_->serial[port].polls : 0;
}

uint8_t Machine::serial_line_control(int port) const {
    return port >= 0 && port < serial_ports ? impl_->serial[port].line_control : 0;
}

bool Machine::serial_initialised(int port) const {
    return port >= 0 && port < serial_ports && impl_->serial[port].initialised;
}

void Machine::set_printer_marks(int port, uint8_t marks) {
    if (port < 0 || port >= printer_ports) return;
    impl_->printer[port].marks = marks;
    impl_->printer[port].marks_set = true;
}

void Machine::serial_answers(int port, bool answers, uint32_t wait_ticks) {
    if (port < 0 || port >= serial_ports) return;
    impl_->serial[port].no_answer = !answers;
    impl_->serial[port].wait_ticks = wait_ticks;
}

void Machine::printer_answers(int port, bool answers, uint32_t wait_ticks) {
    if (port < 0 || port >= printer_ports) return;
    impl_->printer[port].no_answer = !answers;
    impl_->printer[port].wait_ticks = wait_ticks;
}

uint32_t Machine::serial_timeouts(int port) const {
    return port >= 0 && port < serial_ports ? impl_->serial[port].timeouts : 0;
}

uint32_t Machine::printer_timeouts(int port) const {
    return port >= 0 && port < printer_ports ? impl_->printer[port].timeouts : 0;
}

const std::vector<Tone>& Machine::tones() const { return impl_->tones; }

std::string Machine::console() const { return impl_->console; }

void Machine::clear_output() {
    for (SerialPort& s : impl_->serial) s.output.clear();
    for (PrinterPort& p : impl_->printer) p.output.clear();
    impl_->tones.clear();
    impl_->tone_open = false;
    impl_->console.clear();
    impl_->longest_hold = 0;
}

uint64_t Machine::longest_hold() const { return impl_->longest_hold; }

std::string Machine::screen_row(int row) const {
    std::string s;
    if (row < 1 || row > 25) return s;
    for (int c = 0; c < 80; c++) s += (char)impl_->cell(c, row - 1, 0);
    return s;
}

uint8_t Machine::attribute(int column, int row) const {
    if (column < 1 || column > 80 || row < 1 || row > 25) return 0;
    return impl_->cell(column - 1, row - 1, 1);
}

void Machine::put_text(int column, int row, const std::string& text, uint8_t attribute) {
    if (row < 1 || row > 25) return;
    for (size_t i = 0; i < text.size(); i++) {
        int c = column - 1 + (int)i;
        if (c < 0 || c >= 80) continue;
        impl_->cell(c, row - 1, 0) = (uint8_t)text[i];
        impl_->cell(c, row - 1, 1) = attribute;
    }
}

void Machine::write_direct(const std::string& text) {
    for (char c : text) {
        if (c == 7) continue;
        impl_->teletype((uint8_t)c);
    }
}

uint8_t Machine::cursor_column() const { return (uint8_t)(impl_->cursor_column() + 1); }
uint8_t Machine::cursor_row() const { return (uint8_t)(impl_->cursor_row() + 1); }

void Machine::set_video_mode(uint8_t mode) {
    impl_->linear(0x449) = mode;
    impl_->linear(0x463) = mode == 7 ? 0xB4 : 0xD4;
    impl_->scroll_up(0, 0x07, 0, 0, 24, 79);
    impl_->set_cursor(0, 0);
}

void Machine::set_environment(const std::string& name, const std::string& value) {
    for (auto& v : impl_->environment) {
        if (v.first == name) {
            v.second = value;
            impl_->write_shell_environment();
            return;
        }
    }
    impl_->environment.push_back({name, value});
    impl_->write_shell_environment();
}

void Machine::set_sandbox(const std::string& directory) { impl_->sandbox = directory; }

void Machine::set_indos(uint8_t value) { impl_->write8(dos_data_segment, dos_indos_offset, value); }
uint8_t Machine::indos() const { return impl_->read8(dos_data_segment, dos_indos_offset); }

uint16_t Machine::resident_paragraphs() const { return impl_->last_resident_paragraphs; }

bool Machine::memory_freed(uint16_t psp) const {
    Impl& m = *impl_;
    uint16_t block = first_memory_block;
    for (;;) {
        uint8_t kind = m.read8(block, 0);
        if (kind != 'M' && kind != 'Z') return true;
        if (m.read16(block, 1) == psp) return false;
        if (kind == 'Z') return true;
        block = (uint16_t)(block + m.read16(block, 3) + 1);
    }
}

uint16_t Machine::orvo_psp() const {
    Impl& m = *impl_;
    for (size_t k = m.copies.size(); k-- > 0;) {
        int p = m.copies[k].process;
        if (p >= 0 && m.processes[(size_t)p].state == ProgramState::resident) return m.processes[(size_t)p].psp;
    }
    return 0;
}

FarPtr Machine::vector(uint8_t number) const { return impl_->vector(number); }
void Machine::set_vector(uint8_t number, FarPtr target) { impl_->set_vector(number, target); }

void Machine::hook_vector(uint8_t number, std::function<void(Regs&)> before) {
    Impl& m = *impl_;
    FarPtr at{0, (uint16_t)(hook_segment_base + m.hooks++)};
    FarPtr previous = m.vector(number);
    m.add_handler(at, [before, previous](Regs& r) {
        before(r);
        call_far(previous, r);
    });
    m.set_vector(number, at);
}

uint8_t& Machine::byte_at(uint32_t linear) { return *impl_->at_linear(linear & 0xFFFFF); }

}  // namespace sim

// --- the platform seam on the current machine ------------------------------------------

using sim::Machine;

namespace {

// Asked for by every platform call.
SIM_UNCHECKED Machine::Impl& pc() {
    if (!sim::current_machine) sim::fatal("no sim::Machine exists");
    return sim::current_machine->impl();
}

bool is_tick_count(uint16_t segment, uint16_t offset, int size) {
    uint32_t at = ((uint32_t)segment << 4) + offset;
    return at + (uint32_t)size > 0x46C && at < 0x470;
}

}  // namespace

uint8_t peek8(uint16_t segment, uint16_t offset) {
    Machine::Impl& m = pc();
    if (is_tick_count(segment, offset, 1)) m.tick_count_read();
    return m.read8(segment, offset);
}

uint16_t peek16(uint16_t segment, uint16_t offset) {
    Machine::Impl& m = pc();
    if (is_tick_count(segment, offset, 2)) m.tick_count_read();
    return m.read16(segment, offset);
}

uint32_t peek32(uint16_t segment, uint16_t offset) {
    Machine::Impl& m = pc();
    if (is_tick_count(segment, offset, 4)) m.tick_count_read();
    return (uint32_t)m.read16(segment, offset) | (uint32_t)m.read16(segment, (uint16_t)(offset + 2)) << 16;
}

namespace {

// Writes through the seam, shown to the watch first, out of the way of the
// writes themselves; one to a host buffer lent to a call is not to
// simulated memory.
__attribute__((noinline, cold)) void watch(Machine::Impl& m, uint16_t segment, uint16_t offset, uint16_t value,
                                           int bytes) {
    if (segment >= sim::mapping_segment_base && (segment - sim::mapping_segment_base) % sim::mapping_segment_step == 0) {
        int slot = (segment - sim::mapping_segment_base) / sim::mapping_segment_step;
        if (slot < sim::mapping_slots && m.mapped[slot]) return;
    }
    for (int i = 0; i < bytes; i++)
        sim::current_machine->watch_writes(segment, (uint16_t)(offset + i), (uint8_t)(value >> (8 * i)));
}

}  // namespace

void poke8(uint16_t segment, uint16_t offset, uint8_t value) {
    Machine::Impl& m = pc();
    if (__builtin_expect((bool)sim::current_machine->watch_writes, 0)) watch(m, segment, offset, value, 1);
    m.write8(segment, offset, value);
}

void poke16(uint16_t segment, uint16_t offset, uint16_t value) {
    Machine::Impl& m = pc();
    if (__builtin_expect((bool)sim::current_machine->watch_writes, 0)) watch(m, segment, offset, value, 2);
    m.write16(segment, offset, value);
}

uint8_t port_in(uint16_t port) {
    Machine::Impl& m = pc();
    switch (port) {
        case 0x60: return m.port60;
        case 0x61:
            m.tone_broken = true;
            return m.port61;
        default: return 0xFF;
    }
}

void port_out(uint16_t port, uint8_t value) {
    Machine::Impl& m = pc();
    switch (port) {
        case 0x20:
            if (value == 0x20) {
                m.end_of_interrupts++;
                m.in_service &= (uint8_t)(m.in_service - 1);  // the highest level in service
            }
            break;
        case 0x61: m.speaker_write(value); break;
        default: break;
    }
}

// Code that runs between two periods (reading port B, switching
// interrupts) ends a tone: the next period starts another.
void disable_interrupts() {
    pc().interrupts = false;
    pc().tone_broken = true;
}
void enable_interrupts() {
    Machine::Impl& m = pc();
    bool was_off = !m.interrupts;
    m.interrupts = true;
    m.tone_broken = true;
    if (was_off) m.interrupts_restored();
}

void raise_interrupt(uint8_t number, Regs& r) {
    Machine::Impl& m = pc();
    m.dispatch(m.vector(number), r, true);
}

void call_far(FarPtr target, Regs& r) { pc().dispatch(target, r, false); }

// Every byte a synthesizer is sent comes through here (and its status poll):
// the frame regs_with_ax makes (DS and ES the active copy's segment, where its
// resident data lies) is built in place.
uint16_t call_far_ax_dx(FarPtr target, uint16_t ax, uint16_t dx) {
    Machine::Impl& m = pc();
    Regs r = {};
    r.ds = r.es = m.copies[(size_t)m.active_copy].segment;
    r.set_ax(ax);
    r.set_dx(dx);
    m.dispatch(target, r, false);
    return r.ax();
}

FarPtr entry_address(EntryPoint entry) {
    Machine::Impl& m = pc();
    return FarPtr{(uint16_t)(sim::entry_offset_base + sim::entry_offset_step * (unsigned)entry),
                  m.copies[(size_t)m.active_copy].segment};
}

FarPtr far_address(const void* object) {
    Machine::Impl& m = pc();
    const uint8_t* p = (const uint8_t*)object;
    if (p >= __start_orvo_resident && p < __stop_orvo_resident)
        return FarPtr{(uint16_t)(sim::resident_data_base + (p - __start_orvo_resident)),
                      m.copies[(size_t)m.active_copy].segment};
    return m.map_host(object);
}

uint16_t program_data_end() {
    size_t end = sim::resident_data_base + (size_t)(__stop_orvo_resident - __start_orvo_resident);
    return (uint16_t)((end + 15) & ~(size_t)15);
}

void run_on_stack(uint16_t, void (*fn)()) { fn(); }

namespace {

// Byte by byte over the section, the sanitizer's guard zones between the
// variables included: only the variables are ever read.
__attribute__((no_sanitize_address)) void spoil_scratch() {
    for (uint8_t* p = __start_orvo_scratch; p < __stop_orvo_scratch; p++) *p = 0xA5;
}

}  // namespace

bool bring_in_overlay(OverlayGroup group) {
    if (!sim::current_machine) sim::fatal("no sim::Machine exists");
    sim::Machine& m = *sim::current_machine;
    m.overlay_requests++;
    bool done = group < overlay_group_count && !m.refuse_overlays && !(m.refused_groups >> group & 1);
    if (done && m.overlay_in_area == group) return true;
    spoil_scratch();
    m.overlay_in_area = done ? (uint8_t)group : (uint8_t)overlay_none;
    return done;
}

void prepare_overlays() {}

void release_overlays() {}

void spin(uint32_t count) { pc().spin(count); }
