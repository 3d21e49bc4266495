#include "speech/naming.h"

namespace {

// Names are stored without the blanks they are said between (find_name puts
// them in). The words for the letters a to z, in order, each ended by a NUL.
constexpr char phonetic_words[] =
    "alpha\0"
    "bravo\0"
    "charlie\0"
    "delta\0"
    "ecko\0"
    "foxtrot\0"
    "golf\0"
    "hotel\0"
    "india\0"
    "juliet\0"
    "kilo\0"
    "leema\0"
    "mike\0"
    "november\0"
    "oscar\0"
    "papa\0"
    "quebec\0"
    "romeo\0"
    "seeaira\0"
    "tango\0"
    "uniform\0"
    "victor\0"
    "whiskey\0"
    "x ray\0"
    "yankee\0"
    "zulu\0";

// The names of characters and of extended keys, one X(code, name) a line;
// the code of each and the texts are stored apart, the codes ended by 0,
// the texts each by a NUL, so that a code is found in a few bytes.
#define CHARACTER_NAMES(X) \
    X(0x01, "Control A,") \
    X(0x08, "backspace") \
    X(0x09, "tab") \
    X(0x0A, "line feed") \
    X(0x0D, "return") \
    X(0x1B, "escape") \
    X(0x1F, "") \
    X(0x20, "space") \
    X(0x2E, "period") \
    X(0x2C, "comma") \
    X(0x3A, "colon") \
    X(0x3B, "semi-colon") \
    X(0x27, "apostrophy") \
    X(0x3F, "question mark") \
    X(0x21, "exclamation") \
    X(0x22, "quote") \
    X(0x2D, "dash") \
    X(0x5F, "underscore") \
    X(0x5B, "left bracket") \
    X(0x5D, "right bracket") \
    X(0x7B, "left brace") \
    X(0x7D, "right brace") \
    X(0x24, "dollar") \
    X(0x60, "grave accent") \
    X(0x7E, "tillda") \
    X(0x28, "left paren") \
    X(0x29, "right paren")

// Keys named by a rule (name_rules) are not listed.
#define KEY_NAMES(X) \
    X(0x03, "null") \
    X(0x0F, "back tab") \
    X(0x1E, "alt A,") \
    X(0x47, "home") \
    X(0x48, "up arrow") \
    X(0x49, "page up") \
    X(0x4B, "left arrow") \
    X(0x4D, "right arrow") \
    X(0x4F, "end") \
    X(0x50, "down arrow") \
    X(0x51, "page down") \
    X(0x52, "insert") \
    X(0x53, "delete") \
    X(0x72, "control print screen") \
    X(0x73, "control left arrow") \
    X(0x74, "control right arrow") \
    X(0x75, "control end") \
    X(0x76, "control page down") \
    X(0x77, "control home") \
    X(0x82, "alt dash") \
    X(0x83, "alt equals") \
    X(0x84, "control page up")

#define NAME_CODE(code, text) code,
#define NAME_TEXT(code, text) text "\0"
constexpr uint8_t character_codes[] = {CHARACTER_NAMES(NAME_CODE) 0};
constexpr char character_texts[] = CHARACTER_NAMES(NAME_TEXT);
constexpr uint8_t key_codes[] = {KEY_NAMES(NAME_CODE) 0};
constexpr char key_texts[] = KEY_NAMES(NAME_TEXT);

constexpr unsigned texts_in(const char* texts, unsigned size) {
    unsigned n = 0;
    for (unsigned i = 0; i + 1 < size; i++) n += texts[i] == 0;
    return n;
}
static_assert(texts_in(phonetic_words, sizeof phonetic_words) == 26, "a word for each letter");
static_assert(texts_in(character_texts, sizeof character_texts) + 1 == sizeof character_codes, "a text for each code");
static_assert(texts_in(key_texts, sizeof key_texts) + 1 == sizeof key_codes, "a text for each code");

// Text number index (from 0) of texts that are each ended by a NUL.
__attribute__((noinline)) const char* nth_text(const char* texts, uint8_t index) {
    while (index--)
        while (*texts++) {
        }
    return texts;
}

// Names made by rule: a prefix, then the code's mark. The codes from first
// to last of the list have the marks in order; a blank mark is no name,
// mark 1 says " 10".
struct NameRule {
    NameList list;
    uint8_t first, last;
    uint8_t prefix, marks;  // numbers of texts in rule_prefixes and rule_marks
};
constexpr char rule_prefixes[] = "alt \0F\0shift f\0control f\0alt f\0Control ";
// Alt and A is listed: it is not said like the other letters.
constexpr char rule_marks[] = "QWERTYUIOP     SDFGHJKL     ZXCVBNM\0"
                              "1234567890\0"
                              "123456789\1\0"
                              "bcdefghijklmnopqrstuvwxyz";
constexpr NameRule name_rules[] = {
    {key_names, 0x10, 0x32, 0, 0},       // Alt and a letter
    {key_names, 0x78, 0x81, 0, 1},       // Alt and a digit
    {key_names, 0x3B, 0x44, 1, 2},       // F1 to F10
    {key_names, 0x54, 0x5D, 2, 2},       // with Shift
    {key_names, 0x5E, 0x67, 3, 2},       // with Ctrl
    {key_names, 0x68, 0x71, 4, 2},       // with Alt
    {character_names, 0x02, 0x1A, 5, 3}, // Control and a letter; the others are listed
};

constexpr unsigned text_length(const char* texts, unsigned number) {
    unsigned at = 0;
    for (; number; at++) number -= texts[at] == 0;
    unsigned length = 0;
    while (texts[at + length]) length++;
    return length;
}
constexpr unsigned longest_text(const char* texts, unsigned size) {
    unsigned longest = 0, length = 0;
    for (unsigned i = 0; i < size; i++) {
        if (texts[i]) {
            length++;
        } else {
            if (length > longest) longest = length;
            length = 0;
        }
    }
    return longest;
}
constexpr bool rules_fit() {
    for (const NameRule& rule : name_rules)
        if (text_length(rule_marks, rule.marks) != rule.last - rule.first + 1u) return false;
    return true;
}
static_assert(rules_fit(), "a mark for each code of a rule");
// A blank, the text, " 10" (a rule's), a blank and the NUL.
static_assert(longest_text(phonetic_words, sizeof phonetic_words) + 3 <= name_room &&
                  longest_text(character_texts, sizeof character_texts) + 3 <= name_room &&
                  longest_text(key_texts, sizeof key_texts) + 3 <= name_room &&
                  longest_text(rule_prefixes, sizeof rule_prefixes) + 6 <= name_room,
              "room for the longest name");

// The name as said, in room: text and mark (0 for none) between blanks; the
// empty name is silence.
__attribute__((noinline)) const char* said(char* room, const char* text, char mark) {
    char* at = room;
    if (*text) {
        *at++ = ' ';
        while (*text) *at++ = *text++;
        if (mark == 1) {
            *at++ = ' ';
            *at++ = '1';
            mark = '0';
        }
        if (mark) *at++ = mark;
        *at++ = ' ';
    }
    *at = '\0';
    return room;
}

}  // namespace

const char* find_name(NameList list, uint8_t code, char (&room)[name_room]) {
    if (code == 0) return nullptr;
    if (list == phonetic_names)
        return code >= 'a' && code <= 'z' ? said(room, nth_text(phonetic_words, (uint8_t)(code - 'a')), 0) : nullptr;
    const uint8_t* codes = list == key_names ? key_codes : character_codes;
    const char* texts = list == key_names ? key_texts : character_texts;
    for (uint8_t i = 0; codes[i]; i++)
        if (codes[i] == code) return said(room, nth_text(texts, i), 0);
    for (const NameRule& rule : name_rules) {
        if (rule.list != list || code < rule.first || code > rule.last) continue;
        char mark = nth_text(rule_marks, rule.marks)[code - rule.first];
        return mark == ' ' ? nullptr : said(room, nth_text(rule_prefixes, rule.prefix), mark);
    }
    return nullptr;
}
