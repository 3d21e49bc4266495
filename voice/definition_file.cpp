/*
 * Loads synthesizer definitions by running the resident readers in a simulated machine and copying
 * the result out of the global definition table. Paths go through load_with, which splits them
 * into a directory and a bare name; text held in memory is first written to a temporary file. Both
 * then meet in read_in_pc. When a text definition is refused, the host parses it once more to find
 * the line for the message.
 */
#include "voice/definition_file.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "files/config_file.h"
#include "files/definition_text.h"
#include "platform/sim/machine.h"

namespace voice {

namespace {

const unsigned char voice_def_bytes[] = {
#include "voice_def.inc"
};

// The resident readers run in a simulated PC whose files are the host
// directory's, so the layout and escapes are read exactly as Orvo reads them.
// Each gives 1 only for a file Orvo would take whole.
enum Reader { definition_text, configuration };

bool read_in_pc(const std::string& directory, const std::string& name, Reader reader, SynthDefinition& out) {
    sim::Machine m;
    m.set_sandbox(directory);
    current_synth = synth_other;
    // The readers fill global tables, so the slot is cleared first and nothing from an earlier
    // load can show through.
    memset(&synth_definitions[synth_other], 0, sizeof(SynthDefinition));
    uint16_t result = 0;
    m.run_in_program([&] {
        result = reader == definition_text ? load_definition_text(name.c_str()) : load_config(name.c_str());
    });
    if (m.console().find("Cannot open") != std::string::npos || result != 1) return false;
    // current_synth is read again after the load rather than assumed to be synth_other; an index
    // past the slots falls back to that one instead of reading beyond the table.
    out = synth_definitions[current_synth < synth_slot_count ? current_synth : (uint16_t)synth_other];
    return true;
}

// The first line Orvo's reader refuses, for the message (0: none found).
unsigned refused_line(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > 0xFFFF) return 1;
    TextFile file = text_in_memory((const uint8_t*)bytes.data(), (uint16_t)bytes.size());
    SynthDefinition scratch{};
    return parse_definition_text(file, scratch);
}

bool load_with(const std::string& path, Reader reader, SynthDefinition& out, std::string& error) {
    std::ifstream probe(path, std::ios::binary);
    char full[PATH_MAX];
    if (!probe || !realpath(path.c_str(), full)) {
        error = "cannot open " + path;
        return false;
    }
    std::string s = full;
    size_t slash = s.rfind('/');
    // /X.DEF has its slash at 0, where substr would give an empty directory; /a/b/X.DEF splits
    // into /a/b and X.DEF.
    std::string directory = slash == 0 ? "/" : s.substr(0, slash);
    std::string name = s.substr(slash + 1);
    if (read_in_pc(directory, name, reader, out)) return true;
    if (reader == configuration) {
        error = path + " is not a configuration file Orvo loads";
    } else {
        unsigned line = refused_line(path);
        error = path + " is not a synthesizer definition in Orvo's text form";
        if (line) error += " (line " + std::to_string(line) + " is missing, cut off or holds a byte no definition line holds)";
    }
    return false;
}

}  // namespace

bool load_definition_file(const std::string& path, SynthDefinition& out, std::string& error) {
    return load_with(path, definition_text, out, error);
}

bool load_configuration_definition(const std::string& path, SynthDefinition& out, std::string& error) {
    return load_with(path, configuration, out, error);
}

bool parse_definition_text(const std::string& text, SynthDefinition& out) {
    char directory[] = "/tmp/orvo-voice-XXXXXX";
    if (!mkdtemp(directory)) return false;
    std::string file = std::string(directory) + "/DEF.TXT";
    bool ok = false;
    {
        // The inner block ends the stream's life, so the file is closed before the reader opens
        // it.
        std::ofstream f(file, std::ios::binary);
        f.write(text.data(), (std::streamsize)text.size());
        ok = (bool)f;
    }
    if (ok) ok = read_in_pc(directory, "DEF.TXT", definition_text, out);
    unlink(file.c_str());
    rmdir(directory);
    return ok;
}

const SynthDefinition* voice_definition() {
    static SynthDefinition definition;
    // Parsed once, at the first call; a failure is remembered too, and later calls return null
    // without another try.
    static bool loaded = parse_definition_text(
        std::string((const char*)voice_def_bytes, sizeof voice_def_bytes), definition);
    return loaded ? &definition : nullptr;
}

}  // namespace voice
