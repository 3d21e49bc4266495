// orvo-cfg, run as a user runs it: every shipped file and files saved by
// Orvo in the simulated PC show and build back to the same bytes; bad and
// cut files are refused with exit status 1, naming the field and Orvo's
// error number; --definition builds take the command line's port and line
// settings; diff names the fields that differ.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/config_file.h"
#include "files/definition_text.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/machine.h"
#include "platform/text.h"
#include "review/positions.h"
#include "review/window_table.h"
#include "speech/beeper.h"
#include "speech/synth_definition.h"

namespace {

namespace fs = std::filesystem;

// The result of one run of the tool. A status of -1 means it did not exit by itself, so it can
// match none of the 0, 1 and 2 the tests expect.
struct ToolRun {
    int status;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, not a failure, so a test that compares two
// files should first know that they exist.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary: it is closed at the end of the statement, so the bytes are in the
// file before the tool or the machine opens it. An existing file is replaced.
void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The match on the extension is case-sensitive, so ".DEF" does not find ".def", and subdirectories
// are not entered. Sorting is needed because a directory is listed in no fixed order, and the
// corpus test numbers its files by position.
std::vector<fs::path> files_in(const fs::path& dir, const std::string& extension) {
    std::vector<fs::path> out;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().extension() == extension) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

const fs::path synths_dir = fs::path(ORVO_SOURCE_DIR) / "synths";
const fs::path shipped_dir = ORVO_SHIPPED_DIR;

// The notes ASan prints about the simulated PC's coroutines (in the
// sanitized build) are no message of the tool's.
std::string without_sanitizer_notes(const std::string& err) {
    std::stringstream in(err);
    std::string line, kept;
    while (std::getline(in, line)) {
        // Only these three known lines are dropped. Any other sanitizer report stays in the text,
        // where a test that expects an empty standard error will show it.
        bool note = (line.rfind("==", 0) == 0 && line.find("WARNING: ASan") != std::string::npos) ||
                    line == "False positive error reports may follow" ||
                    line.rfind("For details see https://github.com/google/sanitizers/issues/189", 0) == 0;
        if (!note) kept += line + "\n";
    }
    return kept;
}

// A file's bytes, printable, for a failure's trace.
std::string escaped_for_trace(const std::string& bytes) {
    std::string out;
    // Unsigned, so that bytes from 0x80 up compare as large values and print as two hex digits. A
    // plain char could be negative there and print as a longer number. Only the first 120 bytes
    // are shown, enough to tell one case from another.
    for (unsigned char c : bytes.substr(0, 120)) {
        if (c >= 0x20 && c < 0x7f) {
            out += (char)c;
        } else {
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// What is left of standard error without the tool's warnings.
std::string without_warnings(const std::string& err) {
    std::stringstream in(err);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.find(": warning: ") == std::string::npos) kept += line + "\n";
    return kept;
}

// Each test works in a fresh directory that is removed afterwards. The tool's captured output goes
// there as well, under the names stdout and stderr, so a test must not use those names for its own
// files.
struct CfgToolTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        char pattern[] = "/tmp/orvo_cfgtool_XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool through the shell and waits for it. Each argument is put in single quotes,
    // which keeps spaces and backslashes as they are, but means that no argument may itself
    // contain a single quote. Each run overwrites the previous one's captured output, which is why
    // it is read into the result at once.
    ToolRun tool(const std::vector<std::string>& args) {
        std::string command = std::string("'") + ORVO_CFG_TOOL + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " >'" + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
        int raw = std::system(command.c_str());
        return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, contents(dir / "stdout"),
                       without_sanitizer_notes(contents(dir / "stderr"))};
    }
    // The text show prints for LITETALK.DEF, with some fields given other
    // values (a value "" drops the field's line).
    std::string definition_text(const std::vector<std::pair<std::string, std::string>>& fields) {
        ToolRun shown = tool({"show", (fs::path(ORVO_SOURCE_DIR) / "synths" / "LITETALK.DEF").string()});
        std::stringstream in(shown.out);
        std::string line, out;
        while (std::getline(in, line)) {
            // The " = " is part of the match, so a field whose name begins like another's is not
            // taken for it. Text values must bring their own quotes. A dropped field leaves an
            // empty line, and a name that matches no line changes nothing, without any failure.
            for (const auto& f : fields)
                if (line.rfind(f.first + " = ", 0) == 0) line = f.second.empty() ? "" : f.first + " = " + f.second;
            out += line + "\n";
        }
        return out;
    }
    // show, then build from what it printed; the bytes must come back.
    void round_trip(const fs::path& file) {
        // The ASSERTs here leave only this helper, not the calling test, so a loop over many files
        // goes on to the next. The trace names the file at fault.
        SCOPED_TRACE(file.string());
        ToolRun shown = tool({"show", file.string()});
        ASSERT_EQ(shown.status, 0) << shown.err;
        // Warnings are allowed because some of the saved files hold beeper values that Orvo
        // bounds, such as a length of -2. Anything else on standard error is a failure.
        EXPECT_EQ(without_warnings(shown.err), "");
        write(dir / "shown.txt", shown.out);
        fs::path back = dir / ("back" + file.extension().string());
        ToolRun built = tool({"build", (dir / "shown.txt").string(), "-o", back.string()});
        ASSERT_EQ(built.status, 0) << built.err;
        EXPECT_EQ(contents(back), contents(file));
        ToolRun checked = tool({"check", file.string()});
        EXPECT_EQ(checked.status, 0) << checked.err;
    }
};

// Orvo in the simulated PC, saving into the test's directory.
struct SavedByOrvo {
    sim::Machine m;
    // EXPECT is used because a fatal assertion returns from its function, which a constructor does
    // not allow. The test therefore runs on even if Orvo did not become resident.
    explicit SavedByOrvo(const fs::path& dir, const std::string& command_line) {
        m.set_sandbox(dir.string());
        EXPECT_EQ(m.start_orvo(command_line), sim::ProgramState::resident);
    }
    void save(const char* name) {
        m.run_in_program([&] { EXPECT_EQ(write_config(name), 1); });
    }
    // The result is not looked at here. A definition that was not saved shows up later, when
    // round_trip cannot show the file.
    void save_definition(const char* name) {
        m.run_in_program([&] { save_definition_text(name); });
    }
    // Queues one key per character; nothing reads them until a program runs in the machine. A
    // character with no key stops the typing with a failure.
    void type(const std::string& text) {
        for (char c : text) {
            std::string key;
            ASSERT_TRUE(sim::key_name_for_char(c, key));
            m.key(key);
        }
    }
};

}  // namespace

// Without the two checks on the lists, a wrong directory would give no files and the test would
// pass having compared nothing. Each definition in synths must have its configuration among the
// shipped files, so adding one without the other fails here.
TEST_F(CfgToolTest, EveryShippedFileShowsAndBuildsBackToTheSameBytes) {
    std::vector<fs::path> files = files_in(synths_dir, ".DEF");
    std::vector<fs::path> configurations = files_in(shipped_dir, ".CFG");
    ASSERT_FALSE(files.empty());
    ASSERT_EQ(configurations.size(), files.size());
    files.insert(files.end(), configurations.begin(), configurations.end());
    for (const fs::path& f : files) round_trip(f);
}

TEST_F(CfgToolTest, FilesSavedByOrvoShowAndBuildBackToTheSameBytes) {
    {
        // Every machine in this test lives in its own block, so the changes made to one are gone
        // when the next starts. The files stay in the directory for the round trips at the end.
        SavedByOrvo orvo(dir, "other 1");
        orvo.save("fresh.cfg");
        orvo.save_definition("other.def");
        // Settings of every kind changed, negative and wide values included.
        window_table[7] = ScreenWindow{3, 5, 2, 79, 4, 6, 1, 9, 3, 2, 0x1234};
        current_window = 7;
        current_bank = 4;
        markers.marker[2] = ScreenMarker{12, 40};
        beep_length = -2;
        // Four different bytes, so that a wrong byte order or a lost byte cannot go unnoticed in
        // the round trip.
        beep_pitch = 0x11223344;
        // The highest port the tool accepts, its range being 0 to 8.
        synth_definitions[synth_other].port = 8;
        orvo.save("changed.cfg");
        // A description typed over a longer one, through the save dialog.
        orvo.m.key("Return");
        orvo.m.key("c");
        // More backspaces than the old description needs, so that only the new word is left.
        for (int i = 0; i < 20; i++) orvo.m.key("BackSpace");
        orvo.type("desk");
        orvo.m.key("Return");
        orvo.m.run_in_program([] { save_menu(); });
        // This compares up to the terminator only. The round trip of orvo.cfg, which this dialog
        // must have written since nothing else here names it, covers all 80 bytes of the field,
        // whatever follows the short word.
        EXPECT_STREQ(config_description, "desk");
    }
    {
        // The accent mini, in slot 0, with its init text's escape bytes.
        SavedByOrvo orvo(dir, "");
        orvo.save("mini.cfg");
        orvo.save_definition("mini.def");
    }
    {
        // A definition whose stop text ends in a backslash, loaded and saved
        // whole by Orvo.
        fs::copy_file(synths_dir / "DECEXT.DEF", dir / "decext.def");
        SavedByOrvo orvo(dir, "other 1");
        orvo.m.run_in_program([] { load_definition_text("decext.def"); });
        // In the text form a line ends with backslash, CR, LF, so this text puts its own backslash
        // right before the closing one. The reader must end the line at the second and keep the
        // first.
        EXPECT_EQ(std::string(current_definition().stop_text), "\x1bP;10z\x1b\\");
        orvo.save("decext.cfg");
    }
    for (const char* name : {"fresh.cfg", "other.def", "changed.cfg", "orvo.cfg", "mini.cfg", "mini.def", "decext.cfg"})
        round_trip(dir / name);
}

namespace {

// Where line n (from 1) of a text form starts.
size_t line_start(const std::string& text, int n) {
    // Counts CR LF pairs, so a lone CR inside a text does not start a line. An n past the last
    // line gives the end of the text, and a cut made there removes nothing.
    size_t at = 0;
    for (int line = 1; line < n && at != std::string::npos; line++) {
        at = text.find("\r\n", at);
        if (at != std::string::npos) at += 2;
    }
    return at == std::string::npos ? text.size() : at;
}

}  // namespace

TEST_F(CfgToolTest, BadAndCutFilesAreRefusedNamingTheFieldAndOrvosErrorNumber) {
    const std::string cfg = contents(shipped_dir / "LITETALK.CFG");
    const std::string def = contents(synths_dir / "LITETALK.DEF");
    ASSERT_EQ(cfg.size(), (size_t)config_file_size);
    // Overwrites bytes in a copy without changing its length, so every later field stays at its
    // offset. Values with a zero byte are passed as a string with an explicit length, since a
    // plain literal would end at the zero.
    auto patched = [&](size_t offset, const std::string& bytes) {
        std::string s = cfg;
        s.replace(offset, bytes.size(), bytes);
        return s;
    };
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;
        const char* message;
        int orvo_error;  // what Orvo itself says loading the file; 0: it loads it
        const char* also = nullptr;
    };
    // The cuts mostly stop one byte short of a field's end: the description ends at 84, the
    // windows at 696, the markers at 778 and the definition at 1144. The windows start at 84 and
    // take 12 bytes each, so 84 + 7 * 12 + 1 is the bottom of window 7, and 0x1a puts it at row 26
    // of a 25-row screen. Bank 5 and slot 2 are each one past the highest stored value.
    const Case cases[] = {
        {"an empty configuration", "empty.cfg", "", "error 1 (version_major)", 1},
        {"cut in the description", "cut.cfg", cfg.substr(0, 83), "error 3 (description)", 3},
        {"cut in the windows", "cut.cfg", cfg.substr(0, 695), "error 4 (window)", 4},
        {"cut in the monitor period", "cut.cfg", cfg.substr(0, 713), "error 14 (monitor_period)", 14},
        {"cut in the markers", "cut.cfg", cfg.substr(0, 777), "error 18 (marker)", 18},
        {"no synthesizer data", "cut.cfg", cfg.substr(0, 778), "told not to load the synthesizer data", 19},
        {"cut in the definition", "cut.cfg", cfg.substr(0, 1143), "error 20 (definition)", 20},
        {"a window below the screen", "bad.cfg", patched(84 + 7 * 12 + 1, "\x1a"), "error 4 (window)", 4},
        {"bank 5", "bad.cfg", patched(706, std::string("\x05\x00", 2)), "error 10 (current_bank)", 10},
        {"synthesizer slot 2", "bad.cfg", patched(778, std::string("\x02\x00", 2)), "error 19 (current_synth)", 19},
        {"a definition cut inside a line", "cut.def", def.substr(0, line_start(def, 12) + 1),
         "line 12 (definition.rate_min): the file ends inside this line", 12, "Orvo refuses the file (error 12)"},
        {"a definition without its last lines", "cut.def", def.substr(0, def.find("\\\r\n") + 3),
         "line 2 (definition.init_text): the file ends before it", 2, "Orvo refuses the file (error 2)"},
        {"an empty definition", "empty.def", "", "line 1 (definition.name): the file ends before it", 1},
        {"a NUL in the name", "nul.def", "lite" + std::string(1, '\0') + def.substr(5),
         "line 1 (definition.name): a NUL byte", 1, "Orvo refuses the file (error 1)"},
        // A line that would move the ones after it is refused where it is.
        {"a name longer than its field", "long.def", "a name far too long for it" + def.substr(def.find("\\\r\n")),
         "line 1 (definition.name): the text does not end at its backslash, CR, LF within the 15 characters", 1,
         "Orvo refuses the file (error 1)"},
        {"a number with a letter after it", "num.def", def.substr(0, def.find("227")) + "2x7" + def.substr(def.find("227") + 3),
         "line 8 (definition.line_control): \"2x7\" is not a number Orvo takes", 8, "(error 8)"},
    };
    // One Orvo serves all the cases. This works only because each case ends by putting the
    // definition back.
    SavedByOrvo orvo(dir, "other 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(dir / c.name, c.bytes);
        for (const char* command : {"check", "show"}) {
            ToolRun r = tool({command, (dir / c.name).string()});
            EXPECT_EQ(r.status, 1);
            // show lists what there is, under the reason Orvo refuses it.
            if (std::string(command) == "check") {
                // check keeps its refusal on standard error. show also repeats it at the top of
                // its output, as a comment line, and still lists the fields it could read.
                EXPECT_EQ(r.out, "");
            } else {
                EXPECT_EQ(r.out.rfind("# Orvo refuses this file: ", 0), 0u) << r.out;
                EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
                EXPECT_NE(r.out.find("\nkind = "), std::string::npos);
            }
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            if (c.also) {
                EXPECT_NE(r.err.find(c.also), std::string::npos) << r.err;
            }
        }
        // The number is the one Orvo speaks.
        const bool definition = fs::path(c.name).extension() == ".def";
        // A copy, not a reference: it must keep the old bytes while the load below tries to change
        // the definition.
        const SynthDefinition before = current_definition();
        orvo.m.clear_output();
        uint16_t loaded = 0;
        orvo.m.run_in_program([&] { loaded = definition ? load_definition_text(c.name) : load_config(c.name); });
        std::string said = orvo.m.serial_output(0);
        if (c.orvo_error) {
            EXPECT_EQ(loaded, 0);
            // The words after the number matter: without them an expected error 1 would also match
            // a spoken error 19.
            EXPECT_NE(said.find(" Error " + std::to_string(c.orvo_error) + " reading file"), std::string::npos) << said;
            // A refused file must leave the definition in use untouched, even when the error comes
            // after many good lines. Comparing raw bytes is sound because the record is packed and
            // has no padding.
            EXPECT_EQ(memcmp(&before, &current_definition(), sizeof before), 0);
        } else {
            EXPECT_EQ(loaded, 1) << said;
        }
        current_definition() = before;
    }
    // The 778 bytes are the error Orvo gives at the start, 19.
    write(dir / "cut.cfg", cfg.substr(0, 778));
    EXPECT_NE(tool({"check", (dir / "cut.cfg").string()}).err.find("error 19 (current_synth)"), std::string::npos);
    // A file that cannot be read says why.
    ToolRun missing = tool({"check", (dir / "none.cfg").string()});
    // An unreadable file gives 1, the same status as a refused one; 2 is kept for a bad command
    // line.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot be read: No such file or directory"), std::string::npos) << missing.err;
    fs::create_directory(dir / "folder.cfg");
    ToolRun folder = tool({"show", (dir / "folder.cfg").string()});
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("cannot be read: it is a directory"), std::string::npos) << folder.err;
}

TEST_F(CfgToolTest, BuildRefusesTextsThatAreWrongOrThatOrvoWouldNotLoad) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"no kind", "speech_rate = 4\n", "kind = configuration"},
        {"an unknown field", "kind = configuration\nspeech_speed = 4\n", "line 2: no field named speech_speed"},
        {"a number too wide", "kind = configuration\nmonitor_period = 256\n", "line 2: monitor_period: 256 is out of range"},
        {"a text too long", definition_text({{"definition.stop_text", "\"123456789012\""}}),
         "line 3 (definition.stop_text): \"123456789012\" does not fit its line of the text form, which holds at most "
         "11 characters"},
        {"a four-digit rate", definition_text({{"definition.rate_max", "1000"}}),
         "line 13 (definition.rate_max): 1000 does not fit its line of the text form, which holds at most 3"},
        {"port 12", definition_text({{"definition.port", "12"}}), "definition.port: 12 is out of range (0 to 8)"},
        {"port 9, past the console", definition_text({{"definition.port", "9"}}),
         "definition.port: 9 is out of range (0 to 8)"},
        {"a definition without its line control", definition_text({{"definition.line_control", ""}}),
         "no line for definition.line_control"},
        {"an unknown escape", "kind = definition\ndefinition.name = \"a\\q\"\n", "unknown escape \\q"},
        {"a field given twice", "kind = configuration\nreader_mode = 1\nreader_mode = 2\n", "line 3: reader_mode is given twice"},
        {"a window off the screen", "kind = configuration\nwindow 3 = top 1 bottom 26\n", "error 4 (window)"},
        {"a marker at row 0", "kind = configuration\nmarker Q = row 0\n", "error 18 (marker)"},
        {"slot 2", "kind = configuration\ncurrent_synth = 2\n", "current_synth: 2 is out of range"},
        {"a rate the text form cannot hold", definition_text({{"definition.rate_max", "10000"}}),
         "line 13 (definition.rate_max): 10000 does not fit its line of the text form"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(dir / "in.txt", c.text);
        // Removes what an earlier case may have left, so that the last check of the loop speaks of
        // this build alone: a refused build must leave no output file.
        fs::remove(dir / "out.bin");
        ToolRun r = tool({"build", (dir / "in.txt").string(), "-o", (dir / "out.bin").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.bin"));
    }
    // A few fields named, the rest as Orvo holds them after "ORVO other".
    write(dir / "in.txt", "kind = configuration\nwindow 3 = top 2 bottom 4  # a comment\ndefinition.name = \"x # y\"\n");
    // The input shows both uses of #: outside quotes it starts a comment, inside quotes it belongs
    // to the text. Fields it does not name, such as this window's left and right, must come back
    // with their default values.
    ASSERT_EQ(tool({"build", (dir / "in.txt").string(), "-o", (dir / "few.cfg").string()}).status, 0);
    ToolRun shown = tool({"show", (dir / "few.cfg").string()});
    EXPECT_NE(shown.out.find("window 3 = top 2 bottom 4 left 1 right 80"), std::string::npos);
    EXPECT_NE(shown.out.find("definition.name = \"x # y\""), std::string::npos);
    EXPECT_NE(shown.out.find("definition.init_text = \" Orvo and other synthesizer, ready.\\r\""), std::string::npos);
    // Banks as Orvo speaks them, 1 to 5.
    EXPECT_NE(shown.out.find("size 2000  # bank 1, window 1\n"), std::string::npos);
    // Stored banks count from 0 and spoken ones from 1, so the highest stored value, 4, appears as
    // bank 5.
    EXPECT_NE(shown.out.find("size 2000  # bank 5, window 10\n"), std::string::npos);
    EXPECT_NE(shown.out.find("current_bank = 0  # bank 1\n"), std::string::npos);
}

TEST_F(CfgToolTest, ADefinitionBuildTakesPortAndLineSettingsAsOrvosCommandLineDoes) {
    const std::string def = (synths_dir / "LITETALK.DEF").string();
    const std::string built = (dir / "com2.cfg").string();
    // The words after --baud are parity, data bits and stop bits, in that order. --port counts
    // from 1, while the stored port counts from 0.
    ToolRun r = tool({"build", "--definition", def, "--port", "2", "--baud", "2400", "e", "7", "2", "-o", built});
    ASSERT_EQ(r.status, 0) << r.err;
    ToolRun shown = tool({"show", built});
    EXPECT_NE(shown.out.find("definition.port = 1  # COM2"), std::string::npos);
    // 2400 baud (5), even parity (3), two stop bits (1), seven data bits (2).
    EXPECT_NE(shown.out.find("definition.line_control = 0xbe  # 2400 baud, even parity, 2 stop bits, 7 data bits"),
              std::string::npos);
    EXPECT_NE(shown.out.find("description = \"litetalk\""), std::string::npos);
    {
        sim::Machine m;
        m.set_sandbox(dir.string());
        // No port is given here, so the port and line settings can only come from the built file.
        ASSERT_EQ(m.start_orvo("com2"), sim::ProgramState::resident);
        // The byte is put together as 5 * 32 + 3 * 8 + 1 * 4 + 2 = 190, which is 0xbe.
        EXPECT_EQ(m.serial_line_control(1), 0xbe);
        EXPECT_NE(m.serial_output(1).find("Orvo and LiteTalk, ready."), std::string::npos);
    }
    // A definition that starts at the rate Orvo holds before any start
    // still has its rate sent when its configuration starts.
    write(dir / "three.txt", definition_text({{"definition.init_text", "\"hi\\r\""}, {"definition.default_rate", "3"}}));
    ASSERT_EQ(tool({"build", (dir / "three.txt").string(), "-o", (dir / "three.def").string()}).status, 0);
    ASSERT_EQ(tool({"build", "--definition", (dir / "three.def").string(), "-o", (dir / "three.cfg").string()}).status, 0);
    {
        sim::Machine m;
        m.set_sandbox(dir.string());
        ASSERT_EQ(m.start_orvo("three 1"), sim::ProgramState::resident);
        // One prefix byte, the rate 3, the suffix s and then the init text, six bytes in all. The
        // rate comes first because start_synthesizer sets it before it sends the init text, and it
        // goes out at all because speech_rate is set to rate_unknown just before. The literal is
        // split because \x01 would otherwise take the 3 as another hex digit.
        EXPECT_EQ(m.serial_output(0).substr(0, 6), "\x01" "3shi\r");
    }
    struct Bad {
        std::vector<std::string> options;
        const char* message;
        int status = 1;  // 2: a bad command line
    };
    // Status 1 is for settings that the tool understands but refuses, 2 for a port number outside
    // the range it names. Port 5 is refused here because it comes with line settings, which only a
    // serial port can take.
    const Bad bad[] = {
        {{"--baud", "1000"}, "Invalid baud rate specified."},
        {{"--baud", "9600", "x"}, "Invalid parity x."},
        {{"--port", "0"}, "--port 0: use 1 to 4", 2},
        {{"--port", "12"}, "--port 12: use 1 to 4", 2},
        {{"--port", "5", "--baud", "9600"}, "not a serial port"},
    };
    for (const Bad& b : bad) {
        std::vector<std::string> args = {"build", "--definition", def};
        args.insert(args.end(), b.options.begin(), b.options.end());
        args.insert(args.end(), {"-o", (dir / "bad.cfg").string()});
        ToolRun refused = tool(args);
        EXPECT_EQ(refused.status, b.status) << b.message;
        EXPECT_NE(refused.err.find(b.message), std::string::npos) << refused.err;
    }
    EXPECT_FALSE(fs::exists(dir / "bad.cfg"));
    // A command without its arguments and an unknown command both count as a bad command line.
    EXPECT_EQ(tool({"build"}).status, 2);
    EXPECT_EQ(tool({"frobnicate"}).status, 2);
}

TEST_F(CfgToolTest, DiffNamesTheFieldsThatDiffer) {
    const std::string lite_cfg = (shipped_dir / "LITETALK.CFG").string();
    const std::string lite_def = (synths_dir / "LITETALK.DEF").string();
    // The status follows the usual diff: 0 when nothing differs, 1 when something does.
    ToolRun same = tool({"diff", lite_cfg, lite_cfg});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");
    // A configuration made from a definition holds it: the definition's
    // lines are the same.
    EXPECT_EQ(tool({"diff", lite_def, lite_cfg}).status, 0);

    // As shipped, with the reading of new text on.
    ASSERT_EQ(tool({"build", "--definition", lite_def, "--port", "2", "--new-text", "on", "-o", (dir / "com2.cfg").string()})
                  .status,
              0);
    ToolRun port = tool({"diff", lite_cfg, (dir / "com2.cfg").string()});
    EXPECT_EQ(port.status, 1);
    // The whole output is compared, so this also proves that no other field changed. The port
    // reads 1 because the option's 2 counts from 1.
    EXPECT_EQ(port.out, "definition.port: 0 -> 1\n");

    ToolRun other = tool({"diff", lite_def, (synths_dir / "SPEAKOUT.DEF").string()});
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.out.find("definition.name: \"litetalk\" -> \"speak out\"\n"), std::string::npos);
    EXPECT_NE(other.out.find("definition.default_rate: 8 -> 7\n"), std::string::npos);
    // Both definitions hold the same port, and a field that is equal in both files must not be
    // listed.
    EXPECT_EQ(other.out.find("definition.port"), std::string::npos);
}

TEST_F(CfgToolTest, CheckSaysWhatOrvoDoesWithBeeperValuesItBounds) {
    struct Case {
        const char* setting;
        const char* note;  // "": no note
    };
    // The bounds are where half a second is reached. A pitch of 2500 gives a half period of speed
    // * 250 counts, so one cycle fills it, and a separation of 50 gives speed * 50 * 10 = speed *
    // 500. The bounds themselves must bring no note, only values beyond them.
    const Case cases[] = {
        {"beep_pitch = 1000000", "beep_pitch 1000000 is above 2500: Orvo sounds its lowest tone, as for 2500"},
        {"beep_separation = 0x7fffffff",
         "beep_separation 2147483647 is above 50: Orvo pauses half a second between tones, as for 50"},
        {"beep_length = -3", "beep_length -3 counts as 1"},
        {"beep_pitch = 2500", ""},
        {"beep_separation = 50", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        write(dir / "in.txt", std::string("kind = configuration\n") + c.setting + "\n");
        ASSERT_EQ(tool({"build", (dir / "in.txt").string(), "-o", (dir / "beeps.cfg").string()}).status, 0);
        ToolRun checked = tool({"check", (dir / "beeps.cfg").string()});
        EXPECT_EQ(checked.status, 0) << "Orvo loads it";
        if (*c.note) {
            EXPECT_NE(checked.out.find(c.note), std::string::npos) << checked.out;
            // show sends the note to standard error, since its standard output must remain a text
            // that build can read. check prints it with its verdict on standard output.
            EXPECT_NE(tool({"show", (dir / "beeps.cfg").string()}).err.find(c.note), std::string::npos);
        } else {
            EXPECT_EQ(checked.out.find("warning"), std::string::npos) << checked.out;
        }
    }
}

TEST_F(CfgToolTest, CheckGivesOrvosOwnVerdictOnEveryFileOfACorpus) {
    // The fuzz seeds, what ships, and variants of a shipped definition and
    // configuration: each line of the definition put in many forms, each
    // field of the configuration given edge values, and both cut short.
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    // The position in the list makes each name unique, and the extension later decides which of
    // Orvo's two loaders gets the file.
    auto add = [&](const std::string& extension, const std::string& bytes) {
        files.push_back({"f" + std::to_string(files.size()) + extension, bytes});
    };
    for (const fs::path& seed : files_in(fs::path(ORVO_SOURCE_DIR) / "cfgtool" / "fuzz_seeds", ".cfg"))
        add(".cfg", contents(seed));
    for (const fs::path& seed : files_in(fs::path(ORVO_SOURCE_DIR) / "cfgtool" / "fuzz_seeds", ".def"))
        add(".def", contents(seed));
    for (const fs::path& f : files_in(synths_dir, ".DEF")) add(".def", contents(f));
    for (const fs::path& f : files_in(shipped_dir, ".CFG")) add(".cfg", contents(f));
    const std::string def = contents(synths_dir / "LITETALK.DEF");
    std::vector<std::string> lines;
    // Splits at each backslash, CR, LF and steps over those three bytes. Anything after the last
    // terminator is left out, and the count below stops the test if the shipped definition no
    // longer has the expected lines.
    for (size_t start = 0, end; (end = def.find("\\\r\n", start)) != std::string::npos; start = end + 3)
        lines.push_back(def.substr(start, end - start));
    ASSERT_EQ(lines.size(), 28u);
    const std::string forms[] = {"",     "22x",  "300", "-32768", "1000", "-1",  "12",  "9",   "007",
                                 " 7",   "+7",   "-",   "ab\\",   "a\\\\b", "a\\\rb", std::string(15, 'n'),
                                 std::string(16, 'n'), std::string(80, 'x'), "\x01" "9s", "a\rb\nc"};
    // Each form is put in each line while the other lines stay good, 28 * 20 = 560 files. The 15
    // and 16 letters lie on either side of what the name can hold, and 80 letters are one more
    // than init_text has room for beside its terminator.
    for (size_t n = 0; n < lines.size(); n++) {
        for (const std::string& form : forms) {
            std::string text;
            for (size_t i = 0; i < lines.size(); i++) text += (i == n ? form : lines[i]) + "\\\r\n";
            add(".def", text);
        }
    }
    for (size_t cut = 0; cut < def.size(); cut += 7) add(".def", def.substr(0, cut));
    add(".def", def + "\r\n");
    const std::string cfg = contents(shipped_dir / "LITETALK.CFG");
    // The offset just past each field or table of the configuration; each one is also where the
    // next starts. The windows take 84 to 696, 51 records of 12 bytes, and the definition 780 to
    // 1144, its 364 bytes. This list must change whenever the file's layout does.
    const size_t field_ends[] = {2, 4, 84, 696, 698, 700, 702, 704, 706, 708, 710, 712, 713, 714, 718, 722, 726, 778, 780, 1144};
    size_t start = 0;
    for (size_t end : field_ends) {
        // 0x19 and 0x1a are 25 and 26, on either side of the last screen row, and 0x51 is 81, one
        // past the last column.
        for (uint8_t value : {0x00, 0x01, 0x02, 0x19, 0x1a, 0x33, 0x51, 0xff}) {
            std::string bad = cfg;
            bad[start] = (char)value;
            add(".cfg", bad);
            // The first byte keeps its new value, so this variant has both ends of the field
            // changed. In a field of one byte the two variants are the same.
            bad[end - 1] = (char)value;
            add(".cfg", bad);
        }
        // One cut falls inside the field and the other right after it, where the next field is
        // missing. After the last field the second cut is the whole file.
        add(".cfg", cfg.substr(0, end - 1));
        add(".cfg", cfg.substr(0, end));
        start = end;
    }
    std::vector<std::string> args = {"check"};
    for (const auto& f : files) {
        write(dir / f.first, f.second);
        args.push_back((dir / f.first).string());
    }
    // A single run checks the whole corpus, so one bad file must not keep the tool from judging
    // the rest. The loop below finds each file's verdict by its path.
    ToolRun checked = tool(args);
    // Orvo's verdict on each, and the error number it speaks.
    SavedByOrvo orvo(dir, "other 1");
    const SynthDefinition before = current_definition();
    int refused = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.first + ": " + escaped_for_trace(f.second));
        const bool definition = fs::path(f.first).extension() == ".def";
        orvo.m.clear_output();
        uint16_t loaded = 0;
        orvo.m.run_in_program([&] { loaded = definition ? load_definition_text(f.first.c_str()) : load_config(f.first.c_str()); });
        const std::string said = orvo.m.serial_output(0);
        current_definition() = before;
        // A configuration that loaded may have selected the other slot, and the next file must be
        // judged from the same starting point.
        current_synth = synth_other;
        const std::string path = (dir / f.first).string();
        const size_t report = checked.err.find("orvo-cfg: " + path + ": ");
        if (loaded) {
            // A file Orvo loads must not be reported on standard error at all, not even with a
            // warning; those belong on standard output.
            EXPECT_EQ(report, std::string::npos) << "Orvo loads it, check refuses it";
            EXPECT_NE(checked.out.find(path + ": a "), std::string::npos);
            continue;
        }
        refused++;
        ASSERT_NE(report, std::string::npos) << "Orvo refuses it (" << said << "), check accepts it";
        const std::string line = checked.err.substr(report, checked.err.find('\n', report) - report);
        const size_t spoken = said.find(" Error ");
        ASSERT_NE(spoken, std::string::npos) << said;
        // The 7 skips the length of " Error ", and the number runs to the next space: " Error 12
        // reading file" gives "12".
        const std::string number = said.substr(spoken + 7, said.find(' ', spoken + 7) - spoken - 7);
        // The tool words its two kinds of report differently: a definition's ends in "(error 12)",
        // a configuration's has the number before the field, as in "error 4 (window)".
        EXPECT_NE(line.find(definition ? "(error " + number + ")" : "error " + number + " ("), std::string::npos)
            << line << " / Orvo: " << said;
    }
    // If Orvo refused nothing, the numbers above were never compared, and the test would pass
    // without having tested them.
    EXPECT_GT(refused, 0);
}
