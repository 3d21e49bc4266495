// Scenario files: the line format that orvo-sim and the DOSBox runner both
// play (e2e/scenarios/README.md).
#pragma once

#include <string>
#include <vector>

namespace scenario {

// COM1..COM4, then LPT1..LPT4.
const int port_count = 8;
const char* port_name(int port);

struct Step {
    enum Kind { keys, type, pause } kind;
    std::vector<std::string> words;  // keys: xdotool key names
    std::string text;                // type: the characters
    double seconds = 0;              // pause: time with no key
};

struct Expectation {
    bool checked = false;  // the file has an expect line for the port
    std::string bytes;     // its expect lines joined
};

struct Scenario {
    std::string orvo_args;  // the command line after "orvo"
    std::vector<Step> steps;
    Expectation expected[port_count];
};

// False with a message naming the line for anything malformed.
bool parse(const std::string& text, Scenario& out, std::string& error);

// Bytes as expect lines write them: printable ASCII as itself, \r \n \e \t
// \\ for those, \xNN for the rest and for a blank at either end.
std::string escape_bytes(const std::string& bytes);
bool unescape_bytes(const std::string& text, std::string& bytes, std::string& error);

}  // namespace scenario
