/*
 * Speaks a text file one sentence at a time and moves through it by key. text_reader opens the
 * file and loops: a key moves the position through read_unit or a helper, the text read lands in
 * reader_unit, and speak_unit says it. The position normally stands just past the unit in the
 * buffer, and the backward scan, the markers and the search rely on that. Page and paragraph
 * numbers are tallied from the units passed, so moving up a paragraph or page rewinds and counts
 * forward again.
 */
#include "files/text_reader.h"

#include "platform/platform.h"

#include "platform/dos_calls.h"
#include "platform/shared_state.h"
#include "platform/text.h"
#include "speech/beeper.h"
#include "speech/brought_in.h"
#include "speech/line_input.h"
#include "speech/speech.h"

RESIDENT char help_file_name[file_name_size] = "orvo.hlp";
RESIDENT char text_file_name[file_name_size] = "none";
// Each holds the position just past the marked unit. Opening a file does not clear them.
RESIDENT int32_t reader_markers[reader_marker_count] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
RESIDENT uint16_t reader_page = 0;
RESIDENT uint16_t reader_paragraph = 0;

namespace {

enum : uint16_t { block_size = 128, end_of_file = 0xFFFF, ctrl_z = 0x1A, form_feed = 12 };

// The open file, read in aligned blocks so that the backward scan of a
// previous sentence reloads once per block, not once per character.
struct ReaderFile {
    int handle;
    int32_t position;
    int32_t block_start;
    uint16_t block_length;
    uint8_t block[block_size];
};

// Set up each time a file is opened: nothing of them outlives the reader.
BROUGHT_IN_SCRATCH(reader) ReaderFile reader_file;
// An empty string here means the end of the file; speak_unit, next_counted and search test for it.
BROUGHT_IN_SCRATCH(reader) char reader_unit[reader_unit_size];

uint16_t raw_byte(int32_t at) {
    ReaderFile& f = reader_file;
    if (at < 0) return end_of_file;
    if (at < f.block_start || at >= f.block_start + f.block_length) {
        // Byte 300 loads the block at 256. The length stays 0 until the read succeeds, so a failed
        // seek or read leaves no stale block to be taken for this one.
        f.block_start = at & ~(int32_t)(block_size - 1);
        f.block_length = 0;
        if (dos_seek(f.handle, f.block_start, 0) != f.block_start) return end_of_file;
        int got = dos_read(f.handle, f.block, block_size);
        if (got <= 0) return end_of_file;
        f.block_length = (uint16_t)got;
        if (at >= f.block_start + f.block_length) return end_of_file;
    }
    return f.block[at - f.block_start];
}

// As a text-mode stream reads: CR LF comes as LF, Ctrl-Z ends the file.
uint16_t read_char() {
    ReaderFile& f = reader_file;
    uint16_t c = raw_byte(f.position);
    if (c == end_of_file || c == ctrl_z) return end_of_file;
    f.position++;
    if (c == '\r' && raw_byte(f.position) == '\n') {
        f.position++;
        c = '\n';
    }
    return c;
}

// A zero byte ends a unit because the buffer is a C string: text stored after it would not be
// spoken.
BROUGHT_IN(reader) bool is_sentence_end(uint16_t c) { return c == 0 || c == '?' || c == '!' || c == '.'; }

// After a sentence end: blanks and tabs, then at most one line break
// (LF CR or CR LF counting as one).
BROUGHT_IN(reader) void skip_after_sentence() {
    ReaderFile& f = reader_file;
    int32_t before;
    uint16_t c;
    do {
        before = f.position;
        c = read_char();
    } while (c == ' ' || c == '\t');
    if (c == end_of_file) return;
    if (c == '\n' || c == '\r') {
        // A second line break is put back. After "One." CR LF CR LF "Two." the next unit starts
        // with a blank, which starts_paragraph takes for a new paragraph.
        before = f.position;
        if (read_char() == (c == '\n' ? '\r' : '\n')) return;
    }
    f.position = before;
}

BROUGHT_IN(reader) void read_next_unit() {
    uint16_t length = 0;
    for (;;) {
        uint16_t c = read_char();
        if (c == end_of_file) break;
        if (c == '\r' || c == '\n') c = ' ';
        reader_unit[length++] = (char)c;
        if (is_sentence_end(c)) {
            skip_after_sentence();
            break;
        }
        // A longer sentence is cut here and the next unit goes on with it; 256 characters, the
        // blank and the terminator fill the buffer's 258.
        if (length >= reader_unit_max) break;
    }
    if (length) reader_unit[length++] = ' ';
    reader_unit[length] = '\0';
}

BROUGHT_IN(reader) void read_previous_unit() {
    ReaderFile& f = reader_file;
    int32_t at = f.position;
    uint16_t ends = 0;
    // Standing at the end of the file, the scan starts on its last character.
    if (at > 0 && raw_byte(at) == end_of_file) at--;
    while (at > 0) {
        uint16_t c = raw_byte(at);
        if (c == end_of_file) break;
        // The first end closes the current unit, the second the previous one, the third the one
        // before that. In "A. B. C. D." with C current, the position is 9 and the ends lie at 7, 4
        // and 1; reading starts from offset 2, whose blank is skipped, and gives B.
        if (is_sentence_end(c) && ++ends == 3) {
            f.position = at + 1;
            skip_after_sentence();
            read_next_unit();
            return;
        }
        at--;
    }
    // With fewer than three ends found, the previous unit is the file's first. After a failed read
    // the position is left where it was.
    if (at <= 0) f.position = 0;
    read_next_unit();
}

BROUGHT_IN(reader) bool starts_paragraph(const char* unit) {
    char c = unit[0];
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

bool has_form_feed(const char* unit) { return find_char(unit, (char)form_feed) != nullptr; }

BROUGHT_IN(reader) void count_unit() {
    if (starts_paragraph(reader_unit)) reader_paragraph++;
    if (has_form_feed(reader_unit)) reader_page++;
}

// Reads and counts the next unit; false at the end of the file.
bool next_counted() {
    read_next_unit();
    count_unit();
    return reader_unit[0] != '\0';
}

// Leaves the first unit uncounted; a caller that wants it in the tally calls count_unit
// afterwards.
void rewind_to_first() {
    read_unit(3);
    reader_page = 0;
    reader_paragraph = 0;
}

BROUGHT_IN(reader) void speak_unit() {
    if (reader_unit[0] == '\0') {
        // The end: the reader stands at the start again, so that Right
        // reads the first sentence and Home is not needed.
        speak_text(BROUGHT_IN_TEXT(reader,
            " End of file.  Press escape to exit to review mode, or home to go to the beginning of this file. "));
        reader_file.position = 0;
        reader_page = 0;
        reader_paragraph = 0;
        return;
    }
    send_raw(reader_unit);
    end_phrase();
}

void say(const char* text) {
    send_raw(text);
    end_phrase();
}

BROUGHT_IN(reader) void upper_case(char* text) {
    for (; *text; text++)
        if (*text >= 'a' && *text <= 'z') *text = (char)(*text - 'a' + 'A');
}

bool contains(const char* text, const char* part) {
    for (; *text; text++) {
        size_t i = 0;
        while (part[i] && text[i] == part[i]) i++;
        if (!part[i]) return true;
    }
    return false;
}

// The unit that was current when the file stood at position, read again.
void unit_current_at(int32_t position) {
    reader_file.position = position;
    // Going back gives the unit before, and reading on gives the wanted one: from just past the
    // third sentence, the second is read, then the third. The counts are not touched.
    read_unit(2);
    read_unit(1);
}

// Reads on, counting, to the unit that brings the page (or paragraph) count
// to target, or to the end.
BROUGHT_IN(reader) void forward_to(bool by_page, uint16_t target) {
    while (next_counted()) {
        if (by_page ? has_form_feed(reader_unit) && reader_page == target
                    : starts_paragraph(reader_unit) && reader_paragraph == target)
            return;
    }
}

// Starts after the current unit, so repeating it finds the next match. Each unit is searched by
// itself, so a phrase running over a sentence end is not found. text must already be in capitals,
// because the units are put in capitals to compare.
void search(const char* text) {
    uint16_t page = reader_page, paragraph = reader_paragraph;
    bool was_at_end = reader_unit[0] == '\0';
    int32_t noted = reader_file.position;
    while (next_counted()) {
        upper_case(reader_unit);
        if (contains(reader_unit, text)) return;
    }
    reader_page = page;
    reader_paragraph = paragraph;
    speak_text(BROUGHT_IN_TEXT(reader, "Not found."));
    reader_file.position = noted;
    // After the end of the file the unit is empty and the position 0. unit_current_at(0) would
    // read the first unit and then the second, so the unit is left empty instead.
    if (!was_at_end) unit_current_at(noted);
}

void go_up() {
    // At the start of paragraph 5 the target is 5 and the reader goes to 4; further into it the
    // target is 6 and it goes to the start of 5.
    uint16_t target = reader_paragraph + (starts_paragraph(reader_unit) ? 0 : 1);
    rewind_to_first();
    if (target > 1) forward_to(false, target - 1);
}

void go_page_up() {
    uint16_t page = reader_page;
    uint16_t paragraph = reader_paragraph;
    read_unit(3);
    reader_paragraph = 0;
    if (paragraph != 1) {
        reader_page = 0;
        if (page > 1) forward_to(true, page - 1);
    }
}

uint16_t marker_digit(const char* question) {
    speak_text(question);
    uint16_t key = get_key();
    if (key == key_escape) return end_of_file;
    stop_speech(0);
    uint8_t c = (uint8_t)key;
    // A key that is no digit gives 10, past the last marker. That keeps it apart from Escape's
    // end_of_file, which drops the question without a message.
    return c >= '0' && c <= '9' ? (uint16_t)(c - '0') : (uint16_t)reader_marker_count;
}

}  // namespace

char* read_unit(uint16_t mode) {
    if (mode == 3) reader_file.position = 0;
    if (mode == 2)
        read_previous_unit();
    else
        read_next_unit();
    return reader_unit;
}

// Returns 0 when the file cannot be opened, 1 once the reader is left. The extension is added in
// place, so name needs a buffer of file_name_size.
BROUGHT_IN(reader) uint16_t text_reader(char* name) {
    tone();
    add_default_extension(name, BROUGHT_IN_TEXT(reader, ".hlp"));
    int handle = dos_open(name, 0);
    if (handle < 0) {
        speak_format(BROUGHT_IN_TEXT(reader, " Unable to open file, %s.  Please try another file. "), name);
        end_phrase();
        return 0;
    }
    reader_file.handle = handle;
    reader_file.position = 0;
    reader_file.block_start = 0;
    reader_file.block_length = 0;
    reader_page = 0;
    reader_paragraph = 0;
    char search_text[reader_search_size] = "";

    // A file's leading line break or blank is not spoken; a first letter is.
    read_unit(1);
    if (reader_unit[0] == '\0')
        speak_unit();
    else
        speak_text(starts_paragraph(reader_unit) ? reader_unit + 1 : reader_unit);

    for (;;) {
        uint16_t key = get_key();
        if (key == key_escape) break;
        stop_speech(0);
        uint8_t c = (uint8_t)key;
        if (c >= 'A' && c <= 'Z') c = (uint8_t)(c + 'a' - 'A');
        if (key == 0x4D00) {
            next_counted();
        } else if (key == 0x4B00) {
            read_unit(2);
            count_unit();
        } else if (key == 0x5000) {
            forward_to(false, reader_paragraph + 1);
        } else if (key == 0x4800) {
            go_up();
        } else if (key == 0x5100) {
            forward_to(true, reader_page + 1);
        } else if (key == 0x4900) {
            go_page_up();
        } else if (key == 0x4700) {
            rewind_to_first();
            count_unit();
        } else if (c == 'p') {
            speak_format(BROUGHT_IN_TEXT(reader, " Page %d, paragraph %d. "), reader_page, reader_paragraph);
        } else if (c == 'm' || c == 'g') {
            uint16_t digit = marker_digit(c == 'm' ? BROUGHT_IN_TEXT(reader, " Set which marker? ") : BROUGHT_IN_TEXT(reader, " Go to which marker? "));
            if (digit == end_of_file) continue;
            // A marker of 0 is not set. A refused go falls through and speaks the current unit
            // again; a refused set does not.
            if (digit >= reader_marker_count || (c == 'g' && reader_markers[digit] == 0)) {
                say(BROUGHT_IN_TEXT(reader, "Invalid marker."));
                if (c == 'm') continue;
            } else if (c == 'm') {
                reader_markers[digit] = reader_file.position;
                say(BROUGHT_IN_TEXT(reader, "Marker set."));
                continue;
            } else {
                unit_current_at(reader_markers[digit]);
                count_unit();
            }
        } else if (c == 'f' || c == 'a') {
            if (c == 'f' || search_text[0] == '\0') {
                // Edited in a copy, so that a cancelled question keeps the last search text.
                char typed[reader_search_size];
                copy_text(typed, sizeof typed, search_text);
                if (!line_input(typed, reader_search_size - 1, BROUGHT_IN_TEXT(reader, "Enter text to find. "))) continue;
                copy_text(search_text, sizeof search_text, typed);
                speak_format(BROUGHT_IN_TEXT(reader, "Searching for %s. "), typed);
                upper_case(search_text);
            }
            search(search_text);
        }
        // A key that matches nothing above, and p after its report, also arrive here and repeat
        // the current unit.
        speak_unit();
    }

    dos_close(reader_file.handle);
    reader_file.handle = -1;
    stop_speech(0);
    return 1;
}

BROUGHT_IN(reader) uint16_t read_help(uint16_t) {
    text_reader(help_file_name);
    speak_text(pending_review_key != 0 ? BROUGHT_IN_TEXT(reader, " Help mode ended. ") : BROUGHT_IN_TEXT(reader, " You are now in review mode. "));
    return 0;
}

namespace {

// The name is asked with the disk menu's other questions, and the file read
// with the reader.
BROUGHT_IN(questions) uint16_t ask_text_file(uint16_t) {
    speak_text(BROUGHT_IN_TEXT(questions, "The current file name is "));
    spell_text(text_file_name);
    return line_input(text_file_name, 30,
                      BROUGHT_IN_TEXT(questions, "Enter the name of a file to read or press return to use existing file. ")) != nullptr;
}

BROUGHT_IN(reader) uint16_t read_named_text_file(uint16_t) {
    if (!text_reader(text_file_name)) return 0;
    speak_text(BROUGHT_IN_TEXT(reader, " End of read. "));
    return 1;
}

GATE uint16_t ask_text_file_gate(uint16_t param) { return run_brought_in(overlay_questions, ask_text_file, param); }
GATE uint16_t read_named_text_file_gate(uint16_t param) {
    return run_brought_in(overlay_reader, read_named_text_file, param);
}

}  // namespace

// The question finishes before the reader is brought in; the name passes between them in
// text_file_name. Gives 0 when the question is cancelled or the file does not open.
uint16_t read_text_file(uint16_t) { return ask_text_file_gate(0) ? read_named_text_file_gate(0) : 0; }
