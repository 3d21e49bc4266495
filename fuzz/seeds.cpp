// fuzz_seeds ROOT OUT: seed corpora from what ships and what the tests
// save: a configuration file and a definition text form as the program
// writes them, the help file, the scenarios' command lines and keys.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/config_file.h"
#include "files/definition_text.h"
#include "fuzz/harness.h"
#include "platform/sim/keyboard.h"
#include "tools/orvo_sim_scenario.h"

namespace {

std::string out_dir;
int written = 0;

void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    std::string dir = out_dir + "/" + target;
    mkdir(out_dir.c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    written++;
}

std::string file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: fuzz_seeds ROOT OUT\n");
        return 2;
    }
    std::string root = argv[1];
    out_dir = argv[2];

    // What the program saves, read back from the sandbox.
    {
        sim::Machine& m = fuzz::booted();
        m.run_in_program([] {
            write_config("SAVED.CFG");
            save_definition_text("SAVED.TXT");
        });
        std::string sandbox = fuzz::sandbox();
        seed("config_loader", "saved.cfg", file(sandbox + "/SAVED.CFG"));
        seed("definition_text", "saved.txt", file(sandbox + "/SAVED.TXT"));
    }
    std::string help = file(root + "/help/orvo.hlp");
    std::string reading_keys;
    for (const char* k : {"Right", "Right", "Down", "Left", "Home", "End", "Up", "Escape"}) fuzz::key_bytes(k, reading_keys);
    {
        size_t n = help.size() > 0xFFFF ? 0xFFFF : help.size();
        std::string s;
        s += (char)(n & 0xFF);
        s += (char)(n >> 8);
        seed("text_reader", "help", s + help.substr(0, n) + reading_keys);
    }

    // The scenarios: their command lines, their keys.
    std::string dir = root + "/e2e/scenarios";
    DIR* d = opendir(dir.c_str());
    std::string lines = "other 1\nquit\n";
    seed("command_line", "plain", "other 1");
    seed("command_line", "twice", lines);
    while (d) {
        dirent* e = readdir(d);
        if (!e) break;
        std::string name = e->d_name;
        if (name.size() < 5 || name.substr(name.size() - 4) != ".scn") continue;
        scenario::Scenario sc;
        std::string error;
        if (!scenario::parse(file(dir + "/" + name), sc, error)) continue;
        seed("command_line", name, sc.orvo_args + "\nquit");
        std::string keys;
        for (const scenario::Step& step : sc.steps) {
            if (step.kind == scenario::Step::keys) {
                for (const std::string& k : step.words) fuzz::key_bytes(k, keys);
            } else {
                for (char c : step.text) {
                    std::string k;
                    if (sim::key_name_for_char(c, k)) fuzz::key_bytes(k, keys);
                }
            }
        }
        seed("prompt_keys", name, keys);
        seed("review_keys", name, keys);
    }
    if (d) closedir(d);
    printf("%d seeds in %s\n", written, out_dir.c_str());
    return 0;
}
