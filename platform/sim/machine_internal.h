// Inside of the simulated PC: shared by machine.cpp (memory, program
// copies, coroutines, events), bios.cpp and dos.cpp.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>
#include <ucontext.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/machine.h"

// The simulated PC's busiest internal paths, which touch only its own state,
// go unchecked by the address sanitizer (the reads and writes they hand to
// Orvo's code stay checked where they are made): they were a fifth of a fuzz
// run. No effect on what they do.
#if defined(__SANITIZE_ADDRESS__)
#define SIM_UNCHECKED __attribute__((no_sanitize("address")))
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SIM_UNCHECKED __attribute__((no_sanitize("address")))
#endif
#endif
#ifndef SIM_UNCHECKED
#define SIM_UNCHECKED
#endif

// SIM_ASAN_RUNTIME: the simulated PC built without the address sanitizer
// into a program that has it (the fuzz targets), so that none of its own
// bookkeeping is checked; the reads and writes it makes in the program's own
// memory (a buffer mapped for a DOS call) are checked here instead.
#ifdef SIM_ASAN_RUNTIME
extern "C" void __asan_load1(uintptr_t address);
extern "C" void __asan_store1(uintptr_t address);
#endif

namespace sim {

// Fixed places of the simulated PC.
enum : uint16_t {
    dos_data_segment = 0x0070,       // InDOS, current PSP word, list of lists
    dos_lists_offset = 0x0026,       // ES:BX of 52h; the first block's segment is the word before
    dos_indos_offset = 0x0321,
    dos_psp_word_offset = 0x0330,
    dos_code_segment = 0x00F0,       // int 20h, 21h, 24h, 28h
    first_memory_block = 0x0100,
    memory_top = 0x9000,             // end of the block chain
    unbound_copy_segment = 0x9000,   // resident data before any ORVO start
    program_block_paragraphs = 0x1000,
    environment_paragraphs = 0x0020,
    bios_segment = 0xF000,
    mapping_segment_base = 0xE000,   // temporary segments for host buffers
    mapping_segment_step = 0x0100,
    hook_segment_base = 0xC000,      // other resident programs' handlers
    entry_offset_base = 0x0110,      // entry stubs of a copy
    entry_offset_step = 0x0010,
    resident_data_base = 0x0400,     // offset of the resident data in a copy's segment
};

enum : int { mapping_slots = 16, serial_ports = 4, printer_ports = 4 };

enum : uint16_t { status_flags = 0x08D5 };

enum : uint8_t { in_service_timer = 1, in_service_keyboard = 2 };

struct Copy {
    uint16_t segment = unbound_copy_segment;
    bool bound = false;              // given to a started program
    std::vector<uint8_t> image;      // its data while another copy is active
    int process = -1;
};

struct Process {
    uint16_t psp = 0;
    uint16_t previous_psp = 0;
    int copy = -1;                   // ORVO copy, or -1 for an application
    ProgramState state = ProgramState::not_started;
    int status = 0;
    std::vector<char> arguments;     // argv storage
    std::vector<char*> argv;
};

struct Coroutine {
    Coroutine();
    ~Coroutine();                    // gives its stack back for the next one
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;
    ucontext_t context;
    char* stack;
    size_t stack_size;
    std::function<void()> body;
    int process = -1;                // -1: host code run inside the current program
    bool finished = false;
    bool waiting = false;
    int active_copy = 0;             // copy whose data is in the section while it runs
    bool interrupts = true;
};

enum class EventKind { key_byte, tick };

struct Event {
    EventKind kind;
    uint8_t byte;
    uint32_t group;                  // bytes of one key() share a group
};

struct SerialPort {
    std::string output;
    std::deque<std::pair<uint8_t, uint64_t>> input;  // byte, poll count from which it is there
    uint64_t polls = 0;
    uint8_t line_control = 0;
    bool initialised = false;
    bool no_answer = false;
    uint32_t wait_ticks = 0;
    uint32_t timeouts = 0;
};

struct PrinterPort {
    std::string output;
    uint8_t marks = 0;
    bool marks_set = false;
    bool no_answer = false;
    uint32_t wait_ticks = 0;
    uint32_t timeouts = 0;
};

struct OpenFile {
    FILE* file = nullptr;
};

using Handler = std::function<void(Regs&)>;

struct Machine::Impl {
    Impl();
    Impl(const Impl&) = default;  // snapshots: only with no program waiting and no file open
    Impl& operator=(const Impl&) = default;
    ~Impl();
    Machine* owner = nullptr;

    // --- memory ------------------------------------------------------------
    std::vector<uint8_t> memory;     // 1 MiB
    // Pages touched since the memory last equalled that of the snapshot
    // numbered memory_snapshot (0: none), so that a restore copies only those.
    static const int page_shift = 12;
    uint8_t touched[(1u << 20) >> page_shift] = {};
    uint64_t memory_snapshot = 0;
    void touch(uint32_t address) { touched[(address & 0xFFFFF) >> page_shift] = 1; }
    uint8_t* locate(uint16_t segment, uint16_t offset, bool for_write = false);
    uint8_t* at_linear(uint32_t address);
    uint8_t read8(uint16_t segment, uint16_t offset) { return *locate(segment, offset); }
    uint16_t read16(uint16_t segment, uint16_t offset);
    void write8(uint16_t segment, uint16_t offset, uint8_t value) { *locate(segment, offset, true) = value; }
    void write16(uint16_t segment, uint16_t offset, uint16_t value);
    uint8_t& linear(uint32_t address) {
        touch(address);
        return memory[address & 0xFFFFF];
    }

    const void* mapped[mapping_slots] = {};
    int next_mapping = 0;
    FarPtr map_host(const void* object);

    // --- resident data copies ----------------------------------------------
    std::vector<Copy> copies;
    int active_copy = 0;
    // The linear addresses the copies' data covers, all of them together
    // (note_copies after a copy moves).
    uint32_t copies_low = 0, copies_high = 0;
    void note_copies();
    void activate(int copy);
    int base_copy() const;
    int copy_of_segment(uint16_t segment) const;

    // --- dispatch ------------------------------------------------------------
    // A handler is one of the machine's own services, called directly (the
    // BIOS serial service runs for every byte a synthesizer is sent), or any
    // host function.
    using Service = void (Impl::*)(Regs&);
    struct HandlerEntry {
        Service service = nullptr;
        std::shared_ptr<const Handler> host;
    };
    std::map<uint32_t, HandlerEntry> handlers;  // never replaced while a program runs
    bool interrupts = true;
    int dispatch_depth = 0;
    void dispatch(FarPtr target, Regs& r, bool clear_interrupt_flag);
    void add_handler(FarPtr at, Handler h) {
        HandlerEntry e;
        e.host = std::make_shared<const Handler>(std::move(h));
        set_handler(at, e);
    }
    void add_service(FarPtr at, Service service) {
        HandlerEntry e;
        e.service = service;
        set_handler(at, e);
    }
    void set_handler(FarPtr at, const HandlerEntry& e) {
        handlers[(uint32_t)at.segment << 16 | at.offset] = e;
        for (HandlerCache& c : handler_cache) c = HandlerCache{};
    }
    void no_service(Regs&) {}
    // Recent lookups of the table, by value (a copy of the machine shares its
    // host handlers, so a restored cache still points at live ones).
    struct HandlerCache {
        uint32_t at = 0;
        Service service = nullptr;
        const Handler* host = nullptr;
    };
    static const int handler_cache_size = 16;
    HandlerCache handler_cache[handler_cache_size];
    const HandlerCache* find_handler(uint32_t at);
    FarPtr vector(uint8_t number);
    void set_vector(uint8_t number, FarPtr target);
    int hooks = 0;

    // --- programs and coroutines ---------------------------------------------
    std::vector<Process> processes;
    std::vector<Coroutine*> coroutines;  // live ones, oldest first
    Coroutine* running = nullptr;
    ucontext_t main_context;
    int last_exit_status = 0;
    ProgramState last_state = ProgramState::not_started;
    uint16_t shell_psp = 0;
    uint16_t last_resident_paragraphs = 0;
    Coroutine* spawn(std::function<void()> body, int process, int copy);
    ProgramState resume(Coroutine* co);
    void wait_for_key();             // suspends the running program
    void hold();                     // suspends it where it stands
    void begin_run();
    bool over_limit(Machine::Limit kind);
    uint32_t own_ticks = 0;          // since the run began
    uint64_t calls = 0;
    Machine::Limit limit_hit = Machine::Limit::none;
    [[noreturn]] void end_process(ProgramState state, int status, uint16_t keep_paragraphs);
    int running_process() const { return running ? running->process : -1; }
    uint16_t create_program(const std::string& tail, const std::string& name, int copy);
    void require_main(const char* what) const;

    // --- memory blocks -------------------------------------------------------
    uint16_t allocate(uint16_t paragraphs, uint16_t owner);
    bool free_block(uint16_t segment);
    void shrink_block(uint16_t segment, uint16_t paragraphs);
    void free_owned_by(uint16_t psp);
    void merge_free_blocks();
    uint16_t current_psp() { return read16(dos_data_segment, dos_psp_word_offset); }
    void set_current_psp(uint16_t psp) { write16(dos_data_segment, dos_psp_word_offset, psp); }
    std::vector<std::pair<std::string, std::string>> environment;
    void write_shell_environment();
    std::string sandbox;
    FarPtr dta{0x80, 0};
    uint8_t break_check = 1;
    std::map<int, OpenFile> files;
    // Injected failures of the file services, for tests of what survives them.
    struct DosFault {
        uint8_t function;
        uint32_t at;  // call number, counted from the last reset
        uint16_t error;
    };
    std::map<uint8_t, uint32_t> dos_call_counts;
    std::vector<DosFault> dos_faults;
    bool writes_lie = false;
    uint32_t disk_free = 0xFFFF * 512;  // what function 36h reports
    static bool read_only(const struct stat& st);
    bool dos_call_fails(uint8_t function, uint16_t& error);

    // --- events --------------------------------------------------------------
    std::deque<Event> events;
    uint32_t next_group = 1;
    uint8_t port60 = 0;
    uint32_t tick_reads = 0;
    uint32_t polls_per_tick = 1000;
    uint32_t empty_polls = 0;
    int delivery_depth = 0;
    uint8_t in_service = 0;          // interrupt controller levels not yet ended
    void deliver_unit();             // one key (all its bytes) or one tick
    void deliver_byte(uint8_t byte);
    void deliver_tick();
    void tick_count_read();
    void keyboard_poll(bool interrupts_on);
    void interrupts_restored();      // the interrupt flag went from off to on
    void pass_one_tick();
    bool tick_due = false;           // a tick passed with interrupts off: delivered when they come on

    // --- keyboard state (int 9) ------------------------------------------------
    bool buffer_push(uint16_t word);
    bool buffer_empty();
    uint16_t buffer_peek();
    uint16_t buffer_pop();

    // --- devices ---------------------------------------------------------------
    SerialPort serial[serial_ports];
    PrinterPort printer[printer_ports];
    uint8_t port61 = 0;
    uint32_t end_of_interrupts = 0;
    std::vector<Tone> tones;
    bool tone_open = false;
    bool tone_broken = false;        // time passed since the last period: no continuation
    bool speaker_high = false;
    uint64_t since_change = 0;
    // Spin counts since the last key or tick came in: how long the program
    // holds the machine, as a PC spends them polling its clock.
    uint64_t held_spins = 0, longest_hold = 0;
    uint64_t gap_before_high = 0;
    void speaker_write(uint8_t value);
    void spin(uint32_t count);
    std::string console;

    // --- screen ------------------------------------------------------------------
    uint16_t video_segment();
    uint8_t& cell(int column, int row, int which);  // 0-based; which 0 char, 1 attribute
    void teletype(uint8_t ch);
    void scroll_up(int lines, uint8_t attribute, int top, int left, int bottom, int right);
    void scroll_down(int lines, uint8_t attribute, int top, int left, int bottom, int right);
    uint8_t cursor_column() { return linear(0x450); }
    uint8_t cursor_row() { return linear(0x451); }
    void set_cursor(uint8_t column, uint8_t row) {
        linear(0x450) = column;
        linear(0x451) = row;
    }

    // --- services ------------------------------------------------------------------
    void install_bios();
    void install_dos();
    void bios_timer(Regs& r);
    void bios_keyboard(Regs& r);
    void bios_video(Regs& r);
    void bios_keyboard_service(Regs& r);
    void bios_serial(Regs& r);
    void wait_for_timeout(uint32_t ticks);
    void bios_printer(Regs& r);
    void dos_services(Regs& r);
    void dos_file_services(Regs& r);
    std::string read_string(uint16_t segment, uint16_t offset, size_t limit);
    bool sandbox_path(const std::string& dos_name, bool for_create, std::string& host_path);
};

}  // namespace sim
