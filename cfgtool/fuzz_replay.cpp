// Runs the fuzz target over files named on the command line, for builds
// without libFuzzer (the ctest run replays a small corpus).
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size);

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            fprintf(stderr, "fuzz replay: cannot read %s\n", argv[i]);
            return 1;
        }
        std::stringstream s;
        s << in.rdbuf();
        const std::string bytes = s.str();
        LLVMFuzzerTestOneInput((const unsigned char*)bytes.data(), bytes.size());
    }
    return 0;
}
