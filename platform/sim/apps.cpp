// Applications of the simulated PC. They reach the machine only as a DOS
// program would: the BIOS through the vector table (bios_calls.h), and the
// shell's own console output, which never passes the int 10h vector.
#include <string>
#include <vector>

#include "platform/bios_calls.h"
#include "platform/sim/machine.h"

namespace sim {
namespace apps {

namespace {

enum : uint16_t {
    key_backspace = 0x0E08,
    key_enter = 0x1C0D,
    key_escape = 0x011B,
    key_left = 0x4B00,
    key_right = 0x4D00,
    key_home = 0x4700,
    key_end = 0x4F00,
    key_delete = 0x5300,
};

// Characters a key word types; 0 for cursor and function keys.
uint8_t typed_char(uint16_t key) {
    uint8_t c = (uint8_t)key;
    if (c < 0x20 || c == 0x7F || c == 0xE0) return 0;
    return c;
}

// DOS's command line holds 127 bytes with the CR.
const size_t prompt_line_limit = 126;

// The editor keeps its cursor on the screen: at most 79 characters, so the
// cursor after the last one is still in column 80.
const size_t editor_line_limit = 79;
const uint8_t editor_row = 0;
const uint8_t editor_attribute = 0x07;

class LineEditor {
public:
    explicit LineEditor(const std::string& initial) : text_(initial.substr(0, editor_line_limit)) {}

    void run() {
        // Blank the row (a scroll writes no characters), then draw the text.
        video_scroll_up(0, editor_attribute, editor_row, 0, editor_row, 79);
        draw(0, text_.size());
        pos_ = text_.size();
        place_cursor();
        for (;;) {
            handle(keyboard_read());
            place_cursor();
        }
    }

private:
    void handle(uint16_t key) {
        switch (key) {
            case key_left:
                if (pos_ > 0) --pos_;
                return;
            case key_right:
                if (pos_ < text_.size()) ++pos_;
                return;
            case key_home:
                pos_ = 0;
                return;
            case key_end:
                pos_ = text_.size();
                return;
            case key_backspace:
                if (pos_ == 0) return;
                --pos_;
                erase_at(pos_);
                return;
            case key_delete:
                if (pos_ < text_.size()) erase_at(pos_);
                return;
        }
        uint8_t c = typed_char(key);
        if (c == 0 || text_.size() >= editor_line_limit) return;
        text_.insert(text_.begin() + (std::ptrdiff_t)pos_, (char)c);
        draw(pos_, text_.size());
        ++pos_;
    }

    void erase_at(size_t at) {
        size_t old_size = text_.size();
        text_.erase(at, 1);
        draw(at, old_size);
    }

    // Redraws columns from..to-1 (0-based), blank past the text's end.
    void draw(size_t from, size_t to) {
        for (size_t col = from; col < to; ++col) {
            video_set_cursor(CursorPos{(uint8_t)col, editor_row});
            uint8_t c = col < text_.size() ? (uint8_t)text_[col] : (uint8_t)' ';
            video_write_cell(c, editor_attribute, 1);
        }
    }

    void place_cursor() { video_set_cursor(CursorPos{(uint8_t)pos_, editor_row}); }

    std::string text_;
    size_t pos_ = 0;
};

}  // namespace

// DOSBox's shell reads its line with the enhanced read (function 10h) only.
uint16_t shell_read_key() {
    Regs r = regs_with_ax(0x1000);
    raise_interrupt(0x16, r);
    return r.ax();
}

Program prompt(std::vector<std::string>* lines_read) {
    return [lines_read] {
        Machine& m = Machine::current();
        for (;;) {
            // The shell starts its prompt on a line of its own.
            if (m.cursor_column() != 1) m.write_direct("\r\n");
            m.write_direct("C:\\>");
            std::string line;
            size_t pos = 0;  // the cursor within the line, moved by Left and Right
            for (;;) {
                uint16_t key = shell_read_key();
                if (key == key_enter) break;
                if (key == key_left) {
                    if (pos > 0) {
                        --pos;
                        m.write_direct("\b");
                    }
                    continue;
                }
                if (key == key_right) {
                    if (pos < line.size()) m.write_direct(line.substr(pos++, 1));
                    continue;
                }
                if (key == key_backspace) {
                    // The rest of the line is drawn one to the left.
                    if (pos > 0) {
                        line.erase(--pos, 1);
                        m.write_direct("\b" + line.substr(pos) + " " + std::string(line.size() - pos + 1, '\b'));
                    }
                    continue;
                }
                if (key == key_escape) {
                    // The shell drops the whole line.
                    m.write_direct(line.substr(pos));
                    while (!line.empty()) {
                        line.pop_back();
                        m.write_direct("\b \b");
                    }
                    pos = 0;
                    continue;
                }
                uint8_t c = typed_char(key);
                if (c == 0 || line.size() >= prompt_line_limit) continue;
                line.insert(pos, 1, (char)c);
                m.write_direct(line.substr(pos) + std::string(line.size() - pos - 1, '\b'));
                ++pos;
            }
            m.write_direct(line.substr(pos));
            m.write_direct("\r\n");
            if (lines_read) lines_read->push_back(line);
            // "PCHECK say WORDS": the DOS runs' test program, which writes its
            // words through the BIOS teletype (screen echo hears them).
            if (line.compare(0, 11, "PCHECK say ") == 0) {
                for (char c : line.substr(11)) video_teletype((uint8_t)c);
                video_teletype('\r');
                video_teletype('\n');
                m.write_direct("\r\n");
                continue;
            }
            // The command a scenario needs to lay out the screen as DOSBox's
            // shell does.
            if (line == "cls") {
                // DOSBox's shell ends every command with a new line, so its
                // prompt comes on the cleared screen's second row.
                video_clear_screen();
                m.write_direct("\r\n");
                continue;
            }
            if (!line.empty()) m.write_direct("\r\n");
        }
    };
}

Program line_editor(const std::string& initial_text) {
    return [initial_text] {
        LineEditor editor(initial_text);
        editor.run();
    };
}

Program key_reader(std::vector<uint16_t>* keys_read) {
    return [keys_read] {
        for (;;) {
            uint16_t key = keyboard_read();
            if (keys_read) keys_read->push_back(key);
        }
    };
}

}  // namespace apps
}  // namespace sim
