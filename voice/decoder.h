// Decoders: the byte stream a synthesizer receives, turned into phrases to
// speak and stops. One decoder per protocol; none keeps more than a bounded
// amount of text or of an unfinished control sequence.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "speech/synth_definition.h"

namespace voice {

// In espeak-ng's own units: words per minute, 0..100, 0..200, 0..100.
struct Settings {
    int rate = 175;
    int pitch = 50;
    int volume = 100;
    int range = 50;
    bool operator==(const Settings& o) const {
        return rate == o.rate && pitch == o.pitch && volume == o.volume && range == o.range;
    }
    bool operator!=(const Settings& o) const { return !(*this == o); }
};

struct Phrase {
    std::string text;    // bytes as received (code page 437), no control bytes
    Settings settings;   // in force at its start
    // Settings that take effect at a text offset within the phrase.
    std::vector<std::pair<size_t, Settings>> changes;
};

class PhraseSink {
public:
    virtual ~PhraseSink() = default;
    virtual void phrase(Phrase&& phrase) = 0;
    virtual void stop() = 0;  // drop everything unspoken, silence now
};

// A phrase this long with no end is spoken in pieces.
enum : size_t { piece_bytes = 4096 };

class Decoder {
public:
    explicit Decoder(PhraseSink& sink) : sink_(sink) {}
    virtual ~Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    virtual void feed(const uint8_t* data, size_t size) = 0;
    // The stream has ended: an unfinished control sequence is dropped, the
    // text before it spoken.
    virtual void end_of_stream();
    // Nothing arrived for a while: speak what is buffered.
    virtual void flush() { end_phrase(); }

    virtual size_t buffered() const { return phrase_.text.size(); }
    virtual const Settings& settings() const { return settings_; }
    virtual uint32_t marks() const { return marks_; }

protected:
    void text_byte(uint8_t c);
    // A run of bytes: control bytes are left out, line feed and tab read
    // as blanks.
    void append_text(const uint8_t* data, size_t size);
    // Appends the printable run that starts at data[i]; returns where it ends.
    size_t append_printable_run(const uint8_t* data, size_t i, size_t size);
    // Removes the last text byte when it is c ("." before the accent's CR).
    void drop_trailing(char c);
    void end_phrase();
    void stop();
    void apply(const Settings& s);
    virtual void drop_partial() {}

    uint32_t marks_ = 0;

private:
    void emit(Phrase&& p);
    void cut_piece();

    PhraseSink& sink_;
    Phrase phrase_;
    Settings settings_;
};

// "other": text; CR ends a phrase. Another synthesizer's commands (ESC and
// two characters, ^A or ^E with a number and a letter) are left out.
class OtherDecoder : public Decoder {
public:
    explicit OtherDecoder(PhraseSink& sink) : Decoder(sink) {}
    void feed(const uint8_t* data, size_t size) override;

private:
    void drop_partial() override { state_ = text; }
    enum State : uint8_t { text, escape, argument, trailing } state_ = text;
    uint8_t left_ = 0;
    bool digits_ = false;
};

// The accent mini's commands as Orvo sends them.
class AccentDecoder : public Decoder {
public:
    explicit AccentDecoder(PhraseSink& sink);
    void feed(const uint8_t* data, size_t size) override;

private:
    struct Levels {
        int rate = 9, volume = 5, pitch = 5, tone = 5;
    };
    void drop_partial() override { state_ = normal; }
    void settle();
    void command(uint8_t sign, uint8_t letter);
    void digit(uint8_t letter, uint8_t c);

    enum State : uint8_t { normal, escape, escape_sign, escape_digit, escape_skip } state_ = normal;
    uint8_t first_ = 0;
    Levels levels_;
};

// Any synthesizer definition: the decoder learns its control texts.
class DefinitionDecoder : public Decoder {
public:
    DefinitionDecoder(PhraseSink& sink, const SynthDefinition& definition);
    void feed(const uint8_t* data, size_t size) override;

    enum Param : uint8_t { rate, volume, pitch, range, param_count };
    enum Action : uint8_t { act_none, act_stop, act_end, act_reset, act_step, act_caps_on, act_caps_off, act_set,
                            act_caps_level };
    enum : int { unchanged = -32768 };
    struct Command {
        std::string bytes;
        Action action;
        Param param;
        int amount;  // step, the level act_set sets, or act_caps_level's rise
        // act_set with param_count: each level set, or unchanged.
        int levels[param_count] = {unchanged, unchanged, unchanged, unchanged};
    };

private:
    enum Outcome : uint8_t { need_more, matched, no_match };
    Outcome evaluate(const std::string& seq, bool final, size_t& length, const Command*& found, Command& made);
    size_t unknown_length(const std::string& seq, bool& complete) const;
    bool numeric_shape(const std::string& seq, bool& complete, size_t& length, Command& made) const;
    bool rate_command(const std::string& seq, bool& complete, size_t& length, Command& made) const;
    // The command families of the shipped synthesizers, read by shape: ^A
    // (DoubleTalk and the voice), ^E with a number first (Braille 'n
    // Speak), a letter first (Speak Out, Transport) or brackets (Audapter),
    // ESC (the accent family), "@" (Apollo) and "[:" (DECtalk).
    Outcome family_command(const std::string& seq, bool final, size_t& length, Command& made) const;
    Outcome dectalk_command(const std::string& seq, bool final, size_t& length, Command& made) const;
    struct Scale {
        int low, start, high;
    };
    // A level in the synthesizer's own units, in the decoder's.
    int level(Param p, int native, const Scale& from) const;
    int step(Param p, int native, const Scale& from) const;
    void byte(uint8_t c);
    void resolve(bool final);
    void perform(const Command& c);
    void settle();
    void drop_partial() override;

    std::vector<Command> commands_;
    std::vector<uint16_t> by_first_[256];  // commands_ by their first byte
    std::string rate_prefix_, rate_suffix_;
    bool decimal_rate_ = false;
    unsigned rate_digits_ = 1;
    bool brackets_ = false;  // "[:...]" commands, as DECtalks take them
    bool control_a_ = false, control_e_ = false, escape_ = false, at_ = false;
    bool audapter_rate_ = false;  // ^E "[r" signed "]": lower is faster
    bool intro_[256] = {};   // control bytes that take arguments
    bool defer_first_[256] = {};
    struct Letter {
        uint8_t intro, letter;
        Param param;
    };
    std::vector<Letter> letters_;
    bool starts_[256] = {};
    int low_[param_count], high_[param_count], start_[param_count], level_[param_count];
    int caps_boost_ = 0;
    bool caps_ = false;
    std::string seq_;
};

enum class Protocol { automatic, other, accent, definition };

// Chooses by the first byte of a stream: ESC the accent mini, ^A the voice
// definition, anything else other.
class AutoDecoder : public Decoder {
public:
    AutoDecoder(PhraseSink& sink, const SynthDefinition* voice) : Decoder(sink), sink_(sink), voice_(voice) {}
    void feed(const uint8_t* data, size_t size) override;
    void end_of_stream() override;
    void flush() override;
    size_t buffered() const override;
    const Settings& settings() const override;
    uint32_t marks() const override;
    const char* chosen() const;
    Decoder* inner() { return inner_.get(); }

private:
    PhraseSink& sink_;
    const SynthDefinition* voice_;
    std::unique_ptr<Decoder> inner_;
    int kind_ = -1;
};

std::unique_ptr<Decoder> make_decoder(Protocol protocol, PhraseSink& sink, const SynthDefinition* definition);

// The text as espeak-ng reads it: UTF-8, with its embedded commands where
// the settings change within the phrase.
std::string espeak_text(const Phrase& phrase);
// The text in UTF-8 as the transcript shows it.
std::string utf8_text(const std::string& cp437);

}  // namespace voice
