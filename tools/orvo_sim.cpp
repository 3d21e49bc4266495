// orvo-sim: runs ORVO in the simulated PC and prints what a user would have
// observed (port bytes, tones, console, screen, cursor). With --scenario it
// plays a scenario file and checks its expectations.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/keyboard.h"
#include "platform/sim/machine.h"
#include "orvo_version.h"
#include "tools/orvo_sim_scenario.h"

namespace {

// parse_options() prints this for --help. The defaults it quotes (1 tick, 1000 ticks, 20000000
// calls) are set in Options, so a change there has to be made here too.
const char usage[] =
    "usage: orvo-sim [OPTION]... [--] [ORVO-ARG]... [--keys KEY...]\n"
    "       orvo-sim [OPTION]... --scenario FILE\n"
    "\n"
    "Starts ORVO with ORVO-ARGs as its command line (\"other 1\", \"quit\"...) in the\n"
    "simulated PC, then the application, then presses each KEY (xdotool names:\n"
    "a A ctrl+shift+s alt+KP_Add shift+Return Escape Right KP_Begin ...), and\n"
    "prints what each port received, the tones, the console output, the screen\n"
    "and the cursor. Control bytes are shown as \\r \\n \\e \\t \\\\ and \\xNN.\n"
    "\n"
    "Options (before the ORVO arguments; \"--\" ends them):\n"
    "  --app prompt|editor[=TEXT]|keys|none\n"
    "                       application run after ORVO (default none): a DOS-like\n"
    "                       prompt, a one-line editor on row 1 holding TEXT, a\n"
    "                       reader that lists the key words it gets, or nothing\n"
    "  --screen FILE        put FILE's first 25 lines on the screen once ORVO has\n"
    "                       started (its start clears the screen)\n"
    "  --dir SANDBOX        directory that holds the simulated PC's files\n"
    "  --env NAME=VALUE     DOS environment variable (repeatable)\n"
    "  --ticks-between N    clock ticks after each key (default 1)\n"
    "  --type TEXT          type TEXT after the keys, one key per character\n"
    "  --file NAME=PATH     put a copy of PATH in the sandbox as NAME before ORVO starts\n"
    "  --tick-limit N       clock ticks the program may make pass of its own after a\n"
    "                       key, with no key to come, before it is held there and\n"
    "                       the next key is pressed (default 1000, about a minute;\n"
    "                       0: no limit); reaching it is reported, and fails a\n"
    "                       scenario\n"
    "  --call-limit N       likewise for interrupt calls (default 20000000)\n"
    "  --scenario FILE      play a scenario file (see e2e/scenarios/README.md), in\n"
    "                       a temporary sandbox unless --dir names one;\n"
    "                       exit status 1 when an expect line does not match\n"
    "  --keys KEY...        every later argument is a key name\n"
    "  --help               this text\n"
    "  --version            the version\n";

// What parse_options() gathered, with the defaults for options not given. The functions that run
// ORVO read it and do not look at argv themselves.
struct Options {
    std::string app = "none";
    std::string editor_text;
    std::string screen_file;
    std::string sandbox;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::pair<std::string, std::string>> files;  // name in the sandbox, source
    uint32_t ticks_between = 1;
    uint32_t tick_limit = 1000;
    uint64_t call_limit = 20000000;
    // When not empty, main() takes the scenario path instead of the plain run.
    std::string scenario_file;
    std::vector<std::string> orvo_args;
    std::vector<std::string> keys;
    std::string typed;
};

// Does not return, so callers can go on as if the value were good. Status 2 means the run could
// not be done as asked; status 1 is kept for a scenario that failed.
[[noreturn]] void fail_usage(const std::string& message) {
    fprintf(stderr, "orvo-sim: %s\n(orvo-sim --help for usage)\n", message.c_str());
    exit(2);
}

// Reads the arguments in one pass: options first, then the words for ORVO from the first one
// without a dash, then key names after --keys. In "--app prompt other 1 --keys a --help" the last
// word is a key name, not an option.
Options parse_options(int argc, char** argv) {
    Options o;
    int i = 1;
    // Moves i onto the value, and the loop's own ++i then steps past it. The value is taken
    // whatever it looks like, so "--type --keys" types the characters "--keys".
    auto value = [&](const char* option) -> std::string {
        if (i + 1 >= argc) fail_usage(std::string(option) + " needs a value");
        return argv[++i];
    };
    bool options_done = false;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        // Tested before options_done, so --keys ends the ORVO arguments even after "--".
        if (a == "--keys") {
            for (++i; i < argc; ++i) o.keys.push_back(argv[i]);
            break;
        }
        // From the first plain word on, words with a dash go to ORVO as well. The a.empty() test
        // comes first because a[0] of an empty argument is no character to compare.
        if (options_done || a.empty() || a[0] != '-') {
            options_done = true;
            o.orvo_args.push_back(a);
            continue;
        }
        if (a == "--") {
            options_done = true;
        } else if (a == "--help" || a == "-h") {
            fputs(usage, stdout);
            exit(0);
        } else if (a == "--version") {
            puts("orvo-sim " ORVO_VERSION);
            exit(0);
        } else if (a == "--app") {
            std::string v = value("--app");
            // The 7 is the length of "editor=". What follows is the text as it stands and may be
            // empty or hold further "=" signs.
            if (v.compare(0, 7, "editor=") == 0) {
                o.app = "editor";
                o.editor_text = v.substr(7);
            } else if (v == "prompt" || v == "editor" || v == "keys" || v == "none") {
                o.app = v;
            } else {
                fail_usage("unknown application: " + v);
            }
        } else if (a == "--screen") {
            o.screen_file = value("--screen");
        } else if (a == "--dir") {
            o.sandbox = value("--dir");
        } else if (a == "--env") {
            std::string v = value("--env");
            // Split at the first "=", so the value may hold others: "A=B=C" sets A to "B=C". An
            // empty value is allowed, an empty name is not.
            size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) fail_usage("--env wants NAME=VALUE");
            o.env.push_back({v.substr(0, eq), v.substr(eq + 1)});
        } else if (a == "--file") {
            std::string v = value("--file");
            size_t eq = v.find('=');
            // A slash before the "=" would put a directory into the name, so it is refused;
            // slashes in the source are fine. With "A.CFG=/tmp/a" the "=" is at 5 and the slash at
            // 6, which passes.
            if (eq == std::string::npos || eq == 0 || v.find('/') < eq) fail_usage("--file wants NAME=PATH");
            o.files.push_back({v.substr(0, eq), v.substr(eq + 1)});
        } else if (a == "--ticks-between") {
            std::string v = value("--ticks-between");
            char* end = nullptr;
            unsigned long n = strtoul(v.c_str(), &end, 10);
            // strtoul stops at the first character that is no digit, so *end catches "5x". The
            // empty text needs its own test, since it would otherwise read as 0.
            if (v.empty() || *end != 0 || n > 100000) fail_usage("bad tick count: " + v);
            o.ticks_between = (uint32_t)n;
        } else if (a == "--tick-limit" || a == "--call-limit") {
            std::string v = value(a.c_str());
            char* end = nullptr;
            unsigned long long n = strtoull(v.c_str(), &end, 10);
            // The tick limit is kept in 32 bits. Without the range test 4294967296 would be cut to
            // 0, which means no limit at all.
            if (v.empty() || *end != 0 || (a == "--tick-limit" && n > 0xFFFFFFFFull)) fail_usage("bad limit: " + v);
            if (a == "--tick-limit")
                o.tick_limit = (uint32_t)n;
            else
                o.call_limit = n;
        } else if (a == "--type") {
            // Repeated --type options add up: "--type ab --type c" types abc.
            o.typed += value("--type");
        } else if (a == "--scenario") {
            o.scenario_file = value("--scenario");
        } else {
            fail_usage("unknown option: " + a);
        }
    }
    return o;
}

std::string join(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) {
        if (!s.empty()) s += ' ';
        s += w;
    }
    return s;
}

// The switch has no default label, so a compiler that checks enum switches can point out a state
// added later. The "?" is for a value outside the enum.
const char* state_name(sim::ProgramState s) {
    switch (s) {
        case sim::ProgramState::not_started: return "not started";
        case sim::ProgramState::running: return "running";
        case sim::ProgramState::waiting_for_key: return "waiting for a key";
        case sim::ProgramState::exited: return "exited";
        case sim::ProgramState::resident: return "resident";
    }
    return "?";
}

// Unused screen cells may hold blanks or zero bytes; both go from the right end. An empty row
// becomes an empty line, so the screen still prints as 25 lines.
std::string trim_right(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// Everything the program's run left for a user to observe.
void print_observations(sim::Machine& m, const std::vector<std::string>& lines_read,
                        const std::vector<uint16_t>& keys_read) {
    // Ports count from 0 here and from 1 in the output. A port that received nothing gets no line.
    for (int port = 0; port < 4; ++port) {
        std::string out = m.serial_output(port);
        if (!out.empty()) printf("COM%d: %s\n", port + 1, scenario::escape_bytes(out).c_str());
    }
    for (int port = 0; port < 4; ++port) {
        std::string out = m.printer_output(port);
        if (!out.empty()) printf("LPT%d: %s\n", port + 1, scenario::escape_bytes(out).c_str());
    }
    const std::vector<sim::Tone>& tones = m.tones();
    printf("tones: %zu\n", tones.size());
    for (const sim::Tone& t : tones) {
        printf("  tone: %u cycles, half period %u, pause after %u\n", (unsigned)t.cycles,
               (unsigned)t.half_period, (unsigned)t.pause_after);
    }
    printf("console: %s\n", scenario::escape_bytes(m.console()).c_str());
    for (const std::string& line : lines_read)
        printf("line read: %s\n", scenario::escape_bytes(line).c_str());
    // The vector is filled by the "keys" application alone, so other runs print no such line. Each
    // word is shown as four hex digits.
    if (!keys_read.empty()) {
        printf("keys read:");
        for (uint16_t k : keys_read) printf(" %04X", (unsigned)k);
        printf("\n");
    }
    printf("screen:\n");
    for (int row = 1; row <= 25; ++row) printf("%s\n", trim_right(m.screen_row(row)).c_str());
    printf("cursor: column %u, row %u\n", (unsigned)m.cursor_column(), (unsigned)m.cursor_row());
}

// False only when the file cannot be opened. A file with fewer than 25 lines leaves the remaining
// rows as they were.
bool load_screen(sim::Machine& m, const std::string& file) {
    std::ifstream in(file);
    if (!in) return false;
    std::string line;
    for (int row = 1; row <= 25 && std::getline(in, line); ++row) {
        // getline splits at the line feed only, so a file with DOS line ends still has its
        // carriage return here, which would end up on the screen.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A row has 80 columns; the rest of a longer line is dropped.
        if (line.size() > 80) line.resize(80);
        m.put_text(1, row, line);
    }
    return true;
}

// Both kinds of run call this before start_orvo(), so that ORVO finds its environment and files
// when it starts.
void set_up(sim::Machine& m, const Options& o) {
    if (!o.sandbox.empty()) m.set_sandbox(o.sandbox);
    for (const auto& e : o.env) m.set_environment(e.first, e.second);
    for (const auto& f : o.files) {
        std::error_code error;
        // --file needs a sandbox: a plain run must name one with --dir, while a scenario has
        // filled in its temporary one by now. An older copy under the same name is replaced.
        if (o.sandbox.empty() ||
            !std::filesystem::copy_file(f.second, std::filesystem::path(o.sandbox) / f.first,
                                        std::filesystem::copy_options::overwrite_existing, error)) {
            fprintf(stderr, "orvo-sim: cannot put %s in the sandbox as %s\n", f.second.c_str(), f.first.c_str());
            exit(2);
        }
    }
}

// A sandbox of the scenario's own, removed when the scenario ends.
struct TemporaryDirectory {
    // Stays empty when the directory could not be made; the destructor then removes nothing.
    std::string path;
    TemporaryDirectory() {
        char name[] = "/tmp/orvo-sim-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so name has to be a writable array and not
        // a pointer to a literal.
        if (mkdtemp(name)) path = name;
    }
    ~TemporaryDirectory() {
        // The overload with an error code does not throw for a failed removal, which matters in a
        // destructor. The result is ignored.
        std::error_code error;
        if (!path.empty()) std::filesystem::remove_all(path, error);
    }
};

// Kept apart from set_up() because it has to come after start_orvo(): ORVO's start would wipe the
// text again.
void put_screen(sim::Machine& m, const Options& o) {
    if (!o.screen_file.empty() && !load_screen(m, o.screen_file)) {
        fprintf(stderr, "orvo-sim: cannot read %s\n", o.screen_file.c_str());
        exit(2);
    }
}

// Null for "none", which run_plain() takes as nothing to start. parse_options() has already
// refused unknown names. The two vectors belong to the caller and are read once the keys are done.
sim::Program application(const Options& o, std::vector<std::string>* lines_read,
                         std::vector<uint16_t>* keys_read) {
    if (o.app == "prompt") return sim::apps::prompt(lines_read);
    if (o.app == "editor") return sim::apps::line_editor(o.editor_text);
    if (o.app == "keys") return sim::apps::key_reader(keys_read);
    return nullptr;
}

// Limits reached so far, as "LIMIT:" lines say them.
int limits_reached = 0;

// Says so when the machine was held at a limit: the program was still busy
// after the key (a reading waiting for a voice that never answers, a loop).
void report_limit(sim::Machine& m, const std::string& after) {
    // Called after each start and each key, so the line can name the step that was held. The count
    // feeds the closing summary and makes a scenario fail.
    sim::Machine::Limit limit = m.limit_reached();
    if (limit == sim::Machine::Limit::none) return;
    limits_reached++;
    if (limit == sim::Machine::Limit::ticks)
        printf("LIMIT: after %s the program was still busy when %u clock ticks had passed with no key to come; "
               "held there, the run goes on\n",
               after.c_str(), (unsigned)m.run_tick_limit);
    else
        printf("LIMIT: after %s the program was still busy after %llu interrupt calls; held there, the run goes on\n",
               after.c_str(), (unsigned long long)m.run_call_limit);
}

// Has to come before start_orvo(), as the start itself is held to these limits too.
void set_limits(sim::Machine& m, const Options& o) {
    m.run_tick_limit = o.tick_limit;
    m.run_call_limit = o.call_limit;
}

// Presses one key, lets the clock run, and lets the machine take it all in.
bool press(sim::Machine& m, const std::string& name, uint32_t ticks) {
    // The translation only tests that the name is known; the bytes are not used, and the machine
    // gets the name itself.
    std::vector<uint8_t> bytes;
    if (!sim::translate_key_name(name, bytes)) {
        fprintf(stderr, "orvo-sim: unknown key name: %s\n", name.c_str());
        return false;
    }
    m.key(name);
    // With --ticks-between 0 the clock is not moved between keys, but the machine still runs.
    if (ticks) m.ticks(ticks);
    m.run();
    report_limit(m, "key " + name);
    return true;
}

// Stops at the first character no key can type; those before it have already been pressed.
bool type_text(sim::Machine& m, const std::string& text, uint32_t ticks) {
    for (char c : text) {
        std::string name;
        if (!sim::key_name_for_char(c, name)) {
            // The cast through uint8_t keeps a signed char from printing as FFFFFFE9 where E9 is
            // meant.
            fprintf(stderr, "orvo-sim: no key types the character \\x%02X\n", (unsigned)(uint8_t)c);
            return false;
        }
        if (!press(m, name, ticks)) return false;
    }
    return true;
}

// A key that cannot be pressed does not end the run: the observations are still printed, and
// status 2 tells of it. A limit that was reached is reported but leaves the status alone.
int run_plain(const Options& o) {
    sim::Machine m;
    set_up(m, o);
    set_limits(m, o);
    sim::ProgramState orvo = m.start_orvo(join(o.orvo_args));
    report_limit(m, "the start");
    printf("ORVO: %s", state_name(orvo));
    if (orvo == sim::ProgramState::exited) printf(", exit code %d", m.exit_status());
    printf("\n");
    put_screen(m, o);

    std::vector<std::string> lines_read;
    std::vector<uint16_t> keys_read;
    if (sim::Program app = application(o, &lines_read, &keys_read)) {
        m.start_application(app);
        report_limit(m, "the application's start");
    }
    bool ok = true;
    // press() stands before "&& ok" so that it is called for every key. The other way round, one
    // unknown name would skip the rest.
    for (const std::string& k : o.keys) ok = press(m, k, o.ticks_between) && ok;
    ok = type_text(m, o.typed, o.ticks_between) && ok;
    m.run();
    report_limit(m, "the last key");
    print_observations(m, lines_read, keys_read);
    if (limits_reached) printf("LIMIT: reached %d time%s\n", limits_reached, limits_reached == 1 ? "" : "s");
    return ok ? 0 : 2;
}

// Port n of the machine: COM1..COM4 are 0..3, LPT1..LPT4 4..7.
std::string port_output(sim::Machine& m, int port) {
    return port < 4 ? m.serial_output(port) : m.printer_output(port - 4);
}

// Takes the options by value because it fills in the sandbox. The file is parsed before a machine
// is made, so a malformed one gives status 2 without starting ORVO.
int run_scenario(Options o) {
    std::ifstream in(o.scenario_file);
    if (!in) {
        fprintf(stderr, "orvo-sim: cannot read %s\n", o.scenario_file.c_str());
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    scenario::Scenario sc;
    std::string error;
    if (!scenario::parse(text.str(), sc, error)) {
        fprintf(stderr, "orvo-sim: %s: %s\n", o.scenario_file.c_str(), error.c_str());
        return 2;
    }

    // Declared before the machine, so it is destroyed after it and the files outlast their user.
    // With --dir it is created but not used.
    TemporaryDirectory sandbox;
    if (o.sandbox.empty()) o.sandbox = sandbox.path;
    sim::Machine m;
    set_up(m, o);
    set_limits(m, o);
    sim::ProgramState orvo = m.start_orvo(sc.orvo_args);
    report_limit(m, "the start");
    printf("ORVO %s: %s\n", sc.orvo_args.c_str(), state_name(orvo));
    // The steps need a resident ORVO to act on. Anything else is a failed scenario with status 1,
    // after showing what could be observed.
    if (orvo != sim::ProgramState::resident) {
        print_observations(m, {}, {});
        printf("FAIL: ORVO did not stay resident\n");
        return 1;
    }
    // What each port received while ORVO installed itself. It is taken off again below, so expect
    // lines cover only what the steps caused.
    std::string installed[scenario::port_count];
    for (int p = 0; p < scenario::port_count; ++p) installed[p] = port_output(m, p);
    put_screen(m, o);

    std::vector<std::string> lines_read;
    m.start_application(sim::apps::prompt(&lines_read));
    report_limit(m, "the prompt's start");
    bool ok = true;
    // Failures are gathered in ok and the remaining steps still play. A pause becomes whole clock
    // ticks, rounded to the nearest: 2.5 seconds give 45.52, plus 0.5, cut to 46.
    for (const scenario::Step& step : sc.steps) {
        if (step.kind == scenario::Step::keys) {
            for (const std::string& k : step.words) ok = press(m, k, o.ticks_between) && ok;
        } else if (step.kind == scenario::Step::pause) {
            // The BIOS clock's 18.2 ticks a second.
            m.ticks((uint32_t)(step.seconds * 18.2065 + 0.5));
            m.run();
        } else {
            ok = type_text(m, step.text, o.ticks_between) && ok;
        }
    }
    m.run();
    report_limit(m, "the last key");
    print_observations(m, lines_read, {});

    bool passed = ok;
    if (limits_reached) {
        printf("FAIL: a limit was reached %d time%s (LIMIT lines above)\n", limits_reached,
               limits_reached == 1 ? "" : "s");
        passed = false;
    }
    for (int p = 0; p < scenario::port_count; ++p) {
        std::string after = port_output(m, p);
        // Takes the installation's bytes off the front: "init" before and "initHi" now leave "Hi".
        // If the output no longer begins with them, the whole of it is compared.
        after = after.size() >= installed[p].size() && after.compare(0, installed[p].size(), installed[p]) == 0
                    ? after.substr(installed[p].size())
                    : after;
        bool checked = sc.expected[p].checked;
        // COM1 is shown even without an expect line; other ports only when the file has one for
        // them.
        if (checked || p == 0)
            printf("SCENARIO %s: %s\n", scenario::port_name(p), scenario::escape_bytes(after).c_str());
        if (checked && after != sc.expected[p].bytes) {
            printf("FAIL: %s expected %s\n", scenario::port_name(p),
                   scenario::escape_bytes(sc.expected[p].bytes).c_str());
            passed = false;
        }
    }
    printf("%s\n", passed ? "PASS" : "FAIL");
    return passed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse_options(argc, argv);
    if (!o.scenario_file.empty()) {
        // These would compete with what the scenario file says. Options such as --dir, --env,
        // --file and the limits still apply.
        if (!o.orvo_args.empty() || !o.keys.empty() || !o.typed.empty() || o.app != "none")
            fail_usage("--scenario takes its command line, keys and application from the file");
        return run_scenario(o);
    }
    return run_plain(o);
}
