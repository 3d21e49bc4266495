/*
 * Two table-driven conversions that share scan codes but no changing state. One splits a key name
 * at its plus signs, looks each part up as a key or a modifier, and writes the make and break
 * bytes only after the whole name has proved valid. The other takes one make code with the
 * shift-state bits and picks a key word from a row indexed by that code. A small helper goes from
 * a character to a key name that the first conversion accepts. The tables are constant, so the
 * functions can be called in any order and results depend on the arguments alone.
 */
#include "platform/sim/keyboard.h"

#include <strings.h>

namespace sim {

namespace {

// --- xdotool names to scan codes ----------------------------------------

enum : uint8_t {
    // Left and right Ctrl share this code, as both Alts share theirs; the right-hand ones differ
    // by the E0 prefix. The two shifts have separate codes and no prefix.
    scan_ctrl = 0x1D,
    scan_left_shift = 0x2A,
    scan_right_shift = 0x36,
    scan_alt = 0x38,
    prefix_e0 = 0xE0,
    // Set in a key's last byte when it is let go: A makes 1E and breaks 9E.
    release_bit = 0x80,
};

// Several names may share a scan code. Grey tells twins apart, such as Return and KP_Enter (both
// 1C), while shifted tells the two characters of one key apart, such as 1 and exclam.
struct NamedKey {
    const char* name;
    uint8_t scan;
    bool grey;     // sent with an E0 prefix
    bool shifted;  // the keysym needs the left shift
};

// Letters are absent because find_key computes them. KP_7 and KP_Home are the same key and give
// the same bytes: whether it yields a digit or a cursor move depends on Num Lock and Shift at
// translation time, not on the name used here. Names should stay distinct even when case is
// ignored, since the first match wins.
const NamedKey named_keys[] = {
    {"Escape", 0x01, false, false},
    {"1", 0x02, false, false}, {"2", 0x03, false, false}, {"3", 0x04, false, false},
    {"4", 0x05, false, false}, {"5", 0x06, false, false}, {"6", 0x07, false, false},
    {"7", 0x08, false, false}, {"8", 0x09, false, false}, {"9", 0x0A, false, false},
    {"0", 0x0B, false, false},
    {"exclam", 0x02, false, true}, {"at", 0x03, false, true}, {"numbersign", 0x04, false, true},
    {"dollar", 0x05, false, true}, {"percent", 0x06, false, true},
    {"asciicircum", 0x07, false, true}, {"ampersand", 0x08, false, true},
    {"asterisk", 0x09, false, true}, {"parenleft", 0x0A, false, true},
    {"parenright", 0x0B, false, true},
    {"minus", 0x0C, false, false}, {"underscore", 0x0C, false, true},
    {"equal", 0x0D, false, false}, {"plus", 0x0D, false, true},
    {"BackSpace", 0x0E, false, false},
    {"Tab", 0x0F, false, false},
    {"bracketleft", 0x1A, false, false}, {"braceleft", 0x1A, false, true},
    {"bracketright", 0x1B, false, false}, {"braceright", 0x1B, false, true},
    {"Return", 0x1C, false, false},
    {"semicolon", 0x27, false, false}, {"colon", 0x27, false, true},
    {"apostrophe", 0x28, false, false}, {"quotedbl", 0x28, false, true},
    {"grave", 0x29, false, false}, {"asciitilde", 0x29, false, true},
    {"backslash", 0x2B, false, false}, {"bar", 0x2B, false, true},
    {"comma", 0x33, false, false}, {"less", 0x33, false, true},
    {"period", 0x34, false, false}, {"greater", 0x34, false, true},
    {"slash", 0x35, false, false}, {"question", 0x35, false, true},
    {"space", 0x39, false, false},
    {"Caps_Lock", 0x3A, false, false},
    {"F1", 0x3B, false, false}, {"F2", 0x3C, false, false}, {"F3", 0x3D, false, false},
    {"F4", 0x3E, false, false}, {"F5", 0x3F, false, false}, {"F6", 0x40, false, false},
    {"F7", 0x41, false, false}, {"F8", 0x42, false, false}, {"F9", 0x43, false, false},
    {"F10", 0x44, false, false}, {"F11", 0x57, false, false}, {"F12", 0x58, false, false},
    {"Num_Lock", 0x45, false, false},
    {"Scroll_Lock", 0x46, false, false},
    {"KP_Multiply", 0x37, false, false},
    {"KP_7", 0x47, false, false}, {"KP_Home", 0x47, false, false},
    {"KP_8", 0x48, false, false}, {"KP_Up", 0x48, false, false},
    {"KP_9", 0x49, false, false}, {"KP_Prior", 0x49, false, false},
    {"KP_Page_Up", 0x49, false, false},
    {"KP_Subtract", 0x4A, false, false},
    {"KP_4", 0x4B, false, false}, {"KP_Left", 0x4B, false, false},
    {"KP_5", 0x4C, false, false}, {"KP_Begin", 0x4C, false, false},
    {"KP_6", 0x4D, false, false}, {"KP_Right", 0x4D, false, false},
    {"KP_Add", 0x4E, false, false},
    {"KP_1", 0x4F, false, false}, {"KP_End", 0x4F, false, false},
    {"KP_2", 0x50, false, false}, {"KP_Down", 0x50, false, false},
    {"KP_3", 0x51, false, false}, {"KP_Next", 0x51, false, false},
    {"KP_Page_Down", 0x51, false, false},
    {"KP_0", 0x52, false, false}, {"KP_Insert", 0x52, false, false},
    {"KP_Decimal", 0x53, false, false}, {"KP_Delete", 0x53, false, false},
    {"KP_Enter", 0x1C, true, false},
    {"KP_Divide", 0x35, true, false},
    {"Home", 0x47, true, false},
    {"Up", 0x48, true, false},
    {"Prior", 0x49, true, false}, {"Page_Up", 0x49, true, false},
    {"Left", 0x4B, true, false},
    {"Right", 0x4D, true, false},
    {"End", 0x4F, true, false},
    {"Down", 0x50, true, false},
    {"Next", 0x51, true, false}, {"Page_Down", 0x51, true, false},
    {"Insert", 0x52, true, false},
    {"Delete", 0x53, true, false},
};

// Scan codes of the letter keys, a to z.
const uint8_t letter_scans[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// Has no shifted flag, unlike NamedKey: a modifier's name never calls for an extra shift.
struct Modifier {
    const char* name;
    uint8_t scan;
    bool grey;
};

// Names for the right-hand keys must keep their own rows, otherwise they would be unknown; the
// plain names "ctrl", "shift" and "alt" mean the left-hand keys.
const Modifier modifiers[] = {
    {"ctrl", scan_ctrl, false},        {"control", scan_ctrl, false},
    {"Control_L", scan_ctrl, false},   {"Control_R", scan_ctrl, true},
    {"shift", scan_left_shift, false}, {"Shift_L", scan_left_shift, false},
    {"Shift_R", scan_right_shift, false}, {"shift_r", scan_right_shift, false},
    {"alt", scan_alt, false},          {"Alt_L", scan_alt, false},
    {"Alt_R", scan_alt, true},
};

// What both lookups return and emit needs: enough to write a make or a break, with the name no
// longer required.
struct Press {
    uint8_t scan;
    bool grey;
};

// Tries letters, then an exact name, then a name in any case. On failure it leaves key and shifted
// untouched, which translate_key_name relies on when it goes on to try the modifiers. Example: "Q"
// is index 16 in letter_scans, scan 10, with shifted true.
bool find_key(const std::string& name, Press& key, bool& shifted) {
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        key = {letter_scans[name[0] - 'a'], false};
        shifted = false;
        return true;
    }
    // Upper case uses the same scan code as lower case; the difference is carried by shifted,
    // which makes the caller add a left shift.
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        key = {letter_scans[name[0] - 'A'], false};
        shifted = true;
        return true;
    }
    // Digits, although single characters, are found here by their one-character names.
    for (const NamedKey& k : named_keys) {
        if (name == k.name) {
            key = {k.scan, k.grey};
            shifted = k.shifted;
            return true;
        }
    }
    // xdotool also takes key names regardless of case when nothing matches
    // exactly; single characters were settled above.
    if (name.size() > 1) {
        // So "return" finds Return and "kp_add" finds KP_Add. The exact pass has already failed,
        // so this one cannot override an exact spelling.
        for (const NamedKey& k : named_keys) {
            if (strcasecmp(name.c_str(), k.name) == 0) {
                key = {k.scan, k.grey};
                shifted = k.shifted;
                return true;
            }
        }
    }
    return false;
}

// Same two passes as find_key, exact and then in any case, so "CTRL" works as "ctrl". On failure
// key is left unchanged.
bool find_modifier(const std::string& name, Press& key) {
    for (const Modifier& m : modifiers) {
        if (name == m.name) {
            key = {m.scan, m.grey};
            return true;
        }
    }
    for (const Modifier& m : modifiers) {
        if (strcasecmp(name.c_str(), m.name) == 0) {
            key = {m.scan, m.grey};
            return true;
        }
    }
    return false;
}

// The E0 goes before the break as well as the make. Grey Up gives E0 48 when pressed and E0 C8
// when released; the release bit goes on the scan byte, never on the prefix.
void emit(std::vector<uint8_t>& out, Press key, bool release) {
    if (key.grey) out.push_back(prefix_e0);
    out.push_back(release ? (uint8_t)(key.scan | release_bit) : key.scan);
}

// --- the BIOS translation ----------------------------------------------------

// One row per make code: the key words for no shift, shift, ctrl and alt, as
// int 16h function 0 returns them (0: not stored, or seen only by the
// enhanced functions). Letters follow Caps Lock, the numeric keypad Num Lock.
enum RowKind : uint8_t { plain, letter, keypad };

// Each word holds the code in its high byte and the character in its low byte. The high byte is
// not always the make code: F1 is 3B00 alone but 5400 with Shift, so it can't be derived from the
// row's index.
struct KeyRow {
    uint16_t normal, shifted, ctrl, alt;
    RowKind kind;
};

// Indexed directly by make code, so rows must stay in order without gaps: a key with nothing to
// store still needs its row of zeros, or every later key would translate as its neighbour.
const KeyRow key_rows[] = {
    /* 00 */ {0, 0, 0, 0, plain},
    /* 01 Esc */ {0x011B, 0x011B, 0x011B, 0, plain},
    /* 02 1 */ {0x0231, 0x0221, 0, 0x7800, plain},
    /* 03 2 */ {0x0332, 0x0340, 0x0300, 0x7900, plain},
    /* 04 3 */ {0x0433, 0x0423, 0, 0x7A00, plain},
    /* 05 4 */ {0x0534, 0x0524, 0, 0x7B00, plain},
    /* 06 5 */ {0x0635, 0x0625, 0, 0x7C00, plain},
    /* 07 6 */ {0x0736, 0x075E, 0x071E, 0x7D00, plain},
    /* 08 7 */ {0x0837, 0x0826, 0, 0x7E00, plain},
    /* 09 8 */ {0x0938, 0x092A, 0, 0x7F00, plain},
    /* 0A 9 */ {0x0A39, 0x0A28, 0, 0x8000, plain},
    /* 0B 0 */ {0x0B30, 0x0B29, 0, 0x8100, plain},
    /* 0C - */ {0x0C2D, 0x0C5F, 0x0C1F, 0x8200, plain},
    /* 0D = */ {0x0D3D, 0x0D2B, 0, 0x8300, plain},
    /* 0E BS */ {0x0E08, 0x0E08, 0x0E7F, 0, plain},
    /* 0F Tab */ {0x0F09, 0x0F00, 0, 0, plain},
    /* 10 q */ {0x1071, 0x1051, 0x1011, 0x1000, letter},
    /* 11 w */ {0x1177, 0x1157, 0x1117, 0x1100, letter},
    /* 12 e */ {0x1265, 0x1245, 0x1205, 0x1200, letter},
    /* 13 r */ {0x1372, 0x1352, 0x1312, 0x1300, letter},
    /* 14 t */ {0x1474, 0x1454, 0x1414, 0x1400, letter},
    /* 15 y */ {0x1579, 0x1559, 0x1519, 0x1500, letter},
    /* 16 u */ {0x1675, 0x1655, 0x1615, 0x1600, letter},
    /* 17 i */ {0x1769, 0x1749, 0x1709, 0x1700, letter},
    /* 18 o */ {0x186F, 0x184F, 0x180F, 0x1800, letter},
    /* 19 p */ {0x1970, 0x1950, 0x1910, 0x1900, letter},
    /* 1A [ */ {0x1A5B, 0x1A7B, 0x1A1B, 0, plain},
    /* 1B ] */ {0x1B5D, 0x1B7D, 0x1B1D, 0, plain},
    /* 1C Enter */ {0x1C0D, 0x1C0D, 0x1C0A, 0, plain},
    /* 1D Ctrl */ {0, 0, 0, 0, plain},
    /* 1E a */ {0x1E61, 0x1E41, 0x1E01, 0x1E00, letter},
    /* 1F s */ {0x1F73, 0x1F53, 0x1F13, 0x1F00, letter},
    /* 20 d */ {0x2064, 0x2044, 0x2004, 0x2000, letter},
    /* 21 f */ {0x2166, 0x2146, 0x2106, 0x2100, letter},
    /* 22 g */ {0x2267, 0x2247, 0x2207, 0x2200, letter},
    /* 23 h */ {0x2368, 0x2348, 0x2308, 0x2300, letter},
    /* 24 j */ {0x246A, 0x244A, 0x240A, 0x2400, letter},
    /* 25 k */ {0x256B, 0x254B, 0x250B, 0x2500, letter},
    /* 26 l */ {0x266C, 0x264C, 0x260C, 0x2600, letter},
    /* 27 ; */ {0x273B, 0x273A, 0, 0, plain},
    /* 28 ' */ {0x2827, 0x2822, 0, 0, plain},
    /* 29 ` */ {0x2960, 0x297E, 0, 0, plain},
    /* 2A LShift */ {0, 0, 0, 0, plain},
    /* 2B \ */ {0x2B5C, 0x2B7C, 0x2B1C, 0, plain},
    /* 2C z */ {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00, letter},
    /* 2D x */ {0x2D78, 0x2D58, 0x2D18, 0x2D00, letter},
    /* 2E c */ {0x2E63, 0x2E43, 0x2E03, 0x2E00, letter},
    /* 2F v */ {0x2F76, 0x2F56, 0x2F16, 0x2F00, letter},
    /* 30 b */ {0x3062, 0x3042, 0x3002, 0x3000, letter},
    /* 31 n */ {0x316E, 0x314E, 0x310E, 0x3100, letter},
    /* 32 m */ {0x326D, 0x324D, 0x320D, 0x3200, letter},
    /* 33 , */ {0x332C, 0x333C, 0, 0, plain},
    /* 34 . */ {0x342E, 0x343E, 0, 0, plain},
    /* 35 / */ {0x352F, 0x353F, 0, 0, plain},
    /* 36 RShift */ {0, 0, 0, 0, plain},
    /* 37 KP* */ {0x372A, 0x372A, 0, 0, plain},
    /* 38 Alt */ {0, 0, 0, 0, plain},
    /* 39 Space */ {0x3920, 0x3920, 0x3920, 0x3920, plain},
    /* 3A Caps */ {0, 0, 0, 0, plain},
    /* 3B F1 */ {0x3B00, 0x5400, 0x5E00, 0x6800, plain},
    /* 3C F2 */ {0x3C00, 0x5500, 0x5F00, 0x6900, plain},
    /* 3D F3 */ {0x3D00, 0x5600, 0x6000, 0x6A00, plain},
    /* 3E F4 */ {0x3E00, 0x5700, 0x6100, 0x6B00, plain},
    /* 3F F5 */ {0x3F00, 0x5800, 0x6200, 0x6C00, plain},
    /* 40 F6 */ {0x4000, 0x5900, 0x6300, 0x6D00, plain},
    /* 41 F7 */ {0x4100, 0x5A00, 0x6400, 0x6E00, plain},
    /* 42 F8 */ {0x4200, 0x5B00, 0x6500, 0x6F00, plain},
    /* 43 F9 */ {0x4300, 0x5C00, 0x6600, 0x7000, plain},
    /* 44 F10 */ {0x4400, 0x5D00, 0x6700, 0x7100, plain},
    /* 45 NumLock */ {0, 0, 0, 0, plain},
    /* 46 ScrollLock */ {0, 0, 0, 0, plain},
    // Keypad: "shifted" is the digit (Num Lock xor Shift); alt with a keypad
    // digit composes a character code instead of storing a key.
    /* 47 Home */ {0x4700, 0x4737, 0x7700, 0, keypad},
    /* 48 Up */ {0x4800, 0x4838, 0, 0, keypad},
    /* 49 PgUp */ {0x4900, 0x4939, 0x8400, 0, keypad},
    /* 4A KP- */ {0x4A2D, 0x4A2D, 0, 0, plain},
    /* 4B Left */ {0x4B00, 0x4B34, 0x7300, 0, keypad},
    /* 4C KP5 */ {0x4C00, 0x4C35, 0, 0, keypad},
    /* 4D Right */ {0x4D00, 0x4D36, 0x7400, 0, keypad},
    /* 4E KP+ */ {0x4E2B, 0x4E2B, 0, 0, plain},
    /* 4F End */ {0x4F00, 0x4F31, 0x7500, 0, keypad},
    /* 50 Down */ {0x5000, 0x5032, 0, 0, keypad},
    /* 51 PgDn */ {0x5100, 0x5133, 0x7600, 0, keypad},
    /* 52 Ins */ {0x5200, 0x5230, 0, 0, keypad},
    /* 53 Del */ {0x5300, 0x532E, 0, 0, keypad},
};

// 84 rows, 00 to 53 hex; scan_to_key_word uses this as its bound before indexing.
const size_t key_row_count = sizeof key_rows / sizeof key_rows[0];

}  // namespace

// Works in two stages: parse and look up everything, then emit. Every failure returns during the
// first stage, so scan_bytes is never left with half a key. "ctrl+A" becomes 1D 2A 1E 9E AA 9D:
// Ctrl, the added left shift, A down and up, then shift and Ctrl up.
bool translate_key_name(const std::string& xdotool_name, std::vector<uint8_t>& scan_bytes, bool modifiers_up_first) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        // After a trailing plus, start equals the length of the name; substr accepts that and
        // gives an empty part. So "ctrl+", "+" and the empty name all fail, and the plus key has
        // to be written "ctrl+plus".
        size_t plus = xdotool_name.find('+', start);
        // A trailing "+" is the key itself only if xdotool had a name for it
        // ("plus"); an empty part is an error.
        std::string part = xdotool_name.substr(start, plus == std::string::npos ? std::string::npos
                                                                               : plus - start);
        if (part.empty()) return false;
        parts.push_back(part);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    const size_t max_modifiers = 4;
    // At most four modifiers and one key, five parts in all.
    if (parts.size() > max_modifiers + 1) return false;

    // Kept in the order pressed, because the releases walk it backwards. Repeated modifiers are
    // not merged: each one named sends its own make and break.
    std::vector<Press> held;
    bool shift_held = false;
    // Every part but the last must be a modifier, so "a+b" is refused.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        Press m;
        if (!find_modifier(parts[i], m)) return false;
        held.push_back(m);
        // Either shift counts, so "Shift_R+A" keeps the right shift and gets no left one added.
        if (m.scan == scan_left_shift || m.scan == scan_right_shift) shift_held = true;
    }
    // A modifier alone is a key too ("ctrl", "shift+Shift_R").
    Press key;
    // Must start false: when the last part is a modifier, neither lookup sets it.
    bool shifted = false;
    if (!find_key(parts.back(), key, shifted) && !find_modifier(parts.back(), key)) return false;
    // Added last, so the implied shift goes down after the named modifiers and comes up before
    // them.
    if (shifted && !shift_held) held.push_back({scan_left_shift, false});

    // Nothing can fail from here on.
    for (const Press& m : held) emit(scan_bytes, m, false);
    emit(scan_bytes, key, false);
    // The order decides what is still held when the key comes up. "ctrl+c" gives 1D 2E AE 9D
    // normally, and 1D 2E 9D AE with modifiers_up_first.
    if (!modifiers_up_first) emit(scan_bytes, key, true);
    // Tests before decrementing, so the unsigned index stops at 0 without wrapping and an empty
    // list is skipped.
    for (size_t i = held.size(); i-- > 0;) emit(scan_bytes, held[i], true);
    if (modifiers_up_first) emit(scan_bytes, key, true);
    return true;
}

// Each name it gives is one find_key knows, with any shift already implied by the name. On false,
// as for Escape or Backspace characters, xdotool_name is left as it was.
bool key_name_for_char(char c, std::string& xdotool_name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        xdotool_name = std::string(1, c);
        return true;
    }
    static const struct {
        char c;
        const char* name;
    } punctuation[] = {
        {' ', "space"},       {'!', "exclam"},      {'"', "quotedbl"},     {'#', "numbersign"},
        {'$', "dollar"},      {'%', "percent"},     {'&', "ampersand"},    {'\'', "apostrophe"},
        {'(', "parenleft"},   {')', "parenright"},  {'*', "asterisk"},     {'+', "plus"},
        {',', "comma"},       {'-', "minus"},       {'.', "period"},       {'/', "slash"},
        {':', "colon"},       {';', "semicolon"},   {'<', "less"},         {'=', "equal"},
        {'>', "greater"},     {'?', "question"},    {'@', "at"},           {'[', "bracketleft"},
        {'\\', "backslash"},  {']', "bracketright"}, {'^', "asciicircum"}, {'_', "underscore"},
        {'`', "grave"},       {'{', "braceleft"},   {'|', "bar"},          {'}', "braceright"},
        {'~', "asciitilde"},  {'\r', "Return"},     {'\n', "Return"},      {'\t', "Tab"},
    };
    // Plus needs its name here: a bare "+" would be taken as a separator by translate_key_name.
    for (const auto& p : punctuation) {
        if (p.c == c) {
            xdotool_name = p.name;
            return true;
        }
    }
    return false;
}

// Modifiers rank Alt, then Ctrl, then Shift with the locks; the first one held chooses the column,
// and a 0 found there is final, with no fall back to the next. Ctrl+Alt+A therefore gives 1E00,
// the same as Alt+A.
uint16_t scan_to_key_word(uint8_t scan, uint8_t shift_state, bool e0_prefix) {
    // Must come before the prefix is looked at, so that a grey key's release is dropped too.
    if (scan & release_bit) return 0;
    if (scan >= key_row_count) return 0;  // prefixes, F11, F12 and beyond
    const KeyRow& row = key_rows[scan];
    const bool alt = (shift_state & 0x08) != 0;
    const bool ctrl = (shift_state & 0x04) != 0;
    // Bits 0 and 1 are the right and left shift; either will do.
    const bool shift = (shift_state & 0x03) != 0;
    const bool num_lock = (shift_state & 0x20) != 0;
    const bool caps_lock = (shift_state & 0x40) != 0;

    if (e0_prefix) {
        // Grey keys: the cursor block ignores Num Lock and Shift; keypad
        // Enter and slash act as their main-keyboard twins. With Alt, and for
        // the combinations below with Ctrl, only the enhanced functions
        // return anything.
        if (alt) return 0;
        // Fixed words instead of the row's, since Shift must not matter here: row 35 would give a
        // question mark with Shift, but the keypad slash stays a slash.
        if (scan == 0x1C) return ctrl ? 0x1C0A : 0x1C0D;
        if (scan == 0x35) return ctrl ? 0 : 0x352F;
        // Leaves the ten cursor and editing keys, 47 to 53 without the centre key 4C and the plain
        // rows for minus and plus. Some still give 0 with Ctrl, such as Up, whose Ctrl column is
        // empty.
        if (row.kind != keypad || scan == 0x4C) return 0;
        return ctrl ? row.ctrl : row.normal;
    }
    if (alt) return row.alt;
    if (ctrl) return row.ctrl;
    bool upper = shift;
    // Lock and Shift cancel out: with Caps Lock on, A gives 1E41 and Shift+A gives 1E61. Plain
    // rows skip this, so Caps Lock leaves the digits alone.
    if (row.kind == letter && caps_lock) upper = !upper;
    // Num Lock on gives 4737, the digit 7, for scan 47; adding Shift turns it back to 4700, Home.
    if (row.kind == keypad && num_lock) upper = !upper;
    return upper ? row.shifted : row.normal;
}

}  // namespace sim
