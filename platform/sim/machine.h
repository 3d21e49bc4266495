// The simulated PC of the host build: memory, vectors, BIOS, DOS, ports and
// an event queue, with what a user would observe recorded for tests.
//
// One Machine is current at a time (the platform operations act on it).
// Programs (ORVO itself, the applications) run as coroutines: a program that
// waits for a key when no event is queued is suspended, and the test goes on;
// queue more events and call run() to resume it.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sim {

// A tone is a run of equal periods with nothing else between them: reading
// port 61h, switching interrupts or a key wait in between starts a new one.
struct Tone {
    uint32_t cycles;       // square-wave periods (bit 1 of port 61h set, then cleared)
    uint32_t half_period;  // spin count between the writes of one period
    uint32_t pause_after;  // spin count from the tone's end to the next tone or the end
};

enum class ProgramState { not_started, running, waiting_for_key, exited, resident };

using Program = std::function<void()>;

class Machine {
public:
    Machine();  // a fresh PC; also gives the resident program its initial data again
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    static Machine& current();

    // --- programs --------------------------------------------------------
    // Runs ORVO (program_main) with this command tail as a new DOS program.
    // Returns when it stays resident, exits, or waits for a key with no event
    // queued.
    ProgramState start_orvo(const std::string& command_tail);
    // Starts a host application as the foreground DOS program, likewise.
    ProgramState start_application(Program app);
    // Delivers queued events and resumes the waiting foreground program until
    // it waits again with nothing queued (or ends). Also runs code outside
    // any program when called with one (for unit tests of code that may wait
    // for keys).
    ProgramState run();
    ProgramState run_in_program(Program body);
    int exit_status() const;  // last program's 4Ch or 31h code

    // --- events ----------------------------------------------------------
    // A key named as xdotool names it: "a", "A", "ctrl+shift+s", "alt+KP_Add",
    // "shift+Return", "KP_Begin", "Escape", "Right", "ctrl+apostrophe"...
    // Queues the modifier presses, the key press and release (an E0 prefix for
    // grey keys) and the modifier releases, each raising int 9.
    void key(const std::string& name);
    // The same key with its modifiers let go before it (Ctrl up, then Left up).
    void key_modifiers_up_first(const std::string& name);
    void keys(const std::vector<std::string>& names);  // each followed by one tick
    // A key translated beforehand (translate_key_name), queued as key() queues
    // it: for callers that press the same keys many times (fuzzing).
    void key_bytes(const std::vector<uint8_t>& bytes);
    void scan(uint8_t code);  // one raw byte at port 60h (no shift change)
    void set_shift_state(uint8_t bits);  // 0040:0017, as the BIOS keeps it
    void ticks(uint32_t count);          // clock interrupts
    // Tick-count reads (0040:006C) that make one tick pass: events queued
    // before the next queued tick are delivered, then that tick (or a tick of
    // its own when none is queued). With interrupts off the tick waits, as in
    // the interrupt controller, until they come back on (an STI or the return
    // of a handler), unless the timer's interrupt is still in service.
    uint32_t polls_per_tick = 1000;

    // Bounds on one start_*() or run(): clock ticks that pass with no event
    // queued (the clock ticking of its own while a program spins), and
    // interrupt calls; 0 is no bound. When one is reached the program is
    // held where it stands, the call returns, and limit_reached() says which;
    // the next run() goes on from there (with whatever was queued meanwhile).
    // Empty polls of int 16h function 1, with nothing queued, after which a
    // program polling for a key counts as waiting for one. Fewer make a run
    // cheaper (fuzzing, soaks), but a long task that polls for a key between
    // its steps (a text search) is then held before it ends.
    uint32_t idle_polls = 10000;

    enum class Limit { none, ticks, calls };
    uint32_t run_tick_limit = 0;
    uint64_t run_call_limit = 0;
    Limit limit_reached() const;

    // --- devices -----------------------------------------------------------
    std::string serial_output(int port) const;   // bytes sent on COM1..4 (0..3)
    std::string printer_output(int port) const;  // bytes printed on LPT1..4 (0..3)
    void serial_input(int port, const std::string& bytes);  // to be received, in order
    void serial_input_after(int port, uint32_t polls, uint8_t byte);  // arrives after n receive polls
    uint32_t serial_receive_polls(int port) const;
    uint8_t serial_line_control(int port) const;  // last initialisation byte, or 0
    bool serial_initialised(int port) const;
    void set_printer_marks(int port, uint8_t marks);  // DH of the next status call
    // With answers false no device answers: each send reports a BIOS
    // time-out (serial AH bit 7, printer AH 01) and sends nothing, after a
    // wait that moves the tick count on by wait_ticks. A stock DOSBox:
    // serial1=dummy, no parallel ports.
    void serial_answers(int port, bool answers, uint32_t wait_ticks = 18);
    void printer_answers(int port, bool answers, uint32_t wait_ticks = 18);
    uint32_t serial_timeouts(int port) const;   // sends that timed out
    uint32_t printer_timeouts(int port) const;
    const std::vector<Tone>& tones() const;
    std::string console() const;  // what DOS programs wrote to standard output
    void clear_output();          // forget ports, tones, console and longest hold so far
    // The most spin counts (tone lengths and pauses, each a poll of the
    // clock, system_speed * 1000 of them about a second) spent without a
    // key or tick coming in: how long the program held the machine.
    uint64_t longest_hold() const;

    // --- screen ------------------------------------------------------------
    std::string screen_row(int row) const;  // 1-based, 80 characters
    uint8_t attribute(int column, int row) const;  // 1-based
    void put_text(int column, int row, const std::string& text, uint8_t attribute = 0x07);
    // Writes text at the cursor as DOSBox's shell does: like teletype (CR, LF,
    // BS, scrolling, the cursor follows) but never through the int 10h vector.
    void write_direct(const std::string& text);
    uint8_t cursor_column() const;  // 1-based
    uint8_t cursor_row() const;     // 1-based
    void set_video_mode(uint8_t mode);  // 3 colour text (default), 7 mono text

    // --- DOS -------------------------------------------------------------
    void set_environment(const std::string& name, const std::string& value);
    void set_sandbox(const std::string& directory);  // files live here
    void set_indos(uint8_t value);
    uint8_t indos() const;
    // DOS's critical-error byte, set while its "Abort, Retry, Fail?" runs.
    void set_dos_critical_error(uint8_t value);
    uint16_t resident_paragraphs() const;  // DX of the last 31h, or 0
    bool memory_freed(uint16_t psp) const;  // all blocks owned by psp were freed
    uint16_t orvo_psp() const;  // PSP of the resident copy, or 0
    // Failures of the file services (3Ch to 42h and 56h, the console handles
    // aside). Every call is counted by function; the call numbered nth (from
    // 0 since the last reset) fails with carry and this DOS error code, or,
    // with error 0, a read or write moves only half the bytes asked (a full
    // disk, a file cut short) and any other call fails with error 5.
    void fail_dos_call(uint8_t function, uint32_t nth, uint16_t error = 5);
    uint32_t dos_calls(uint8_t function) const;
    void reset_dos_calls();  // counts back to 0, no failure armed
    size_t open_files() const;
    // Writes to files report every byte written and keep none (a full disk
    // whose DOS does not say so). A sandbox file the host may not write is
    // read-only to DOS (chmod a-w), and attribute calls (43h) read and set
    // that.
    void set_writes_lie(bool lie);
    // The bytes free that function 36h reports (in 512-byte clusters, at
    // most 65535 of them; that many by default). Writes do not use them up.
    void set_disk_free(uint32_t bytes);

    // The program's code is all in memory here; with refuse_overlays set, a
    // group of review-mode code cannot be brought in, as on DOS when ORVO.COM
    // is gone. Every attempt is counted. A group brought in in another's
    // place spoils every group's scratch data, as the area's code does on DOS.
    bool refuse_overlays = false;
    uint32_t refused_groups = 0;  // these groups alone refused, one bit each
    uint32_t overlay_requests = 0;
    uint8_t overlay_in_area = 0xFF;

    // --- vectors -------------------------------------------------------------
    FarPtr vector(uint8_t number) const;
    void set_vector(uint8_t number, FarPtr target);
    // Installs a host handler as another resident program would (on top of
    // whatever the vector holds), chaining to the previous one.
    void hook_vector(uint8_t number, std::function<void(Regs&)> before);

    // Raw memory access for tests (linear addresses below 1 MiB).
    uint8_t& byte_at(uint32_t linear);

    // Sees every byte Orvo's code writes to simulated memory, before it is
    // written: the writes through the platform seam (poke8, poke16; any far
    // write added to the seam shows its bytes too), the one path its code
    // has. The BIOS and DOS here write by paths of their own, inside a call
    // Orvo made too, and are not seen; nor is a plain C++ store to Orvo's own
    // variables, nor a write to a buffer of its lent to a call (far_address).
    // None by default.
    std::function<void(uint16_t segment, uint16_t offset, uint8_t value)> watch_writes;

    // The whole machine as it stands, to come back to: for running many short
    // sessions (fuzzing) from one booted state. Taken only between runs, with
    // no program waiting and no file open.
    struct Snapshot;
    Snapshot* save() const;  // delete it with forget()
    void restore(const Snapshot& snapshot);
    static void forget(Snapshot* snapshot);

    struct Impl;
    Impl& impl();

private:
    Impl* impl_;
};

// Applications that run under ORVO in the simulated PC.
namespace apps {
// A DOS-like prompt, as DOSBox's shell behaves: writes "C:\>" and reads a
// line through int 16h (Enter ends it, Backspace edits), echoing with
// write_direct, never through the int 10h vector; records each line read and
// repeats until there are no more keys.
Program prompt(std::vector<std::string>* lines_read);
// A one-line editor on row 1 whose cursor moves with Left, Right, Home and
// End; printable keys insert. The text starts as given.
Program line_editor(const std::string& initial_text);
// Reads keys through int 16h until none are left, recording each key word.
Program key_reader(std::vector<uint16_t>* keys_read);
}  // namespace apps

}  // namespace sim
