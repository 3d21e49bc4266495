/*
 * Turns a definition's text, from a path, a string or bytes built into the program, into a
 * SynthDefinition by running load_definition_text inside a simulated PC. Each route ends in
 * read_in_pc, which needs a directory and a bare name, so a string is first written to a temporary
 * file. The reader works on the globals current_synth and synth_definitions, so two loads must not
 * overlap.
 */
#include "voice/definition_file.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>

#include "files/definition_text.h"
#include "platform/sim/machine.h"

namespace voice {

namespace {

const unsigned char voice_def_bytes[] = {
#include "voice_def.inc"
};

// The resident reader runs in a simulated PC whose files are the host
// directory's, so the layout and escapes are read exactly as Orvo reads them.
bool read_in_pc(const std::string& directory, const std::string& name, SynthDefinition& out) {
    sim::Machine m;
    m.set_sandbox(directory);
    current_synth = synth_other;
    // Cleared first, so that a field the text does not set is zero and not left from an earlier
    // load.
    memset(&synth_definitions[synth_other], 0, sizeof(SynthDefinition));
    m.run_in_program([&] { load_definition_text(name.c_str()); });
    if (m.console().find("Cannot open") != std::string::npos) return false;
    out = synth_definitions[synth_other];
    return true;
}

}  // namespace

bool load_definition_file(const std::string& path, SynthDefinition& out, std::string& error) {
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
        error = "cannot open " + path;
        return false;
    }
    char full[PATH_MAX];
    if (!realpath(path.c_str(), full)) {
        error = "cannot open " + path;
        return false;
    }
    std::string s = full;
    size_t slash = s.rfind('/');
    // realpath gives an absolute path, so a slash is found: /X.DEF splits into / and X.DEF,
    // /a/X.DEF into /a and X.DEF.
    std::string directory = slash == 0 ? "/" : s.substr(0, slash);
    std::string name = s.substr(slash + 1);
    if (!read_in_pc(directory, name, out)) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

bool parse_definition_text(const std::string& text, SynthDefinition& out) {
    char directory[] = "/tmp/orvo-voice-XXXXXX";
    if (!mkdtemp(directory)) return false;
    std::string file = std::string(directory) + "/DEF.TXT";
    bool ok = false;
    {
        // Leaving the block closes the stream, so the text is flushed before the reader opens the
        // file.
        std::ofstream f(file, std::ios::binary);
        f.write(text.data(), (std::streamsize)text.size());
        ok = (bool)f;
    }
    if (ok) ok = read_in_pc(directory, "DEF.TXT", out);
    unlink(file.c_str());
    rmdir(directory);
    return ok;
}

const SynthDefinition* voice_definition() {
    static SynthDefinition definition;
    // Runs once; a failure is remembered too, and later calls return null without another try.
    static bool loaded = parse_definition_text(
        std::string((const char*)voice_def_bytes, sizeof voice_def_bytes), definition);
    return loaded ? &definition : nullptr;
}

}  // namespace voice
