#include "fuzz/harness.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/sim/keyboard.h"
#include "speech/beeper.h"

namespace fuzz {

namespace {

const size_t max_keys = 64;

// Cheap runs: few polls before a polling program counts as waiting, a short
// clock, and bounds that end any run still busy (a reading that never ends
// is held there, not reported: the bound is the simulated PC's, not a fault
// the sanitizers see).
void configure(sim::Machine& m) {
    m.polls_per_tick = 10;
    m.idle_polls = 40;
    m.run_tick_limit = 300;
    m.run_call_limit = 300000;
}

// The sandbox lies in memory where it can (TMPDIR first, then /dev/shm): an
// input's files on disk cost more than its run.
std::string temporary_directory() {
    const char* tmp = getenv("TMPDIR");
    if (tmp && *tmp) return tmp;
    struct stat st;
    if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return "/tmp";
}

void remove_sandbox();

std::string& sandbox_dir() {
    static std::string* dir = new std::string();  // still there for remove_sandbox at exit
    if (dir->empty()) {
        std::string pattern = temporary_directory() + "/orvo_fuzz_XXXXXX";
        if (!mkdtemp(&pattern[0])) abort();
        *dir = pattern;
        atexit(remove_sandbox);  // in memory, nothing should stay behind
    }
    return *dir;
}

// The directory's change time as it was when last emptied: most inputs
// create no file, and one stat is cheaper than reading the directory.
struct timespec emptied = {-1, -1};

void empty_sandbox() {
    struct stat st;
    if (stat(sandbox_dir().c_str(), &st) == 0 && st.st_mtim.tv_sec == emptied.tv_sec &&
        st.st_mtim.tv_nsec == emptied.tv_nsec)
        return;
    DIR* d = opendir(sandbox_dir().c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") unlink((sandbox_dir() + "/" + name).c_str());
    }
    closedir(d);
    if (stat(sandbox_dir().c_str(), &st) == 0) emptied = st.st_mtim;
}

void remove_sandbox() {
    emptied = {-1, -1};
    empty_sandbox();
    rmdir(sandbox_dir().c_str());
}

struct Booted {
    sim::Machine m;
    sim::Machine::Snapshot* pc = nullptr;
    sim::Machine::Snapshot* resident = nullptr;
    Booted() {
        configure(m);
        m.set_sandbox(sandbox_dir());
        pc = m.save();
        if (m.start_orvo("other 1") != sim::ProgramState::resident) abort();
        // The speed of a slow PC, in place of the short clock's (0), so that
        // tones and pauses have a length.
        system_speed = default_system_speed;
        m.clear_output();
        resident = m.save();
    }
};

Booted& state() {
    static Booted* b = new Booted();  // never ended: the process ends first
    return *b;
}

}  // namespace

sim::Machine& booted() {
    Booted& b = state();
    empty_sandbox();
    b.m.restore(*b.resident);
    return b.m;
}

sim::Machine& bare() {
    Booted& b = state();
    empty_sandbox();
    b.m.restore(*b.pc);
    return b.m;
}

const std::string& sandbox() { return sandbox_dir(); }

void check_hold(const sim::Machine& m) {
    const uint64_t second = (uint64_t)system_speed * 1000;
    if (m.longest_hold() > 10 * second) {
        fprintf(stderr, "the input held the machine for %llu seconds\n", (unsigned long long)(m.longest_hold() / second));
        abort();
    }
}

void write_file(const std::string& name, const uint8_t* data, size_t size) {
    FILE* f = fopen((sandbox_dir() + "/" + name).c_str(), "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
}

const std::vector<std::string>& key_names() {
    static const std::vector<std::string> names = [] {
        const char* const bases[] = {
            "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t",
            "u", "v", "w", "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "minus", "equal",
            "BackSpace", "Tab", "bracketleft", "bracketright", "Return", "semicolon", "apostrophe", "grave",
            "backslash", "comma", "period", "slash", "space", "Escape", "F1", "F2", "F3", "F4", "F5", "F6", "F7",
            "F8", "F9", "F10", "Up", "Down", "Left", "Right", "Home", "End", "Prior", "Next", "Insert", "Delete",
            "KP_Begin", "KP_Add", "KP_Subtract", "KP_Multiply", "KP_Divide", "KP_Enter", "KP_Delete",
            "KP_Insert", "KP_Home", "KP_End", "KP_Up", "KP_Down", "KP_Left", "KP_Right", "KP_Prior", "KP_Next",
            "question", "colon", "exclam", "Num_Lock", "Caps_Lock", "Scroll_Lock", "Shift_L", "Shift_R",
            "Control_L", "Alt_L"};
        const char* const modifiers[] = {"", "shift+", "ctrl+", "alt+", "ctrl+shift+", "alt+shift+"};
        std::vector<std::string> out;
        for (const char* mod : modifiers)
            for (const char* base : bases) {
                std::string name = std::string(mod) + base;
                std::vector<uint8_t> bytes;
                if (sim::translate_key_name(name, bytes)) out.push_back(name);
            }
        return out;
    }();
    return names;
}

void press_keys(sim::Machine& m, const uint8_t* data, size_t size) {
    // Each name translated once, not at every press. After them, each key
    // with a modifier again with the modifier let go first, as a quick hand
    // does (the BIOS then sees the modifier's release right after the key).
    static const std::vector<std::vector<uint8_t>> keys = [] {
        std::vector<std::vector<uint8_t>> out;
        for (const std::string& name : key_names()) {
            out.emplace_back();
            sim::translate_key_name(name, out.back());
        }
        for (const std::string& name : key_names()) {
            if (name.find('+') == std::string::npos) continue;
            out.emplace_back();
            sim::translate_key_name(name, out.back(), true);
        }
        return out;
    }();
    // Long inputs add little but time: the first keys only.
    if (size > 2 * max_keys) size = 2 * max_keys;
    for (size_t i = 0; i + 1 < size; i += 2) {
        size_t k = (size_t)(data[i] | data[i + 1] << 8) % keys.size();
        m.key_bytes(keys[k]);
        m.ticks(1);
        m.run();
    }
}

bool key_bytes(const std::string& name, std::string& bytes) {
    const std::vector<std::string>& names = key_names();
    for (size_t k = 0; k < names.size(); k++)
        if (names[k] == name) {
            bytes += (char)(k & 0xFF);
            bytes += (char)(k >> 8);
            return true;
        }
    return false;
}

}  // namespace fuzz

// Leak checks after each input would take most of the time, and the
// resident program allocates nothing; short allocation traces suffice.
extern "C" const char* __asan_default_options() { return "detect_leaks=0:malloc_context_size=8"; }
