// The configuration file: its exact bytes, what a load takes from it and
// refuses, the save and load dialogs, and a configuration named at start.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/installation.h"
#include "core/review_mode.h"
#include "files/config_file.h"
#include "files/definition_text.h"
#include "files/file_names.h"
#include "platform/sim/machine.h"
#include "platform/text.h"
#include "review/positions.h"
#include "review/window_table.h"
#include "speech/beeper.h"
#include "speech/brought_in.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"
#include "windows/monitor.h"
#include "windows/new_text.h"

namespace {

// mkdtemp fills in the X's in place, so the pattern must be a writable array and not a literal;
// the returned pointer is copied into a string before the array goes out of scope.
std::string temp_dir() {
    char pattern[] = "/tmp/orvo_config_XXXXXX";
    return mkdtemp(pattern);
}

// Binary mode keeps CR LF pairs and zero bytes as they are on disk. A file that cannot be opened
// yields an empty string, so a missing file and an empty one look alike here; exists() tells them
// apart.
std::string file_contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is flushed and closed at the end of the statement, so a load that follows
// sees the whole file. An existing file is replaced, not appended to.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads an unsigned little-endian number of up to four bytes: 0x55 0x01 at offset 708 gives 0x55 |
// 0x01 << 8 = 0x0155. at() throws if the field runs past the end of the string.
uint32_t number_at(const std::string& bytes, size_t offset, size_t size) {
    uint32_t v = 0;
    // The cast to uint8_t comes first because a plain char may be signed: 0xFE would otherwise
    // widen to 0xFFFFFFFE and set all the higher bits.
    for (size_t i = 0; i < size; i++) v |= (uint32_t)(uint8_t)bytes.at(offset + i) << (8 * i);
    return v;
}

// Gives every stored setting a value of its own.
void distinct_settings() {
    copy_text(config_description, sizeof config_description, "my desk");
    // Every window, window 0 included, spans rows 1 to 25 and columns 1 to 80. Window 0 must keep
    // these bounds, because a load refuses a file that redefines it, and most tests load what is
    // saved from here.
    for (size_t i = 0; i < window_count; i++) window_table[i] = ScreenWindow{1, 25, 1, 80, 3, 4, 0, 0, 0, 0, 0};
    window_table[7].top = 9;
    window_table[50].size = 0x1234;
    key_echo = 0x0304;
    screen_write_echo = 0x0506;
    current_window = 12;
    current_bank = 2;
    speech_rate = 0x0155;
    reader_mode = 1;
    tracking_period = 6;
    monitor_period = 8;
    beep_pitch = 0x11223344;
    // A negative value shows that all four bytes are stored: it is expected in the file as
    // 0xFFFFFFFE.
    beep_length = -2;
    beep_separation = 77;
    markers.marker[0] = ScreenMarker{5, 6};
    markers.marker[25] = ScreenMarker{24, 79};
    current_synth = synth_accent_mini;
}

// The accent mini slot made to speak like the other one on COM1, so that
// messages read the same whichever slot a load selects.
void second_definition() {
    synth_definitions[synth_accent_mini] = synth_definitions[synth_other];
    copy_text(synth_definitions[synth_accent_mini].name, 16, "second");
}

// Each test gets a fresh machine whose file system is a new temporary directory, with the program
// already started. The helpers run the code under test inside that program and return its result,
// and said() gives what was spoken meanwhile.
struct ConfigFileTest : ::testing::Test {
    sim::Machine m;
    std::string dir;
    void SetUp() override {
        // The sandbox has to be set before the start, so that the program's file accesses land in
        // this directory. The output is cleared last, so that the start's own announcements do not
        // show up in said().
        dir = temp_dir();
        m.set_sandbox(dir);
        m.start_orvo("other 1");
        click_on_stop = 0;
        second_definition();
        m.clear_output();
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
    std::string contents(const std::string& name) { return file_contents(dir + "/" + name); }
    void write(const std::string& name, const std::string& bytes) { write_file(dir + "/" + name, bytes); }
    bool exists(const std::string& name) {
        struct stat st;
        return stat((dir + "/" + name).c_str(), &st) == 0;
    }
    uint16_t save_as(const char* name) {
        // 9 is neither of the results the tests expect, 0 or 1, so a call that never ran cannot
        // pass for a success or a refusal.
        uint16_t r = 9;
        m.run_in_program([&] { r = write_config(name); });
        return r;
    }
    // A load as the disk menu runs it (with the question), keys queued first.
    uint16_t load_from_menu(const char* name, const std::vector<std::string>& keys) {
        // The keys have to be waiting before the program runs, since nothing can be typed once
        // run_in_program has begun.
        for (const std::string& k : keys) m.key(k);
        m.clear_output();
        uint16_t r = 9;
        m.run_in_program([&] {
            // A nonzero depth is what makes load_config ask about the synthesizer data. At depth
            // 0, as in the tests that call it directly, it asks nothing and takes that data too.
            // The depth goes back to 0 afterwards, so later calls are not affected.
            review_loop_depth = 1;
            r = load_config(name);
            review_loop_depth = 0;
        });
        return r;
    }
    // Runs any dialog that returns a result, with its answers queued first. It leaves
    // review_loop_depth alone, so a caller that expects the load question must set the depth
    // inside f.
    template <typename F>
    uint16_t dialog(const std::vector<std::string>& keys, F f) {
        for (const std::string& k : keys) m.key(k);
        m.clear_output();
        uint16_t r = 9;
        m.run_in_program([&] { r = f(); });
        return r;
    }
    // Serial port 0 is COM1, where both definition slots speak after second_definition().
    std::string said() { return m.serial_output(0); }
};

// Spoken before the file is opened, so it comes ahead of each result or error message in a load
// from the menu.
const std::string question =
    "If you want to load synthesizer dependent data, type y, for yes. otherwise, it will not be loaded. \r ";

}  // namespace

// Pins the file layout to absolute offsets. A round trip alone would not notice two fields swapped
// in both the writer and the reader; this test would, because the settings differ from each other.
TEST_F(ConfigFileTest, EveryFieldIsStoredAtItsOffset) {
    distinct_settings();
    caps_marking = 1;
    punctuation_names = 0x0102;
    EXPECT_EQ(save_as("layout.cfg"), 1);
    EXPECT_EQ(said(), " File saved. \r ");
    const std::string f = contents("layout.cfg");
    ASSERT_EQ(f.size(), (size_t)config_file_size);
    struct Field {
        size_t offset, size;
        uint32_t value;
    };
    // The offsets follow from the sizes: 51 windows of 12 bytes from 84 end at 696, and 26 markers
    // of 2 bytes from 726 end at 778, which puts marker 25 at 726 + 25 * 2 = 776. The slot number
    // at 778 is 0 for the accent mini, and its 364-byte definition runs from 780 to the trailer at
    // 1144.
    const Field fields[] = {
        {0, 2, 1},          {2, 2, 8},          {696, 2, 1},        {698, 2, 0x0102},     {700, 2, 0x0304},
        {702, 2, 0x0506},   {704, 2, 12},       {706, 2, 2},        {708, 2, 0x0155},     {710, 2, 1},
        {712, 1, 6},        {713, 1, 8},        {714, 4, 0x11223344}, {718, 4, 0xFFFFFFFE}, {722, 4, 77},
        {726, 1, 5},        {727, 1, 6},        {776, 1, 24},       {777, 1, 79},
        {778, 2, 0},        {1144, 2, 255},
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(field.offset);
        EXPECT_EQ(number_at(f, field.offset, field.size), field.value);
    }
    // Length 8 takes in the terminating zero, so the text is known to end there; the next check
    // compares the whole 80-byte buffer, with whatever follows the zero.
    EXPECT_EQ(f.substr(4, 8), std::string("my desk", 8));
    EXPECT_EQ(f.substr(4, 80), std::string(config_description, 80));
    EXPECT_EQ(f.substr(84, 612), std::string((const char*)window_table, 612));
    // The first byte of window 7, at 84 + 84 = 168, is its top row.
    EXPECT_EQ(f[84 + 7 * 12], 9);
    EXPECT_EQ(f.substr(780, 364), std::string((const char*)&synth_definitions[synth_accent_mini], 364));
}

// Saves, changes the settings, loads and saves again: if the two files are equal byte for byte,
// every stored field that was changed has come back, without naming each one.
TEST_F(ConfigFileTest, ALoadPutsBackWhatWasSaved) {
    distinct_settings();
    save_as("a.cfg");
    const std::string saved = contents("a.cfg");
    // Other values everywhere, the definition slot included.
    copy_text(config_description, sizeof config_description, "changed");
    window_table[7].top = 1;
    punctuation_names = 0;
    current_window = 0;
    current_bank = 0;
    beep_pitch = 5;
    monitor_period = 1;
    markers.marker[25] = ScreenMarker{1, 1};
    // A wrong port in the slot shows that the definition itself is restored and not just the
    // choice of slot. The success message is then expected on COM1, the port that was saved.
    synth_definitions[synth_accent_mini].port = 3;
    current_synth = synth_other;
    m.clear_output();
    uint16_t r = 9;
    m.run_in_program([&] { r = load_config("a.cfg"); });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(said(), " File red successfully. \r ");
    EXPECT_EQ(current_synth, synth_accent_mini);
    save_as("b.cfg");
    EXPECT_EQ(contents("b.cfg"), saved);
}

// The error number is the position of the field in the file, counted from 1: the first word is 1,
// the description 3, the window table 4, the markers 18, the slot number 19 and the definition 20.
// The load must name the first field that is not complete.
TEST_F(ConfigFileTest, AShortFileFailsAtTheFieldItEndsIn) {
    distinct_settings();
    save_as("full.cfg");
    const std::string full = contents("full.cfg");
    current_synth = synth_other;
    const SynthDefinition other = synth_definitions[synth_other];
    const SynthDefinition mini = synth_definitions[synth_accent_mini];
    struct Case {
        size_t length;
        const char* answer;
        uint16_t result;
        int error;  // 0: success
    };
    // Each length stops at or just before a field's end. With 83 bytes the description, bytes 4 to
    // 83, lacks its last one: error 3. With 713 the one-byte monitor period at offset 713 is
    // absent: error 14. With 778 the slot number is absent, which matters only after a yes. 1144
    // bytes lack only the trailer, and that is accepted.
    const Case cases[] = {
        {778, "n", 1, 0},  {778, "y", 0, 19}, {778, "Y", 0, 19}, {1143, "y", 0, 20}, {1144, "y", 1, 0},
        {0, "y", 0, 1},    {3, "n", 0, 2},    {83, "n", 0, 3},   {695, "n", 0, 4},   {713, "n", 0, 14},
        {777, "n", 0, 18}, {779, "y", 0, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.answer);
        // The 1144-byte case succeeds and selects the accent mini, so the choice has to be put
        // back before the next case.
        current_synth = synth_other;
        synth_definitions[synth_other] = other;
        write("cut.cfg", full.substr(0, c.length));
        EXPECT_EQ(load_from_menu("cut.cfg", {c.answer}), c.result);
        std::string message = c.error ? " Error " + std::to_string(c.error) + " reading file, cut.cfg. "
                                      : std::string(" File red successfully. \r ");
        EXPECT_EQ(said(), question + message);
        // The one case left out is the successful load with the synthesizer data. The 778-byte
        // load answered with n also succeeds, yet must leave the slots and the choice as they
        // were.
        if (c.length < 1144) {
            // The definition was not read, or not whole (error 20): both
            // slots and the choice stay.
            EXPECT_EQ(current_synth, synth_other);
            EXPECT_EQ(std::memcmp(&synth_definitions[synth_other], &other, sizeof other), 0);
            EXPECT_EQ(std::memcmp(&synth_definitions[synth_accent_mini], &mini, sizeof mini), 0);
        }
    }
    // Nothing is taken from a file that fails, not even the fields before
    // the failing one.
    monitor_period = 1;
    // 714 bytes hold the monitor period, 8 at offset 713, and end before the beep pitch. A reader
    // that stored fields as it went would have changed the 1 to 8.
    write("cut.cfg", full.substr(0, 714));
    load_from_menu("cut.cfg", {"y"});
    EXPECT_EQ(monitor_period, 1);
}

// Each case alters one or two bytes of a good file, so the altered field is the only reason for a
// refusal. The error number is that of the field, the same as for a file cut short there.
TEST_F(ConfigFileTest, ValuesThatWouldIndexATableAreRefused) {
    distinct_settings();
    save_as("good.cfg");
    const std::string good = contents("good.cfg");
    current_window = 3;
    current_bank = 1;
    current_synth = synth_other;
    const SynthDefinition mini = synth_definitions[synth_accent_mini];
    struct Case {
        const char* what;
        size_t offset;
        std::string bytes;
        int error;
    };
    // Strings with a zero byte are given their length, as the constructor would otherwise stop at
    // the zero. In a 12-byte window, bytes 0 to 3 are top, bottom, left and right: 0x1a puts the
    // bottom at row 26, and 0x50 0x01 makes a window from column 80 to column 1. Slot 256 is
    // stored as 0x00 0x01, so a check of the low byte alone would take it for slot 0.
    const Case cases[] = {
        {"a window below the screen", 84 + 7 * 12 + 1, std::string("\x1a", 1), 4},
        {"a window ending left of its start", 84 + 50 * 12 + 2, std::string("\x50\x01", 2), 4},
        {"window 51", 704, std::string("\x33\x00", 2), 9},
        {"bank 5", 706, std::string("\x05\x00", 2), 10},
        {"synthesizer slot 2", 778, std::string("\x02\x00", 2), 19},
        {"synthesizer slot 256", 778, std::string("\x00\x01", 2), 19},
        {"marker row 0", 726, std::string("\x00\x01", 2), 18},
        {"marker row 26", 728, std::string("\x1a\x01", 2), 18},
        {"marker column 81", 777, std::string("\x51", 1), 18},
        {"reader mode 3", 710, std::string("\x03\x00", 2), 12},
        // The full screen is never redefined, not even to a smaller window
        // or a monitored one.
        {"window 0 ending on row 12", 84 + 1, std::string("\x0c", 1), 4},
        {"window 0 starting in column 2", 84 + 2, std::string("\x02", 1), 4},
        {"window 0 monitored", 84 + 6, std::string("\x01\x05", 2), 4},
        {"window 0 tracking a bar", 84 + 7, std::string("\x70", 1), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        bad.replace(c.offset, c.bytes.size(), c.bytes);
        write("bad.cfg", bad);
        EXPECT_EQ(load_from_menu("bad.cfg", {"y"}), 0);
        EXPECT_EQ(said(), question + " Error " + std::to_string(c.error) + " reading file, bad.cfg. ");
        // Not even the fields before the refused one are taken.
        EXPECT_EQ(current_window, 3);
        EXPECT_EQ(current_bank, 1);
        EXPECT_EQ(window_table[0].bottom, 25);
        EXPECT_EQ(window_table[0].monitored, 0);
        EXPECT_EQ(current_synth, synth_other);
        // Looks at the whole table and not just the altered window, since a partly copied table
        // would show up in any entry.
        for (const ScreenWindow& w : window_table) EXPECT_TRUE(w.bottom <= 25 && w.left <= w.right);
        // Puts the two values back so that one failing case does not make the following ones fail
        // as well.
        current_window = 3;
        current_bank = 1;
    }
    // The definition of a refused slot is never read into any slot.
    EXPECT_EQ(std::memcmp(&synth_definitions[synth_accent_mini], &mini, sizeof mini), 0);
}

// rate_max is 99 in the file and 15 in memory, which shows whether the definition was read. An n
// takes the other settings only, Escape gives up the load altogether, and y takes everything.
TEST_F(ConfigFileTest, TheLoadQuestionDecidesOnTheSynthesizerData) {
    distinct_settings();  // the accent mini slot chosen
    synth_definitions[synth_accent_mini].rate_max = 99;
    save_as("s.cfg");
    synth_definitions[synth_accent_mini].rate_max = 15;
    current_synth = synth_other;
    speech_rate = 0;

    EXPECT_EQ(load_from_menu("s.cfg", {"n"}), 1);
    EXPECT_EQ(speech_rate, 0x0155);
    EXPECT_EQ(current_synth, synth_other);
    EXPECT_EQ(synth_definitions[synth_accent_mini].rate_max, 15);

    speech_rate = 0;
    EXPECT_EQ(load_from_menu("s.cfg", {"Escape"}), 0);
    // Only the question is heard: after Escape there is neither an error nor a success message.
    EXPECT_EQ(said(), question);
    EXPECT_EQ(speech_rate, 0);

    EXPECT_EQ(load_from_menu("s.cfg", {"y"}), 1);
    EXPECT_EQ(current_synth, synth_accent_mini);
    EXPECT_EQ(synth_definitions[synth_accent_mini].rate_max, 99);

    // The question is asked even for a file that does not exist, because the file is opened only
    // after the answer.
    EXPECT_EQ(load_from_menu("none.cfg", {"y"}), 0);
    EXPECT_EQ(said(), question + " Unable to open file, none.cfg. ");
}

// The typed name gets the path prefix and the extension for a configuration: work becomes
// C:\TOOLS\work.cfg, found in the sandbox as TOOLS/work.cfg. config_name still holds what was
// typed, so the next dialog offers just that.
TEST_F(ConfigFileTest, SaveDialogStoresTheCompletedNameAndKeepsTheTypedOne) {
    mkdir((dir + "/TOOLS").c_str(), 0755);
    copy_text(path_prefix, path_prefix_size, "C:\\TOOLS\\");
    // The first Return ends the name, c picks the whole configuration, and the last Return keeps
    // the current description.
    EXPECT_EQ(dialog({"w", "o", "r", "k", "Return", "c", "Return"}, save_menu), 1);
    EXPECT_STREQ(config_name, "work");
    EXPECT_EQ(contents("TOOLS/work.cfg").size(), (size_t)config_file_size);
    const std::string s = said();
    const char* in_order[] = {
        " The current file name is, ",
        "Press return to use this name or type in a new one.",
        " Type S, to save a synthesizer definition, or C, to save the entire configuration. ",
        " The current description of this configuration is Orvo version . ",
        "Enter a new description, press return to keep this one, or hit escape to cancel.\r",
        " File saved. ",
    };
    size_t at = 0;
    for (const char* text : in_order) {
        SCOPED_TRACE(text);
        // Each search starts where the previous text was found, so the prompts must come in this
        // order; a prompt spoken too early is reported as not found.
        size_t found = s.find(text, at);
        ASSERT_NE(found, std::string::npos);
        at = found;
    }

    // The text form goes to the name as typed, in the current directory.
    EXPECT_EQ(dialog({"Return", "s"}, save_menu), 1);
    // The 14 characters cover the first field, its ending of backslash, CR and LF, and the start
    // of the second field.
    EXPECT_EQ(contents("work").substr(0, 14), "other\\\r\n Orvo ");
}

TEST_F(ConfigFileTest, SaveDialogCancelsAtEitherAnswer) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"escape at the name", {"Escape"}},
        // Escape at the question is an ordinary key: the description follows.
        {"escape at the description", {"Return", "Escape", "Escape"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dialog(c.keys, save_menu), 0);
        const std::string s = said();
        // 17 is the length of the message with its carriage return and outer spaces, so nothing
        // may be spoken after it.
        EXPECT_EQ(s.substr(s.size() - 17), " Save aborted. \r ");
        // Only the three-key case gets as far as the description, so the number of keys tells
        // whether that prompt should have been heard.
        EXPECT_EQ(s.find(" The current description") != std::string::npos, c.keys.size() == 3);
        EXPECT_FALSE(exists("orvo.cfg"));
    }
    // The directory is never created, so opening the file fails after all the questions are
    // answered. The message gives the completed name, prefix included.
    copy_text(path_prefix, path_prefix_size, "C:\\NODIR\\");
    EXPECT_EQ(dialog({"Return", "c", "Return"}, save_menu), 0);
    EXPECT_NE(said().find(" Unable to open file, C:\\NODIR\\orvo.cfg. "), std::string::npos);
}

// Loads a good file and a missing one. Both must switch off the three reading modes, speak the
// result, restart the synthesizer and end with the description in force: the loaded one, or the
// old one when nothing was read.
TEST_F(ConfigFileTest, LoadDialogRestartsTheSynthesizerWhateverTheResult) {
    distinct_settings();
    copy_text(config_description, sizeof config_description, "kitchen");
    current_synth = synth_other;
    save_as("orvo.cfg");
    copy_text(config_description, sizeof config_description, "before");
    const std::string init = " Orvo and other synthesizer, ready.\r";
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        uint16_t result;
        const char* message;
        const char* description;
    };
    // The n answers the question about synthesizer data, so the slot and the expected init text
    // stay the same in both cases.
    const Case cases[] = {
        {"a whole configuration", {"Return", "c", "n"}, 1, " File red successfully. ", "kitchen"},
        {"a missing file", {"x", "Return", "c", "n"}, 0, " Unable to open file, x.cfg. ", "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        copy_text(config_name, sizeof config_name, "orvo.cfg");
        copy_text(config_description, sizeof config_description, "before");
        monitoring_enabled = tracking_enabled = bar_relative_reading = 1;
        uint16_t r = dialog(c.keys, [] {
            review_loop_depth = 1;
            uint16_t result = load_menu();
            review_loop_depth = 0;
            return result;
        });
        EXPECT_EQ(r, c.result);
        // All three flags were set to 1 just before, so a sum of 0 means that each one was
        // cleared.
        EXPECT_EQ(monitoring_enabled + tracking_enabled + bar_relative_reading, 0);
        const std::string s = said();
        size_t message = s.find(c.message);
        ASSERT_NE(message, std::string::npos);
        // The search starts at the result message, so an init text sent before it does not count
        // as the restart.
        EXPECT_NE(s.find(init, message), std::string::npos);
        // The 2 is for the carriage return and space that follow the description, which has to be
        // the last thing spoken.
        EXPECT_EQ(s.substr(s.size() - std::strlen(c.description) - 2), std::string(c.description) + "\r ");
    }
    EXPECT_EQ(dialog({"Escape"}, load_menu), 0);
    EXPECT_EQ(said().substr(said().size() - 17), " Load aborted. \r ");
}

// Builds a definition text of 28 fields, each ended by a backslash, CR and LF. Field 0 is the
// name, field 1 the init text and field 10 the port. The name mini is used as typed, without an
// extension, unlike a configuration's.
TEST_F(ConfigFileTest, LoadDialogTakesADefinitionTextUnderS) {
    std::vector<std::string> lines(28, "");
    lines[0] = "printer";
    lines[1] = "hello printer";
    lines[3] = "\r";
    lines[10] = "6";
    std::string text;
    for (const std::string& line : lines) text += line + "\\\r\n";
    write("mini", text);
    EXPECT_EQ(dialog({"m", "i", "n", "i", "Return", "s"}, load_menu), 1);
    // The current slot now names port 6: LPT3 gets the init text.
    EXPECT_STREQ(synth_definitions[synth_other].name, "printer");
    // Printer outputs count from 0, so LPT3 is number 2.
    EXPECT_NE(m.printer_output(2).find("hello printer"), std::string::npos);
}

// A save's questions and its writing, a load's questions and its reading of
// a definition, are brought in one after the other: when the second cannot
// be, nothing is written or taken, and the user hears why and the error tone.
TEST_F(ConfigFileTest, TheSecondGroupOfASaveOrALoadRefusedChangesNothing) {
    std::vector<std::string> lines(28, "");
    lines[0] = "printer";
    std::string text;
    for (const std::string& line : lines) text += line + "\\\r\n";
    write("mini", text);
    copy_text(config_name, sizeof config_name, "mini");
    const std::string name = synth_definitions[synth_other].name;
    struct Case {
        const char* what;
        OverlayGroup refused;
        std::vector<std::string> keys;
        uint16_t (*run)();
        size_t tones;  // the error tone; after a load, the restarted synthesizer's rate tone too
    };
    const Case cases[] = {
        {"configuration save", overlay_write, {"Return", "c", "Return"}, save_menu, 1},
        {"definition save", overlay_write, {"Return", "s"}, save_menu, 1},
        {"definition load", overlay_definition, {"Return", "s"}, load_menu, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mask has one bit for each overlay group, so only the second group is refused; the
        // questions, asked before it is needed, must still be heard.
        m.refused_groups = 1u << c.refused;
        EXPECT_EQ(dialog(c.keys, c.run), 0);
        const std::string s = said();
        EXPECT_NE(s.find(" Type S, to "), std::string::npos) << "the questions were not asked";
        EXPECT_NE(s.find(overlay_failure_text), std::string::npos);
        EXPECT_EQ(m.tones().size(), c.tones);
        // The same name serves both kinds of save: the definition would go over mini itself and
        // the configuration into mini.cfg. Neither file may change or appear.
        EXPECT_EQ(contents("mini"), text);
        EXPECT_FALSE(exists("mini.cfg"));
        EXPECT_EQ(synth_definitions[synth_other].name, name);
    }
    m.refused_groups = 0;
    // The same keys and file succeed once the group is allowed again, which shows that the refusal
    // alone caused the failures above.
    EXPECT_EQ(dialog({"Return", "s"}, load_menu), 1);
    EXPECT_STREQ(synth_definitions[synth_other].name, "printer");
}

// Each block has a machine of its own, destroyed before the next starts, and only the directory
// carries over. What the second machine knows of the settings therefore comes from the file.
TEST(ConfigAtStart, ANamedConfigurationIsLoadedSilentlyOrRefusesTheStart) {
    const std::string dir = temp_dir();
    {
        sim::Machine m;
        m.set_sandbox(dir);
        m.start_orvo("other 1");
        distinct_settings();
        // second_definition() is not called here, so the accent mini slot is saved with its own
        // definition, on LPT3. That is why the next block looks at printer output 2 and not at
        // COM1.
        m.run_in_program([] { write_config("setup.cfg"); });
    }
    {
        sim::Machine m;
        m.set_sandbox(dir);
        EXPECT_EQ(m.start_orvo("setup"), sim::ProgramState::resident);
        EXPECT_EQ(m.console().substr(0, 30), "Now loading file setup.cfg. \r\n");
        // The extension is added for opening the file only; the name kept is the one given on the
        // command line.
        EXPECT_STREQ(config_name, "setup");
        EXPECT_EQ(current_synth, synth_accent_mini);
        EXPECT_EQ(beep_pitch, 0x11223344);
        EXPECT_EQ(cell_speech_muted, 0);
        // Nothing of the load is heard; the accent mini on LPT3 gets its init text.
        EXPECT_EQ(m.printer_output(2).find("File red"), std::string::npos);
        EXPECT_NE(m.printer_output(2).find("Orvo and accent mini, ready."), std::string::npos);
    }
    // Ten bytes end inside the description, which needs bytes 4 to 83, so the load cannot succeed
    // and the program must not stay resident.
    write_file(dir + "/short.cfg", std::string(10, '\0'));
    {
        sim::Machine m;
        m.set_sandbox(dir);
        EXPECT_EQ(m.start_orvo("short"), sim::ProgramState::exited);
        EXPECT_EQ(m.console(),
                  "Now loading file short.cfg. \r\n\aUnable to load file short.cfg.  ORVO IS NOT NOW RUNNING!\r\n");
    }
    {
        // The name as typed is kept for the dialogs: one that does not fit is refused.
        sim::Machine m;
        m.set_sandbox(dir);
        const std::string name51(51, 'n');
        EXPECT_EQ(m.start_orvo(name51), sim::ProgramState::exited);
        // There is no "Now loading" line: the length is checked before any file is tried.
        EXPECT_EQ(m.console(), "\r\nFile name " + name51 + " is too long.  ORVO IS NOT NOW RUNNING!\r\n");
    }
    std::system(("rm -rf " + dir).c_str());
}

// Writing the text form under a configuration's name would destroy the configuration, so only y or
// Y goes ahead. Any other key tried here, Return included, aborts and leaves the file byte for
// byte as it was.
TEST_F(ConfigFileTest, TheTextFormGoesOverAConfigurationOnlyAfterAYes) {
    // The default answer is the configuration's own name.
    save_as("orvo.cfg");
    const std::string config = contents("orvo.cfg");
    const std::string asked =
        " orvo.cfg is a configuration file. To replace it with the synthesizer definition, type y, for yes. ";
    struct Case {
        const char* key;
        uint16_t result;
    };
    const Case cases[] = {{"n", 0}, {"Escape", 0}, {"Return", 0}, {"y", 1}, {"Y", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A yes replaces the file with the text form, so the configuration is written afresh for
        // each case; without that the second yes would meet no question.
        write("orvo.cfg", config);
        copy_text(config_name, sizeof config_name, "orvo.cfg");
        EXPECT_EQ(dialog({"Return", "s", c.key}, save_menu), c.result);
        const std::string s = said();
        EXPECT_NE(s.find(asked), std::string::npos);
        if (c.result) {
            EXPECT_EQ(contents("orvo.cfg").substr(0, 8), "other\\\r\n");
        } else {
            EXPECT_EQ(s.substr(s.size() - 17), " Save aborted. \r ");
            EXPECT_EQ(contents("orvo.cfg"), config);
        }
    }
    // Over a file that is not a configuration (the text form now) nobody asks.
    EXPECT_EQ(dialog({"Return", "s"}, save_menu), 1);
    EXPECT_EQ(said().find(" is a configuration file."), std::string::npos);
}

// Under S the file is read as a definition text, whatever its name. The refusal must leave the
// slot untouched in every byte, so that the restart which follows still has a usable definition.
TEST_F(ConfigFileTest, ADefinitionLoadedFromAConfigurationIsRefusedAndSpeechGoesOn) {
    save_as("orvo.cfg");
    const SynthDefinition before = synth_definitions[synth_other];
    copy_text(config_name, sizeof config_name, "orvo.cfg");
    EXPECT_EQ(dialog({"Return", "s"}, load_menu), 0);
    EXPECT_EQ(std::memcmp(&synth_definitions[synth_other], &before, sizeof before), 0);
    const std::string s = said();
    size_t refused = s.find(" Error 1 reading file, orvo.cfg. ");
    ASSERT_NE(refused, std::string::npos);
    // The synthesizer restarts with the definition it had, and speaks.
    EXPECT_NE(s.find(" Orvo and other synthesizer, ready.\r", refused), std::string::npos);
}

// check_config_image returns 0 for a good image or else the number of the field at fault, and
// with_synth stands for the answer to the load question.
TEST_F(ConfigFileTest, TheWholeFileCheckWorksOnAnImageInMemory) {
    // What a host tool checks without DOS: the same answers a load gives.
    distinct_settings();
    save_as("image.cfg");
    const std::string good = contents("image.cfg");
    struct Case {
        const char* what;
        size_t offset;
        std::string bytes;
        size_t length;
        bool with_synth;
        uint16_t error;
    };
    // An offset of 0 with an empty string changes nothing, so those cases test the length alone. A
    // length of 50 ends in the description, error 3, and 1000 ends in the definition at 780 to
    // 1143, error 20. 0x28 at 84 + 3 makes window 0 end in column 40.
    const Case cases[] = {
        {"the whole file", 0, "", 1148, true, 0},
        {"without its trailer", 0, "", 1144, true, 0},
        {"the part before the synthesizer, without it", 0, "", 778, false, 0},
        {"that part, asked with it", 0, "", 778, true, 19},
        {"nothing", 0, "", 0, false, 1},
        {"cut in the description", 0, "", 50, false, 3},
        {"cut in the definition", 0, "", 1000, true, 20},
        {"window 0 redefined", 84 + 3, std::string("\x28", 1), 1148, true, 4},
        {"window 12 off the screen", 84 + 12 * 12, std::string("\x00", 1), 1148, true, 4},
        {"bank 7", 706, std::string("\x07\x00", 2), 1148, true, 10},
        {"slot 2, not asked for", 778, std::string("\x02\x00", 2), 778, false, 0},
        {"slot 2", 778, std::string("\x02\x00", 2), 1148, true, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image = good;
        image.replace(c.offset, c.bytes.size(), c.bytes);
        // The image keeps all its bytes and only the length passed is shorter, so the check must
        // go by that length and not by what happens to lie beyond it.
        EXPECT_EQ(check_config_image((const uint8_t*)image.data(), (uint16_t)c.length, c.with_synth), c.error);
    }
}

// The reading of new text rides in the trailer's second word: saved and
// loaded, while files written before it (0 there) or without a trailer load
// as they did, with it off.
TEST_F(ConfigFileTest, TheNewTextSwitchIsKeptInTheTrailer) {
    new_text_reading = 1;
    ASSERT_EQ(save_as("on.cfg"), 1);
    const std::string on = contents("on.cfg");
    ASSERT_EQ(on.size(), (size_t)config_file_size);
    EXPECT_EQ(number_at(on, 1144, 2), 255u);
    EXPECT_EQ(number_at(on, 1146, 2), 1u);
    new_text_reading = 0;
    ASSERT_EQ(save_as("off.cfg"), 1);
    EXPECT_EQ(number_at(contents("off.cfg"), 1146, 2), 0u);
    // The first 1146 bytes are equal, so the switch affects the last word and no other field.
    EXPECT_EQ(contents("off.cfg").substr(0, 1146), on.substr(0, 1146)) << "nothing else differs";

    struct Case {
        const char* what;
        std::string bytes;
        uint8_t before, after;
    };
    // The starting value is the opposite of the expected one in every case, so a load that left
    // the switch alone would fail. The bytes 0x02 0x80 form 0x8002, where bit 0 is clear: only
    // that bit turns the reading on, and the others are ignored without refusing the file.
    const Case cases[] = {
        {"saved on", on, 0, 1},
        {"saved off", contents("off.cfg"), 1, 0},
        {"no trailer", on.substr(0, 1144), 1, 0},
        {"another bit set in the word", on.substr(0, 1146) + std::string("\x02\x80", 2), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("t.cfg", c.bytes);
        new_text_reading = c.before;
        uint16_t r = 9;
        m.run_in_program([&] { r = load_config("t.cfg"); });
        EXPECT_EQ(r, 1);
        EXPECT_EQ(new_text_reading, c.after);
    }
}
