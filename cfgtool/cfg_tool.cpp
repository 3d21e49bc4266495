/*
 * Turns Orvo's configuration and synthesizer definition files into editable text and back, and
 * checks or compares them. Orvo itself runs in a simulated PC: a Session boots it, its own load
 * and save code fills or writes its global variables, and a list of Slots maps those variables to
 * "name = value" lines. So a Session has to exist, and a file has to be loaded, before slots are
 * read, because slots hold no data of their own. The parsing helpers report trouble as a text,
 * with "" for success; exceptions that escape a command end in run as exit status 1.
 */
#include "cfgtool/cfg_tool.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "core/installation.h"
#include "files/config_file.h"
#include "files/definition_text.h"
#include "platform/sim/machine.h"
#include "review/positions.h"
#include "review/window_table.h"
#include "speech/beeper.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"
#include "windows/monitor.h"
#include "windows/new_text.h"

namespace cfgtool {
namespace {

// ---------------------------------------------------------------------------
// Values as text: numbers in decimal (0x for hexadecimal), texts quoted with
// C-like escapes so that control bytes show.

std::string escaped(const uint8_t* bytes, size_t size) {
    while (size > 0 && bytes[size - 1] == 0) size--;  // the field's padding
    // The zeros after the last used byte are gone by now, so a 9-byte field holding "AB" shows as
    // two characters. A zero between other bytes stays and is written \x00.
    std::string out = "\"";
    for (size_t i = 0; i < size; i++) {
        uint8_t c = bytes[i];
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case 0x1B: out += "\\e"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                out += (char)c;
            } else {
                char hex[5];
                // Four characters and the terminator fill hex exactly: byte 0x07 gives \x07. Two
                // digits are written each time, which is what parse_quoted demands after \x.
                snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            }
        }
    }
    return out + "\"";
}

std::string escaped(const std::string& s) { return escaped((const uint8_t*)s.data(), s.size()); }

// The value of one digit, or -1 for any other character. parse_quoted relies on the -1 to refuse
// bad or cut-off \x escapes, parse_number to stop at anything that is no digit.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted text; returns an error or "".
std::string parse_quoted(const std::string& v, std::string& out) {
    // The inverse of escaped. Only the characters between the outer quotes are decoded, and out
    // may hold a partly decoded text when an error comes back, so callers look at the error first.
    out.clear();
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return "a text must be in double quotes";
    for (size_t i = 1; i + 1 < v.size(); i++) {
        char c = v[i];
        if (c == '"') return "a double quote inside a text must be written \\\"";
        if (c != '\\') {
            out += c;
            continue;
        }
        // After the step i must still be left of the closing quote, which sits at v.size() - 1.
        // For the five characters "ab\" the backslash is at 3, i becomes 4, and 4 + 1 > 4 reports
        // the lone backslash instead of taking the closing quote as escaped.
        if (++i + 1 > v.size() - 1) return "a text ends with a lone backslash";
        switch (v[i]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'e': out += '\x1b'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // Both digits must lie before the closing quote; a missing one counts as -1. "\x1b"
            // gives 1 * 16 + 11 = 27, while "\x1" finds the closing quote where the second digit
            // should be and is refused.
            int high = i + 1 < v.size() - 1 ? hex_digit(v[i + 1]) : -1;
            int low = i + 2 < v.size() - 1 ? hex_digit(v[i + 2]) : -1;
            if (high < 0 || low < 0) return "\\x wants two hexadecimal digits";
            out += (char)(high * 16 + low);
            i += 2;
            break;
        }
        default: return std::string("unknown escape \\") + v[i];
        }
    }
    return "";
}

// Reads a whole text as one number; blanks inside or around it are errors, so callers trim first.
// The sign comes before the 0x, so -0x10 is -16. out is written only on success, and low and high
// are both allowed values.
std::string parse_number(const std::string& v, int64_t low, int64_t high, int64_t& out) {
    const char* s = v.c_str();
    bool negative = *s == '-';
    if (negative) s++;
    int base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    }
    // Catches an empty text as well as a bare "-" or "0x", which would otherwise pass as 0.
    if (!*s) return "a number is missing";
    int64_t value = 0;
    for (; *s; s++) {
        int d = hex_digit(*s);
        // hex_digit accepts a to f in either base, so the comparison with base is what refuses
        // "12a" as a decimal number.
        if (d < 0 || d >= base) return "\"" + v + "\" is not a number";
        value = value * base + d;
        // Tested after each digit, so value is at most 2^40 before the next multiplication by 16
        // and the 64-bit sum cannot overflow, however many digits follow.
        if (value > ((int64_t)1 << 40)) return v + " is out of range";
    }
    if (negative) value = -value;
    if (value < low || value > high)
        return v + " is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")";
    out = value;
    return "";
}

// Reads size bytes, lowest first, as the fields of Orvo's records are stored, whatever the byte
// order or alignment rules of the host.
int64_t number_at(const uint8_t* p, size_t size, bool is_signed) {
    uint64_t v = 0;
    for (size_t i = 0; i < size; i++) v |= (uint64_t)p[i] << (8 * i);
    // Copies the sign bit into all the higher bits: bytes FE FF give 0xFFFE, bit 15 is set, and
    // the result is -2. Eight bytes are left out because they need no extension and a shift by 64
    // is undefined.
    if (is_signed && size < 8 && (v >> (8 * size - 1)) & 1) v |= ~(uint64_t)0 << (8 * size);
    return (int64_t)v;
}

// Keeps the low size bytes of the value, lowest first, so -2 in two bytes becomes FE FF. Nothing
// is checked here: the setters compare the value with the field's range beforehand.
void store_number(uint8_t* p, size_t size, int64_t value) {
    for (size_t i = 0; i < size; i++) p[i] = (uint8_t)((uint64_t)value >> (8 * i));
}

// ---------------------------------------------------------------------------
// Names for the fields of Orvo's records. The records themselves are the
// resident ones (offsets and sizes taken from their declarations); the
// order of the configuration file and of the text form is left to the
// resident code that reads and writes them.

enum class Kind : uint8_t { number, signed_number, hex_number, text };

// One named piece of a record: where it starts, how many bytes it takes and how its value is
// written. The name is also what a user types in the text form, so renaming a part changes which
// texts build accepts.
struct Part {
    const char* name;
    uint16_t offset, size;
    Kind kind;
};

// The member's own name becomes the text form's name through #f, and offset and size come from the
// declaration, so a changed field size needs no edit here.
#define DEF_TEXT(f) {#f, offsetof(SynthDefinition, f), sizeof(SynthDefinition::f), Kind::text}
#define DEF_NUMBER(f) {#f, offsetof(SynthDefinition, f), sizeof(SynthDefinition::f), Kind::number}
// The three presets are 9-byte pieces of one array, so preset 2 starts 18 bytes into
// rate_preset_text.
#define DEF_PRESET(n, label) \
    {label, (uint16_t)(offsetof(SynthDefinition, rate_preset_text) + (n) * 9), 9, Kind::text}

// The parts stand in the order of the record's bytes, and covers refuses any other order at
// compile time. A field added to SynthDefinition therefore needs its entry at the matching place.
constexpr Part definition_parts[] = {
    DEF_TEXT(name),
    DEF_TEXT(init_text),
    DEF_TEXT(stop_text),
    DEF_TEXT(spare_text_a),
    DEF_TEXT(spare_text_b),
    DEF_TEXT(end_phrase_text),
    DEF_PRESET(0, "rate_preset_slow"),
    DEF_PRESET(1, "rate_preset_medium"),
    DEF_PRESET(2, "rate_preset_fast"),
    DEF_TEXT(spare_text_c),
    {"line_control", offsetof(SynthDefinition, line_control), 1, Kind::hex_number},
    DEF_TEXT(caps_on_text),
    DEF_TEXT(caps_off_text),
    DEF_NUMBER(reserved_a),
    DEF_NUMBER(port),
    DEF_NUMBER(rate_min),
    DEF_NUMBER(rate_max),
    DEF_NUMBER(spare_word_a),
    DEF_NUMBER(spare_word_b),
    DEF_NUMBER(default_rate),
    DEF_NUMBER(rate_step),
    DEF_TEXT(rate_prefix),
    DEF_TEXT(rate_suffix),
    DEF_TEXT(faster_text),
    DEF_TEXT(slower_text),
    DEF_NUMBER(spare_byte),
    DEF_TEXT(ctrl_plus_text),
    DEF_TEXT(ctrl_minus_text),
    DEF_NUMBER(xon_xoff),
    DEF_TEXT(reset_text),
    DEF_TEXT(ctrl_shift_plus_text),
    DEF_TEXT(ctrl_shift_minus_text),
    DEF_TEXT(alt_shift_plus_text),
    DEF_TEXT(alt_shift_minus_text),
    {"reserved_b", offsetof(SynthDefinition, reserved_b), sizeof(SynthDefinition::reserved_b), Kind::text},
};
constexpr size_t definition_part_count = sizeof definition_parts / sizeof definition_parts[0];

#define WINDOW_PART(f) {#f, offsetof(ScreenWindow, f), sizeof(ScreenWindow::f), Kind::number}
constexpr Part window_parts[] = {
    WINDOW_PART(top),     WINDOW_PART(bottom),  WINDOW_PART(left),       WINDOW_PART(right),
    WINDOW_PART(saved_row), WINDOW_PART(saved_column), WINDOW_PART(monitored), WINDOW_PART(related),
    WINDOW_PART(bar_row), WINDOW_PART(bar_column), WINDOW_PART(size),
};
constexpr Part marker_parts[] = {
    {"row", offsetof(ScreenMarker, row), 1, Kind::number},
    {"column", offsetof(ScreenMarker, column), 1, Kind::number},
};

// True when the parts follow one another from offset 0 to the record's end. Each offset must equal
// the sum of the sizes before it, so a gap, an overlap, a swapped pair or compiler padding makes
// it false. For a marker: row at 0 with 1 byte, column at 1 with 1 byte, and the sum 2 must be the
// size of ScreenMarker.
template <size_t N>
constexpr bool covers(const Part (&parts)[N], size_t record_size) {
    size_t at = 0;
    for (const Part& p : parts) {
        if (p.offset != at) return false;
        at += p.size;
    }
    return at == record_size;
}
static_assert(covers(definition_parts, sizeof(SynthDefinition)), "every byte of the definition is named");
static_assert(covers(window_parts, sizeof(ScreenWindow)), "every byte of a window is named");
static_assert(covers(marker_parts, sizeof(ScreenMarker)), "every byte of a marker is named");

// The variables a configuration file holds, in the file's order; a
// variable's error number is its place counted from 1, as Orvo reports it.
enum class Var : uint8_t { plain, windows, markers, definition };
struct ConfigVar {
    const char* name;
    // Null for the definition alone: its record depends on current_synth, so it is looked up
    // through current_definition() when needed.
    void* data;
    // Bytes taken in the file. load_error_text and put_raw_configuration add these sizes up to
    // find where a field lies, so a wrong size shifts every field after it.
    uint16_t size;
    Kind kind;
    Var var;
    const char* allowed;  // what a load refuses, for the messages
};

// Position matters here: entry 1 is version_major, entry 19 current_synth and entry 20 the
// definition, and error numbers index this list. current_synth has to stay before the definition,
// because it selects the record that the definition's bytes or lines fill.
std::vector<ConfigVar> config_vars() {
#define PLAIN(n, v, k) {n, &v, sizeof v, k, Var::plain, nullptr}
    return {
        PLAIN("version_major", version_major, Kind::number),
        PLAIN("version_minor", version_minor, Kind::number),
        {"description", config_description, config_description_max, Kind::text, Var::plain, nullptr},
        {"window", window_table, sizeof window_table, Kind::number, Var::windows,
         "every window lies on the 25 by 80 screen, top not below bottom, left not right of right"},
        PLAIN("caps_marking", caps_marking, Kind::number),
        PLAIN("punctuation_names", punctuation_names, Kind::number),
        PLAIN("key_echo", key_echo, Kind::number),
        PLAIN("screen_write_echo", screen_write_echo, Kind::number),
        {"current_window", &current_window, 2, Kind::number, Var::plain, "a window number 0 to 50"},
        {"current_bank", &current_bank, 2, Kind::number, Var::plain, "a bank number 0 to 4 (Orvo speaks banks 1 to 5)"},
        PLAIN("speech_rate", speech_rate, Kind::number),
        PLAIN("reader_mode", reader_mode, Kind::number),
        PLAIN("tracking_period", tracking_period, Kind::number),
        PLAIN("monitor_period", monitor_period, Kind::number),
        PLAIN("beep_pitch", beep_pitch, Kind::signed_number),
        PLAIN("beep_length", beep_length, Kind::signed_number),
        PLAIN("beep_separation", beep_separation, Kind::signed_number),
        {"marker", &markers, sizeof markers, Kind::number, Var::markers, "every marker row 1 to 25, column 1 to 80"},
        {"current_synth", &current_synth, 2, Kind::number, Var::plain, "synthesizer slot 0 or 1"},
        {"definition", nullptr, sizeof(SynthDefinition), Kind::number, Var::definition, nullptr},
    };
#undef PLAIN
}

// ---------------------------------------------------------------------------
// Orvo in the simulated PC, with a sandbox of its own for the files.

class Session {
public:
    // Boots a machine of its own, with a fresh directory that the destructor removes. The
    // initialiser of m uses *own, so own must be declared before m.
    Session() : own(new sim::Machine), m(*own) { boot(m, dir); }
    // The same state from a machine booted once and kept for the process,
    // restored from its snapshot: for checking many files (the fuzz target),
    // where booting for each took nearly all the time.
    struct Kept {};
    // The first use boots the kept machine inside kept(); later uses only clear and restore it.
    // The directory is emptied by hand, so that no IN.CFG of an earlier check is left for the next
    // one.
    explicit Session(Kept) : m(kept().machine), dir(kept().dir) {
        std::error_code ignored;
        for (const auto& e : std::filesystem::directory_iterator(dir, ignored)) std::filesystem::remove(e.path(), ignored);
        // Platform calls act on the newest machine: this must be it.
        if (&sim::Machine::current() != &m) throw std::runtime_error("a kept session under another machine");
        // Undoes whatever the previous check loaded into Orvo's variables, so that checks do not
        // depend on their order.
        m.restore(*kept().booted);
    }
    ~Session() {
        // A kept session owns neither machine nor directory. Removing the directory here would
        // take it from the next kept session; KeptMachine removes it when the process ends.
        if (!own) return;
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // Copying is ruled out because two sessions would share one directory and the first destructor
    // would delete it under the other.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Files by their DOS names, kept in lower case as the simulated PC
    // makes new ones (DOS names ignore case).
    void put(const char* name, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before Orvo's code opens it.
        std::ofstream(host_path(name), std::ios::binary) << bytes;
    }
    // A file that is not there gives "", the same as an empty one. write_definition_text counts on
    // that to notice that nothing was saved.
    std::string get(const char* name) {
        std::ifstream in(host_path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Everything Orvo said or printed since the last call.
    std::string heard() {
        // Console text comes first, then serial and printer output port by port. Clearing it
        // afterwards lets a caller discard old output with one call and then take just what the
        // next action says.
        std::string all = m.console();
        for (int p = 0; p < 4; p++) all += m.serial_output(p) + m.printer_output(p);
        m.clear_output();
        return all;
    }
    template <typename F>
    void in_program(F f) {
        m.run_in_program(f);
    }

private:
    // Also the mark of ownership: the destructor cleans up only when this is set.
    std::unique_ptr<sim::Machine> own;  // none when kept

public:
    sim::Machine& m;
    std::string dir;

private:
    // Shared by both kinds of session. The sandbox is set before Orvo starts, so that the files
    // Orvo touches from then on lie in the new directory; the start's own messages are cleared so
    // that they do not show up in heard().
    static void boot(sim::Machine& m, std::string& dir) {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvo_cfg_XXXXXX";
        // mkdtemp replaces the six X in place, which is why it gets the string's own buffer, and
        // creates a directory with a new name, so tools running side by side do not share files.
        if (!mkdtemp(&pattern[0])) throw std::runtime_error("cannot make a temporary directory");
        dir = pattern;
        m.set_sandbox(dir);
        // The start's speed measurement counts polls for 18 ticks; fewer
        // polls a tick make it quick, and nothing kept in a file uses it.
        m.polls_per_tick = 20;
        // The state a user has right after "ORVO other": what a save then
        // writes is the base of every file built here.
        m.start_orvo("other");
        m.clear_output();
    }
    // The machine, directory and snapshot that kept sessions share. The snapshot is taken right
    // after boot, before any file is loaded.
    struct KeptMachine {
        sim::Machine machine;
        std::string dir;
        sim::Machine::Snapshot* booted = nullptr;
        KeptMachine() {
            boot(machine, dir);
            booted = machine.save();
        }
        ~KeptMachine() {
            // The snapshot is given up in the destructor's body, while the machine member still
            // exists, since members are destroyed after the body has run.
            sim::Machine::forget(booted);
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    };
    static KeptMachine& kept() {
        // Built on the first call and destroyed at process exit, so a run that never checks a file
        // does not pay for this second boot.
        static KeptMachine k;
        return k;
    }

    // "OUT.CFG" becomes out.cfg in the session's directory. On a host that tells upper from lower
    // case, put, get and Orvo would otherwise name different files.
    std::string host_path(const char* name) {
        std::string lower = name;
        for (char& c : lower) c = (char)tolower((unsigned char)c);
        return dir + "/" + lower;
    }
};

// The error number Orvo gives when it loads this image at the start
// (synthesizer data included), or 0 when it loads it: its own check of the
// bytes its load reads.
uint16_t orvo_load_error(const std::string& image) {
    // The last 4 bytes, the trailer, are kept from the check, so their values cannot make it fail.
    // A shorter file is passed with its real length, which lets the check report the field it ends
    // in.
    const size_t read = std::min(image.size(), (size_t)(config_file_size - 4));
    return check_config_image((const uint8_t*)image.data(), (uint16_t)read, true);
}

// Indexed by the top three bits of the line control byte, so the order is part of the encoding.
const char* const line_settings_baud[8] = {"110", "150", "300", "600", "1200", "2400", "4800", "9600"};

// Splits the byte into bits 7 to 5 baud, 4 and 3 parity, 2 stop bits and 1 and 0 data bits less 5.
// For 0xE3 that is index 7, parity 0, bit 2 clear and 3 + 5, thus "9600 baud, no parity, 1 stop
// bit, 8 data bits". Parity values 0 and 2 both mean none.
std::string line_control_note(uint8_t b) {
    static const char* const parity[4] = {"no parity", "odd parity", "no parity", "even parity"};
    return std::string(line_settings_baud[b >> 5]) + " baud, " + parity[(b >> 3) & 3] + ", " +
           ((b & 4) ? "2 stop bits, " : "1 stop bit, ") + std::to_string((b & 3) + 5) + " data bits";
}

// Stored ports count from 0: 0 to 3 are COM1 to COM4, 4 to 7 are LPT1 to LPT4 (4 - 3 = 1) and 8 is
// the console. The command line's --port counts from 1, one higher.
std::string port_note(int64_t port) {
    if (port <= 3) return "COM" + std::to_string(port + 1);
    if (port <= 7) return "LPT" + std::to_string(port - 3);
    if (port == 8) return "the console";
    return "no port Orvo knows";
}

// ---------------------------------------------------------------------------
// One line of the text form of a file: a name and a value.

struct Slot {
    // What stands left of the "=": for example "speech_rate", "window 3", "marker A" or
    // "definition.port".
    std::string key;
    uint16_t size = 0;  // a definition field's size, 0 for the rest
    bool text = false;
    // Reads the variable at the moment of the call, so a slot made before a load shows the loaded
    // value. The note is a remark for the reader and is dropped again when the text is parsed.
    std::function<std::string(std::string& note)> get;
    // Checks the text and stores it straight into Orvo's variable. A number or text slot leaves
    // the variable as it was when it returns an error.
    std::function<std::string(const std::string&)> set;  // returns an error or ""
};

// Goes by the end of the key, so that it matches "definition.port". Any new numeric field whose
// name ends in "port" would get the port note and the 0 to 8 limit too.
bool is_port(const std::string& key) { return key.size() >= 4 && key.compare(key.size() - 4, 4, "port") == 0; }

// The closures copy the address and size, not the value, so p has to stay valid for as long as the
// slot is used.
Slot number_slot(const std::string& key, uint8_t* p, uint16_t size, Kind kind) {
    Slot s;
    s.key = key;
    s.get = [=](std::string& note) {
        int64_t v = number_at(p, size, kind == Kind::signed_number);
        if (is_port(key)) note = port_note(v);
        // The file counts banks from 0 and Orvo speaks them from 1, so a stored 2 is noted as bank
        // 3.
        if (key == "current_bank") note = "bank " + std::to_string(v + 1);
        if (kind != Kind::hex_number) return std::to_string(v);
        // Only hexadecimal fields get here, and line_control is the only one in the tables, which
        // is why the note can decode the byte as line settings.
        note = line_control_note((uint8_t)v);
        char hex[8];
        snprintf(hex, sizeof hex, "0x%02x", (unsigned)v);
        return std::string(hex);
    };
    s.set = [=](const std::string& v) {
        // 16-bit fields also take the signed form the text form writes.
        int64_t low = kind == Kind::signed_number ? -((int64_t)1 << (8 * size - 1)) : size == 2 ? -32768 : 0;
        // A plain 2-byte field takes -32768 to 65535, so -1 is accepted, stored as FF FF and shown
        // as 65535 afterwards. A signed one stops at 32767, and a plain 1-byte field takes 0 to
        // 255.
        int64_t high = kind == Kind::signed_number ? ((int64_t)1 << (8 * size - 1)) - 1 : ((int64_t)1 << (8 * size)) - 1;
        // Orvo loads any port, but sends nowhere past the console: such a
        // file is not made here.
        if (is_port(key)) low = 0, high = 8;
        int64_t value = 0;
        std::string error = parse_number(v, low, high, value);
        if (error.empty()) store_number(p, size, value);
        return error;
    };
    return s;
}

// For a fixed-size text field padded with zeros. get hides the padding through escaped, and set
// writes it anew.
Slot text_slot(const std::string& key, uint8_t* p, uint16_t size) {
    Slot s;
    s.key = key;
    s.get = [=](std::string&) { return escaped(p, size); };
    s.set = [=](const std::string& v) {
        std::string text;
        std::string error = parse_quoted(v, text);
        if (!error.empty()) return error;
        // A text may fill the field to its last byte and then has no terminating zero, so code
        // that reads such a field needs its size, as the strnlen calls on the name do.
        if (text.size() > size)
            return std::to_string(text.size()) + " bytes do not fit a field of " + std::to_string(size);
        // Clearing first removes the tail of a longer old text: writing "AB" over "SLOWER" would
        // otherwise leave "ABOWER".
        memset(p, 0, size);
        memcpy(p, text.data(), text.size());
        return std::string();
    };
    return s;
}

// One line for a whole record, as pairs of part name and number, such as "row 5 column 10". The
// caller's array type carries the number of parts, so windows and markers share this code.
template <size_t N>
Slot record_slot(const std::string& key, uint8_t* base, const Part (&parts)[N], const std::string& note) {
    Slot s;
    s.key = key;
    s.get = [=](std::string& n) {
        n = note;
        std::string out;
        for (const Part& part : parts)
            out += (out.empty() ? "" : " ") + std::string(part.name) + " " +
                   std::to_string(number_at(base + part.offset, part.size, false));
        return out;
    };
    // Pairs may come in any order; a part that is not named keeps its value, and of a repeated one
    // the last counts. Each pair is stored as soon as it is read, so an error later in the line
    // leaves the earlier parts changed. build returns without saving in that case.
    s.set = [=](const std::string& v) {
        std::istringstream words(v);
        std::string name, number;
        while (words >> name) {
            if (!(words >> number)) return "no value after " + name;
            const Part* found = nullptr;
            for (const Part& part : parts)
                if (name == part.name) found = &part;
            if (!found) return "no part named " + name;
            int64_t value = 0;
            // The top value follows from the part's size: 255 for one byte, 65535 for two.
            // Negative numbers are refused, since these parts are shown unsigned.
            std::string error = parse_number(number, 0, ((int64_t)1 << (8 * found->size)) - 1, value);
            if (!error.empty()) return name + ": " + error;
            store_number(base + found->offset, found->size, value);
        }
        return std::string();
    };
    return s;
}

// Takes a function that finds the record, not its address.
Slot definition_slot(const Part& part, uint8_t* (*record)()) {
    // The record is looked up when the value is read or set, so that a
    // current_synth set before selects it.
    const std::string key = std::string("definition.") + part.name;
    // Builds a fresh text or number slot on each get or set, so record() runs at that moment.
    // Calling it once up here would tie the slot to the synthesizer that was current when the list
    // was made.
    auto inner = [key, part, record]() {
        return part.kind == Kind::text ? text_slot(key, record() + part.offset, part.size)
                                       : number_slot(key, record() + part.offset, part.size, part.kind);
    };
    Slot s;
    s.key = key;
    s.size = part.size;
    s.text = part.kind == Kind::text;
    s.get = [inner](std::string& note) { return inner().get(note); };
    s.set = [inner](const std::string& v) { return inner().set(v); };
    return s;
}

uint8_t* current_record() { return (uint8_t*)&current_definition(); }

// The slots in file order, which is the order show prints them in and the order apply_text sets
// them in. Windows and markers become one slot for each record, the definition one for each field.
std::vector<Slot> configuration_slots() {
    std::vector<Slot> slots;
    for (const ConfigVar& v : config_vars()) {
        // Null for the definition, whose branch does not use it.
        uint8_t* p = (uint8_t*)v.data;
        switch (v.var) {
        case Var::plain:
            slots.push_back(v.kind == Kind::text ? text_slot(v.name, p, v.size) : number_slot(v.name, p, v.size, v.kind));
            break;
        case Var::windows:
            for (uint16_t i = 0; i < window_count; i++) {
                // Window 0 stands outside the banks, hence the i - 1: window 1 is bank 1, window
                // 1, and window number windows_per_bank is still in bank 1, as its last window.
                std::string note = i == 0 ? "full screen"
                                          : "bank " + std::to_string((i - 1) / windows_per_bank + 1) + ", window " +
                                                std::to_string((i - 1) % windows_per_bank + 1);
                slots.push_back(record_slot("window " + std::to_string(i), p + i * sizeof(ScreenWindow), window_parts, note));
            }
            break;
        case Var::markers:
            // The key carries a letter, not a number: the first marker is "marker A", the second
            // "marker B".
            for (uint16_t i = 0; i < marker_count; i++)
                slots.push_back(record_slot(std::string("marker ") + (char)('A' + i), p + i * sizeof(ScreenMarker),
                                            marker_parts, ""));
            break;
        case Var::definition:
            for (const Part& part : definition_parts) slots.push_back(definition_slot(part, current_record));
            break;
        }
    }
    return slots;
}

// The text form's lines, in Orvo's order: its own table of them, each line
// named by the field at its offset.
std::vector<const Part*> text_form_parts(Session&) {
    // Filled on the first call and returned as it stands afterwards. Entry n belongs to
    // definition_layout[n], which lets other functions turn an error's line number into a field
    // name.
    static std::vector<const Part*> order;  // the same for every session
    if (!order.empty()) return order;
    for (const DefinitionLine& line : definition_layout) {
        // Since covers proves that the parts lie end to end, an offset finds at most one part, and
        // a layout line whose offset falls inside a part finds none.
        for (const Part& part : definition_parts)
            if (part.offset == line.offset) order.push_back(&part);
    }
    // A layout line without a part would shift all names after it. The list is emptied before the
    // throw, because a later call would otherwise find it non-empty and return it as complete.
    if (order.size() != definition_lines) {
        order.clear();
        throw std::runtime_error("the text form's lines could not be told apart");
    }
    return order;
}

// Made once: each check of a definition text goes through them several times.
const std::vector<Slot>& definition_slots(Session& s) {
    // Sharing these between sessions works because the slots keep only current_record and call it
    // on each use.
    static std::vector<Slot> slots;  // the same for every session, as the order is
    if (slots.empty())
        for (const Part* part : text_form_parts(s)) slots.push_back(definition_slot(*part, current_record));
    return slots;
}

// ---------------------------------------------------------------------------
// The text form of a file as orvo-cfg shows it.

struct Entry {
    std::string key, value, note;
};
using Listing = std::vector<Entry>;

// The values are copied out as text, so a listing stays usable after its session is gone and after
// another file is loaded.
Listing listing_of(const std::vector<Slot>& slots) {
    Listing out;
    for (const Slot& s : slots) {
        Entry e;
        e.key = s.key;
        e.value = s.get(e.note);
        out.push_back(e);
    }
    return out;
}

// The "kind" line tells build which of its two ways to take. The lines starting with # and the
// notes after the values are for the reader; parse_text drops both.
std::string listing_text(const std::string& kind, const Listing& listing) {
    std::string out = "# orvo-cfg " + kind + ": one field a line; orvo-cfg build reads this back.\n";
    out += "# Texts are quoted: \\e escape, \\r CR, \\n LF, \\t tab, \\xNN any byte.\n";
    out += "kind = " + kind + "\n";
    for (const Entry& e : listing) {
        out += e.key + " = " + e.value;
        if (!e.note.empty()) out += "  # " + e.note;
        out += "\n";
    }
    return out;
}

std::string trim(const std::string& s) {
    // Carriage return is among the blanks, so a text saved with CR LF line ends reads the same as
    // one with LF.
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Key and value of each line of a text, comments dropped.
struct Parsed {
    // apply_text removes each name it has used, so what remains in the map are names no field
    // answers to. The line number is kept for the messages.
    std::map<std::string, std::pair<std::string, int>> values;  // key: value, line number
    // The names as the text gives them. The map sorts by name, so without this list the first
    // unknown name reported would not be the first one in the text.
    std::vector<std::string> order;
};

// Splits a text into names and values without judging either. Line numbers start at 1 and count
// empty and comment lines too, so they match what an editor shows.
std::string parse_text(const std::string& text, Parsed& out) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        bool quoted = false;
        for (size_t i = 0; i < line.size(); i++) {
            // Skips the character after a backslash, so that \" does not end the quoted part. In
            // name = "a\"#b" # c the first # is still inside the quotes and stays, and the line is
            // cut at the second.
            if (quoted && line[i] == '\\') {
                i++;
            } else if (line[i] == '"') {
                quoted = !quoted;
            } else if (!quoted && line[i] == '#') {
                line.resize(i);
                break;
            }
        }
        line = trim(line);
        if (line.empty()) continue;
        // The first "=" separates name and value, so a quoted text may contain more of them.
        size_t eq = line.find('=');
        if (eq == std::string::npos) return "line " + std::to_string(number) + ": no \"name = value\"";
        // Reading the name word by word and joining with one blank makes "window    3" the same
        // key as "window 3".
        std::istringstream words(line.substr(0, eq));
        std::string key, word;
        while (words >> word) key += (key.empty() ? "" : " ") + word;
        // A second value is refused instead of replacing the first, because the map could keep
        // only one of them.
        if (out.values.count(key)) return "line " + std::to_string(number) + ": " + key + " is given twice";
        out.values[key] = {trim(line.substr(eq + 1)), number};
        out.order.push_back(key);
    }
    return "";
}

// Sets every slot the text names; refuses names that are no slot, and with
// every_one, a slot the text does not name.
std::string apply_text(const std::vector<Slot>& slots, Parsed& parsed, bool every_one) {
    // Walks the slots, not the text, so values are set in slot order however the text is arranged.
    // Names the slots do not know, such as "kind", "trailer" and "extra", must have been taken out
    // by the caller, or the loop at the end reports them.
    for (const Slot& s : slots) {
        auto it = parsed.values.find(s.key);
        if (it == parsed.values.end()) {
            if (every_one) return "no line for " + s.key + " (a definition gives every one of its 28 fields)";
            continue;
        }
        std::string error = s.set(it->second.first);
        if (!error.empty()) return "line " + std::to_string(it->second.second) + ": " + s.key + ": " + error;
        parsed.values.erase(it);
    }
    // Only unused names are still in the map, so the first hit is the first unknown name in the
    // text's own order.
    for (const std::string& key : parsed.order)
        if (parsed.values.count(key))
            return "line " + std::to_string(parsed.values[key].second) + ": no field named " + key;
    return "";
}

// ---------------------------------------------------------------------------
// The definition text form, written and read by Orvo's own code.

// The most characters a line of the text form may hold and still read back
// whole: the reader's limit, and for a text what its field holds.
size_t line_room(const DefinitionLine& line) {
    // A text field gives up one byte for the terminating zero: a 9-byte field holds at most 8
    // characters here, or fewer if the line's limit is lower.
    return line.kind == kind_text ? std::min<size_t>(line.limit, line.size - 1) : line.limit;
}

std::string number_range(const DefinitionLine& line) {
    return line.kind == kind_byte ? "0 to 255" : "-32768 to 65535";
}

// Orvo's save of this definition; error names the first line it refuses
// (a value the text form cannot hold), and the text is then "".
std::string write_definition_text(Session& s, const SynthDefinition& def, std::string& error) {
    // Orvo's save works on the current definition, so def is put in its place for the call and the
    // saved copy is put back before the result is looked at.
    SynthDefinition& d = current_definition();
    const SynthDefinition saved = d;
    d = def;
    // Drops older output, since anything heard after the save is taken as its failure.
    s.heard();
    // Starts from an empty file, so that a text left from an earlier save cannot pass for this
    // one.
    s.put("OUT.DEF", "");
    s.in_program([] { save_definition_text("OUT.DEF"); });
    std::string said = s.heard();
    d = saved;
    std::string text = s.get("OUT.DEF");
    unsigned line = 0;
    // Orvo reports a refused line by number in its message; the leading blank in the format skips
    // line breaks before it. The range test keeps the number from indexing past the layout.
    if (sscanf(said.c_str(), " Error %u in writing", &line) == 1 && line >= 1 && line <= definition_lines) {
        const DefinitionLine& l = definition_layout[line - 1];
        const Slot& slot = definition_slots(s)[line - 1];
        // The slot reads the current definition, so the refused one has to be in place for a
        // moment for its value to be quoted in the message.
        d = def;
        std::string note, value = slot.get(note);
        d = saved;
        error = "line " + std::to_string(line) + " (" + slot.key + "): " + value +
                " does not fit its line of the text form, which holds at most " + std::to_string(line_room(l)) +
                (l.kind == kind_text ? " characters" : " characters of a number (" + number_range(l) + ")") +
                "; Orvo's save refuses it (error " + std::to_string(line) + ")";
        return "";
    }
    // Both signs count: a save that printed anything else, or one that stayed silent but left no
    // text.
    if (!said.empty() || text.empty()) {
        error = "Orvo's save of the text form failed:" + said;
        return "";
    }
    return text;
}

// What Orvo's reader makes of a definition text, parsed whole as a load
// parses it, into a zeroed definition.
struct DefinitionRead {
    SynthDefinition definition;
    uint16_t bad_line;  // 0, or the error number Orvo gives: the line it refuses
    bool ended, nul_seen;
    // Measured after the last line read. The difference from the file's size is what the unread
    // warning counts.
    size_t used;  // bytes read
};

// A text form longer than this is far past its 28 lines; only its start is
// ever read.
constexpr size_t definition_read_limit = 0xFFFF;

// Changes none of Orvo's variables: the result goes into a record of its own, so callers decide
// whether it becomes the current definition.
DefinitionRead parse_definition(const std::string& bytes, size_t length) {
    DefinitionRead r;
    // Fields on lines the reader never reached stay zero, which is how show can present a refused
    // file up to the bad line.
    memset(&r.definition, 0, sizeof r.definition);
    // The reader takes a 16-bit length; without the cap the cast below would wrap, and 65537 bytes
    // would be read as 1.
    const size_t taken = std::min(length, definition_read_limit);
    TextFile file = text_in_memory((const uint8_t*)bytes.data(), (uint16_t)taken);
    r.bad_line = parse_definition_text(file, r.definition);
    r.ended = file.ended;
    r.nul_seen = file.nul_seen;
    // A pushed-back character was taken out of memory but not consumed, so it is subtracted too:
    // of 100 bytes with 40 left and one pushed back, 59 were used.
    r.used = taken - file.memory_left - (file.pushed >= 0 ? 1 : 0);
    return r;
}

// Why Orvo refuses the text at this line: Orvo's own reader decides, this
// only says which of its reasons it was.
std::string definition_refusal(Session& s, const std::string& bytes, const DefinitionRead& r) {
    // Needs a bad_line of 1 or more, since it serves as an index after subtracting 1. Layout and
    // slots share the same order, so one index finds both the line's rules and its name.
    const Slot& slot = definition_slots(s)[r.bad_line - 1];
    const DefinitionLine& line = definition_layout[r.bad_line - 1];
    std::string where = "line " + std::to_string(r.bad_line) + " (" + slot.key + "): ";
    std::string refused = "; Orvo refuses the file (error " + std::to_string(r.bad_line) + ") and keeps its definition";
    // Where the line starts: the lines before it read as Orvo reads them.
    TextFile file = text_in_memory((const uint8_t*)bytes.data(), (uint16_t)std::min(bytes.size(), definition_read_limit));
    char scratch[definition_number_buffer];
    // Reads and throws away the lines before the bad one; for bad_line 3 those are entries 0 and
    // 1. The reader's own function is used so that the start found matches where Orvo was.
    for (uint16_t n = 0; n + 1 < r.bad_line; n++) read_field(scratch, definition_layout[n].limit, file, sizeof scratch);
    const size_t taken = std::min(bytes.size(), definition_read_limit);
    const size_t at = taken - file.memory_left - (file.pushed >= 0 ? 1 : 0);
    // A line ends with backslash, CR, LF. If none follows, raw runs to the end of the file.
    const size_t end = bytes.find("\\\r\n", at);
    const std::string raw = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // The order of these tests matters: a NUL or an early end would also leave a value that is too
    // long or no number, and the later messages would then give the wrong reason.
    if (r.nul_seen) return where + "a NUL byte, which no definition line holds" + refused;
    if (at >= bytes.size()) return where + "the file ends before it" + refused;
    if (end == std::string::npos || end >= definition_read_limit)
        return where + "the file ends inside this line, before its backslash, CR, LF" + refused;
    if (line.kind != kind_text) {
        if (raw.size() > line.limit)
            return where + escaped(raw) + " is longer than the " + std::to_string(line.limit) +
                   " characters a number on this line may have (the rest would move every line after it)" + refused;
        return where + escaped(raw) + " is not a number Orvo takes: a number line is empty, or decimal digits" +
               " with an optional minus, of " + number_range(line) + refused;
    }
    return where + "the text does not end at its backslash, CR, LF within the " + std::to_string(line_room(line)) +
           " characters this line holds (the rest would move every line after it)" + refused;
}

// Reads a definition text as Orvo does; returns "" when Orvo takes it, else
// what is wrong and where. Orvo's definition becomes what it read, or all
// zero when it refuses the file. unread: bytes after the last line, which
// Orvo leaves alone.
std::string read_definition_image(Session& s, const std::string& bytes, size_t* unread = nullptr) {
    // The current record is cleared first and filled only after the parse succeeds, so a refused
    // file leaves it all zero, not half filled.
    SynthDefinition& d = current_definition();
    memset(&d, 0, sizeof d);
    DefinitionRead r = parse_definition(bytes, bytes.size());
    if (r.bad_line) return definition_refusal(s, bytes, r);
    d = r.definition;
    // Set only on success, so callers start the count at 0 themselves.
    if (unread) *unread = bytes.size() - r.used;
    return "";
}

// What Orvo does with beeper settings past the ones it plays as given.
std::vector<std::string> beeper_notes() {
    // Reads Orvo's beeper variables directly, so it describes whatever configuration was loaded
    // last.
    std::vector<std::string> w;
    const std::string pitch = std::to_string(beep_pitch), separation = std::to_string(beep_separation);
    if (beep_pitch > beep_pitch_max)
        w.push_back("beep_pitch " + pitch + " is above " + std::to_string(beep_pitch_max) +
                    ": Orvo sounds its lowest tone, as for " + std::to_string(beep_pitch_max));
    if (beep_pitch < 0) w.push_back("beep_pitch " + pitch + " counts as 0: the tones are clicks");
    if (beep_separation > beep_separation_max)
        w.push_back("beep_separation " + separation + " is above " + std::to_string(beep_separation_max) +
                    ": Orvo pauses half a second between tones, as for " + std::to_string(beep_separation_max));
    if (beep_separation < 0) w.push_back("beep_separation " + separation + " counts as 0: no pause between tones");
    if (beep_length <= 0)
        w.push_back("beep_length " + std::to_string(beep_length) + " counts as 1: the longest tones");
    return w;
}

std::string unread_warning(size_t unread) {
    return std::to_string(unread) + " bytes after line 28, which Orvo does not read";
}

// Remarks on values that do not stop a file from loading, so they never change the verdict.
// xon_xoff 2 or a rate_min above rate_max, for instance, gives a warning next to a file that
// counts as good.
std::vector<std::string> definition_warnings(const SynthDefinition& d) {
    std::vector<std::string> w;
    if (d.port > 8) w.push_back("definition.port " + std::to_string(d.port) + " is no port (0 to 8); Orvo sends nowhere");
    if (d.xon_xoff > 1) w.push_back("definition.xon_xoff is " + std::to_string(d.xon_xoff) + "; it is 0 or 1");
    if (d.rate_min > d.rate_max)
        w.push_back("definition.rate_min is above definition.rate_max; the rate keys never step");
    // With a rate_step of 0 nothing is said about the default rate, even if it lies outside the
    // range.
    if (d.rate_step && (d.default_rate < d.rate_min || d.default_rate > d.rate_max))
        w.push_back("definition.default_rate lies outside rate_min to rate_max");
    return w;
}

// ---------------------------------------------------------------------------
// Configuration files.

size_t full_size() { return config_file_size; }
size_t read_size() { return config_file_size - 4; }  // the fields before the trailer

// Why a load stops at this error number.
std::string load_error_text(uint16_t error, size_t file_size) {
    std::vector<ConfigVar> vars = config_vars();
    if (error == 0 || error > vars.size()) return "Orvo refuses it (error " + std::to_string(error) + ")";
    size_t end = 0;
    // Adds the sizes up to and including the refused field, so end is the offset just past it. A
    // file shorter than that stopped inside the field; a longer one holds a value that is not
    // allowed.
    for (uint16_t i = 0; i < error; i++) end += vars[i].size;
    const ConfigVar& v = vars[error - 1];
    std::string text = "error " + std::to_string(error) + " (" + v.name + "): ";
    if (file_size < end) {
        text += "the file is " + std::to_string(file_size) + " bytes and ends inside this field, which ends at byte " +
                std::to_string(end);
        // Number 19 is the 2-byte current_synth, so end - 2 means the file stops exactly after the
        // markers, with no synthesizer data at all.
        if (error == 19 && file_size == end - 2)
            text += " (Orvo's disk menu loads such a file when told not to load the synthesizer data)";
        return text;
    }
    return text + (v.allowed ? std::string("a value Orvo refuses; it wants ") + v.allowed : "Orvo refuses it");
}

struct LoadedConfig {
    uint16_t error = 0;
    std::string message;
};

// Checks first and loads only an accepted file, so after an error this call has left Orvo's
// variables alone. On success they hold the file's values, ready for configuration_slots.
LoadedConfig load_configuration(Session& s, const std::string& bytes) {
    LoadedConfig r;
    r.error = orvo_load_error(bytes);
    if (r.error) {
        r.message = load_error_text(r.error, bytes.size());
        return r;
    }
    // Orvo's own load fills the variables the listing shows.
    s.put("IN.CFG", bytes);
    uint16_t loaded = 0;
    s.in_program([&] { loaded = load_config("IN.CFG"); });
    s.heard();
    // The check and the load are expected to agree. Going on would list the values of the start as
    // if they were the file's.
    if (!loaded) throw std::runtime_error("Orvo's load refuses a file its check accepts");
    return r;
}

// The trailer and anything after it: not Orvo's data, kept for identical
// round trips.
void list_trailer(const std::string& bytes, Listing& listing) {
    // Shows the last 4 bytes as two 16-bit numbers, or "none" when the file is shorter than
    // full_size(). apply_trailer understands the same two forms.
    Entry e;
    e.key = "trailer";
    if (bytes.size() < full_size()) {
        e.value = "none";
        e.note = "the file ends before it";
    } else {
        const uint8_t* t = (const uint8_t*)bytes.data() + read_size();
        e.value = std::to_string(number_at(t, 2, false)) + " " + std::to_string(number_at(t + 2, 2, false));
        e.note = "the second word's bit 0 switches the reading of new text on";
    }
    listing.push_back(e);
    if (bytes.size() > full_size())
        listing.push_back(Entry{"extra", escaped(bytes.substr(full_size())), "bytes after the end, never read"});
}

// Works on the image Orvo has just saved, which must be full_size() bytes long for the writes
// below. Without a trailer line the one Orvo wrote stays. Errors are thrown, and build_command
// turns them into a message with the file's name.
std::string apply_trailer(std::string image, Parsed& parsed) {
    auto trailer = parsed.values.find("trailer");
    if (trailer != parsed.values.end()) {
        std::string v = trailer->second.first;
        if (v == "none") {
            // Cuts the 4 trailer bytes off, so the file ends right after the last field.
            image.resize(read_size());
        } else {
            std::istringstream words(v);
            std::string a, b;
            int64_t first = 0, second = 0;
            if (!(words >> a >> b) || !parse_number(a, 0, 65535, first).empty() || !parse_number(b, 0, 65535, second).empty())
                throw std::runtime_error("line " + std::to_string(trailer->second.second) +
                                         ": trailer wants two numbers or none");
            store_number((uint8_t*)&image[read_size()], 2, first);
            store_number((uint8_t*)&image[read_size() + 2], 2, second);
        }
        parsed.values.erase(trailer);
    }
    auto extra = parsed.values.find("extra");
    if (extra != parsed.values.end()) {
        std::string bytes;
        std::string error = parse_quoted(extra->second.first, bytes);
        if (!error.empty()) throw std::runtime_error("line " + std::to_string(extra->second.second) + ": extra: " + error);
        // Appended to a shortened image, the extra bytes would land where the trailer belongs and
        // be taken for it.
        if (image.size() < full_size()) throw std::runtime_error("extra bytes need the trailer before them");
        image += bytes;
        parsed.values.erase(extra);
    }
    return image;
}

// ---------------------------------------------------------------------------
// Files and commands.

// False with the reason in why.
bool read_file(const std::string& path, std::string& bytes, std::string& why) {
    std::error_code e;
    // Asked first because on some systems opening a directory as a stream succeeds and only
    // reading it fails, with a less helpful message.
    if (std::filesystem::is_directory(path, e)) {
        why = "cannot be read: it is a directory";
        return false;
    }
    // Cleared so that an older error is not given as the reason.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::string("cannot be read: ") + (errno ? strerror(errno) : "no such file");
        return false;
    }
    std::stringstream s;
    s << in.rdbuf();
    // Only bad() counts as a failure; an empty file is read without error and gives "".
    if (in.bad()) {
        why = std::string("cannot be read: ") + (errno ? strerror(errno) : "read error");
        return false;
    }
    bytes = s.str();
    return true;
}

// Lowers the letters of s alone, so tail must be given in lower case: ".def" then also matches
// "SYNTH.DEF".
bool ends_with(const std::string& s, const char* tail) {
    size_t n = strlen(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (tolower((unsigned char)s[s.size() - n + i]) != tail[i]) return false;
    return true;
}

// A definition by its name, else by its lines' endings.
bool looks_like_definition(const std::string& path, const std::string& bytes) {
    // The name decides before the content does, so a definition named .cfg is treated as a
    // configuration. For other names, a line end of backslash, CR, LF starting within the first
    // 100 bytes marks a definition.
    if (ends_with(path, ".def")) return true;
    if (ends_with(path, ".cfg")) return false;
    return bytes.find("\\\r\n") != std::string::npos && bytes.find("\\\r\n") < 100;
}

// The listing is filled for a refused file too, so callers must look at ok and not at whether
// there are lines.
struct Shown {
    bool ok = false;
    bool definition = false;
    std::string error;
    Listing listing;
    std::vector<std::string> warnings;
};

// A file Orvo refuses, as it stands: its bytes field by field in the
// configuration's order (a field the file does not reach is zero).
void put_raw_configuration(const std::string& bytes) {
    std::string image = bytes;
    // Pads a short file with zeros so that every copy below stays inside the image; a longer file
    // keeps its length, and the bytes past the fields are not used.
    image.resize(std::max(image.size(), read_size()), '\0');
    size_t at = 0;
    for (const ConfigVar& v : config_vars()) {
        if (v.var == Var::definition) {
            // By now current_synth holds the file's raw value, which may be the very thing Orvo
            // refused. It is brought into range because current_definition() picks a record by it.
            current_synth = current_synth < synth_slot_count ? current_synth : 0;
            memcpy(&current_definition(), image.data() + at, v.size);
        } else {
            memcpy(v.data, image.data() + at, v.size);
        }
        at += v.size;
    }
}

// Runs in a session of its own, so one file's values do not leak into the next. The result holds
// only copied text, which outlives the session.
Shown show_image(const std::string& bytes, bool definition) {
    Shown r;
    r.definition = definition;
    Session s;
    if (definition) {
        size_t unread = 0;
        r.error = read_definition_image(s, bytes, &unread);
        if (!r.error.empty()) {
            // What Orvo read before the line it refuses.
            current_definition() = parse_definition(bytes, bytes.size()).definition;
            r.listing = listing_of(definition_slots(s));
            return r;
        }
        r.listing = listing_of(definition_slots(s));
        r.warnings = definition_warnings(current_definition());
        if (unread) r.warnings.push_back(unread_warning(unread));
    } else {
        LoadedConfig c = load_configuration(s, bytes);
        if (c.error) {
            r.error = c.message;
            // The refused load left the variables as they were after the start, so the file's
            // bytes are copied in for the listing. No warnings are gathered in this case.
            put_raw_configuration(bytes);
            r.listing = listing_of(configuration_slots());
            list_trailer(bytes, r.listing);
            return r;
        }
        r.listing = listing_of(configuration_slots());
        list_trailer(bytes, r.listing);
        r.warnings = definition_warnings(current_definition());
        for (const std::string& w : beeper_notes()) r.warnings.push_back(w);
    }
    r.ok = true;
    return r;
}

struct Options {
    std::vector<std::string> words;
    std::string output, definition, port, description;
    std::vector<std::string> baud;
    // Tells an empty description given on purpose from none given; only in the latter case does
    // build use the synthesizer's name.
    bool has_description = false;
    bool new_text = false;
};

std::string parse_options(const std::vector<std::string>& args, size_t from, Options& o) {
    for (size_t i = from; i < args.size(); i++) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, even one that starts with "-", and steps
        // i past it so that the loop does not see it again.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (a == "-o") {
            if (!value(o.output)) return "-o wants a file name";
        } else if (a == "--definition") {
            if (!value(o.definition)) return "--definition wants a file name";
        } else if (a == "--port") {
            if (!value(o.port)) return "--port wants a number";
        } else if (a == "--new-text") {
            std::string v;
            if (!value(v) || (v != "on" && v != "off")) return "--new-text wants on or off";
            o.new_text = v == "on";
        } else if (a == "--description") {
            if (!value(o.description)) return "--description wants a text";
            o.has_description = true;
        } else if (a == "--baud") {
            std::string b;
            if (!value(b)) return "--baud wants a rate";
            // Starts the list anew, so a repeated --baud replaces the earlier one. Up to three
            // one-character words that do not start with "-" join it: "--baud 9600 n 8 1" gives
            // four entries, and a longer word ends the list.
            o.baud = {b};
            // Parity, word length and stop bits may follow, as on Orvo's
            // command line.
            while (o.baud.size() < 4 && i + 1 < args.size() && args[i + 1].compare(0, 1, "-") != 0 &&
                   args[i + 1].size() == 1)
                o.baud.push_back(args[++i]);
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option " + a;
        } else {
            o.words.push_back(a);
        }
    }
    return "";
}

const char usage[] =
    "usage: orvo-cfg show FILE            every field of a configuration (.CFG) or definition (.DEF)\n"
    "       orvo-cfg build TEXT -o FILE   a configuration or definition from the text show prints\n"
    "       orvo-cfg build --definition FILE.DEF [--port N] [--baud B [P W S]]\n"
    "                      [--description TEXT] [--new-text on|off] -o FILE.CFG\n"
    "                                     a configuration holding that definition, as Orvo\n"
    "                                     would save it right after \"ORVO other\" (with the\n"
    "                                     reading of new text switched on or off, the default)\n"
    "       orvo-cfg check FILE           whether Orvo accepts the file; if not, which field is\n"
    "                                     wrong, with the error number Orvo gives\n"
    "       orvo-cfg diff A B             the fields in which two files differ\n"
    "       orvo-cfg --version            the version\n"
    "\n"
    "--port and --baud take what Orvo's command line takes: port 1 to 4 COM1 to COM4,\n"
    "5 to 8 LPT1 to LPT4, 9 the console; baud 150 to 9600, then parity o/n/e, word\n"
    "length 7/8 and stop bits 1/2. Exit status: 0 done, 1 a bad file or text, or\n"
    "files that differ, 2 bad usage.\n";

// Status 2 is for wrong usage and adds the hint about --help; status 1 is for files and texts.
Outcome fail(int status, const std::string& message) {
    Outcome o;
    o.status = status;
    o.err = "orvo-cfg: " + message + "\n";
    if (status == 2) o.err += "(orvo-cfg --help for usage)\n";
    return o;
}

bool write_output(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Closing flushes the buffer, so a full disk shows in the stream's state before it is
    // returned.
    out.close();
    return (bool)out;
}

Outcome show_command(const std::vector<std::string>& words) {
    if (words.size() != 1) return fail(2, "show wants one file");
    std::string bytes, why;
    if (!read_file(words[0], bytes, why)) return fail(1, words[0] + ": " + why);
    Shown shown = show_image(bytes, looks_like_definition(words[0], bytes));
    Outcome o;
    if (!shown.ok) {
        // The fields all the same, so that the fault can be found and mended.
        o = fail(1, words[0] + ": " + shown.error);
        // Set after fail, which replaces the whole Outcome. The added remarks start with # and so
        // count as comments, which lets a user correct the printed text and hand it back to build.
        o.out = "# Orvo refuses this file: " + shown.error + "\n# " +
                (shown.definition ? "The lines as Orvo read them up to there (the rest empty):\n"
                                  : "Its bytes field by field (past its end, zero):\n") +
                listing_text(shown.definition ? "definition" : "configuration", shown.listing);
        return o;
    }
    o.out = listing_text(shown.definition ? "definition" : "configuration", shown.listing);
    for (const std::string& w : shown.warnings) o.err += "orvo-cfg: " + words[0] + ": warning: " + w + "\n";
    return o;
}

Outcome check_command(const std::vector<std::string>& words) {
    if (words.empty()) return fail(2, "check wants a file");
    Outcome o;
    // A bad file does not end the loop: the others are still reported, and the status stays 1 once
    // one has failed.
    for (const std::string& path : words) {
        std::string bytes, report, why;
        if (!read_file(path, bytes, why)) {
            o.err += "orvo-cfg: " + path + ": " + why + "\n";
            o.status = 1;
            continue;
        }
        bool definition = looks_like_definition(path, bytes);
        if (check_image(bytes, definition, report) != 0) {
            o.err += "orvo-cfg: " + path + ": " + report + "\n";
            o.status = 1;
        } else {
            o.out += path + ": " + report + "\n";
        }
    }
    return o;
}

// There are two ways to an image: a definition file placed into Orvo's state after the start, or a
// text whose lines are set field by field. Each has Orvo write the bytes, and the output file is
// opened only after every step has succeeded.
Outcome build_command(const Options& opt) {
    if (opt.output.empty()) return fail(2, "build wants -o FILE");
    std::string image;
    if (!opt.definition.empty()) {
        if (!opt.words.empty()) return fail(2, "build takes either a text or --definition");
        std::string bytes, why;
        if (!read_file(opt.definition, bytes, why)) return fail(1, opt.definition + ": " + why);
        Session s;
        std::string error = read_definition_image(s, bytes);
        if (!error.empty()) return fail(1, opt.definition + ": " + error);
        SynthDefinition& d = current_definition();
        if (!opt.port.empty()) {
            // One digit, 1 to 9, stored one lower: "5" becomes 4, which is LPT1.
            if (opt.port.size() != 1 || opt.port[0] < '1' || opt.port[0] > '9')
                return fail(2, "--port " + opt.port + ": use 1 to 4 for COM1 to COM4, 5 to 8 for LPT1 to LPT4 or 9 for the console");
            d.port = (uint16_t)(opt.port[0] - '1');
        }
        if (!opt.baud.empty()) {
            // Comes after --port, so it judges the port the new file will have. Only 0 to 3 are
            // serial.
            if (d.port > 3) return fail(1, "--baud: the port is not a serial port");
            // Orvo's own command-line parser, given the line "other N B P W S".
            std::vector<std::string> line = {"ORVO", "other", std::to_string(d.port + 1)};
            line.insert(line.end(), opt.baud.begin(), opt.baud.end());
            // The pointers lead into the strings of line, which must not change or grow until the
            // parser has run.
            std::vector<char*> argv;
            for (std::string& w : line) argv.push_back(&w[0]);
            uint8_t control = 0;
            s.heard();
            s.in_program([&] { control = parse_serial_arguments((int)argv.size(), argv.data()); });
            std::string said = s.heard();
            // A result of 0 means the parser refused the words, and what it printed becomes the
            // message.
            if (control == 0) return fail(1, "--baud: " + trim(said));
            d.line_control = control;
        }
        // The name may fill its field without a terminating zero, so its length is bounded by the
        // field's size.
        std::string description = opt.has_description ? opt.description : std::string(d.name, strnlen(d.name, sizeof d.name));
        if (description.size() > config_description_max) return fail(1, "--description: longer than 80 characters");
        memset(config_description, 0, sizeof config_description);
        memcpy(config_description, description.data(), description.size());
        // As Orvo saves it right after starting with the definition: at its
        // default rate.
        speech_rate = d.default_rate;
        new_text_reading = opt.new_text ? 1 : 0;
        s.in_program([] { write_config("OUT.CFG"); });
        image = s.get("OUT.CFG");
    } else {
        if (opt.words.size() != 1) return fail(2, "build wants one text file (or --definition)");
        std::string text, why;
        if (!read_file(opt.words[0], text, why)) return fail(1, opt.words[0] + ": " + why);
        Parsed parsed;
        std::string error = parse_text(text, parsed);
        if (!error.empty()) return fail(1, opt.words[0] + ": " + error);
        auto kind = parsed.values.find("kind");
        if (kind == parsed.values.end()) return fail(1, opt.words[0] + ": no \"kind = configuration\" or \"kind = definition\"");
        std::string k = kind->second.first;
        // Taken out because apply_text would report "kind" as an unknown field.
        parsed.values.erase(kind);
        Session s;
        if (k == "definition") {
            SynthDefinition& d = current_definition();
            memset(&d, 0, sizeof d);
            // With every_one set, a missing line is an error, so no field is silently left at the
            // zero written above.
            error = apply_text(definition_slots(s), parsed, true);
            if (!error.empty()) return fail(1, opt.words[0] + ": " + error);
            const SynthDefinition made = d;
            image = write_definition_text(s, made, error);
            if (!error.empty()) return fail(1, opt.words[0] + ": " + error);
        } else if (k == "configuration") {
            try {
                // current_synth first: it chooses the record the definition
                // lines fill.
                std::vector<Slot> slots = configuration_slots();
                auto synth = parsed.values.find("current_synth");
                if (synth != parsed.values.end()) {
                    int64_t slot = 0;
                    // Read here ahead of time and checked against the number of slots. apply_text
                    // sets the same value again later, which changes nothing.
                    error = parse_number(synth->second.first, 0, synth_slot_count - 1, slot);
                    if (!error.empty())
                        return fail(1, opt.words[0] + ": line " + std::to_string(synth->second.second) +
                                           ": current_synth: " + error);
                    current_synth = (uint16_t)slot;
                }
                // A copy without the two names that are no slots. parsed keeps them for
                // apply_trailer, which can only do its work once Orvo has written the image.
                Parsed rest = parsed;
                rest.values.erase("trailer");
                rest.values.erase("extra");
                // Fields the text leaves out are allowed here and keep the value they have right
                // after Orvo's start.
                error = apply_text(slots, rest, false);
                if (!error.empty()) return fail(1, opt.words[0] + ": " + error);
                s.in_program([] { write_config("OUT.CFG"); });
                image = apply_trailer(s.get("OUT.CFG"), parsed);
            } catch (const std::runtime_error& e) {
                return fail(1, opt.words[0] + ": " + e.what());
            }
            // What Orvo would refuse is not written.
            uint16_t refused = orvo_load_error(image);
            if (refused) return fail(1, opt.words[0] + ": " + load_error_text(refused, image.size()));
        } else {
            return fail(1, opt.words[0] + ": kind is \"configuration\" or \"definition\", not \"" + k + "\"");
        }
    }
    // Reached only with a complete image, so a refused text leaves an existing output file
    // untouched.
    if (!write_output(opt.output, image)) return fail(1, opt.output + ": cannot be written");
    return Outcome{};
}

Outcome diff_command(const std::vector<std::string>& words) {
    if (words.size() != 2) return fail(2, "diff wants two files");
    Shown shown[2];
    for (int i = 0; i < 2; i++) {
        std::string bytes, why;
        if (!read_file(words[i], bytes, why)) return fail(1, words[i] + ": " + why);
        // Each file gets its own session, and the two are compared as shown text, so values are
        // equal when they would print the same.
        shown[i] = show_image(bytes, looks_like_definition(words[i], bytes));
        if (!shown[i].ok) return fail(1, words[i] + ": " + shown[i].error);
    }
    // A definition against a configuration: the definition's lines only.
    bool definition_only = shown[0].definition != shown[1].definition;
    // Notes are left out, since they follow from the values. Definition fields have the same keys
    // in both kinds of listing, which makes a definition comparable with a configuration.
    std::map<std::string, std::string> b;
    for (const Entry& e : shown[1].listing) b[e.key] = e.value;
    Outcome o;
    // The names of the first file, so that the last loop prints only what the second one has
    // alone.
    std::map<std::string, bool> seen;
    for (const Entry& e : shown[0].listing) {
        seen[e.key] = true;
        auto other = b.find(e.key);
        if (other == b.end()) {
            if (!definition_only) o.out += "< " + e.key + " = " + e.value + "\n";
        } else if (other->second != e.value) {
            o.out += e.key + ": " + e.value + " -> " + other->second + "\n";
        }
    }
    if (!definition_only)
        for (const Entry& e : shown[1].listing)
            if (!seen.count(e.key)) o.out += "> " + e.key + " = " + e.value + "\n";
    // Equal files give 0 and differences 1, so scripts can go by the status. A file that cannot be
    // read or loaded also gives 1, but with a message in err.
    o.status = o.out.empty() ? 0 : 1;
    return o;
}

}  // namespace

// Uses the kept session, so only the first call in a process boots a machine. Returns 0 with a
// description, or 1 with the reason in report; warnings are added to the text and leave the result
// at 0.
int check_image(const std::string& bytes, bool definition, std::string& report) {
    Session s{Session::Kept{}};
    if (definition) {
        size_t unread = 0;
        report = read_definition_image(s, bytes, &unread);
        if (!report.empty()) return 1;
        const SynthDefinition& d = current_definition();
        report = "a synthesizer definition Orvo loads (\"" + std::string(d.name, strnlen(d.name, sizeof d.name)) +
                 "\" on " + port_note(d.port) + ")";
        for (const std::string& w : definition_warnings(d)) report += "; warning: " + w;
        if (unread) report += "; warning: " + unread_warning(unread);
        return 0;
    }
    LoadedConfig c = load_configuration(s, bytes);
    if (c.error) {
        report = c.message;
        return 1;
    }
    const SynthDefinition& d = current_definition();
    report = "a configuration Orvo loads (version " + std::to_string(version_major) + "." + std::to_string(version_minor) +
             ", synthesizer \"" + std::string(d.name, strnlen(d.name, sizeof d.name)) + "\" on " + port_note(d.port) + ")";
    if (bytes.size() < full_size()) report += "; it has no trailer";
    if (bytes.size() > full_size()) report += "; " + std::to_string(bytes.size() - full_size()) + " bytes after its end are never read";
    for (const std::string& w : definition_warnings(d)) report += "; warning: " + w;
    for (const std::string& w : beeper_notes()) report += "; warning: " + w + " (a tone or pause lasts at most half a second)";
    return 0;
}

Outcome run(const std::vector<std::string>& args) {
    if (args.empty()) return fail(2, "a command is missing");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        Outcome o;
        o.out = usage;
        return o;
    }
    // Options are parsed before the command is looked at, so a wrong option is reported first,
    // even after an unknown command.
    Options opt;
    std::string error = parse_options(args, 1, opt);
    if (!error.empty()) return fail(2, error);
    try {
        if (command == "show") return show_command(opt.words);
        if (command == "check") return check_command(opt.words);
        if (command == "build") return build_command(opt);
        if (command == "diff") return diff_command(opt.words);
    } catch (const std::exception& e) {
        return fail(1, e.what());
    }
    return fail(2, "unknown command " + command);
}

}  // namespace cfgtool
