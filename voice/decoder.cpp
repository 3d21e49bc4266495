/*
 * Turns the bytes a program sends to a speech synthesizer into phrases of text with voice
 * settings, and writes such phrases as input for eSpeak. Text gathers in phrase_, commands change
 * the settings through apply(), and the end of a phrase passes it through emit() to the sink. The
 * decoders differ in the commands they understand; one of them picks another by the first telling
 * byte. A stream may be cut anywhere between calls of feed(), as half-read commands are kept.
 * end_of_stream() must follow the last call, or held bytes and the last phrase are not delivered.
 */
#include "voice/decoder.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace voice {

namespace {

enum : uint8_t { esc = 0x1B, cr = 0x0D, lf = 0x0A, tab = 0x09, index_mark = 0x06, del = 0x7F };

// Bytes from 0x80 up count as printable, since they are code page 437 characters. control() is the
// exact opposite: 0x00 to 0x1F and DEL.
bool printable(uint8_t c) { return c >= 0x20 && c != del; }
bool control(uint8_t c) { return !printable(c); }
int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
bool is_letter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// ASCII only and independent of the locale, so high bytes pass through unchanged.
uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? (uint8_t)(c + 32) : c; }
// Takes both cases and gives -1 for anything that is no hex digit; callers test for that before
// using the value.
int hex_value(uint8_t c) {
    if (is_digit(c)) return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The shared scale: a rate's place between its lowest and highest value
// becomes 100 to 400 words a minute.
int rate_wpm(int level, int low, int high) {
    // An empty or reversed scale gets a middle rate, which also avoids dividing by zero. Otherwise
    // the level is clamped first: 5 on a scale of 0 to 9 gives 100 + 1500 / 9 = 266.
    if (high <= low) return 175;
    return 100 + (clamp(level, low, high) - low) * 300 / (high - low);
}

}  // namespace

// --- phrases ------------------------------------------------------------------

void Decoder::text_byte(uint8_t c) {
    phrase_.text.push_back((char)c);
    if (phrase_.text.size() >= piece_bytes) cut_piece();
}

// Control bytes do not reach the phrase: a line feed or tab becomes a blank, so the words around
// it stay apart, and the others are dropped.
void Decoder::append_text(const uint8_t* data, size_t size) {
    std::string& t = phrase_.text;
    for (size_t i = 0; i < size; i++) {
        uint8_t c = data[i];
        if (printable(c))
            t.push_back((char)c);
        else if (c == lf || c == tab)
            t.push_back(' ');
        else
            continue;
        // Tested after every byte, so one large buffer can yield several pieces. The reference t
        // stays good because cut_piece() gives phrase_ a new value but does not replace the
        // object.
        if (t.size() >= piece_bytes) cut_piece();
    }
}

// Returns the index of the first byte that is not printable, or size when the run reaches the end
// of the buffer. Callers go on from there.
size_t Decoder::append_printable_run(const uint8_t* data, size_t i, size_t size) {
    size_t j = i;
    while (j < size && printable(data[j])) j++;
    append_text(data + i, j - i);
    return j;
}

// Removes at most one character. Changes that now lie beyond the end go with it; settings_ still
// holds their effect, so the next phrase starts with it.
void Decoder::drop_trailing(char c) {
    std::string& t = phrase_.text;
    if (!t.empty() && t.back() == c) {
        t.pop_back();
        while (!phrase_.changes.empty() && phrase_.changes.back().first > t.size()) phrase_.changes.pop_back();
    }
}

// Records a change of voice at the present end of the text. Before the first character that is not
// blank it replaces the phrase's own settings; at the same place as the last change it replaces
// that one; otherwise it is appended. Offsets in changes therefore rise strictly. A command that
// changes nothing leaves no entry.
void Decoder::apply(const Settings& s) {
    if (s == settings_) return;
    settings_ = s;
    Phrase& p = phrase_;
    if (p.text.find_first_not_of(' ') == std::string::npos) {
        p.settings = s;
        p.changes.clear();
    } else if (!p.changes.empty() && p.changes.back().first == p.text.size()) {
        p.changes.back().second = s;
    } else {
        p.changes.emplace_back(p.text.size(), s);
    }
}

// The fresh phrase is in place, with the current settings, before the sink is called. Settings
// thus last from one phrase to the next until a command changes them.
void Decoder::end_phrase() {
    Phrase p = std::move(phrase_);
    phrase_ = Phrase{};
    phrase_.settings = settings_;
    emit(std::move(p));
}

// Discards the text not yet delivered but keeps the settings, then tells the sink to stop as well.
void Decoder::stop() {
    phrase_ = Phrase{};
    phrase_.settings = settings_;
    sink_.stop();
}

// drop_partial() comes first because it may turn held bytes into text or carry out a last command,
// and both belong to the phrase that ends here.
void Decoder::end_of_stream() {
    drop_partial();
    end_phrase();
}

// Trims blanks at both ends and moves the changes to match; a phrase of blanks alone is not
// delivered. With "  Hi you" and a change at 5, two blanks go and the change moves to 3.
void Decoder::emit(Phrase&& p) {
    size_t first = p.text.find_first_not_of(' ');
    if (first == std::string::npos) return;
    size_t last = p.text.find_last_not_of(' ');
    p.text = p.text.substr(first, last + 1 - first);
    std::vector<std::pair<size_t, Settings>> kept;
    for (auto& c : p.changes) {
        // Changes at or before the first character kept become the phrase's own settings, the last
        // one winning. Those at or after the trimmed end affect no character and are dropped.
        if (c.first <= first) {
            p.settings = c.second;
        } else if (c.first - first < p.text.size()) {
            kept.emplace_back(c.first - first, c.second);
        }
    }
    p.changes = std::move(kept);
    sink_.phrase(std::move(p));
}

// Delivers the front of a phrase that has grown to piece_bytes and keeps the rest. For a text of
// 400 bytes a blank at 350 gives a cut at 351, the blank staying with the piece. A last blank at
// 200 lies before 300, so all 400 bytes go and a word may be split.
void Decoder::cut_piece() {
    // At the last blank of the piece's final quarter, so words stay whole.
    std::string& t = phrase_.text;
    size_t cut = t.rfind(' ', t.size() - 1);
    if (cut == std::string::npos || cut < t.size() - t.size() / 4)
        cut = t.size();
    else
        cut++;
    Phrase piece;
    piece.text = t.substr(0, cut);
    piece.settings = phrase_.settings;
    Phrase rest;
    rest.text = t.substr(cut);
    rest.settings = phrase_.settings;
    // A change before the cut stays in the piece and also tells how the rest begins. One exactly
    // at the cut counts for the rest alone, and later ones move down by cut.
    for (auto& c : phrase_.changes) {
        if (c.first < cut) piece.changes.push_back(c);
        if (c.first <= cut)
            rest.settings = c.second;
        else
            rest.changes.emplace_back(c.first - cut, c.second);
    }
    // As in end_phrase(), the remainder is in place before the sink is called.
    phrase_ = std::move(rest);
    emit(std::move(piece));
}

// --- other ----------------------------------------------------------------------

void OtherDecoder::feed(const uint8_t* data, size_t size) {
    size_t i = 0;
    while (i < size) {
        if (state_ == text) {
            i = append_printable_run(data, i, size);
            if (i == size) break;
        }
        uint8_t c = data[i];
        switch (state_) {
            case text:
                i++;
                if (c == cr) {
                    end_phrase();
                } else if (c == esc) {
                    state_ = escape;
                    // Counts the bytes still to skip. Whatever they are, they are not spoken, even
                    // a carriage return.
                    left_ = 2;
                } else if (c == 0x01 || c == 0x05) {
                    state_ = argument;
                    digits_ = false;
                } else {
                    append_text(&c, 1);
                }
                break;
            case escape:
                // Another synthesizer's command: ESC and two characters.
                i++;
                if (--left_ == 0) state_ = text;
                break;
            case argument:
                // ^A or ^E, a signed number and a letter (either order).
                if (c == '+' || c == '-' || c == '=' || is_digit(c)) {
                    digits_ = digits_ || is_digit(c);
                    i++;
                } else if (is_letter(c) || c == '@' || c == '?') {
                    i++;
                    state_ = digits_ ? text : trailing;
                } else {
                    // The byte is not consumed: the loop reads it again as text, so a carriage
                    // return here still ends the phrase. The trailing state does the same.
                    state_ = text;
                }
                break;
            case trailing:
                if (c == '+' || c == '-' || is_digit(c))
                    i++;
                else
                    state_ = text;
                break;
        }
    }
}

// --- accent mini ------------------------------------------------------------------

AccentDecoder::AccentDecoder(PhraseSink& sink) : Decoder(sink) { settle(); }

// Translates the levels into the shared settings. Rate 9 gives 100 + 9 * 300 / 15 = 280 words a
// minute. Pitch and tone both go into the pitch: 9 and 9 make 10 + 72 + 32 = 114, clamped to 100.
void AccentDecoder::settle() {
    Settings s;
    s.rate = rate_wpm(levels_.rate, 0, 15);
    s.volume = 50 + levels_.volume * 15;
    s.pitch = clamp(10 + levels_.pitch * 8 + (levels_.tone - 5) * 8, 0, 100);
    apply(s);
}

// One step up or down for a sign and a letter, stopping at the ends of the scale. Other letters
// change nothing.
void AccentDecoder::command(uint8_t sign, uint8_t letter) {
    int step = sign == '+' ? 1 : -1;
    switch (letter) {
        case 'R': levels_.rate = clamp(levels_.rate + step, 0, 15); break;
        case 'A': levels_.volume = clamp(levels_.volume + step, 0, 9); break;
        case 'P': levels_.pitch = clamp(levels_.pitch + step, 0, 9); break;
        case 'V': levels_.tone = clamp(levels_.tone + step, 0, 9); break;
        default: return;
    }
    settle();
}

// Sets a level from one hex digit. The rate uses all of 0 to 15; the others end at 9, so "c" (12)
// sets 9. A character that is no hex digit leaves the level alone.
void AccentDecoder::digit(uint8_t letter, uint8_t c) {
    int v = hex_value(c);
    if (v < 0) return;
    switch (letter) {
        case 'R': levels_.rate = v; break;
        case 'A': levels_.volume = clamp(v, 0, 9); break;
        case 'P': levels_.pitch = clamp(v, 0, 9); break;
        case 'V': levels_.tone = clamp(v, 0, 9); break;
        default: return;
    }
    settle();
}

// Commands are ESC and two bytes; the first byte after ESC chooses how the second is read. state_
// and first_ carry a command over from one buffer to the next.
void AccentDecoder::feed(const uint8_t* data, size_t size) {
    size_t i = 0;
    while (i < size) {
        if (state_ == normal) {
            i = append_printable_run(data, i, size);
            if (i == size) break;
        }
        uint8_t c = data[i++];
        switch (state_) {
            case normal:
                if (c == esc) {
                    state_ = escape;
                } else if (c == cr) {
                    // One full stop just before the carriage return is taken off and not spoken.
                    // Then the phrase ends.
                    drop_trailing('.');
                    end_phrase();
                } else if (c == index_mark) {
                    // Marks are counted and do not become part of the text.
                    marks_++;
                } else {
                    append_text(&c, 1);
                }
                break;
            case escape:
                // A second ESC starts the command over, so the bytes after it are still read as a
                // command.
                if (c == esc) break;
                first_ = c;
                if (c == '+' || c == '-' || c == '=')
                    state_ = escape_sign;
                else if (c == 'R' || c == 'A' || c == 'P' || c == 'V')
                    state_ = escape_digit;
                else
                    state_ = escape_skip;  // the set-up pairs: YX, YZ, Op, OP...
                break;
            case escape_sign:
                state_ = normal;
                // Case matters: "=x" stops the speech and "=X" sets the levels back to their
                // defaults. Another character after "=" does nothing.
                if (first_ == '=') {
                    if (c == 'x') {
                        stop();
                    } else if (c == 'X') {
                        levels_ = Levels{};
                        settle();
                    }
                } else {
                    command(first_, c);
                }
                break;
            case escape_digit:
                state_ = normal;
                digit(first_, c);
                break;
            case escape_skip:
                state_ = normal;
                break;
        }
    }
}

// --- any definition -----------------------------------------------------------------

namespace {

// A field may fill its array to the last byte with no zero after it, so the search is bounded by
// the size.
std::string field_text(const char* f, size_t size) {
    size_t n = 0;
    while (n < size && f[n]) n++;
    return std::string(f, n);
}

// Control texts hold a control byte; DECtalk commands open with "[:" and
// Apollo's with "@". Texts of printable characters alone (the other
// definition's " cap ") are words, and spoken.
bool is_command(const std::string& s) {
    if (s.empty()) return false;
    if (s[0] == '[' || s[0] == '@') return true;
    for (char c : s)
        if (control((uint8_t)c)) return true;
    return false;
}

}  // namespace

#define FIELD(f) field_text(d.f, sizeof d.f)

// Builds the tables the reading methods use, and the order counts: scales and family flags first,
// because add() consults them; then the commands; last the tables by first byte, which are made
// from the commands.
DefinitionDecoder::DefinitionDecoder(PhraseSink& sink, const SynthDefinition& d) : Decoder(sink) {
    decimal_rate_ = FIELD(name) == "dectalk";
    rate_prefix_ = FIELD(rate_prefix);
    rate_suffix_ = FIELD(rate_suffix);
    low_[rate] = d.rate_min;
    high_[rate] = d.rate_max;
    // The upper bound is never below rate_min, so a definition with its limits reversed still
    // gives clamp() a valid range.
    start_[rate] = clamp(d.default_rate, d.rate_min, std::max(d.rate_min, d.rate_max));
    // The small serial synthesizers' scales: volume 0..9, pitch 0..99.
    low_[volume] = 0, high_[volume] = 9, start_[volume] = 5;
    low_[pitch] = 0, high_[pitch] = 99, start_[pitch] = 50;
    low_[range] = 0, high_[range] = 9, start_[range] = 5;
    std::copy(start_, start_ + param_count, level_);
    // Counts the digits the highest rate needs in its base: 15 takes one hex digit, 350 takes
    // three decimal ones. rate_command() relies on this when no suffix marks the end.
    unsigned base = decimal_rate_ ? 10 : 16;
    rate_digits_ = 1;
    for (unsigned v = d.rate_max; v >= base; v /= base) rate_digits_++;

    {
        // The definition's own texts show which families of commands its voice understands. A
        // control byte counts wherever it stands in a text; "@" and "[:" only at its start.
        const std::string texts[] = {FIELD(init_text), FIELD(stop_text), FIELD(rate_prefix), FIELD(caps_on_text),
                                     FIELD(caps_off_text), FIELD(faster_text), FIELD(slower_text),
                                     FIELD(reset_text), FIELD(ctrl_plus_text), FIELD(ctrl_minus_text),
                                     FIELD(ctrl_shift_plus_text), FIELD(ctrl_shift_minus_text),
                                     FIELD(alt_shift_plus_text), FIELD(alt_shift_minus_text),
                                     field_text(d.rate_preset_text[0], sizeof d.rate_preset_text[0]),
                                     field_text(d.rate_preset_text[1], sizeof d.rate_preset_text[1]),
                                     field_text(d.rate_preset_text[2], sizeof d.rate_preset_text[2])};
        for (const std::string& t : texts) {
            control_a_ = control_a_ || t.find('\x01') != std::string::npos;
            control_e_ = control_e_ || t.find('\x05') != std::string::npos;
            escape_ = escape_ || t.find('\x1b') != std::string::npos;
            at_ = at_ || (!t.empty() && t[0] == '@');
            brackets_ = brackets_ || t.compare(0, 2, "[:") == 0;
        }
    }
    // Audapter: "[r" +100 (slowest) to -100 (fastest), on a scale of its own.
    audapter_rate_ = rate_prefix_ == "\x05[r";
    // level_ was already copied from start_ above, so it has to be set here as well. Level 100
    // stands for the voice's own 0.
    if (audapter_rate_) low_[rate] = 0, high_[rate] = 200, start_[rate] = 100, level_[rate] = 100;
    // With one control byte before the rate and one letter after it, numeric_shape() can also read
    // signed steps of the rate, not just the absolute values rate_command() takes.
    if (rate_prefix_.size() == 1 && control((uint8_t)rate_prefix_[0]) && rate_suffix_.size() == 1 &&
        is_letter((uint8_t)rate_suffix_[0]))
        letters_.push_back({(uint8_t)rate_prefix_[0], lower((uint8_t)rate_suffix_[0]), rate});

    int rate_step = d.rate_step ? d.rate_step : 1;
    // Commands of a known family are read by their shape, not learned.
    auto family_intro = [&](uint8_t c) {
        return (c == 0x01 && control_a_) || (c == 0x05 && control_e_) || (c == esc && escape_);
    };
    // Learns one text of the definition. Plain words are left to be spoken, and texts a family
    // reader understands are left to it, since it reads the number actually sent. Others are
    // stored byte for byte and, where their shape allows, made general through letters_.
    auto add = [&](const std::string& text, Action action, Param param, int amount) {
        if (!is_command(text)) return;
        // A text its family reads whole (but for trailing blanks) is read so.
        size_t length = 0;
        Command read{};
        if (family_command(text, true, length, read) == matched && text.find_first_not_of(' ', length) == std::string::npos)
            return;
        Command c{text, action, param, amount};
        // INTRO [+-] digits letter: a level of its own, set or stepped.
        size_t n = text.size();
        // For example, a text of byte 0x02 and "+10p" is stored as a step of 10, and its intro and
        // letter go into letters_. The same byte with "-20p" is then understood too, though no
        // text of the definition says so.
        if (n >= 3 && control((uint8_t)text[0]) && is_letter((uint8_t)text[n - 1]) && !family_intro((uint8_t)text[0]) &&
            (action == act_step || action == act_caps_on || action == act_caps_off || action == act_set)) {
            size_t i = 1;
            bool sign = text[i] == '+' || text[i] == '-';
            if (sign) i++;
            size_t digits_from = i;
            while (i < n - 1 && is_digit((uint8_t)text[i])) i++;
            if (i == n - 1 && i > digits_from) {
                int number = atoi(text.substr(digits_from, i - digits_from).c_str());
                c.action = sign ? act_step : act_set;
                // The number in the text replaces the amount passed in.
                c.amount = sign && text[1] == '-' ? -number : number;
                uint8_t intro = (uint8_t)text[0], letter = lower((uint8_t)text[n - 1]);
                bool known = false;
                // One intro and letter stand for one parameter; the first text to claim them
                // decides which.
                for (const Letter& l : letters_) known = known || (l.intro == intro && l.letter == letter);
                if (!known) letters_.push_back({intro, letter, param});
            }
        }
        commands_.push_back(c);
    };

    // Between equal texts the one added first wins, because evaluate() takes a later one only if
    // it is longer. The stop text therefore has precedence over the others.
    add(FIELD(stop_text), act_stop, rate, 0);
    // Without its trailing blanks the text also matches when they are not sent. If they are, they
    // fall at the start of the next phrase, where emit() trims them.
    std::string end = FIELD(end_phrase_text);
    while (!end.empty() && end.back() == ' ') end.pop_back();
    add(end, act_end, rate, 0);
    add("\r", act_end, rate, 0);
    add(FIELD(reset_text), act_reset, rate, 0);
    add(FIELD(faster_text), act_step, rate, rate_step);
    add(FIELD(slower_text), act_step, rate, -rate_step);
    for (int i = 0; i < 3; i++) {
        std::string preset = field_text(d.rate_preset_text[i], sizeof d.rate_preset_text[i]);
        bool complete = false;
        size_t length = 0;
        Command made{};
        // A preset that is a rate command is read as one.
        if (rate_command(preset, complete, length, made) && complete && length == preset.size()) continue;
        // The three presets are spread over the scale: on 0 to 9 they set 0, 4 and 9.
        add(preset, act_set, rate, low_[rate] + (high_[rate] - low_[rate]) * i / 2);
    }
    // Capitals raise the pitch through caps_boost_, not through the pitch level, so caps off has
    // nothing to restore.
    add(FIELD(caps_on_text), act_caps_on, pitch, 30);
    add(FIELD(caps_off_text), act_caps_off, pitch, 0);
    add(FIELD(ctrl_plus_text), act_step, volume, 1);
    add(FIELD(ctrl_minus_text), act_step, volume, -1);
    add(FIELD(ctrl_shift_plus_text), act_step, pitch, 10);
    add(FIELD(ctrl_shift_minus_text), act_step, pitch, -10);
    add(FIELD(alt_shift_plus_text), act_step, range, 1);
    add(FIELD(alt_shift_minus_text), act_step, range, -1);

    // starts_ marks the bytes that may open a command; others go straight into the text. Line feed
    // and tab are left out so that append_text() makes blanks of them, unless a learned command
    // begins with one.
    for (int c = 0; c < 0x20; c++) starts_[c] = c != lf && c != tab;
    starts_[del] = true;
    // intro_ marks bytes that take an argument; unknown_length() uses it to tell how much of an
    // unknown command to swallow.
    intro_[esc] = intro_[0x01] = intro_[0x05] = true;
    for (size_t i = 0; i < commands_.size(); i++) by_first_[(uint8_t)commands_[i].bytes[0]].push_back((uint16_t)i);
    for (const Command& c : commands_) {
        starts_[(uint8_t)c.bytes[0]] = true;
        if (c.bytes[0] == '[') brackets_ = true;
        if (c.bytes.size() > 1 && control((uint8_t)c.bytes[0])) intro_[(uint8_t)c.bytes[0]] = true;
    }
    if (!rate_prefix_.empty()) {
        starts_[(uint8_t)rate_prefix_[0]] = true;
        if (rate_prefix_[0] == '[') brackets_ = true;
    }
    if (at_) starts_[(uint8_t)'@'] = true;
    if (brackets_) starts_[(uint8_t)'['] = true;
    // A learned text may begin with a carriage return and go on, which would mark it above. Taken
    // as an intro, it could swallow the first characters of the next line.
    intro_[cr] = false;
    // Bytes that, alone, can only be the start of something longer.
    for (int c = 0; c < 256; c++) {
        bool single = false, longer = intro_[c] || (!rate_prefix_.empty() && (uint8_t)rate_prefix_[0] == c);
        // The conditional picks which of the two flags to set. A byte is deferred when something
        // longer may follow and no command consists of that byte alone; byte() then waits without
        // a search.
        for (uint16_t i : by_first_[c]) (commands_[i].bytes.size() == 1 ? single : longer) = true;
        defer_first_[c] = longer && !single;
    }
    settle();
}

#undef FIELD

// Translates the levels into the shared settings. Volume 5 gives 120 and range 5 gives 55. The
// capitals' boost is added only here: pitch 50 gives 50, and 80 with a boost of 30, while the
// level itself stays as the user set it.
void DefinitionDecoder::settle() {
    Settings s;
    s.rate = rate_wpm(level_[rate], low_[rate], high_[rate]);
    s.volume = 20 + level_[volume] * 20;
    s.pitch = clamp((level_[pitch] + caps_boost_) * 100 / 99, 0, 100);
    s.range = level_[range] * 100 / 9;
    apply(s);
}

// Carries out a command. Stop and end leave at once because they change no level; the others fall
// through to settle(), which records the new voice at this point of the text.
void DefinitionDecoder::perform(const Command& c) {
    switch (c.action) {
        case act_none: return;
        case act_stop: stop(); return;
        case act_end: end_phrase(); return;
        case act_reset:
            std::copy(start_, start_ + param_count, level_);
            caps_ = false;
            caps_boost_ = 0;
            break;
        case act_step: level_[c.param] = clamp(level_[c.param] + c.amount, low_[c.param], high_[c.param]); break;
        case act_set:
            // param_count is no index into the levels but marks a command that sets several at
            // once; those are taken from c.levels after the switch.
            if (c.param < param_count) level_[c.param] = clamp(c.amount, low_[c.param], high_[c.param]);
            break;
        case act_caps_on:
            caps_ = true;
            caps_boost_ = c.amount;
            break;
        case act_caps_off:
            caps_ = false;
            caps_boost_ = 0;
            break;
        case act_caps_level:
            caps_ = c.amount != 0;
            caps_boost_ = c.amount;
            break;
    }
    if (c.action == act_set && c.param == param_count) {
        for (int p = 0; p < param_count; p++)
            if (c.levels[p] != unchanged) level_[p] = clamp(c.levels[p], low_[p], high_[p]);
    }
    settle();
}

// Maps a value from the voice's scale onto the level's, in two straight halves, so that the
// voice's normal value lands on the start level. With pitch_hz (50, 110, 350), 110 gives 50 and
// 180 gives 50 + 70 * 49 / 240 = 64. The max() guards against an empty half.
int DefinitionDecoder::level(Param p, int native, const Scale& from) const {
    int lo = low_[p], mid = start_[p], hi = high_[p];
    int v = native <= from.start
                ? lo + (native - from.low) * (mid - lo) / std::max(1, from.start - from.low)
                : mid + (native - from.start) * (hi - mid) / std::max(1, from.high - from.start);
    return clamp(v, lo, hi);
}

// Scales a step by the ratio of the two ranges: 1 on a scale of 0 to 9 is 11 on the pitch scale of
// 0 to 99. A step that would round to 0 still moves by 1 in its direction.
int DefinitionDecoder::step(Param p, int native, const Scale& from) const {
    if (native == 0) return 0;
    int v = native * (high_[p] - low_[p]) / std::max(1, from.high - from.low);
    return v ? v : native > 0 ? 1 : -1;
}

namespace {

// A signed decimal number at s[i]; false when there is none.
bool number_at(const std::string& s, size_t& i, long& out) {
    // On success i stands after the number; on failure it is put back, even past a lone sign, and
    // out is untouched. At most six digits are taken, so the value cannot overflow.
    size_t from = i;
    bool minus = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) i++;
    size_t digits = i;
    long v = 0;
    while (i < s.size() && is_digit((uint8_t)s[i]) && i - digits < 6) v = v * 10 + (s[i++] - '0');
    if (i == digits) {
        i = from;
        return false;
    }
    out = minus ? -v : v;
    return true;
}

}  // namespace

// Reads one bracketed command whole, so it waits for the "]", but only up to 64 bytes, since an
// unclosed bracket would otherwise hold back the text after it. Parts that are not understood are
// swallowed with the rest.
DefinitionDecoder::Outcome DefinitionDecoder::dectalk_command(const std::string& seq, bool final, size_t& length,
                                                              Command& made) const {
    if (seq.size() < 2) return final ? no_match : need_more;
    if (seq[1] != ':') return no_match;
    size_t close = seq.find(']');
    if (close == std::string::npos) return !final && seq.size() < 64 ? need_more : no_match;
    // "[:ra 180]", "[:dv ap 160 gv 80]", "[:error sp :name paul :rate 180]":
    // commands after colons, each a word and its values.
    static const Scale pitch_hz{50, 110, 350}, gain{0, 70, 86}, range_percent{0, 100, 250};
    // param_count as the parameter makes perform() read levels, where the entries not set below
    // stay unchanged. One bracket can thus set rate, pitch, volume and range together.
    made = Command{std::string(), act_set, param_count, 0};
    std::string body = seq.substr(2, close - 2);
    size_t at = 0;
    while (at <= body.size()) {
        size_t colon = body.find(':', at);
        std::string one = body.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        std::vector<std::string> words;
        size_t w = 0;
        while (w < one.size()) {
            while (w < one.size() && one[w] == ' ') w++;
            size_t e = one.find(' ', w);
            if (e == std::string::npos) e = one.size();
            if (e > w) words.push_back(one.substr(w, e - w));
            w = e;
        }
        // Word k counts as a value only if all of it is a number, so "180x" is refused.
        auto value = [&](size_t k, long& v) {
            size_t i = 0;
            return k < words.size() && number_at(words[k], i, v) && i == words[k].size();
        };
        long v = 0;
        if (!words.empty() && (words[0] == "ra" || words[0] == "rate") && value(1, v)) {
            made.levels[rate] = (int)v;
        } else if (!words.empty() && words[0] == "dv") {
            // Names and values come in pairs, and a pair without a number is passed over. "[:dv ap
            // 160 gv 80]" gives pitch 50 + 50 * 49 / 240 = 60 and volume 5 + 10 * 4 / 16 = 7.
            for (size_t k = 1; k + 1 < words.size(); k += 2) {
                if (!value(k + 1, v)) continue;
                if (words[k] == "ap") made.levels[pitch] = level(pitch, (int)v, pitch_hz);
                if (words[k] == "gv" || words[k] == "g5") made.levels[volume] = level(volume, (int)v, gain);
                if (words[k] == "pr") made.levels[range] = level(range, (int)v, range_percent);
            }
        }
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    length = close + 1;
    return matched;
}

// Reads a command by its shape alone, for the families this definition uses. It changes no state:
// the result goes into made and length, and perform() acts on it later. seq must not be empty.
// With final set, an unfinished command is no match, as nothing more will come.
DefinitionDecoder::Outcome DefinitionDecoder::family_command(const std::string& seq, bool final, size_t& length,
                                                             Command& made) const {
    const uint8_t c0 = (uint8_t)seq[0];
    const size_t n = seq.size();
    const Outcome more = final ? no_match : need_more;
    // For commands that are recognized but have no counterpart here. They still match, so their
    // bytes are swallowed and not spoken.
    auto none = [&](size_t l) {
        made = Command{std::string(), act_none, rate, 0};
        length = l;
        return matched;
    };
    auto set = [&](Param p, int v, size_t l) {
        made = Command{std::string(), act_set, p, v};
        length = l;
        return matched;
    };
    auto move = [&](Param p, int v, size_t l) {
        made = Command{std::string(), act_step, p, v};
        length = l;
        return matched;
    };
    static const Scale nine{0, 5, 9}, sixteen{0, 8, 16}, hex{0, 10, 15};
    if (c0 == 0x01 && control_a_) {
        // ^A [+-]n letter; ^A "@" resets.
        if (n < 2) return more;
        if (seq[1] == '@') {
            made = Command{std::string(), act_reset, rate, 0};
            length = 2;
            return matched;
        }
        size_t i = 1;
        bool sign = seq[i] == '+' || seq[i] == '-';
        long v = 0;
        // With no number yet, wait if the bytes end at the intro or its sign; otherwise this is
        // not the family's command. The next test waits for the letter, and seven characters are
        // the most a sign and six digits can take.
        if (!number_at(seq, i, v)) return i + (sign ? 1 : 0) >= n ? more : no_match;
        if (i == n) return i - 1 < 7 ? more : no_match;
        uint8_t letter = lower((uint8_t)seq[i]);
        if (!is_letter(letter)) return no_match;
        Param p = letter == 's' ? rate : letter == 'p' ? pitch : letter == 'v' ? volume : range;
        // With "f", 5 means no boost and 9 means (9 - 5) * 7 = 28. The amount goes to caps_boost_,
        // so it replaces an earlier boost and does not add to it.
        if (letter == 'c' || letter == 'f') {
            // The voice's own "c": capitals this much higher than the
            // user's pitch, 0 back. The DoubleTalk's formant (5 its own)
            // marks them on the LiteTalk; neither touches the user's pitch.
            made = Command{std::string(), act_caps_level, pitch, letter == 'c' ? (int)v : ((int)v - 5) * 7};
            length = i + 1;
            return matched;
        }
        if (letter != 's' && letter != 'p' && letter != 'v' && letter != 'r') return none(i + 1);
        // A sign makes the number a step, its absence a level: "^A+2s" goes up by 2, "^A2s" sets
        // 2. perform() clamps both to the scale.
        return sign ? move(p, (int)v, i + 1) : set(p, (int)v, i + 1);
    }
    if (c0 == 0x05 && control_e_) {
        if (n < 2) return more;
        uint8_t c1 = (uint8_t)seq[1];
        if (c1 == '[') {
            // Audapter: ^E "[" letter number "]".
            size_t close = seq.find(']');
            // The wait for the "]" is short, so a stray "[" does not hold the text back for long.
            if (close == std::string::npos) return n < 12 && !final ? need_more : no_match;
            std::string body = seq.substr(2, close - 2);
            size_t i = 1;
            long v = 0;
            // The letter must be followed by a number and nothing else; anything else in brackets
            // is swallowed without effect.
            if (body.empty() || !number_at(body, i, v) || i != body.size()) return none(close + 1);
            static const Scale hz{40, 80, 160}, gain{0, 21, 40}, tone{0, 9, 30};
            switch (body[0]) {
                // The voice counts from +100 down to -100, the level from 0 up to 200: "r-40" sets
                // 140, which is 310 words a minute.
                case 'r': return audapter_rate_ ? set(rate, 100 - (int)v, close + 1) : none(close + 1);
                case 'f': return set(pitch, level(pitch, (int)v, hz), close + 1);
                case 'g': return set(volume, level(volume, (int)v, gain), close + 1);
                case 's': return set(range, level(range, (int)v, tone), close + 1);
                default: return none(close + 1);
            }
        }
        // Two groups of voices share ^E. A digit right after it means number before letter; a
        // letter means the other order, read below.
        if (is_digit(c1)) {
            // Braille 'n Speak: ^E number letter.
            size_t i = 1;
            long v = 0;
            number_at(seq, i, v);
            if (i == n) return i - 1 < 6 ? more : no_match;
            switch (seq[i]) {
                // The rate is taken as sent, since the scale comes from the definition. The others
                // go from 0 to 16 with 8 in the middle: "8V" sets volume 5 and "16V" sets 9.
                case 'E': return set(rate, (int)v, i + 1);
                case 'P': return set(pitch, level(pitch, (int)v, sixteen), i + 1);
                case 'V': return set(volume, level(volume, (int)v, sixteen), i + 1);
                case 'T': return set(range, level(range, (int)v, sixteen), i + 1);
                default: return is_letter((uint8_t)seq[i]) ? none(i + 1) : no_match;
            }
        }
        if (is_letter(c1)) {
            // Speak Out and Transport: ^E letter, then a number, + or -, or
            // (the tone) one letter.
            if (n < 3) return more;
            uint8_t c2 = (uint8_t)seq[2];
            Param p = c1 == 'R' ? rate : c1 == 'P' ? pitch : c1 == 'V' ? volume : param_count;
            if (c2 == '+' || c2 == '-') {
                int sign = c2 == '+' ? 1 : -1;
                if (p == param_count) return none(3);
                // The rate moves by one of its own levels. The others are scaled from 0 to 9, so
                // the pitch moves by 11 and the volume by 1.
                return move(p, p == rate ? sign : step(p, sign, nine), 3);
            }
            // The tone, "I" its own, marks capitals on the Speak Out.
            if (c1 == 'T') {
                // Each letter after "I" raises capitals by 3 and each one before lowers them: "M"
                // gives 12. A digit gives 0.
                made = Command{std::string(), act_caps_level, pitch, is_letter(c2) ? (c2 - 'I') * 3 : 0};
                length = 3;
                return matched;
            }
            // One digit: their levels go from 0 to 9, and the text that
            // follows may begin with a digit ("^EP5" then "1.8").
            if (!is_digit(c2)) return none(2);
            if (p == param_count) return none(3);
            return set(p, p == rate ? c2 - '0' : level(p, c2 - '0', nine), 3);
        }
        return no_match;
    }
    if (c0 == esc && escape_) {
        // The accent family: ESC letter value, ESC sign letter.
        if (n < 3) return more;
        uint8_t c1 = (uint8_t)seq[1], c2 = (uint8_t)seq[2];
        // After a sign the letter is the second byte; without one it is the first, so p is worked
        // out again below.
        Param p = c2 == 'R' ? rate : c2 == 'A' ? volume : c2 == 'P' ? pitch : c2 == 'V' ? range : param_count;
        if (c1 == '+' || c1 == '-') {
            if (p == param_count) return no_match;
            int sign = c1 == '+' ? 1 : -1;
            return move(p, p == rate ? sign : step(p, sign, nine), 3);
        }
        p = c1 == 'R' ? rate : c1 == 'A' ? volume : c1 == 'P' ? pitch : c1 == 'V' ? range : param_count;
        if (p == rate) {
            // Rates above f ("g", "h") are the fastest there is.
            int v = hex_value(c2);
            // Gives 16 and 17; perform() clamps them to the highest rate of the definition.
            if (v < 0 && (c2 == 'g' || c2 == 'h')) v = c2 - 'g' + 16;
            return v < 0 ? no_match : set(rate, v, 3);
        }
        if (p == param_count || !is_digit(c2)) return no_match;
        return set(p, level(p, c2 - '0', nine), 3);
    }
    if (c0 == '@' && at_) {
        // Apollo: "@" capital letter and one hex digit; "@=" number ",".
        if (n < 2) return more;
        uint8_t c1 = (uint8_t)seq[1];
        if (c1 == '=') {
            size_t i = 2;
            long v = 0;
            if (!number_at(seq, i, v)) return i == n ? more : no_match;
            if (i == n) return more;
            return seq[i] == ',' ? none(i + 1) : no_match;
        }
        // Only a capital after "@" can be a command, so an address such as joe@home stays text.
        if (c1 < 'A' || c1 > 'Z') return no_match;
        if (n < 3) return more;
        int v = hex_value((uint8_t)seq[2]);
        if (v < 0) return no_match;
        // The rate is used as sent, while pitch and volume go through a scale with 10 as its
        // middle. Other capitals with a hex digit are swallowed.
        switch (c1) {
            case 'W': return set(rate, v, 3);
            case 'F': return set(pitch, level(pitch, v, hex), 3);
            case 'A': return set(volume, level(volume, v, hex), 3);
            default: return none(3);
        }
    }
    if (c0 == '[' && brackets_) return dectalk_command(seq, final, length, made);
    return no_match;
}

// True means that seq fits a rate command so far, and complete tells whether it is all there.
// length and made are set only when it is. False means that it cannot become one.
bool DefinitionDecoder::rate_command(const std::string& seq, bool& complete, size_t& length, Command& made) const {
    const std::string& prefix = rate_prefix_;
    if (prefix.empty() || audapter_rate_) return false;
    size_t p = prefix.size();
    if (seq.size() < p) {
        complete = false;
        return prefix.compare(0, seq.size(), seq) == 0;
    }
    if (seq.compare(0, p, prefix) != 0) return false;
    // Without a suffix only the number of digits marks the end: with one digit allowed, "95" is
    // rate 9 and then the text "5". With a suffix up to five digits may come before it.
    unsigned limit = rate_suffix_.empty() ? rate_digits_ : 5;
    size_t i = p;
    long value = 0;
    while (i < seq.size() && i - p < limit) {
        uint8_t c = (uint8_t)seq[i];
        int v = decimal_rate_ ? (is_digit(c) ? c - '0' : -1) : hex_value(c);
        if (v < 0) break;
        value = value * (decimal_rate_ ? 10 : 16) + v;
        i++;
    }
    size_t digits = i - p;
    if (i == seq.size() && digits < limit) {
        complete = false;
        return true;
    }
    if (digits == 0) return false;
    size_t s = rate_suffix_.size(), rest = seq.size() - i;
    // Compares the part of the suffix that has arrived; if it fits, the rest is waited for.
    if (rest < s) {
        complete = false;
        return rate_suffix_.compare(0, rest, seq, i, rest) == 0;
    }
    if (seq.compare(i, s, rate_suffix_) != 0) return false;
    complete = true;
    length = i + s;
    made = Command{std::string(), act_set, rate, (int)value};
    return true;
}

// Reads intro, optional sign, number and letter for the pairs in letters_, whatever the number. A
// sign makes it a step: with intro 0x02 and "p" known for the pitch, "-20p" after that byte lowers
// it by 20. complete and the result work as in rate_command().
bool DefinitionDecoder::numeric_shape(const std::string& seq, bool& complete, size_t& length, Command& made) const {
    uint8_t intro = (uint8_t)seq[0];
    bool any = false;
    for (const Letter& l : letters_) any = any || l.intro == intro;
    if (!any) return false;
    size_t i = 1;
    bool minus = false, sign = false;
    if (i < seq.size() && (seq[i] == '+' || seq[i] == '-')) {
        sign = true;
        minus = seq[i] == '-';
        i++;
    }
    size_t from = i;
    while (i < seq.size() && is_digit((uint8_t)seq[i]) && i - from < 5) i++;
    // The number may go on or its letter is still to come, so the answer is "fits so far".
    if (i == seq.size()) {
        complete = false;
        return true;
    }
    if (i == from) return false;
    uint8_t letter = lower((uint8_t)seq[i]);
    for (const Letter& l : letters_) {
        if (l.intro != intro || l.letter != letter) continue;
        int number = atoi(seq.substr(from, i - from).c_str());
        made = Command{std::string(), sign ? act_step : act_set, l.param, minus ? -number : number};
        complete = true;
        length = i + 1;
        return true;
    }
    return false;
}

// Tells how many bytes of an unknown command to swallow, so that its argument is not spoken.
// complete is false when the next byte could still belong to it. A control byte that takes no
// argument is swallowed alone.
size_t DefinitionDecoder::unknown_length(const std::string& seq, bool& complete) const {
    // ESC and two characters, as the accent family writes its commands;
    // ^A and ^E take a signed number and a letter, in either order.
    complete = true;
    uint8_t c0 = (uint8_t)seq[0];
    size_t n = seq.size();
    if (c0 == esc) {
        if (n < 3) complete = false;
        return std::min<size_t>(n, 3);
    }
    if (!intro_[c0]) return 1;
    size_t i = 1;
    auto need = [&]() {
        complete = false;
        return n;
    };
    if (i < n && seq[i] == '=') i++;
    if (i < n && (seq[i] == '+' || seq[i] == '-')) i++;
    size_t digits_from = i;
    while (i < n && is_digit((uint8_t)seq[i]) && i < 12) i++;
    if (i == n) return need();
    // A number before the letter ends the command at the letter; with the letter first, the digits
    // after it belong to it too. Both "5S" and "P5" after the intro give a length of 3.
    bool digits_first = i > digits_from;
    uint8_t c = (uint8_t)seq[i];
    if (!(is_letter(c) || c == '@' || c == '?')) return i;
    i++;
    if (digits_first) return i;
    if (i < n && (seq[i] == '+' || seq[i] == '-')) i++;
    while (i < n && is_digit((uint8_t)seq[i]) && i < 12) i++;
    if (i == n && i < 12) return need();
    return i;
}

// Finds the longest command at the start of seq among the learned texts and the readers by shape.
// On a match found points to a learned command, or is null and made holds the result. It only
// looks; resolve() removes the bytes and performs the command.
DefinitionDecoder::Outcome DefinitionDecoder::evaluate(const std::string& seq, bool final, size_t& length,
                                                       const Command*& found, Command& made) {
    uint8_t c0 = (uint8_t)seq[0];
    if (!starts_[c0]) return no_match;
    bool more = false;
    size_t best = 0;
    found = nullptr;
    // The first byte is already known to agree, so the comparison starts at the second. A text
    // longer than seq that agrees so far means that waiting may pay off.
    for (uint16_t index : by_first_[c0]) {
        const Command& c = commands_[index];
        size_t n = c.bytes.size(), m = std::min(n, seq.size()), k = 1;
        while (k < m && c.bytes[k] == seq[k]) k++;
        if (k < m) continue;
        if (m < n) {
            more = true;
        } else if (n > best) {
            best = n;
            found = &c;
        }
    }
    bool complete = false;
    size_t l = 0;
    Command candidate{};
    if (rate_command(seq, complete, l, candidate)) {
        if (!complete)
            more = true;
        else if (l > best) {
            best = l;
            found = nullptr;
            made = candidate;
        }
    }
    if (!letters_.empty() && numeric_shape(seq, complete, l, candidate)) {
        if (!complete)
            more = true;
        else if (l > best) {
            best = l;
            found = nullptr;
            made = candidate;
        }
    }
    {
        size_t fl = 0;
        Outcome f = family_command(seq, final, fl, candidate);
        if (f == need_more) {
            more = true;
        } else if (f == matched && fl >= best) {
            // The family's reading wins over a learned text of the same length.
            best = fl;
            found = nullptr;
            made = candidate;
        }
    }
    // A longer command may still come, and acting on a shorter one now would leave its remaining
    // bytes to be spoken. The wait ends at 80 bytes or at the end of the stream; then the best
    // match so far counts.
    if (more && !final && seq.size() < 80) return need_more;
    if (best > 0) {
        length = best;
        return matched;
    }
    found = nullptr;
    made = Command{std::string(), act_none, rate, 0};
    // A control byte that opens nothing known still matches, as a command without effect, together
    // with what looks like its argument.
    if (control(c0)) {
        length = unknown_length(seq, complete);
        if (!complete && !final && seq.size() < 80) return need_more;
        if (!complete) length = seq.size();
        return matched;
    }
    if (brackets_ && c0 == '[') {
        if (seq.size() < 2) return final ? no_match : need_more;
        if (seq[1] != ':') return no_match;
        size_t close = seq.find(']');
        if (close != std::string::npos) {
            length = close + 1;
            return matched;
        }
        // An unclosed "[:" is waited for up to 64 bytes. After that its bracket becomes text, but
        // at the end of the stream the whole of it is swallowed.
        if (!final && seq.size() < 64) return need_more;
        if (final) {
            length = seq.size();
            return matched;
        }
    }
    return no_match;
}

// Works off the held bytes until they are gone or more input is needed. Each pass removes at least
// one byte, so it ends; with final set, evaluate() does not ask for more and all of them are used
// up.
void DefinitionDecoder::resolve(bool final) {
    while (!seq_.empty()) {
        size_t length = 0;
        const Command* found = nullptr;
        Command made{};
        Outcome o = evaluate(seq_, final, length, found, made);
        if (o == need_more) return;
        if (o == no_match) {
            // Only the first byte is given up as text. The ones after it are tried again, since a
            // command may begin among them.
            uint8_t c = (uint8_t)seq_[0];
            seq_.erase(0, 1);
            append_text(&c, 1);
        } else {
            Command c = found ? *found : made;
            seq_.erase(0, length);
            perform(c);
        }
        // What follows a match is read afresh: plain text goes straight on.
        size_t plain = 0;
        while (plain < seq_.size() && !starts_[(uint8_t)seq_[plain]]) plain++;
        if (plain) {
            append_text((const uint8_t*)seq_.data(), plain);
            seq_.erase(0, plain);
        }
    }
}

// A first byte that cannot be complete by itself is just kept, which saves a search that could
// only ask for more.
void DefinitionDecoder::byte(uint8_t c) {
    seq_.push_back((char)c);
    if (seq_.size() == 1 && defer_first_[c]) return;
    resolve(false);
}

// Held bytes are not simply thrown away: resolve(true) performs what is complete and turns bytes
// that match nothing into text.
void DefinitionDecoder::drop_partial() {
    resolve(true);
    seq_.clear();
}

// While no command is pending, a run of bytes that cannot open one goes to the text in one piece.
// From an opening byte on, bytes are taken singly until seq_ is empty again.
void DefinitionDecoder::feed(const uint8_t* data, size_t size) {
    size_t i = 0;
    while (i < size) {
        if (seq_.empty()) {
            size_t j = i;
            while (j < size && !starts_[data[j]]) j++;
            append_text(data + i, j - i);
            if (j == size) break;
            i = j;
        }
        byte(data[i++]);
    }
}

// --- chosen by the stream -------------------------------------------------------------

void AutoDecoder::feed(const uint8_t* data, size_t size) {
    // The choice is made once, at the first byte that is not zero, a blank or a line end, and then
    // stays for the whole stream. The bytes passed over on the way are not handed on.
    if (!inner_) {
        size_t i = 0;
        while (i < size && (data[i] == 0 || data[i] == ' ' || data[i] == cr || data[i] == lf)) i++;
        if (i == size) return;  // nothing that shows a protocol yet, nor anything to say
        // ESC points to the accent decoder, and 0x01 to the definition if there is one. Anything
        // else, plain text included, gets the decoder that skips commands. *voice_ is read only
        // now, so the definition has to live at least until then.
        if (data[i] == esc) {
            inner_ = std::make_unique<AccentDecoder>(sink_);
            kind_ = 1;
        } else if (data[i] == 0x01 && voice_) {
            inner_ = std::make_unique<DefinitionDecoder>(sink_, *voice_);
            kind_ = 2;
        } else {
            inner_ = std::make_unique<OtherDecoder>(sink_);
            kind_ = 0;
        }
        // The telling byte itself is kept, as it is the start of the first command or word.
        data += i;
        size -= i;
    }
    inner_->feed(data, size);
}

void AutoDecoder::end_of_stream() {
    if (inner_) inner_->end_of_stream();
}
void AutoDecoder::flush() {
    if (inner_) inner_->flush();
}
size_t AutoDecoder::buffered() const { return inner_ ? inner_->buffered() : 0; }
// Before the choice the base class answers with its own settings. The qualified name is needed: a
// plain settings() would call this method again without end.
const Settings& AutoDecoder::settings() const { return inner_ ? inner_->settings() : Decoder::settings(); }
uint32_t AutoDecoder::marks() const { return inner_ ? inner_->marks() : 0; }

// The names are in the order of the numbers feed() gives to kind_; a negative one means that no
// choice has been made.
const char* AutoDecoder::chosen() const {
    static const char* const names[] = {"other", "accent", "voice"};
    return kind_ < 0 ? "undecided" : names[kind_];
}

// Without a definition the definition protocol falls back to the decoder that skips commands. The
// automatic one accepts null too, and then does not choose the definition decoder.
std::unique_ptr<Decoder> make_decoder(Protocol protocol, PhraseSink& sink, const SynthDefinition* definition) {
    switch (protocol) {
        case Protocol::other: return std::make_unique<OtherDecoder>(sink);
        case Protocol::accent: return std::make_unique<AccentDecoder>(sink);
        case Protocol::definition:
            if (definition) return std::make_unique<DefinitionDecoder>(sink, *definition);
            return std::make_unique<OtherDecoder>(sink);
        case Protocol::automatic: break;
    }
    return std::make_unique<AutoDecoder>(sink, definition);
}

// --- text for the voice ------------------------------------------------------------------

namespace {

// Indexed by the byte minus 0x80, so the 128 entries must keep their order. Each is the UTF-8 form
// of one code page 437 character and takes two or three bytes.
const char* const cp437_high[128] = {
    "\xc3\x87", "\xc3\xbc", "\xc3\xa9", "\xc3\xa2", "\xc3\xa4", "\xc3\xa0", "\xc3\xa5", "\xc3\xa7",
    "\xc3\xaa", "\xc3\xab", "\xc3\xa8", "\xc3\xaf", "\xc3\xae", "\xc3\xac", "\xc3\x84", "\xc3\x85",
    "\xc3\x89", "\xc3\xa6", "\xc3\x86", "\xc3\xb4", "\xc3\xb6", "\xc3\xb2", "\xc3\xbb", "\xc3\xb9",
    "\xc3\xbf", "\xc3\x96", "\xc3\x9c", "\xc2\xa2", "\xc2\xa3", "\xc2\xa5", "\xe2\x82\xa7", "\xc6\x92",
    "\xc3\xa1", "\xc3\xad", "\xc3\xb3", "\xc3\xba", "\xc3\xb1", "\xc3\x91", "\xc2\xaa", "\xc2\xba",
    "\xc2\xbf", "\xe2\x8c\x90", "\xc2\xac", "\xc2\xbd", "\xc2\xbc", "\xc2\xa1", "\xc2\xab", "\xc2\xbb",
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xe2\x95\xa1", "\xe2\x95\xa2", "\xe2\x95\x96",
    "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97", "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90",
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xe2\x95\xa7",
    "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99", "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab",
    "\xe2\x95\xaa", "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",
    "\xce\xb1", "\xc3\x9f", "\xce\x93", "\xcf\x80", "\xce\xa3", "\xcf\x83", "\xc2\xb5", "\xcf\x84",
    "\xce\xa6", "\xce\x98", "\xce\xa9", "\xce\xb4", "\xe2\x88\x9e", "\xcf\x86", "\xce\xb5", "\xe2\x88\xa9",
    "\xe2\x89\xa1", "\xc2\xb1", "\xe2\x89\xa5", "\xe2\x89\xa4", "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7", "\xe2\x89\x88",
    "\xc2\xb0", "\xe2\x88\x99", "\xc2\xb7", "\xe2\x88\x9a", "\xe2\x81\xbf", "\xc2\xb2", "\xe2\x96\xa0", "\xc2\xa0",
};

// Converts the bytes from "from" up to but not including "to". For the voice, frame characters
// become blanks and are not just left out, so words on either side of a line stay apart.
void append_utf8(std::string& out, const std::string& in, size_t from, size_t to, bool for_voice) {
    for (size_t i = from; i < to; i++) {
        uint8_t c = (uint8_t)in[i];
        if (c < 0x80) {
            out.push_back((char)c);
        } else if (for_voice && c >= 0xB0 && c <= 0xDF) {
            out.push_back(' ');  // frames and shading: nothing to say
        } else {
            out += cp437_high[c - 0x80];
        }
    }
}

// Writes eSpeak's embedded commands: byte 1, the number, a letter. Without "before" all four
// settings are written, otherwise only those that differ: a rate going from 175 to 266 adds byte 1
// and "266S", nothing more.
void embedded(std::string& out, const Settings& s, const Settings* before) {
    char buf[64];
    auto add = [&](int value, int old, char letter) {
        if (before && value == old) return;
        snprintf(buf, sizeof buf, "\001%d%c", value, letter);
        out += buf;
    };
    add(s.rate, before ? before->rate : 0, 'S');
    add(s.pitch, before ? before->pitch : 0, 'P');
    add(s.volume, before ? before->volume : 0, 'A');
    add(s.range, before ? before->range : 0, 'R');
}

}  // namespace

// The text opens with all settings, so it does not depend on what was spoken before. Each change
// then follows at its place in the text, written as the difference from the settings in force
// there.
std::string espeak_text(const Phrase& phrase) {
    std::string out;
    out.reserve(phrase.text.size() + 32);
    embedded(out, phrase.settings, nullptr);
    size_t at = 0;
    const Settings* now = &phrase.settings;
    for (const auto& change : phrase.changes) {
        // Offsets count bytes of the phrase, not of the longer UTF-8 output. The min() keeps one
        // beyond the end from reading past the text.
        size_t to = std::min(change.first, phrase.text.size());
        append_utf8(out, phrase.text, at, to, true);
        at = to;
        // A blank keeps the command from joining a word to a number.
        out.push_back(' ');
        embedded(out, change.second, now);
        // Moves on with each change, so the next one is compared with its predecessor and not with
        // the settings at the start.
        now = &change.second;
    }
    append_utf8(out, phrase.text, at, phrase.text.size(), true);
    return out;
}

// Converts the whole text for display, keeping the frame characters that espeak_text() turns into
// blanks.
std::string utf8_text(const std::string& cp437) {
    std::string out;
    append_utf8(out, cp437, 0, cp437.size(), false);
    return out;
}

}  // namespace voice
