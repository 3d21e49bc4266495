#include "speech/speech.h"

#include <stdarg.h>

#include "platform/text.h"
#include "speech/beeper.h"
#include "speech/naming.h"
#include "speech/port_driver.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"

namespace {

// The capital voice switched on or off where it is not so already; the
// switch itself is never marked.
void set_caps_voice(uint16_t on) {
    if (caps_voice_on == on) return;
    uint16_t saved = caps_marking;
    caps_marking = 0;
    const auto& definition = current_definition();
    static_assert(sizeof definition.caps_on_text == sizeof definition.caps_off_text, "the two switches alike");
    send_whole_n(on ? definition.caps_on_text : definition.caps_off_text, sizeof definition.caps_on_text);
    caps_voice_on = on;
    caps_marking = saved;
}

}  // namespace

void caps_on() { set_caps_voice(1); }
void caps_off() { set_caps_voice(0); }

namespace {

// The word or name said for c in place of c, or null; kept apart so that a
// character without either mode goes the short way.
__attribute__((noinline)) const char* spoken_name(uint8_t c, char (&room)[name_room]) {
    const char* text = nullptr;
    if (phonetic_mode) text = find_name(phonetic_names, (c >= 'A' && c <= 'Z') ? (uint8_t)(c + 32) : c, room);
    if (!text && punctuation_names && (c != ' ' || name_spaces)) text = find_name(character_names, c, room);
    return text;
}

}  // namespace

uint16_t speak_char(uint16_t word) {
    if (cell_speech_muted) return 0;
    uint8_t c = (uint8_t)word;

    // Built in this call's own storage: a call nested from an interrupt must
    // not change the text an interrupted call is still sending.
    char own[name_room];
    const char* text = nullptr;
    if (translate_chars && (phonetic_mode | punctuation_names)) text = spoken_name(c, own);

    if (!text) {
        own[0] = (char)c;
        own[1] = own[2] = '\0';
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
        if (!caps_voice_on && caps_marking && translate_chars && byte >= 'A' && byte <= 'Z') caps_on();
        if (path) path(byte);
    }
    if (caps_voice_on && caps_marking && translate_chars && is_separator(c)) caps_off();
    return 1;
}

uint16_t speak_key_name(uint8_t scan_code) {
    char room[name_room];
    const char* name = find_name(key_names, scan_code, room);
    if (!name) return 0;
    send_raw(name);
    end_phrase();
    return 1;
}

namespace {

enum : size_t { no_limit = (size_t)-1 };

// Speaks up to limit characters, stopping early when another context sets
// abort_text.
void speak_chars(const char* text, size_t limit) {
    for (size_t i = 0; i < limit && text[i]; i++) {
        if (abort_text) break;
        speak_char((uint8_t)text[i]);
    }
}

}  // namespace

void speak_text_n(const char* text, size_t limit) {
    uint16_t saved_translate = translate_chars;
    translate_chars = 0;
    speak_chars(text, limit);
    abort_text = 0;
    end_phrase();
    translate_chars = saved_translate;
}

void speak_text(const char* text) { speak_text_n(text, no_limit); }

void spell_text(const char* text) {
    uint16_t saved_punctuation = punctuation_names;
    uint16_t saved_spaces = name_spaces;
    punctuation_names = 1;
    name_spaces = 0;
    for (const char* p = text; *p; p++) {
        if (abort_text) break;
        speak_char(' ');
        speak_char((uint8_t)*p);
    }
    // Still set after a cut-off spelling, so the phrase end is not sent.
    end_phrase();
    abort_text = 0;
    punctuation_names = saved_punctuation;
    name_spaces = saved_spaces;
}

namespace {

// Runs send with every mode that changes characters switched off.
template <typename Send>
void with_modes_off(Send send) {
    uint16_t saved_punctuation = punctuation_names;
    uint16_t saved_caps = caps_marking;
    uint16_t saved_phonetic = phonetic_mode;
    uint8_t saved_pacing = pacing_active;
    uint8_t saved_letters = letter_by_letter;
    punctuation_names = 0;
    caps_marking = 0;
    phonetic_mode = 0;
    pacing_active = 0;
    letter_by_letter = 0;
    send();
    punctuation_names = saved_punctuation;
    caps_marking = saved_caps;
    phonetic_mode = saved_phonetic;
    pacing_active = saved_pacing;
    letter_by_letter = saved_letters;
}

}  // namespace

void send_raw_n(const char* text, size_t limit) {
    with_modes_off([=] {
        speak_chars(text, limit);
        abort_text = 0;
    });
}

void send_whole_n(const char* text, size_t limit) {
    with_modes_off([=] {
        for (size_t i = 0; i < limit && text[i]; i++) speak_char((uint8_t)text[i]);
    });
}

void send_raw(const char* text) { send_raw_n(text, no_limit); }

namespace {

// Once an abort has been seen the rest of the message is dropped, even if a
// nested message clears the flag meanwhile.
void speak_formatted_char(char c, void* context) {
    bool& stopped = *static_cast<bool*>(context);
    if (abort_text) stopped = true;
    if (!stopped) speak_char((uint8_t)c);
}

}  // namespace

// Formatted as it is spoken: a message spoken from an interrupt meanwhile
// has its own state on its own stack and cannot change this one's text.
void speak_format_v(const char* format, va_list args) {
    bool stopped = false;
    format_to_sink(speak_formatted_char, &stopped, speak_format_limit, format, args);
    abort_text = 0;
}

void speak_format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    speak_format_v(format, args);
    va_end(args);
}

void end_phrase() { send_field(current_definition().end_phrase_text); }

uint16_t stop_speech(uint16_t) {
    if (click_on_stop) tone();
    const SynthDefinition& def = current_definition();
    // Straight to the port: a synthesizer that has sent XOFF must still hear
    // the stop, and no index mark may follow it.
    for (size_t i = 0; i < sizeof def.stop_text && def.stop_text[i]; i++) {
        uint8_t byte = (uint8_t)def.stop_text[i];
        if (def.port <= 3)
            serial_send(byte);
        else
            printer_send(byte);
    }
    return 0;
}
