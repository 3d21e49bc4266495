// orvo-cfg: configuration files and synthesizer definitions on the host.
// Every file is read and written by Orvo's own code running in the simulated
// PC, so the tool knows no record layout or check of its own.
#pragma once

#include <string>
#include <vector>

namespace cfgtool {

struct Outcome {
    int status = 0;   // 0 done, 1 refused (bad file, bad text, files differ), 2 bad usage
    std::string out;  // standard output
    std::string err;  // standard error
};

// The whole command line after the program name.
Outcome run(const std::vector<std::string>& args);

// The check of one file image, as "orvo-cfg check" runs it: 0 when Orvo
// accepts it, else 1 with the reason in report. definition: the text form,
// else the binary configuration.
int check_image(const std::string& bytes, bool definition, std::string& report);

}  // namespace cfgtool
