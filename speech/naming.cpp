/*
 * Turns characters and key scan codes into spoken text through zero-terminated tables that share
 * one linear lookup. A character is tried in the phonetic table, then among the character names,
 * and otherwise goes out as itself, byte by byte, to the current synthesizer path. A capital in
 * the outgoing text first switches on the caps voice, which stays on until a separator has been
 * spoken. Key names are looked up by scan code and sent whole as a phrase.
 */
#include "speech/naming.h"

#include <stddef.h>

#include "speech/port_driver.h"
#include "speech/speech.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"

// Keys are lower case only, so speak_char folds capitals before the lookup. The words hold no
// capitals either, so 'A' spoken as alpha does not switch on the caps voice.
const NameEntry phonetic_names[] = {
    {'a', 0, " alpha "},  {'b', 0, " bravo "},    {'c', 0, " charlie "}, {'d', 0, " delta "},
    {'e', 0, " ecko "},   {'f', 0, " foxtrot "},  {'g', 0, " golf "},    {'h', 0, " hotel "},
    {'i', 0, " india "},  {'j', 0, " juliet "},   {'k', 0, " kilo "},    {'l', 0, " leema "},
    {'m', 0, " mike "},   {'n', 0, " november "}, {'o', 0, " oscar "},   {'p', 0, " papa "},
    {'q', 0, " quebec "}, {'r', 0, " romeo "},    {'s', 0, " seeaira "}, {'t', 0, " tango "},
    {'u', 0, " uniform "}, {'v', 0, " victor "},  {'w', 0, " whiskey "}, {'x', 0, " x ray "},
    {'y', 0, " yankee "}, {'z', 0, " zulu "},     {0, 0, nullptr},
};

// Letters and digits have no row here and fall through to being sent as themselves. The row for
// space is reached only while name_spaces is set.
const NameEntry character_names[] = {
    {0x01, 0, " Control A, "},   {0x02, 0, " Control b "},     {0x03, 0, " Control c "},
    {0x04, 0, " Control d "},    {0x05, 0, " Control e "},     {0x06, 0, " Control f "},
    {0x07, 0, " Control g "},    {0x08, 0, " backspace "},     {0x09, 0, " tab "},
    {0x0A, 0, " line feed "},    {0x0B, 0, " Control k "},     {0x0C, 0, " Control l "},
    {0x0D, 0, " return "},       {0x0E, 0, " Control n "},     {0x0F, 0, " Control o "},
    {0x10, 0, " Control p "},    {0x11, 0, " Control q "},     {0x12, 0, " Control r "},
    {0x13, 0, " Control s "},    {0x14, 0, " Control t "},     {0x15, 0, " Control u "},
    {0x16, 0, " Control v "},    {0x17, 0, " Control w "},     {0x18, 0, " Control x "},
    {0x19, 0, " Control y "},    {0x1A, 0, " Control z "},     {0x1B, 0, " escape "},
    {0x1F, 0, ""},               {0x20, 0, " space "},         {0x2E, 0, " period "},
    {0x2C, 0, " comma "},        {0x3A, 0, " colon "},         {0x3B, 0, " semi-colon "},
    {0x27, 0, " apostrophy "},   {0x3F, 0, " question mark "}, {0x21, 0, " exclamation "},
    {0x22, 0, " quote "},        {0x2D, 0, " dash "},          {0x5F, 0, " underscore "},
    {0x5B, 0, " left bracket "}, {0x5D, 0, " right bracket "}, {0x7B, 0, " left brace "},
    {0x7D, 0, " right brace "},  {0x24, 0, " dollar "},        {0x60, 0, " grave accent "},
    {0x7E, 0, " tillda "},       {0x28, 0, " left paren "},    {0x29, 0, " right paren "},
    {0, 0, nullptr},
};

// Keyed by scan code, not by character, so the same number means different things in the two
// tables: 0x0F is back tab here but Control o in character_names.
const NameEntry key_names[] = {
    {0x03, 0, " null "},
    {0x0F, 0, " back tab "},
    {0x10, 0, " alt Q "},
    {0x11, 0, " alt W "},
    {0x12, 0, " alt E "},
    {0x13, 0, " alt R "},
    {0x14, 0, " alt T "},
    {0x15, 0, " alt Y "},
    {0x16, 0, " alt U "},
    {0x17, 0, " alt I "},
    {0x18, 0, " alt O "},
    {0x19, 0, " alt P "},
    {0x1E, 0, " alt A, "},
    {0x1F, 0, " alt S "},
    {0x20, 0, " alt D "},
    {0x21, 0, " alt F "},
    {0x22, 0, " alt G "},
    {0x23, 0, " alt H "},
    {0x24, 0, " alt J "},
    {0x25, 0, " alt K "},
    {0x26, 0, " alt L "},
    {0x2C, 0, " alt Z "},
    {0x2D, 0, " alt X "},
    {0x2E, 0, " alt C "},
    {0x2F, 0, " alt V "},
    {0x30, 0, " alt B "},
    {0x31, 0, " alt N "},
    {0x32, 0, " alt M "},
    {0x3B, 0, " F1 "},
    {0x3C, 0, " F2 "},
    {0x3D, 0, " F3 "},
    {0x3E, 0, " F4 "},
    {0x3F, 0, " F5 "},
    {0x40, 0, " F6 "},
    {0x41, 0, " F7 "},
    {0x42, 0, " F8 "},
    {0x43, 0, " F9 "},
    {0x44, 0, " F 10 "},
    {0x47, 0, " home "},
    {0x48, 0, " up arrow "},
    {0x49, 0, " page up "},
    {0x4B, 0, " left arrow "},
    {0x4D, 0, " right arrow "},
    {0x4F, 0, " end "},
    {0x50, 0, " down arrow "},
    {0x51, 0, " page down "},
    {0x52, 0, " insert "},
    {0x53, 0, " delete "},
    {0x54, 0, " shift f1 "},
    {0x55, 0, " shift f2 "},
    {0x56, 0, " shift f3 "},
    {0x57, 0, " shift f4 "},
    {0x58, 0, " shift f5 "},
    {0x59, 0, " shift f6 "},
    {0x5A, 0, " shift f7 "},
    {0x5B, 0, " shift f8 "},
    {0x5C, 0, " shift f9 "},
    {0x5D, 0, " shift f 10 "},
    {0x5E, 0, " control f1 "},
    {0x5F, 0, " control f2 "},
    {0x60, 0, " control f3 "},
    {0x61, 0, " control f4 "},
    {0x62, 0, " control f5 "},
    {0x63, 0, " control f6 "},
    {0x64, 0, " control f7 "},
    {0x65, 0, " control f8 "},
    {0x66, 0, " control f9 "},
    {0x67, 0, " control f 10 "},
    {0x68, 0, " alt f1 "},
    {0x69, 0, " alt f2 "},
    {0x6A, 0, " alt f3 "},
    {0x6B, 0, " alt f4 "},
    {0x6C, 0, " alt f5 "},
    {0x6D, 0, " alt f6 "},
    {0x6E, 0, " alt f7 "},
    {0x6F, 0, " alt f8 "},
    {0x70, 0, " alt f9 "},
    {0x71, 0, " alt f 10 "},
    {0x72, 0, " control print screen "},
    {0x73, 0, " control left arrow "},
    {0x74, 0, " control right arrow "},
    {0x75, 0, " control end "},
    {0x76, 0, " control page down "},
    {0x77, 0, " control home "},
    {0x78, 0, " alt 1 "},
    {0x79, 0, " alt 2 "},
    {0x7A, 0, " alt 3 "},
    {0x7B, 0, " alt 4 "},
    {0x7C, 0, " alt 5 "},
    {0x7D, 0, " alt 6 "},
    {0x7E, 0, " alt 7 "},
    {0x7F, 0, " alt 8 "},
    {0x80, 0, " alt 9 "},
    {0x81, 0, " alt 0 "},
    {0x82, 0, " alt dash "},
    {0x83, 0, " alt equals "},
    {0x84, 0, " control page up "},
    {0, 0, nullptr},
};

// Returns the text of the first matching row, or null if there is none. Key 0 marks the end of a
// table and so can never have a name; a table without that last row would be read past its end.
const char* find_name(const NameEntry* table, uint8_t key) {
    if (!table || key == 0) return nullptr;
    for (const NameEntry* row = table; row->key != 0; row++)
        if (row->key == key) return row->text;
    return nullptr;
}

// Does nothing if the voice is already on. While the command is being sent caps_voice_on is still
// 0, so it is the cleared caps_marking that keeps a speak_char call made meanwhile from starting
// the switch again.
void caps_on() {
    if (caps_voice_on != 0) return;
    uint16_t saved = caps_marking;
    caps_marking = 0;
    // The reference keeps the array type, so sizeof gives the full 9 bytes; a pointer would give
    // its own size instead.
    const char(&text)[9] = current_definition().caps_on_text;
    send_whole_n(text, sizeof text);
    caps_voice_on = 1;
    caps_marking = saved;
}

// Acts only when the flag is exactly 1, whereas caps_on refuses any nonzero value. The caller's
// caps_marking is put back once the command is sent.
void caps_off() {
    if (caps_voice_on != 1) return;
    uint16_t saved = caps_marking;
    caps_marking = 0;
    const char(&text)[9] = current_definition().caps_off_text;
    send_whole_n(text, sizeof text);
    caps_voice_on = 0;
    caps_marking = saved;
}

// Uses only the low byte of the word. Returns 0 when muted and 1 otherwise, even if there is no
// synthesizer path to take the bytes.
uint16_t speak_char(uint16_t word) {
    if (cell_speech_muted) return 0;
    uint8_t c = (uint8_t)word;

    const char* text = nullptr;
    if (translate_chars) {
        // Phonetic names win over character names. For 'B', 0x42 + 32 gives 0x62, which finds "
        // bravo "; a comma has no phonetic row and goes on to the next lookup.
        if (phonetic_mode) text = find_name(phonetic_names, (c >= 'A' && c <= 'Z') ? (uint8_t)(c + 32) : c);
        if (!text && punctuation_names && (c != ' ' || name_spaces)) text = find_name(character_names, c);
    }

    // Built in this call's own storage: a call nested from an interrupt must
    // not change the text an interrupted call is still sending.
    char own[3] = {(char)c, '\0', '\0'};
    if (!text) {
        // The spelling for 'A' keeps its capital so that the loop below still sees one and marks
        // it. Other characters get a trailing space: 'B' is sent as "B ".
        if (letter_by_letter) {
            if (c == 'A')
                text = " Aigh ";
            else if (c == 'a')
                text = " aigh ";
            else
                own[1] = ' ';
        }
        if (!text) text = own;
    }

    SynthPath path = synth_path();
    for (const char* p = text; *p; p++) {
        uint8_t byte = (uint8_t)*p;
        // Checked before the byte is sent, so that the voice command reaches the synthesizer ahead
        // of the capital it applies to.
        if (!caps_voice_on && caps_marking && translate_chars && byte >= 'A' && byte <= 'Z') caps_on();
        if (path) path(byte);
    }
    // Tests the character itself, not the text spoken for it. With 'A', 'B' and a separator sent
    // as themselves, caps_on acts once before the 'A' and caps_off only after the separator has
    // gone out.
    if (caps_voice_on && caps_marking && translate_chars && is_separator(c)) caps_off();
    return 1;
}

// Returns 0 with nothing sent when the scan code has no name, so the caller can tell that the key
// was not spoken.
uint16_t speak_key_name(uint8_t scan_code) {
    const char* name = find_name(key_names, scan_code);
    if (!name) return 0;
    send_raw(name);
    end_phrase();
    return 1;
}
