// The configuration file and the definition text form under DOS failures:
// every create, read, write, close, delete and rename a save or load makes is
// failed in turn (with an error, and reads and writes also cut short), and
// the user's files and settings must come through whole.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/config_file.h"
#include "files/definition_text.h"
#include "platform/sim/machine.h"
#include "platform/text.h"
#include "review/window_table.h"
#include "speech/beeper.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"
#include "tests/resident_fixture.h"

namespace {

enum : uint8_t {
    dos_create = 0x3C,
    dos_open = 0x3D,
    dos_close = 0x3E,
    dos_read = 0x3F,
    dos_write = 0x40,
    dos_delete = 0x41,
    dos_rename = 0x56,
};
const uint8_t file_calls[] = {dos_create, dos_open, dos_close, dos_read, dos_write, dos_delete, dos_rename};

const char* call_name(uint8_t function) {
    switch (function) {
        case dos_create: return "create";
        case dos_open: return "open";
        case dos_close: return "close";
        case dos_read: return "read";
        case dos_write: return "write";
        case dos_delete: return "delete";
        default: return "rename";
    }
}

// One injected failure: the nth call of a function, with a DOS error or (0)
// moving half the bytes.
struct FailurePoint {
    uint8_t function;
    uint32_t nth;
    uint16_t error;
};

std::string describe(const FailurePoint& p) {
    std::ostringstream s;
    s << call_name(p.function) << " " << p.nth << (p.error ? " failing" : " cut short");
    return s.str();
}

struct FileFailureTest : fixture::SandboxTest {
    void SetUp() override {
        SandboxTest::SetUp();
        click_on_stop = 0;
    }
    std::string contents(const std::string& name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::set<std::string> names() {
        std::set<std::string> out;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') out.insert(e->d_name);
            closedir(d);
        }
        return out;
    }
    uint16_t call(uint16_t (*operation)(const char*), const char* name) {
        m.clear_output();
        uint16_t r = 9;
        m.run_in_program([&] { r = operation(name); });
        return r;
    }
    // The calls an operation makes when nothing fails, as failure points:
    // each call failing, and each read and write also cut short.
    template <typename Prepare>
    std::vector<FailurePoint> failure_points(Prepare prepare, uint16_t (*operation)(const char*), const char* name) {
        prepare();
        m.reset_dos_calls();
        call(operation, name);
        std::vector<FailurePoint> points;
        for (uint8_t f : file_calls) {
            for (uint32_t n = 0; n < m.dos_calls(f); n++) {
                points.push_back({f, n, 5});
                if (f == dos_read || f == dos_write) points.push_back({f, n, 0});
            }
        }
        return points;
    }
    // Every stored setting as the configuration file holds it.
    std::string settings() {
        m.reset_dos_calls();
        uint16_t r = call(write_config, "state.cfg");
        EXPECT_EQ(r, 1);
        std::string s = contents("state.cfg");
        std::remove((dir + "/state.cfg").c_str());
        return s;
    }
};

void some_settings(const char* description, uint16_t rate, uint8_t bottom) {
    copy_text(config_description, sizeof config_description, description);
    speech_rate = rate;
    window_table[3].bottom = bottom;
    beep_pitch = rate * 7u;
    current_synth = synth_other;
}

bool says(const std::string& stream, const std::string& text) { return stream.find(text) != std::string::npos; }

}  // namespace

TEST_F(FileFailureTest, AFailedConfigurationSaveLeavesTheOldFileWhole) {
    some_settings("old", 3, 9);
    ASSERT_EQ(call(write_config, "work.cfg"), 1);
    const std::string old_file = contents("work.cfg");
    some_settings("new", 4, 12);
    const std::string new_file = settings();
    ASSERT_NE(old_file, new_file);

    auto prepare = [&] { write("work.cfg", old_file); };
    const std::vector<FailurePoint> points = failure_points(prepare, write_config, "work.cfg");
    // create, 19 fields, the definition, the trailer, close, two deletes and two renames.
    ASSERT_EQ(m.dos_calls(dos_write), 21u);
    ASSERT_EQ(m.dos_calls(dos_rename), 2u);
    EXPECT_EQ(contents("work.cfg"), new_file);
    EXPECT_EQ(names(), std::set<std::string>{"work.cfg"});  // nothing of the save left beside it
    for (const FailurePoint& p : points) {
        SCOPED_TRACE(describe(p));
        prepare();
        m.reset_dos_calls();
        m.fail_dos_call(p.function, p.nth, p.error);
        uint16_t r = call(write_config, "work.cfg");
        const std::string said = m.serial_output(0);
        EXPECT_EQ(m.open_files(), 0u);
        EXPECT_EQ(names().count("ORVO$NEW.$$$"), 0u);
        if (p.function == dos_delete) {
            // Only tidying: the new file is in place all the same.
            EXPECT_EQ(r, 1);
            EXPECT_EQ(contents("work.cfg"), new_file);
            EXPECT_EQ(said, " File saved. \r ");
            continue;
        }
        EXPECT_EQ(r, 0);
        EXPECT_EQ(contents("work.cfg"), old_file);
        EXPECT_EQ(names(), std::set<std::string>{"work.cfg"});
        EXPECT_FALSE(says(said, "File saved"));
        // The new file cannot be opened again to see its size: not known to be whole.
        std::string message = p.function == dos_create  ? " Unable to open file, work.cfg. "
                              : p.function == dos_write ? " Error " + std::to_string(p.nth + 1) +
                                                              " in writing file, work.cfg. "
                              : p.function == dos_open ? std::string(" Error 1 in writing file, work.cfg. ")
                              : p.function == dos_close ? " Unable to close file, work.cfg. "
                                                        : " Unable to replace file, work.cfg. ";
        EXPECT_EQ(said, message);
    }

    // A save where no file was: a failure leaves none behind.
    for (const FailurePoint& p : points) {
        if (p.function == dos_delete) continue;
        SCOPED_TRACE(describe(p) + ", no old file");
        std::remove((dir + "/work.cfg").c_str());
        m.reset_dos_calls();
        m.fail_dos_call(p.function, p.nth, p.error);
        EXPECT_EQ(call(write_config, "work.cfg"), 0);
        EXPECT_TRUE(names().empty());
    }
}

TEST_F(FileFailureTest, AFailedConfigurationLoadChangesNothing) {
    some_settings("in the file", 5, 20);
    ASSERT_EQ(call(write_config, "work.cfg"), 1);
    some_settings("in force", 6, 15);
    const std::string before = settings();
    auto prepare = [] {};
    const std::vector<FailurePoint> points = failure_points(prepare, load_config, "work.cfg");
    ASSERT_FALSE(points.empty());
    some_settings("in force", 6, 15);
    ASSERT_EQ(settings(), before);
    for (const FailurePoint& p : points) {
        SCOPED_TRACE(describe(p));
        m.reset_dos_calls();
        m.fail_dos_call(p.function, p.nth, p.error);
        EXPECT_EQ(call(load_config, "work.cfg"), 0);
        const std::string said = m.serial_output(0);
        // A read cut to half the file ends inside the window table.
        std::string message = p.function == dos_open   ? " Unable to open file, work.cfg. "
                              : p.function == dos_read ? std::string(" Error ") + (p.error ? "1" : "4") +
                                                             " reading file, work.cfg. "
                                                       : " Unable to close file, work.cfg. ";
        EXPECT_EQ(said, message);
        EXPECT_EQ(m.open_files(), 0u);
        EXPECT_EQ(settings(), before);
    }
    // And with nothing failing the file is taken whole.
    m.reset_dos_calls();
    EXPECT_EQ(call(load_config, "work.cfg"), 1);
    EXPECT_STREQ(config_description, "in the file");
    EXPECT_EQ(window_table[3].bottom, 20);
}

TEST_F(FileFailureTest, AFailedDefinitionSaveLeavesTheOldFileWhole) {
    std::strcpy(synth_definitions[synth_other].name, "old one");
    current_synth = synth_other;
    ASSERT_EQ(call(save_definition_text, "talker"), 1);
    const std::string old_file = contents("talker");
    std::strcpy(synth_definitions[synth_other].name, "new one");
    ASSERT_EQ(call(save_definition_text, "fresh"), 1);
    const std::string new_file = contents("fresh");
    std::remove((dir + "/fresh").c_str());

    auto prepare = [&] { write("talker", old_file); };
    const std::vector<FailurePoint> points = failure_points(prepare, save_definition_text, "talker");
    ASSERT_EQ(m.dos_calls(dos_write), 28u);
    for (const FailurePoint& p : points) {
        SCOPED_TRACE(describe(p));
        prepare();
        m.reset_dos_calls();
        m.fail_dos_call(p.function, p.nth, p.error);
        uint16_t r = call(save_definition_text, "talker");
        EXPECT_EQ(m.open_files(), 0u);
        EXPECT_EQ(names().count("ORVO$NEW.$$$"), 0u);
        if (p.function == dos_delete) {
            EXPECT_EQ(contents("talker"), new_file);
            continue;
        }
        EXPECT_EQ(contents("talker"), old_file);
        EXPECT_EQ(names(), std::set<std::string>{"talker"});
        if (p.function == dos_create) {
            // Reported on the console, and the dialog goes on as if done.
            EXPECT_EQ(r, 1);
            EXPECT_EQ(m.console(), "Cannot open file for output.\r\n");
            continue;
        }
        EXPECT_EQ(r, 0);
        std::string message = p.function == dos_write ? " Error " + std::to_string(p.nth + 1) +
                                                            " in writing file, talker. "
                              : p.function == dos_open ? std::string(" Error 1 in writing file, talker. ")
                              : p.function == dos_close ? " Unable to close file, talker. "
                                                        : " Unable to replace file, talker. ";
        EXPECT_EQ(m.serial_output(0), message);
    }
}

TEST_F(FileFailureTest, AFailedDefinitionLoadChangesNothing) {
    std::strcpy(synth_definitions[synth_accent_mini].name, "from the file");
    current_synth = synth_accent_mini;
    ASSERT_EQ(call(save_definition_text, "talker"), 1);
    current_synth = synth_other;
    const SynthDefinition before = synth_definitions[synth_other];
    auto prepare = [] {};
    const std::vector<FailurePoint> points = failure_points(prepare, load_definition_text, "talker");
    ASSERT_GT(m.dos_calls(dos_read), 2u);
    for (const FailurePoint& p : points) {
        SCOPED_TRACE(describe(p));
        synth_definitions[synth_other] = before;
        m.reset_dos_calls();
        m.fail_dos_call(p.function, p.nth, p.error);
        uint16_t r = call(load_definition_text, "talker");
        EXPECT_EQ(m.open_files(), 0u);
        if (p.function == dos_read && p.error == 0) {
            // A short read is no failure: the rest comes with the next one.
            EXPECT_EQ(r, 1);
            EXPECT_STREQ(synth_definitions[synth_other].name, "from the file");
            continue;
        }
        EXPECT_EQ(std::memcmp(&synth_definitions[synth_other], &before, sizeof before), 0);
        if (p.function == dos_open) {
            EXPECT_EQ(m.console(), "Cannot open file for input");
            continue;
        }
        EXPECT_EQ(r, 0);
        const std::string said = m.serial_output(0);
        if (p.function == dos_close) {
            EXPECT_EQ(said, " Unable to close file, talker. ");
        } else {
            EXPECT_TRUE(says(said, " reading file, talker. ")) << said;
        }
    }
}

TEST_F(FileFailureTest, TheSavesOwnNamesAreNeverSavedTo) {
    // Whoever names a file like the save's own would lose it to the save.
    for (const char* name : {"ORVO$NEW.$$$", "orvo$old.$$$"}) {
        SCOPED_TRACE(name);
        write(name, "keep");
        EXPECT_EQ(call(write_config, name), 0);
        EXPECT_EQ(m.serial_output(0), std::string(" Unable to open file, ") + name + ". ");
        EXPECT_EQ(contents(name), "keep");
        EXPECT_EQ(names(), std::set<std::string>{name});
        std::remove((dir + "/" + name).c_str());
    }
}

TEST_F(FileFailureTest, AReadOnlyFileAndADiskThatLiesKeepTheOldFile) {
    // A read-only file is refused as a plain create refuses it (the rename
    // of the save would get round the attribute); a disk that reports every
    // byte written and keeps none is found out by reading the file back.
    some_settings("old", 3, 9);
    ASSERT_EQ(call(write_config, "work.cfg"), 1);
    const std::string old_config = contents("work.cfg");
    ASSERT_EQ(call(save_definition_text, "talker"), 1);
    const std::string old_text = contents("talker");
    some_settings("new", 4, 12);
    std::strcpy(synth_definitions[synth_other].name, "new one");
    struct Case {
        const char* what;
        bool read_only, lies;
        uint32_t free;  // bytes the drive has free
        uint16_t (*save)(const char*);
        const char* name;
        std::string spoken, printed;
        uint16_t result;
    };
    const Case cases[] = {
        {"read-only configuration", true, false, 1 << 20, write_config, "work.cfg", " Unable to open file, work.cfg. ", "",
         0},
        {"read-only definition", true, false, 1 << 20, save_definition_text, "talker", "",
         "Cannot open file for output.\r\n", 1},
        {"configuration on a lying disk", false, true, 1 << 20, write_config, "work.cfg",
         " Error 1 in writing file, work.cfg. ", "", 0},
        {"definition on a lying disk", false, true, 1 << 20, save_definition_text, "talker",
         " Error 1 in writing file, talker. ", "", 0},
        // As DOSBox's FAT disk with no cluster free: every write reported
        // whole, and read back as written, yet nothing kept.
        {"configuration on a full disk", false, false, 0, write_config, "work.cfg",
         " Error 1 in writing file, work.cfg. ", "", 0},
        {"definition on a full disk", false, false, 0, save_definition_text, "talker",
         " Error 1 in writing file, talker. ", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("work.cfg", old_config);
        write("talker", old_text);
        const std::string path = dir + "/" + c.name;
        if (c.read_only) chmod(path.c_str(), 0444);
        m.set_writes_lie(c.lies);
        m.set_disk_free(c.free);
        EXPECT_EQ(call(c.save, c.name), c.result);
        m.set_writes_lie(false);
        m.set_disk_free(1 << 20);
        EXPECT_EQ(m.serial_output(0), c.spoken);
        EXPECT_EQ(m.console(), c.printed);
        EXPECT_EQ(contents("work.cfg"), old_config);
        EXPECT_EQ(contents("talker"), old_text);
        EXPECT_EQ(names(), (std::set<std::string>{"talker", "work.cfg"}));
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ((st.st_mode & 0222) == 0, c.read_only) << "the attribute stays";
        chmod(path.c_str(), 0644);
    }
    // Made writable again, the same save goes through.
    EXPECT_EQ(call(write_config, "work.cfg"), 1);
    EXPECT_NE(contents("work.cfg"), old_config);
}
