// fuzz_seeds ROOT OUT: seed corpora from what ships and what the tests
// save: a configuration file and a definition text form as the program
// writes them, the help file, the scenarios' command lines and keys, the
// shipped definitions and the configurations made from them, and what Orvo
// sends each synthesizer while it reads.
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
#include "speech/synth_definition.h"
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

// The simulated DOS creates its files under lower-case names.
std::string file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The voice fuzz target's first byte picks the decoder (voice/voice_fuzz.cpp).
enum Pick : uint8_t { pick_other = 0, pick_accent = 1, pick_voice = 2, pick_dectalk = 3, pick_auto = 4, pick_record = 5 };

// What Orvo sends while it reads at the prompt: a word read directly, a
// window set to the prompt's line and read, a review of the screen.
std::string stream_while_reading(sim::Machine& m) {
    m.clear_output();
    m.put_text(1, 2, "Orvo reads 42 lines; CAPS and digits 1984.");
    static std::vector<std::string> lines;
    m.start_application(sim::apps::prompt(&lines));
    std::vector<std::string> keys;
    for (char c : std::string("echo one two")) {
        std::string k;
        if (sim::key_name_for_char(c, k)) keys.push_back(k);
    }
    for (const char* k : {"ctrl+shift+q", "Shift_L", "Control_L", "ctrl+Left", "ctrl+shift+1", "Shift_L",
                          "Control_L", "ctrl+1", "shift+Return", "ctrl+Home", "Down", "Right", "Escape", "Return"})
        keys.push_back(k);
    for (const std::string& k : keys) {
        m.key(k);
        m.ticks(3);
        m.run();
    }
    return m.serial_output(0);
}

void voice_seed(const std::string& name, uint8_t pick, const std::string& prefix, const std::string& stream) {
    std::string s;
    s += (char)pick;
    s += (char)7;  // fed in pieces of seven bytes
    seed("voice_decoders", name, s + prefix + stream);
}

// Each shipped definition loaded into the running Orvo: the configuration it
// then saves, and the bytes it sends with it.
void shipped_definitions(const std::string& root) {
    DIR* d = opendir((root + "/synths").c_str());
    while (d) {
        dirent* e = readdir(d);
        if (!e) break;
        std::string name = e->d_name;
        if (name.size() < 5 || name.substr(name.size() - 4) != ".DEF") continue;
        std::string text = file(root + "/synths/" + name);
        seed("cfg_check", name, text);
        seed("definition_text", name, text);
        sim::Machine& m = fuzz::booted();
        fuzz::write_file("SHIPPED.DEF", (const uint8_t*)text.data(), text.size());
        static std::string record;
        static bool loaded;
        m.run_in_program([] {
            loaded = load_definition_text("SHIPPED.DEF") != 0;
            write_config("SHIPPED.CFG");
            record.assign((const char*)&current_definition(), sizeof(SynthDefinition));
        });
        if (!loaded) continue;
        std::string stem = name.substr(0, name.size() - 4);
        std::string cfg = file(fuzz::sandbox() + "/shipped.cfg");
        seed("cfg_check", stem + ".CFG", cfg);
        seed("config_loader", stem + ".CFG", cfg);
        std::string stream = stream_while_reading(m);
        voice_seed(stem, pick_record, record, stream);
        if (stem == "VOICE") {
            voice_seed(stem + "_dialect", pick_voice, "", stream);
            voice_seed(stem + "_auto", pick_auto, "", stream);
        }
        if (stem == "DECTALK") voice_seed(stem + "_dectalk", pick_dectalk, "", stream);
    }
    if (d) closedir(d);
    // The two built-in synthesizers.
    voice_seed("other", pick_other, "", stream_while_reading(fuzz::booted()));
    sim::Machine& m = fuzz::bare();
    if (m.start_orvo("") == sim::ProgramState::resident) voice_seed("accent", pick_accent, "", stream_while_reading(m));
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
        seed("config_loader", "saved.cfg", file(sandbox + "/saved.cfg"));
        seed("definition_text", "saved.txt", file(sandbox + "/saved.txt"));
        seed("cfg_check", "saved.cfg", file(sandbox + "/saved.cfg"));
        seed("cfg_check", "saved.txt", file(sandbox + "/saved.txt"));
    }
    shipped_definitions(root);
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
        // What the scenario expects the other synthesizer to get.
        const std::string& heard = sc.expected[0].bytes;
        if (sc.expected[0].checked && !heard.empty()) {
            voice_seed(name, pick_other, "", heard);
            voice_seed(name + "_auto", pick_auto, "", heard);
        }
        seed("review_keys", name, keys);
    }
    if (d) closedir(d);
    printf("%d seeds in %s\n", written, out_dir.c_str());
    return 0;
}
