// orvo-soak: random key, tick, screen and file events against ORVO resident
// in the simulated PC, with what must always hold checked after every burst:
//   - every plain key (a letter or digit, no hot key) reaches the
//     application, in order;
//   - once the machine is idle no busy flag or lock is left set;
//   - Orvo wrote nothing into the application's memory nor the free memory
//     above it, and changed no vector after installation;
//   - every byte Orvo's code writes to the simulated PC's memory, from its
//     start on, lies in what it may write (allowed_writes): a write
//     elsewhere fails the event it came in, even one put back at once;
//   - Escape, then Shift+Enter, enters review mode with its one tone;
// and after every file event (a configuration or a definition saved or
// loaded through the disk menu's keys, some saves with a DOS write made to
// fail): no file left open nor temporary file left, the file whole (one
// Orvo loads), and a failed save leaves the old one as it was.
// A failing run is cut down (delta debugging) to the shortest event list
// that still fails, printed so that it can become a test.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/bios_hooks.h"
#include "core/keyboard_hook.h"
#include "core/timer_hook.h"
#include "files/config_file.h"
#include "files/definition_text.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/machine.h"
#include "review/reading_engine.h"
#include "speech/synth_definition.h"

namespace {

struct Event {
    enum Kind { key, ticks, screen, file } kind;
    std::string name;  // key: xdotool name; screen: the text
    int count = 0;     // ticks; file: the DOS write made to fail, or -1
    int column = 1, row = 1;
    uint8_t attribute = 0x07;
    int action = 0;    // file: one of file_actions
    bool modifiers_up_first = false;  // key: its Ctrl, Alt or Shift let go before it
};

// What the disk menu can do with a file, and the keys after its name.
struct FileAction {
    const char* what;
    char menu_key;             // s save, l load
    const char* file;          // the name typed
    std::vector<const char*> after;  // the keys after the name
};
const FileAction file_actions[] = {
    {"save configuration", 's', "orvo.cfg", {"c", "Return"}},  // the description kept
    {"save definition", 's', "soak.def", {"s"}},
    {"load configuration", 'l', "orvo.cfg", {"c", "y"}},       // synthesizer data too
    {"load definition", 'l', "soak.def", {"s"}},
};
const int file_action_count = (int)(sizeof file_actions / sizeof *file_actions);

const char* const plain_keys[] = {"a", "b", "e", "n", "o", "q", "t", "x", "z", "1", "5", "9", "space"};
// Hot keys that read, stop, or switch an option, but never open a dialog
// (which would take the plain keys) nor turn the reader off.
const char* const hot_keys[] = {
    "ctrl+Right",  "alt+Right",     "ctrl+Left",       "alt+Left",     "Right",        "Left",
    "BackSpace",   "KP_Begin",      "ctrl+KP_Begin",   "alt+KP_Begin", "alt+Down",     "alt+Up",
    "ctrl+Down",   "ctrl+Up",       "alt+Delete",      "alt+Insert",   "alt+Return",   "ctrl+1",
    "ctrl+2",      "ctrl+0",        "alt+KP_Multiply", "ctrl+shift+q", "ctrl+shift+k", "ctrl+shift+s",
    "ctrl+shift+period", "ctrl+shift+space", "alt+KP_Add", "alt+KP_Subtract", "ctrl+shift+r",
    "ctrl+shift+p", "shift+KP_Begin", "alt+shift+KP_Begin", "ctrl+shift+KP_Begin", "ctrl+shift+x",
};

uint16_t plain_word(const std::string& name) {
    if (name == "space") return 0x3920;
    static const char letters[] = "qwertyuiopasdfghjklzxcvbnm";
    static const uint8_t scans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                                    0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    char c = name[0];
    if (c >= '1' && c <= '9') return (uint16_t)((c - '1' + 2) << 8 | c);
    for (int i = 0; i < 26; i++)
        if (letters[i] == c) return (uint16_t)(scans[i] << 8 | c);
    return 0;
}

bool is_plain(const std::string& name) {
    for (const char* k : plain_keys)
        if (name == k) return true;
    return false;
}

std::vector<Event> make_events(uint32_t seed, size_t count) {
    std::mt19937 random(seed);
    // Which hot keys have their modifiers let go first: a stream of its own,
    // so that a seed still gives the same keys and events as it always did.
    std::mt19937 rolls(seed ^ 0x5A5A5A5Au);
    auto pick = [&](size_t n) { return (size_t)(random() % n); };
    std::vector<Event> events;
    events.reserve(count);
    while (events.size() < count) {
        Event e;
        size_t what = pick(100);
        if (what < 45) {
            e.kind = Event::key;
            e.name = plain_keys[pick(sizeof plain_keys / sizeof *plain_keys)];
        } else if (what < 70) {
            e.kind = Event::key;
            e.name = hot_keys[pick(sizeof hot_keys / sizeof *hot_keys)];
            e.modifiers_up_first = (rolls() & 1) != 0;
        } else if (what < 89) {
            e.kind = Event::ticks;
            e.count = 1 + (int)pick(4);
        } else if (what < 90) {
            e.kind = Event::file;
            e.action = (int)pick(file_action_count);
            // A third of the saves meet a failing write (one of the first
            // thirty: some past the last, and the save then succeeds).
            e.count = file_actions[e.action].menu_key == 's' && pick(3) == 0 ? (int)pick(30) : -1;
        } else {
            e.kind = Event::screen;
            e.column = 1 + (int)pick(80);
            e.row = 1 + (int)pick(25);
            size_t length = 1 + pick(30);
            static const char text[] = "abc def. Ghi, jkl?  MNO 123 .a \xB3\xC4";
            for (size_t i = 0; i < length; i++) e.name += text[pick(sizeof text - 1)];
            e.attribute = (uint8_t)(pick(2) ? 0x07 : random());
        }
        events.push_back(e);
    }
    return events;
}

std::string describe(const Event& e) {
    char buf[160];
    switch (e.kind) {
        case Event::key: return "key " + e.name + (e.modifiers_up_first ? ", modifiers let go first" : "");
        case Event::ticks: snprintf(buf, sizeof buf, "ticks %d", e.count); return buf;
        case Event::screen:
            snprintf(buf, sizeof buf, "screen %d %d %02X \"%s\"", e.column, e.row, e.attribute, e.name.c_str());
            return buf;
        case Event::file:
            if (e.count < 0) return std::string("file ") + file_actions[e.action].what;
            snprintf(buf, sizeof buf, "file %s, DOS write %d failing", file_actions[e.action].what, e.count);
            return buf;
    }
    return "?";
}

// What Orvo may write in the simulated PC, as its resident code writes on
// purpose: its own block (the PSP aside, which only DOS writes, but for the
// environment's segment, cleared when Orvo gives that block back), and DOS's
// word for the current process, which review mode sets to Orvo's PSP while
// it runs and puts back, and the BIOS's keyboard status byte, whose E0 bit it
// ends for a grey key it uses up. It hooks its vectors and switches the
// critical-error vector, the DTA and the break check through DOS, reads the
// BIOS data and the screen, and writes the screen through the BIOS: none of
// those are its writes.
struct Allowed {
    uint32_t from, to;  // linear, the end excluded
    const char* why;
};

std::vector<Allowed> allowed_writes(sim::Machine& m) {
    const uint32_t block = (uint32_t)m.orvo_psp() << 4;
    const uint32_t data_end = block + program_data_end();
    return {
        {block + 0x2C, block + 0x2E, "Orvo's PSP's environment segment, cleared as the block goes back at its start"},
        {block + 0x100, data_end, "Orvo's program and data"},
        {data_end, block + (uint32_t)m.resident_paragraphs() * 16, "Orvo's stacks, kept resident above its data"},
        {0x0A30, 0x0A32, "DOS's current-process word 0070:0330, Orvo's own PSP while review mode runs"},
        {0x0496, 0x0497, "the BIOS's keyboard status byte 0040:0096, the E0 prefix of a grey key Orvo uses up"},
    };
}

struct Options {
    uint32_t seed = 1;
    size_t events = 1000000;
    size_t burst = 64;
    std::string fail_on;  // a key that counts as a fault: shows the cutting down works
    // A key after which a byte of the application's program is written
    // through the seam, as Orvo's code writes, and put back at once: shows
    // the write watch sees what comparing memory cannot.
    std::string stray_write;
    bool cut_saves = false;  // each saved file cut short, as a save in place leaves it: shows the file check works
};

// One soak run over a list of events, in a machine of its own; the first
// fault found, or "".
class Run {
public:
    explicit Run(const Options& o) : options_(o) {
        m_.idle_polls = 2000;
        m_.run_tick_limit = 2000;
        m_.run_call_limit = 5000000;
        char pattern[] = "/tmp/orvo_soak_XXXXXX";
        if (mkdtemp(pattern)) sandbox_ = pattern;
        m_.set_sandbox(sandbox_);
    }
    ~Run() {
        for (const std::string& name : sandbox_files()) unlink((sandbox_ + "/" + name).c_str());
        rmdir(sandbox_.c_str());
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    std::string play(const std::vector<Event>& events, size_t* failed_at = nullptr) {
        if (sandbox_.empty()) return "no directory for the files";
        // Writes made while it starts are judged once its block is known.
        m_.watch_writes = [this](uint16_t segment, uint16_t offset, uint8_t value) {
            Write w{segment, offset, value};
            if (allowed_.empty())
                start_writes_.push_back(w);
            else
                judge(w);
        };
        running_ = "ORVO's start";
        if (m_.start_orvo("other 1") != sim::ProgramState::resident) return "ORVO did not stay resident";
        allowed_ = allowed_writes(m_);
        allowed_seen_.assign(allowed_.size(), 0);
        for (const Write& w : start_writes_) judge(w);
        if (!stray_.empty()) return stray_;
        running_ = "the application's start";
        m_.start_application(sim::apps::key_reader(&app_keys_));
        if (std::string f = settle("the application's start"); !f.empty()) return f;
        if (!stray_.empty()) return stray_;
        take_snapshot();
        for (size_t i = 0; i < events.size(); i++) {
            running_ = nullptr;
            running_event_ = &events[i];
            running_index_ = i;
            std::string fault = apply(events[i]);
            if (!stray_.empty()) fault = stray_;
            if (!fault.empty()) {
                if (failed_at) *failed_at = i;
                return fault;
            }
            bool burst_end = (i + 1) % options_.burst == 0 || i + 1 == events.size();
            if (!burst_end) continue;
            running_ = "the check after event";
            fault = check_burst();
            if (!stray_.empty()) fault = stray_;
            if (!fault.empty()) {
                if (failed_at) *failed_at = i;
                return fault;
            }
        }
        return "";
    }

    size_t keys_checked() const { return checked_; }
    size_t file_events() const { return file_events_; }
    size_t saves_whole() const { return saves_whole_; }
    size_t saves_refused() const { return saves_refused_; }
    // The bytes Orvo wrote where it may, by reason.
    std::string writes_seen() const {
        std::string s;
        for (size_t k = 0; k < allowed_.size(); k++)
            s += "\n  " + std::to_string(allowed_seen_[k]) + " bytes to " + allowed_[k].why;
        return s;
    }

private:
    const Options& options_;
    sim::Machine m_;
    std::vector<uint16_t> app_keys_;
    std::vector<uint16_t> expected_;
    size_t matched_ = 0, checked_ = 0;
    std::vector<uint8_t> vectors_, above_;
    uint32_t app_start_ = 0, app_end_ = 0;
    bool fail_on_pressed_ = false;
    std::string sandbox_;
    size_t file_events_ = 0, saves_whole_ = 0, saves_refused_ = 0;
    struct Write {
        uint16_t segment, offset;
        uint8_t value;
    };
    std::vector<Allowed> allowed_;
    std::vector<size_t> allowed_seen_;  // bytes written, by entry
    std::vector<Write> start_writes_;  // before allowed_ is known
    // What was running, for the report: a phase, or else this event (or the
    // check after it).
    const char* running_ = nullptr;
    const Event* running_event_ = nullptr;
    size_t running_index_ = 0;
    std::string stray_;  // the first write outside allowed_

    void judge(const Write& w) {
        const uint32_t linear = (((uint32_t)w.segment << 4) + w.offset) & 0xFFFFF;
        for (size_t k = 0; k < allowed_.size(); k++)
            if (linear >= allowed_[k].from && linear < allowed_[k].to) {
                allowed_seen_[k]++;
                return;
            }
        if (!stray_.empty()) return;
        std::string during = running_ ? running_ : "event";
        if (running_event_) during += " " + std::to_string(running_index_ + 1) + " (" + describe(*running_event_) + ")";
        char buf[160];
        snprintf(buf, sizeof buf, "Orvo wrote %02X at %04X:%04X (%05X), outside what it may write, during ", w.value,
                 w.segment, w.offset, (unsigned)linear);
        stray_ = buf + during;
    }

    // The planted fault of --stray-write: through the seam, and undone.
    void stray_write() {
        const uint16_t program = (uint16_t)(app_start_ >> 4);
        const uint8_t was = peek8(program, 0x100);
        poke8(program, 0x100, (uint8_t)~was);
        poke8(program, 0x100, was);
    }

    std::string apply(const Event& e) {
        switch (e.kind) {
            case Event::key:
                if (is_plain(e.name)) expected_.push_back(plain_word(e.name));
                if (e.name == options_.fail_on) fail_on_pressed_ = true;
                if (e.modifiers_up_first)
                    m_.key_modifiers_up_first(e.name);
                else
                    m_.key(e.name);
                m_.ticks(1);
                if (e.name == options_.stray_write) {
                    m_.run();
                    stray_write();
                }
                break;
            case Event::ticks: m_.ticks((uint32_t)e.count); break;
            case Event::screen: m_.put_text(e.column, e.row, e.name, e.attribute); break;
            case Event::file: return file_event(e);
        }
        m_.run();
        return "";
    }

    std::vector<std::string> sandbox_files() {
        std::vector<std::string> names;
        if (DIR* d = opendir(sandbox_.c_str())) {
            while (dirent* e = readdir(d))
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }

    // The file's bytes, or "absent" (the simulated DOS keeps names in lower
    // case).
    std::string file_bytes(const char* name, bool& present) {
        std::ifstream in(sandbox_ + "/" + name, std::ios::binary);
        present = (bool)in;
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A configuration or definition file Orvo would load, all of it.
    static bool whole(const FileAction& a, const std::string& bytes) {
        if (a.file[5] == 'c')
            return bytes.size() == config_file_size &&
                   check_config_image((const uint8_t*)bytes.data(), (uint16_t)(config_file_size - 4), true) == 0;
        if (bytes.size() > 0xFFFF) return false;
        TextFile text = text_in_memory((const uint8_t*)bytes.data(), (uint16_t)bytes.size());
        SynthDefinition scratch{};
        return parse_definition_text(text, scratch) == 0 && !text.nul_seen;
    }

    // Escape, Shift+Enter, D, S or L, the name, what the action asks, and
    // Escape out of review mode; then the files checked.
    std::string file_event(const Event& e) {
        const FileAction& a = file_actions[e.action];
        file_events_++;
        bool was_there = false;
        const std::string before = file_bytes(a.file, was_there);
        std::vector<std::string> keys = {"Escape", "shift+Return", "d", std::string(1, a.menu_key)};
        for (const char* c = a.file; *c; c++) {
            std::string k;
            if (sim::key_name_for_char(*c, k)) keys.push_back(k);
        }
        keys.push_back("Return");
        for (const char* k : a.after) keys.push_back(k);
        m_.clear_output();
        m_.reset_dos_calls();
        if (e.count >= 0) m_.fail_dos_call(0x40, (uint32_t)e.count);
        for (const std::string& k : keys) {
            m_.key(k);
            m_.ticks(1);
            m_.run();
        }
        // Escape until out of review mode: a failure leaves the disk menu
        // open, and keys meant for a dialog may have opened another.
        for (int tries = 0; tries < 5 && (in_review_mode || tries == 0); tries++) {
            m_.key("Escape");
            m_.ticks(2);
            if (std::string f = settle(a.what); !f.empty()) return f;
        }
        // The fault met a write only if the save got that far.
        const uint32_t writes = m_.dos_calls(0x40);
        m_.reset_dos_calls();
        if (in_review_mode) return std::string(a.what) + ": Escape did not leave review mode";
        const std::string heard = m_.serial_output(0);
        if (m_.open_files() != 0) return std::string(a.what) + ": a file left open";
        for (const std::string& name : sandbox_files())
            if (name.find('$') != std::string::npos) return std::string(a.what) + ": " + name + " left behind";
        bool there = false;
        if (options_.cut_saves && a.menu_key == 's' && writes > 0)
            truncate((sandbox_ + "/" + a.file).c_str(), 100);
        const std::string after = file_bytes(a.file, there);
        if (a.menu_key == 's') {
            // Not what was said (a hot key may have silenced speech) but
            // what DOS was asked: writes, and whether the fault met one.
            const bool failed = e.count >= 0 && (uint32_t)e.count < writes;
            if (writes > 0 && !failed) {
                if (!there || !whole(a, after)) return std::string(a.what) + ": the saved file is not whole";
                saves_whole_++;
            } else if (there != was_there || after != before) {
                return std::string(a.what) + (writes ? ": a failed save changed the old file" : ": no save, yet the file changed");
            } else if (failed) {
                saves_refused_++;
            }
        } else if (was_there) {
            if (after != before) return std::string(a.what) + ": a load changed the file";
            if (heard.find("Error") != std::string::npos || heard.find("Unable") != std::string::npos)
                return std::string(a.what) + ": a whole file did not load";
        }
        return "";
    }

    std::string settle(const char* after) {
        m_.run();
        if (m_.limit_reached() != sim::Machine::Limit::none)
            return std::string("still busy at the limit after ") + after;
        return "";
    }

    // The application's block (its PSP and program), the free memory above
    // it, and the vector table as installation left them.
    void take_snapshot() {
        uint16_t psp = (uint16_t)(m_.byte_at(0xA30) | m_.byte_at(0xA31) << 8);
        app_start_ = (uint32_t)psp << 4;
        app_end_ = 0x90000;
        vectors_ = read(0, 0x400);
        above_ = read(app_start_ + 0x100, app_end_);
    }

    std::vector<uint8_t> read(uint32_t from, uint32_t to) {
        std::vector<uint8_t> bytes;
        for (uint32_t a = from; a < to; a++) bytes.push_back(m_.byte_at(a));
        return bytes;
    }

    std::string check_burst() {
        if (std::string f = settle("the burst"); !f.empty()) return f;
        if (fail_on_pressed_) return "the key given with --fail-on was pressed";
        // Plain keys in order, whatever else the application got.
        for (uint16_t k : app_keys_) {
            bool plain = (uint8_t)k >= '1' ? ((uint8_t)k <= 'z') : (uint8_t)k == ' ';
            if (!plain) continue;
            if (matched_ >= expected_.size() || expected_[matched_] != k) {
                char buf[120];
                snprintf(buf, sizeof buf, "the application got key %04X where %s was due", (unsigned)k,
                         matched_ < expected_.size() ? "another" : "none");
                return buf;
            }
            matched_++;
        }
        app_keys_.clear();
        if (matched_ != expected_.size()) {
            char buf[120];
            snprintf(buf, sizeof buf, "%zu plain keys never reached the application", expected_.size() - matched_);
            return buf;
        }
        checked_ = matched_;
        // Idle: nothing left busy or locked.
        struct Flag {
            const char* name;
            unsigned value;
        };
        const Flag flags[] = {{"keyboard_busy", keyboard_busy}, {"tick_busy", tick_busy},
                              {"reader_lock", reader_lock},     {"drive_busy", drive_busy},
                              {"task_depth", task_depth},       {"screen_hook_busy", screen_hook_busy},
                              {"in_review_mode", in_review_mode}};
        for (const Flag& f : flags)
            if (f.value) return std::string(f.name) + " still set with the machine idle";
        if (read(0, 0x400) != vectors_) return "a vector changed after installation";
        if (read(app_start_ + 0x100, app_end_) != above_) return "memory of the application or above it changed";
        // Alive: Escape, then Shift+Enter enters review mode with one tone.
        m_.clear_output();
        m_.key("Escape");
        m_.ticks(1);
        m_.key("shift+Return");
        m_.ticks(2);
        if (std::string f = settle("Shift+Enter"); !f.empty()) return f;
        if (!in_review_mode || m_.tones().size() != 1) {
            char buf[120];
            snprintf(buf, sizeof buf, "Escape, Shift+Enter: %s, %zu tones", in_review_mode ? "in review mode" : "not in review mode",
                     m_.tones().size());
            return buf;
        }
        m_.key("Escape");
        m_.ticks(2);
        if (std::string f = settle("leaving review mode"); !f.empty()) return f;
        if (in_review_mode) return "Escape did not leave review mode";
        // Escape at the application is its own key; not a plain one.
        app_keys_.clear();
        return "";
    }
};

std::string replay(const Options& o, const std::vector<Event>& events) {
    Run run(o);
    return run.play(events);
}

// The shortest list found that still fails (ddmin, on chunks then on single
// events), starting from the burst that failed.
std::vector<Event> shortest_failing(const Options& o, std::vector<Event> events) {
    size_t n = 2;
    while (events.size() >= 2) {
        size_t chunk = (events.size() + n - 1) / n;
        bool reduced = false;
        for (size_t start = 0; start < events.size(); start += chunk) {
            std::vector<Event> rest(events.begin(), events.begin() + (long)start);
            rest.insert(rest.end(), events.begin() + (long)std::min(events.size(), start + chunk), events.end());
            if (!replay(o, rest).empty()) {
                events = rest;
                n = std::max<size_t>(n - 1, 2);
                reduced = true;
                break;
            }
        }
        if (!reduced) {
            if (n >= events.size()) break;
            n = std::min(events.size(), n * 2);
        }
    }
    return events;
}

[[noreturn]] void usage() {
    fprintf(stderr,
            "usage: orvo-soak [--seed N] [--events N] [--burst N] [--fail-on KEY] [--stray-write KEY] [--cut-saves]\n"
            "Random events against ORVO in the simulated PC, invariants checked after\n"
            "every burst; a failure prints the shortest event list that shows it.\n");
    exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (i + 1 >= argc && a != "--cut-saves") usage();
        if (a == "--fail-on") {
            o.fail_on = argv[++i];
            continue;
        }
        if (a == "--stray-write") {
            o.stray_write = argv[++i];
            continue;
        }
        if (a == "--cut-saves") {
            o.cut_saves = true;
            continue;
        }
        unsigned long long v = strtoull(argv[++i], nullptr, 10);
        if (a == "--seed")
            o.seed = (uint32_t)v;
        else if (a == "--events")
            o.events = (size_t)v;
        else if (a == "--burst" && v > 0)
            o.burst = (size_t)v;
        else
            usage();
    }
    auto started = std::chrono::steady_clock::now();
    std::vector<Event> events = make_events(o.seed, o.events);
    Run run(o);
    size_t failed_at = 0;
    std::string fault = run.play(events, &failed_at);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    struct rusage usage_now;
    getrusage(RUSAGE_SELF, &usage_now);
    printf("soak: seed %u, %zu events in bursts of %zu, %.1f s, %zu plain keys checked, %zu file events (%zu saves "
           "whole, %zu failed by a DOS fault with the old file kept), peak memory %ld KiB\n",
           (unsigned)o.seed, fault.empty() ? events.size() : failed_at + 1, o.burst, seconds, run.keys_checked(),
           run.file_events(), run.saves_whole(), run.saves_refused(), usage_now.ru_maxrss);
    printf("soak: Orvo's writes to the simulated PC's memory, all watched:%s\n", run.writes_seen().c_str());
    if (fault.empty()) {
        printf("soak: PASS\n");
        return 0;
    }
    printf("soak: FAIL at event %zu (%s): %s\n", failed_at + 1,
           failed_at < events.size() ? describe(events[failed_at]).c_str() : "none", fault.c_str());
    // The failing burst and what led to it, cut down.
    std::vector<Event> prefix(events.begin(), events.begin() + (long)failed_at + 1);
    std::vector<Event> shortest = shortest_failing(o, prefix);
    printf("soak: shortest failing list (%zu events): %s\n", shortest.size(), replay(o, shortest).c_str());
    for (const Event& e : shortest) printf("  %s\n", describe(e).c_str());
    return 1;
}
