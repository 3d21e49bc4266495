// Dialog input: one key, an edited answer with a spoken prompt, and file
// names completed with the path and a default extension.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "platform/sim/machine.h"
#include "speech/line_input.h"
#include "speech/speech_state.h"

namespace {

// Each test gets its own simulated machine with Orvo started on it. Keys are queued first; the
// call then runs inside run_in_program and takes them, and the test checks the returned pointer,
// the caller's buffer, the tones or the serial output.
struct LineInputTest : ::testing::Test {
    sim::Machine m;
    void SetUp() override {
        m.start_orvo("other 1");
        // Without the stop click, the tones left are line_input's own.
        click_on_stop = 0;
        m.clear_output();
    }
};

struct EditCase {
    const char* what;
    const char* initial;  // the default answer
    // Characters allowed, terminator not counted: with 4, the keys 5 6 7 8 9 leave "5678" and the
    // 9 sounds the tone. The caller's buffer needs one byte more.
    uint16_t max_length;
    std::vector<std::string> keys;
    bool accepted;
    std::string answer;  // the caller's buffer afterwards
    size_t tones;
};

// The first key decides about the default: a character drops it ("12", then 7 and 8, gives "78"),
// while Backspace keeps it for editing ("123" becomes "12", then "129"). Ctrl+M carries the same
// character 13 as Return but is stored, so the key ends the answer, not the character.
const EditCase edit_cases[] = {
    {"Enter first keeps the default", "12", 10, {"Return"}, true, "12", 0},
    {"PgDn accepts like Enter", "12", 10, {"Next"}, true, "12", 0},
    {"Escape cancels", "12", 10, {"3", "Escape"}, false, "12", 0},
    {"PgUp cancels like Escape", "12", 10, {"3", "Prior"}, false, "12", 0},
    {"the first character replaces the default", "12", 10, {"7", "8", "Return"}, true, "78", 0},
    {"Backspace first edits the default", "123", 10, {"BackSpace", "9", "Return"}, true, "129", 0},
    {"Left is Backspace", "123", 10, {"Left", "Left", "9", "Return"}, true, "19", 0},
    {"Backspace on an empty answer sounds a tone", "1", 10, {"BackSpace", "BackSpace", "Return"}, true, "", 1},
    {"Home empties the answer", "abc", 10, {"Home", "x", "Return"}, true, "x", 0},
    {"Home then Enter gives an empty answer", "abc", 10, {"Home", "Return"}, true, "", 0},
    {"a full answer refuses with a tone", "12", 4, {"5", "6", "7", "8", "9", "Return"}, true, "5678", 1},
    {"control characters are stored", "", 10, {"a", "ctrl+m", "ctrl+bracketleft", "Return"}, true, "a\r\x1b", 0},
    {"a key without a character is refused and keeps the default", "12", 10, {"F1", "Up", "Return"}, true, "12", 2},
    {"a key without a character is refused mid-answer", "", 10, {"a", "Delete", "b", "Return"}, true, "ab", 1},
};

}  // namespace

TEST_F(LineInputTest, KeysEditTheAnswer) {
    for (const EditCase& c : edit_cases) {
        SCOPED_TRACE(c.what);
        char buffer[100];
        std::strcpy(buffer, c.initial);
        for (const std::string& k : c.keys) m.key(k);
        // Neither the buffer nor null, so a result left unset fails accepted and cancelled cases
        // alike.
        char* result = reinterpret_cast<char*>(1);
        // The cases share one machine, so tones of the previous case would be counted too.
        m.clear_output();
        m.run_in_program([&] { result = line_input(buffer, c.max_length, "Answer."); });
        EXPECT_EQ(result, c.accepted ? buffer : nullptr);
        EXPECT_EQ(std::string(buffer), c.answer);
        EXPECT_EQ(m.tones().size(), c.tones);
    }
}

TEST_F(LineInputTest, AnAnswerIsBoundedByTheEditBuffer) {
    char buffer[200] = "";
    for (int i = 0; i < 85; i++) m.key("x");
    m.key("Return");
    char* result = nullptr;
    // The caller allows 150 characters, but the edit buffer holds only line_input_max. Each
    // character typed beyond that sounds a tone.
    m.run_in_program([&] { result = line_input(buffer, 150, "Long."); });
    ASSERT_EQ(result, buffer);
    EXPECT_EQ(std::string(buffer), std::string(line_input_max, 'x'));
    // Needs a line_input_max of at most 85, or the unsigned difference wraps.
    EXPECT_EQ(m.tones().size(), 85u - line_input_max);
}

// Every prompt is spoken whole, however long, the longest of them (the
// configuration's description, 81 characters) too.
TEST_F(LineInputTest, PromptIsFormattedSpokenWholeAndFollowedByTheInstructions) {
    const std::string instructions = "Press return when finished or escape to cancel. \r ";
    struct Case {
        const char* format;
        const char* argument;
        std::string spoken_prompt;
    };
    const std::string ninety(90, 'p');
    const Case cases[] = {
        {"File name %s? ", "a.cfg", "File name a.cfg? "},
        {"%s", ninety.c_str(), ninety},
        {"Enter a new description, press return to keep this one, or hit escape to cancel.", nullptr,
         "Enter a new description, press return to keep this one, or hit escape to cancel."},
        {"%s and another, longer than a line of the screen, all of it spoken to its end.", ninety.c_str(),
         ninety + " and another, longer than a line of the screen, all of it spoken to its end."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        char buffer[10] = "";
        m.key("Return");
        m.clear_output();
        m.run_in_program([&] { line_input(buffer, 8, c.format, c.argument); });
        EXPECT_EQ(m.serial_output(0), c.spoken_prompt + "\r " + instructions);
    }
}

TEST_F(LineInputTest, GetKeyReadsThroughTheKeyboardServiceVector) {
    std::vector<uint16_t> requests;
    m.hook_vector(0x16, [&](Regs& r) { requests.push_back(r.ax()); });
    m.key("a");
    m.key("ctrl+f");
    std::vector<uint16_t> keys;
    m.run_in_program([&] {
        keys.push_back(get_key());
        keys.push_back(get_key());
    });
    // Scan code in the high byte, character in the low one: 1E and 61 for a, 21 and 06 for Ctrl+F.
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x1E61, 0x2106}));
    ASSERT_FALSE(requests.empty());
    // AH 0 is the BIOS read that waits for a key.
    EXPECT_EQ(requests.front(), 0x0000);
}

// A drive or directory in the name keeps the prefix away; a dot in the completed path, even one
// from the prefix as in V1.2, keeps the extension away. A result over 79 characters returns false
// and leaves the name as it was.
TEST(AddDefaultExtension, PrefixesBareNamesAndAddsAMissingExtension) {
    struct Case {
        const char* prefix;
        const char* name;
        const char* extension;
        bool completed;
        std::string result;
    };
    const std::string seventy(70, 'd');
    // Drive and root take 3 characters, the d's 66 and the closing backslash 1. With abcdef and
    // .cfg the total is 80, one too many.
    const std::string prefix_70 = "C:\\" + seventy.substr(4) + "\\";  // 70 characters, directory form
    const std::string long_prefix = prefix_70 + std::string(5, 'e');
    const Case cases[] = {
        {"C:\\TOOLS\\", "A:SETUP", ".cfg", true, "A:SETUP.cfg"},
        {"C:\\TOOLS\\", "work", ".cfg", true, "C:\\TOOLS\\work.cfg"},
        {"C:\\TOOLS\\", "work.txt", ".cfg", true, "C:\\TOOLS\\work.txt"},
        {"C:\\TOOLS\\", "sub\\work", ".hlp", true, "sub\\work.hlp"},
        {"C:\\V1.2\\", "work", ".cfg", true, "C:\\V1.2\\work"},
        {"", "orvo", ".hlp", true, "orvo.hlp"},
        // 70 + 5 + 4 = 79 characters: just fits.
        {prefix_70.c_str(), "abcde", ".cfg", true, prefix_70 + "abcde.cfg"},
        {prefix_70.c_str(), "abcdef", ".cfg", false, "abcdef"},
        {long_prefix.c_str(), "abcde", ".cfg", false, "abcde"},
        {long_prefix.c_str(), "ab.x", ".cfg", true, long_prefix + "ab.x"},
    };
    sim::Machine m;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " + " + c.name);
        std::strcpy(path_prefix, c.prefix);
        char name[file_name_size] = {};
        std::strcpy(name, c.name);
        EXPECT_EQ(add_default_extension(name, c.extension), c.completed);
        EXPECT_EQ(std::string(name), c.result);
    }
}

TEST(AddDefaultExtension, AnUnterminatedNameIsRefused) {
    sim::Machine m;
    path_prefix[0] = '\0';
    char name[file_name_size];
    // No zero byte in the whole array, so the name has no end to append at. The loop below checks
    // that not even a terminator was written.
    std::memset(name, 'n', sizeof name);
    EXPECT_FALSE(add_default_extension(name, ".cfg"));
    for (char c : name) EXPECT_EQ(c, 'n');
}
