/*
 * Reads scenario text into a Scenario and converts bytes to and from their written escapes. parse
 * goes line by line: the first word picks the kind of line, and the rest becomes the command line,
 * a step kept in file order, or the bytes expected at a port. The orvo line must precede keys,
 * type and pause lines, while expect lines may stand before it. Expect values go through
 * unescape_bytes, which also reads back what escape_bytes writes. The first malformed line ends
 * the parse and leaves out partly filled.
 */
#include "tools/orvo_sim_scenario.h"

#include <stdio.h>
#include <stdlib.h>

#include <sstream>

namespace scenario {

namespace {

const char* const port_names[port_count] = {"COM1", "COM2", "COM3", "COM4",
                                            "LPT1", "LPT2", "LPT3", "LPT4"};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Everything before an inline comment (a blank and "#"), trailing blanks cut.
std::string without_comment(const std::string& s) {
    // A "#" with no blank before it is part of the value, so "a#b" stays whole. npos is the
    // largest size_t, so the one comparison below finds the earlier mark even when one of them is
    // missing.
    size_t hash = s.find(" #");
    size_t tab_hash = s.find("\t#");
    if (tab_hash < hash) hash = tab_hash;
    std::string body = hash == std::string::npos ? s : s.substr(0, hash);
    while (!body.empty() && (body.back() == ' ' || body.back() == '\t')) body.pop_back();
    return body;
}

std::vector<std::string> words_of(const std::string& s) {
    std::vector<std::string> words;
    std::istringstream in(s);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

}  // namespace

const char* port_name(int port) { return port >= 0 && port < port_count ? port_names[port] : "?"; }

std::string escape_bytes(const std::string& bytes) {
    std::string s;
    char buf[8];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Unsigned, because a plain char may be negative from 0x80 up and would then print as more
        // than two hex digits.
        unsigned char c = (unsigned char)bytes[i];
        // parse cuts blanks from the end of an expect value, so a blank at either edge is written
        // as \x20: " a b " becomes "\x20a b\x20".
        bool edge = i == 0 || i + 1 == bytes.size();
        switch (c) {
            case '\r': s += "\\r"; continue;
            case '\n': s += "\\n"; continue;
            case 0x1B: s += "\\e"; continue;
            case '\t': s += "\\t"; continue;
            case '\\': s += "\\\\"; continue;
        }
        if (c > 0x20 && c < 0x7F) {
            s += (char)c;
        } else if (c == ' ' && !edge) {
            s += ' ';
        } else {
            snprintf(buf, sizeof buf, "\\x%02X", c);
            s += buf;
        }
    }
    return s;
}

// On failure bytes holds what was decoded before the fault; error is written on failure alone.
bool unescape_bytes(const std::string& text, std::string& bytes, std::string& error) {
    bytes.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (++i >= text.size()) {
            error = "a backslash ends the text";
            return false;
        }
        switch (text[i]) {
            case 'r': bytes += '\r'; break;
            case 'n': bytes += '\n'; break;
            case 'e': bytes += '\x1B'; break;
            case 't': bytes += '\t'; break;
            case '\\': bytes += '\\'; break;
            case 'x': {
                // A digit past the end counts as -1, so "\x4" fails instead of reading beyond the
                // text. "\x41" gives 4 << 4 | 1, the letter A.
                int hi = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
                int lo = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
                if (hi < 0 || lo < 0) {
                    error = "\\x wants two hexadecimal digits";
                    return false;
                }
                bytes += (char)(hi << 4 | lo);
                // Leaves i on the second digit; the loop's own ++i steps past it.
                i += 2;
                break;
            }
            default:
                error = std::string("unknown escape \\") + text[i];
                return false;
        }
    }
    return true;
}

bool parse(const std::string& text, Scenario& out, std::string& error) {
    out = Scenario();
    bool have_orvo = false;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // getline removes the line feed alone, so a file with CR LF endings would leave a CR on
        // the last word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        line = line.substr(start);
        size_t gap = line.find_first_of(" \t");
        std::string word = line.substr(0, gap);
        // One blank is cut after the word and further ones stay in rest, so a type line can begin
        // its text with blanks.
        std::string rest = gap == std::string::npos ? "" : line.substr(gap + 1);

        if (word == "orvo") {
            if (have_orvo) return fail("a second orvo line");
            std::vector<std::string> args = words_of(without_comment(rest));
            for (const std::string& a : args) {
                if (!out.orvo_args.empty()) out.orvo_args += ' ';
                out.orvo_args += a;
            }
            // A flag rather than a test of orvo_args, because an orvo line without arguments is
            // valid and leaves that string empty.
            have_orvo = true;
        } else if (word == "keys") {
            if (!have_orvo) return fail("keys before the orvo line");
            Step step{Step::keys, words_of(without_comment(rest)), ""};
            if (step.words.empty()) return fail("keys without a key");
            out.steps.push_back(step);
        } else if (word == "type") {
            // No comment is cut from a type line: " #" is text to be typed.
            if (!have_orvo) return fail("type before the orvo line");
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
            if (rest.empty()) return fail("type without text");
            out.steps.push_back(Step{Step::type, {}, rest});
        } else if (word == "pause") {
            if (!have_orvo) return fail("pause before the orvo line");
            std::string value = without_comment(rest);
            char* end = nullptr;
            double seconds = strtod(value.c_str(), &end);
            // The empty test comes first because strtod leaves end at the terminator for an empty
            // string, which would pass as fully read. The negated range also refuses NaN, for
            // which both comparisons are false.
            if (value.empty() || *end != 0 || !(seconds > 0 && seconds <= 60))
                return fail("pause wants seconds, more than 0 and at most 60: " + value);
            Step step{Step::pause, {}, ""};
            step.seconds = seconds;
            out.steps.push_back(step);
        } else if (word == "expect") {
            // As with type, no comment is cut, so a "#" here belongs to the expected bytes.
            size_t port_end = rest.find(' ');
            std::string port = rest.substr(0, port_end);
            std::string value = port_end == std::string::npos ? "" : rest.substr(port_end + 1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
            int p = 0;
            while (p < port_count && port != port_names[p]) ++p;
            if (p == port_count) return fail("expect names no port: " + port);
            std::string bytes, why;
            if (!unescape_bytes(value, bytes, why)) return fail(why);
            // Several expect lines for one port are joined in file order. A line with no value
            // still sets checked, which tells "expect nothing" from "not checked".
            out.expected[p].checked = true;
            out.expected[p].bytes += bytes;
        } else {
            return fail("unknown line: " + word);
        }
    }
    if (!have_orvo) {
        error = "no orvo line";
        return false;
    }
    return true;
}

}  // namespace scenario
