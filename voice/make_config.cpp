// orvo-voice-config DEF CFG: the configuration file Orvo saves when it has
// just been started on the other synthesizer and the definition DEF (text
// form) loaded, written by Orvo's own code in the simulated PC. So that
// "ORVO voice 1" starts on orvo-voice at once.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "files/config_file.h"
#include "files/definition_text.h"
#include "platform/sim/machine.h"
#include "speech/synth_definition.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: orvo-voice-config DEFINITION.DEF OUTPUT.CFG\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "orvo-voice-config: cannot open %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    char dir[] = "/tmp/orvo-voice-config-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    std::string sandbox = dir;
    std::ofstream(sandbox + "/SYNTH.DEF", std::ios::binary) << text.str();
    int status = 0;
    {
        sim::Machine m;
        m.set_sandbox(sandbox);
        m.start_orvo("other 1");
        uint16_t written = 0;
        m.run_in_program([&] {
            load_definition_text("SYNTH.DEF");
            written = write_config("OUT.CFG");
        });
        if (!written) {
            fprintf(stderr, "orvo-voice-config: the configuration was not written\n");
            status = 1;
        }
    }
    if (status == 0) {
        std::ifstream cfg(sandbox + "/out.cfg", std::ios::binary);
        std::ofstream out(argv[2], std::ios::binary);
        out << cfg.rdbuf();
        if (!out) {
            fprintf(stderr, "orvo-voice-config: cannot write %s\n", argv[2]);
            status = 1;
        }
    }
    system(("rm -rf " + sandbox).c_str());
    return status;
}
