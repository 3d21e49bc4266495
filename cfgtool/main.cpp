// orvo-cfg: shows, builds, checks and compares Orvo's configuration files
// and synthesizer definitions (orvo-cfg --help).
#include <stdio.h>

#include <string>
#include <vector>

#include "cfgtool/cfg_tool.h"
#include "orvo_version.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--version") {
        puts("orvo-cfg " ORVO_VERSION);
        return 0;
    }
    cfgtool::Outcome o = cfgtool::run(args);
    fwrite(o.out.data(), 1, o.out.size(), stdout);
    fwrite(o.err.data(), 1, o.err.size(), stderr);
    return o.status;
}
