// The synthesizer definition as a text file: the exact lines written, what
// a read of each line stores, and the files that cannot be opened.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/definition_text.h"
#include "platform/dos_calls.h"
#include "platform/sim/machine.h"
#include "speech/synth_definition.h"
#include "tests/resident_fixture.h"

namespace {

// Checks synthesizer definitions going out to text files and back, along with the field reader and
// the parser beneath the load. A test edits a record in synth_definitions or writes a file into
// the sandbox directory, then calls save or load, which select the slot through current_synth and
// run the real call inside the simulated program. Results are judged by the raw file bytes, a
// memcmp of whole records, and the messages on the serial port or console. current_synth keeps the
// last slot used, and the records change as loads succeed, so tests copy a record before the call
// that may alter it.
struct DefinitionTextTest : fixture::SandboxTest {
    std::string contents(const std::string& name) {
        // Binary mode keeps CR and LF as they are on disk, because the line ends are part of what
        // is compared.
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    uint16_t save(uint16_t slot, const char* name) {
        current_synth = slot;
        uint16_t r = 0;
        m.run_in_program([&] { r = save_definition_text(name); });
        return r;
    }
    uint16_t load(uint16_t slot, const char* name) {
        current_synth = slot;
        uint16_t r = 0;
        m.run_in_program([&] { r = load_definition_text(name); });
        return r;
    }
};

// The last value gets its three-byte end too, which the truncation cases rely on when they cut
// bytes off. Values are not escaped, so a backslash or NUL in one reaches the file unchanged.
std::string lines(const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& v : values) out += v + "\\\r\n";
    return out;
}

// Kept as a literal of its own because a hex escape takes in all the hex digits after it: "\x1bA3"
// would be read as one number, while ESC "A3" is an escape followed by two letters.
#define ESC "\x1b"

// The fields the text form leaves alone keep the destination's values.
SynthDefinition imported(const SynthDefinition& from, const SynthDefinition& into) {
    // Starts from the whole source record and puts the destination's seven fields back, copying
    // full arrays so that bytes behind a terminator match in a memcmp as well.
    SynthDefinition d = from;
    std::memcpy(d.spare_text_a, into.spare_text_a, sizeof d.spare_text_a);
    std::memcpy(d.spare_text_b, into.spare_text_b, sizeof d.spare_text_b);
    std::memcpy(d.spare_text_c, into.spare_text_c, sizeof d.spare_text_c);
    d.spare_word_a = into.spare_word_a;
    d.spare_word_b = into.spare_word_b;
    d.reserved_a = into.reserved_a;
    std::memcpy(d.reserved_b, into.reserved_b, sizeof d.reserved_b);
    return d;
}

}  // namespace

TEST_F(DefinitionTextTest, TheAccentMiniIsWrittenAsTwentyEightLines) {
    EXPECT_EQ(save(synth_accent_mini, "mini.syn"), 1);
    // An empty text still takes a line, as the seventeenth does here, because a field is known
    // only by its position. The CR inside the fourth value does not end it, having no backslash
    // before it.
    EXPECT_EQ(contents("mini.syn"),
              lines({"accent mini",
                     ESC "YX" ESC "YZ" ESC "A3" ESC "R9" ESC "=B" ESC "Op" ESC "=F  Orvo and accent mini, ready.",
                     ESC "=x", ".\r ", ESC "R4", ESC "R9", ESC "Rf", "226", ESC "V7", ESC "V5", "6", "0", "15",
                     "13", "1", ESC "R", "", ESC "+R", ESC "-R", "5", ESC "+A", ESC "-A", "0", ESC "=X",
                     ESC "+P", ESC "-P", ESC "+V", ESC "-V"}));
    EXPECT_EQ(m.console(), "");
}

TEST_F(DefinitionTextTest, NumbersAreWrittenSignedAndAFullTextIsRefused) {
    SynthDefinition& d = synth_definitions[synth_other];
    // As a signed 16-bit number 0xFFFF is -1, and that is how it has to appear in the file.
    d.rate_min = 0xFFFF;
    d.rate_step = 200;
    save(synth_other, "x.syn");
    std::string text = contents("x.syn");
    // The search includes the end of the line before and the end of this one, so that -1 must fill
    // a whole line and cannot match inside a longer value.
    EXPECT_NE(text.find("\\\r\n-1\\\r\n"), std::string::npos);
    EXPECT_NE(text.find("\\\r\n200\\\r\n"), std::string::npos);
    // Values no line can hold would not read back: the save refuses them at
    // their line and the file saved before stays.
    struct Case {
        const char* what;
        void (*change)(SynthDefinition&);
        int line;
    };
    const Case cases[] = {
        {"a name with no terminator", [](SynthDefinition& x) { std::memset(x.name, 'n', sizeof x.name); }, 1},
        {"a four-digit rate_max", [](SynthDefinition& x) { x.rate_max = 1000; }, 13},
        {"xon_xoff 10", [](SynthDefinition& x) { x.xon_xoff = 10; }, 23},
        {"a negative default rate", [](SynthDefinition& x) { x.default_rate = 0xFF9C; }, 14},  // -100
    };
    const SynthDefinition good = d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restoring the good record first leaves a single bad field per case, so the line number
        // spoken can only come from that field.
        d = good;
        c.change(d);
        m.clear_output();
        save(synth_other, "x.syn");
        EXPECT_EQ(m.serial_output(0), " Error " + std::to_string(c.line) + " in writing file, x.syn. ");
        // Equal to the first save's text byte for byte: a refused save neither empties nor
        // shortens the existing file.
        EXPECT_EQ(contents("x.syn"), text);
    }
}

TEST_F(DefinitionTextTest, ExportedAndImportedAgainEveryExportedFieldIsUnchanged) {
    // Each definition is written from its slot and read into the other one.
    const SynthDefinition mini = synth_definitions[synth_accent_mini];
    // Both originals are copied and both files written before the first load, since that load
    // overwrites a slot that the second save would otherwise read.
    const SynthDefinition other = synth_definitions[synth_other];
    save(synth_accent_mini, "mini.syn");
    save(synth_other, "other.syn");
    EXPECT_EQ(load(synth_other, "mini.syn"), 1);
    EXPECT_EQ(load(synth_accent_mini, "other.syn"), 1);
    SynthDefinition want_other = imported(mini, other), want_mini = imported(other, mini);
    // Comparing the whole record also catches a load that touches one of the fields the text form
    // leaves out.
    EXPECT_EQ(std::memcmp(&synth_definitions[synth_other], &want_other, sizeof(SynthDefinition)), 0);
    EXPECT_EQ(std::memcmp(&synth_definitions[synth_accent_mini], &want_mini, sizeof(SynthDefinition)), 0);
    EXPECT_STREQ(synth_definitions[synth_accent_mini].init_text, " Orvo and other synthesizer, ready.\r");
}

TEST_F(DefinitionTextTest, ALineThatWouldMoveTheLinesAfterItIsRefusedAtItsNumber) {
    // Each case puts one line into an otherwise good file; a line the reader
    // cannot take whole would shift every field after it.
    struct Case {
        const char* what;
        int line;  // 1-based
        std::string text;
        int error;  // spoken; 0: loaded
    };
    const Case cases[] = {
        {"a letter after the digits", 8, "7x", 8},
        {"a byte line above 255", 8, "300", 8},
        {"a negative byte", 15, "-1", 15},
        {"a blank before the digits", 12, "  7", 12},
        {"a plus sign", 12, "+7", 12},
        {"a minus alone", 12, "-", 12},
        {"rate_max of four digits, one past its limit", 13, "1000", 13},
        {"a two-digit port", 11, "12", 11},
        {"-32768 where three characters fit", 12, "-32768", 12},
        {"a name longer than its field", 1, std::string(20, 'n'), 1},
        {"a name of exactly its field's size", 1, std::string(16, 'n'), 1},
        {"a third preset one past its limit", 7, "abcdefghij", 7},
        {"an end-of-phrase text longer than its field", 4, "12345678", 4},
        {"a signed rate", 12, "-12", 0},
        {"an empty number line", 13, "", 0},
        {"the longest name", 1, std::string(15, 'n'), 0},
    };
    SynthDefinition& d = synth_definitions[synth_other];
    std::strcpy(d.spare_text_c, "keep");  // after the third preset, not in the file
    // Copied after the spare text is set, so the refused cases also prove that "keep" survives.
    const SynthDefinition before = d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empty lines are valid, for texts and for numbers, so the line put in below is the only
        // thing that can be refused.
        std::vector<std::string> base(28, "");
        base[10] = "1";
        base[c.line - 1] = c.text;
        write("line.syn", lines(base));
        // An earlier case may have loaded successfully, so the record is reset before the
        // comparison with its old state.
        d = before;
        m.clear_output();
        if (c.error) {
            EXPECT_EQ(load(synth_other, "line.syn"), 0);
            EXPECT_EQ(m.serial_output(0), " Error " + std::to_string(c.error) + " reading file, line.syn. ");
            EXPECT_EQ(std::memcmp(&before, &d, sizeof before), 0);
        } else {
            EXPECT_EQ(load(synth_other, "line.syn"), 1);
            EXPECT_EQ(m.serial_output(0), "");
            EXPECT_EQ(d.port, 1);
            EXPECT_STREQ(d.spare_text_c, "keep");
        }
    }
    EXPECT_EQ(d.rate_min, 0) << "the last good file sets it";
}

TEST_F(DefinitionTextTest, TextsWithBackslashesReadBackAsSaved) {
    // DECtalk's string terminator is ESC and a backslash: a text may end
    // in one, or hold one before a CR, a LF or another backslash.
    const char* const texts[] = {
        "\x1bP;10z\x1b\\", "ab\\", "\\", "a\\\\b", "\\\\\\", "a\\\rb", "a\\\r\nb", "a\\\nb", "\\\r",
    };
    SynthDefinition& d = synth_definitions[synth_other];
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Texts as a load leaves them: nothing behind the terminator.
        std::memset(d.stop_text, 0, sizeof d.stop_text);
        std::memset(d.init_text, 0, sizeof d.init_text);
        std::strcpy(d.stop_text, text);
        std::strcpy(d.init_text, text);
        const SynthDefinition saved = d;
        m.clear_output();
        save(synth_other, "bs.syn");
        EXPECT_EQ(m.serial_output(0), "");
        // Stale bytes for the load to clear. The last byte stays 0 from the memset above, so the
        // text is still terminated.
        std::memset(d.stop_text, 'x', sizeof d.stop_text - 1);
        std::strcpy(d.init_text, "other");
        EXPECT_EQ(load(synth_other, "bs.syn"), 1);
        EXPECT_STREQ(d.stop_text, text);
        EXPECT_STREQ(d.init_text, text);
        // Passes only if the load also zeroes what lies behind the terminator, where the filler
        // was.
        EXPECT_EQ(std::memcmp(&saved, &d, sizeof saved), 0);
    }
    // As an earlier save wrote a text ending in a backslash: two before the
    // line's end, which the reader drops, joining the next line to it.
    std::vector<std::string> old(28, "");
    old[10] = "1";
    old[2] = "ab\\";
    write("old.syn", lines(old));
    const SynthDefinition before = d;
    EXPECT_EQ(load(synth_other, "old.syn"), 0);
    EXPECT_EQ(std::memcmp(&before, &d, sizeof before), 0);
}

TEST_F(DefinitionTextTest, AFileThatIsNotADefinitionIsRefusedAndChangesNothing) {
    // A saved configuration stands for any binary file: it holds NUL bytes.
    std::string config(1148, '\0');
    // The explicit length is needed because the bytes include NULs. Both replacements put in as
    // many bytes as they take out, so the size stays 1148.
    config.replace(0, 4, std::string("\x01\x00\x08\x00", 4));
    config.replace(4, 13, "Orvo version ");
    std::vector<std::string> whole(28, "");
    whole[10] = "1";
    std::vector<std::string> nul_text = whole, control_number = whole;
    // Built with a length of 3, as a plain literal would stop at the NUL and leave just "a".
    nul_text[3] = std::string("a\0b", 3);
    control_number[11] = "1\x01";
    struct Case {
        const char* what;
        std::string file;
        int line;  // the error number spoken
    };
    const Case cases[] = {
        {"a configuration file", config, 1},
        {"two lines", lines({"tiny", "hello"}), 3},
        {"27 lines", lines(std::vector<std::string>(27, "")), 28},
        {"the last line without its end", lines(whole).substr(0, lines(whole).size() - 3), 28},
        {"the last line cut in its end", lines(whole).substr(0, lines(whole).size() - 1), 28},
        {"a NUL inside a text", lines(nul_text), 4},
        {"a control byte in a number line", lines(control_number), 12},
        {"an empty file", "", 1},
    };
    SynthDefinition& d = synth_definitions[synth_other];
    std::strcpy(d.name, "before");
    const SynthDefinition before = d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("bad.syn", c.file);
        m.clear_output();
        EXPECT_EQ(load(synth_other, "bad.syn"), 0);
        EXPECT_EQ(m.serial_output(0), " Error " + std::to_string(c.line) + " reading file, bad.syn. ");
        EXPECT_EQ(std::memcmp(&before, &d, sizeof before), 0);
    }
    // The same 28 lines whole are a definition.
    write("good.syn", lines(whole));
    // Shows that the base file is good, so the refusals above come from the changes made to it.
    EXPECT_EQ(load(synth_other, "good.syn"), 1);
    EXPECT_STREQ(d.name, "");
    EXPECT_EQ(d.port, 1);
}

TEST_F(DefinitionTextTest, FilesThatCannotBeOpenedAreReportedOnTheConsole) {
    const SynthDefinition before = synth_definitions[synth_other];
    // The result is 1 here, as after a complete load; 0 means a file refused at one of its lines.
    // Only the console text marks a file that did not open.
    EXPECT_EQ(load(synth_other, "missing.syn"), 1);
    EXPECT_EQ(m.console(), "Cannot open file for input");
    EXPECT_EQ(std::memcmp(&before, &synth_definitions[synth_other], sizeof before), 0);
    m.clear_output();
    EXPECT_EQ(save(synth_other, "nodir\\x.syn"), 1);
    EXPECT_EQ(m.console(), "Cannot open file for output.\r\n");
    // Open failures go to the console alone, whereas errors at a line are spoken through the
    // serial port.
    EXPECT_EQ(m.serial_output(0), "");
}

TEST_F(DefinitionTextTest, FieldsEndAtBackslashCrLfAndOtherEscapesAreKept) {
    struct Case {
        const char* what;
        std::string file;
        uint16_t limit, buffer_size;
        std::vector<std::string> fields;  // read one after another
    };
    // The limit counts characters taken from the file, the buffer size those stored. With limit 5
    // and buffer 4, abcdefgh gives up six characters, keeps abc and a terminator, and the next
    // read starts at gh. The final empty string in each list is a read at the end of the file.
    const Case cases[] = {
        {"the end marker ends a field", "abc\\\r\nde\\\r\n", 9, 82, {"abc", "de", ""}},
        {"two backslashes stand for nothing", "a\\\\b\\\r\n", 9, 82, {"ab", ""}},
        {"backslash and CR before another character keep the backslash", "a\\\rb\\\r\n", 9, 82, {"a\\b", ""}},
        {"a backslash before another character is kept", "a\\b\\\r\n", 9, 82, {"a\\b", ""}},
        {"CR and LF alone are characters", "a\rb\n\\\r\n", 9, 82, {"a\rb\n", ""}},
        {"the end of the file ends a field", "ab", 9, 82, {"ab", ""}},
        {"a backslash at the end of the file is kept", "a\\", 9, 82, {"a\\", ""}},
        {"limit + 1 characters end a field", "123456\\\r\n", 3, 82, {"1234", "56", ""}},
        {"a small buffer keeps what fits", "abcdefg\\\r\nxy\\\r\n", 9, 4, {"abc", "xy", ""}},
        {"a small buffer does not move the limit", "abcdefgh\\\r\n", 5, 4, {"abc", "gh", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("f.txt", c.file);
        std::vector<std::string> got;
        m.run_in_program([&] {
            // One TextFile serves all the reads of a case, so its position carries over from field
            // to field.
            TextFile file = {dos_open("f.txt", 0), -1, 0, 0, {}, 0, 0, nullptr, 0};
            char buffer[82];
            std::memset(buffer, '#', sizeof buffer);
            for (size_t i = 0; i < c.fields.size(); i++) {
                got.push_back(read_field(buffer, c.limit, file, c.buffer_size));
                // The byte just past the allowed size must still hold the filler. At the full 82
                // that index would lie outside the array, hence the condition.
                if (c.buffer_size < sizeof buffer) {
                    EXPECT_EQ(buffer[c.buffer_size], '#');
                }
            }
            dos_close(file.handle);
        });
        EXPECT_EQ(got, c.fields);
    }
}

TEST_F(DefinitionTextTest, TextInMemoryReadsAsTheFileDoes) {
    // What a host tool reads without DOS: the same definition a load gives.
    save(synth_accent_mini, "mini.syn");
    const std::string text = contents("mini.syn");
    // Copied from the slot before the load below changes it, so the fields missing from the text
    // start out equal on both sides.
    SynthDefinition from_memory = synth_definitions[synth_other];
    TextFile file = text_in_memory((const uint8_t*)text.data(), (uint16_t)text.size());
    // Here 0 means success and other values are the line that failed, unlike load, which returns 1
    // for success.
    EXPECT_EQ(parse_definition_text(file, from_memory), 0);
    load(synth_other, "mini.syn");
    EXPECT_EQ(std::memcmp(&from_memory, &synth_definitions[synth_other], sizeof from_memory), 0);

    const std::string cut = text.substr(0, text.size() / 2);
    file = text_in_memory((const uint8_t*)cut.data(), (uint16_t)cut.size());
    SynthDefinition scratch = from_memory;
    uint16_t line = parse_definition_text(file, scratch);
    // Half the bytes hold the first line whole but not the last, so the failure falls somewhere
    // between. The exact line depends on the text's length.
    EXPECT_GT(line, 1);
    EXPECT_LT(line, 28);
}
