// Speaking phrases: a queue in front of one voice (espeak-ng played or
// rendered, or speech-dispatcher), a transcript and WAV files.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "voice/decoder.h"

namespace voice {

using Clock = std::chrono::steady_clock;

class Voice {
public:
    virtual ~Voice() = default;
    // Speaks the phrase; returns false when it was stopped (stop set).
    virtual bool speak(const Phrase& phrase, const std::atomic<bool>& stop) = 0;
    // From another thread, at once, with stop already set.
    virtual void silence() {}
};

// espeak-ng, rendering into memory (one engine per process).
class Renderer {
public:
    static Renderer& instance();  // false ok() when espeak-ng cannot start
    bool ok() const { return rate_ > 0; }
    int sample_rate() const { return rate_; }
    // Calls out for each block of samples as it is made; out returns false
    // to stop. Returns false when stopped.
    bool render(const Phrase& phrase, const std::function<bool(const int16_t*, size_t)>& out);

private:
    Renderer();
    int rate_ = 0;
};

// Renders each phrase and then takes as long as it would sound (when
// paced), so that a stop finds it speaking as a listener would; writes one
// WAV file per phrase into a directory when given one.
class RenderedVoice : public Voice {
public:
    RenderedVoice(bool paced, std::string wav_directory);
    bool speak(const Phrase& phrase, const std::atomic<bool>& stop) override;

private:
    bool paced_;
    std::string wav_directory_;
    unsigned count_ = 0;
};

// espeak-ng's own sound output.
std::unique_ptr<Voice> make_playback_voice(std::string& error);
// speech-dispatcher.
std::unique_ptr<Voice> make_speechd_voice(std::string& error);
// Whether a sound server or an ALSA playback device is there to play to.
bool sound_device_present();

bool write_wav(const std::string& path, const int16_t* samples, size_t count, int rate);

class Transcript {
public:
    bool open(const std::string& path);
    void line(double seconds, bool stopped, const Phrase& phrase);

private:
    std::mutex mutex_;
    FILE* file_ = nullptr;
};

class Speaker : public PhraseSink {
public:
    Speaker(std::unique_ptr<Voice> voice, Transcript* transcript);
    ~Speaker() override;

    void phrase(Phrase&& phrase) override;
    void stop() override;

    size_t unspoken() const;  // text bytes queued or speaking
    // Both return early when give_up says so.
    void wait_until_below(size_t bytes, const std::function<bool()>& give_up = [] { return false; });
    void drain(const std::function<bool()>& give_up = [] { return false; });  // nothing queued or speaking
    double seconds() const;

    // More than this is never queued: a phrase beyond it is dropped.
    enum : size_t { queue_cap = 1u << 20 };

private:
    void run();
    void transcribe(bool stopped, const Phrase& p, double at);

    std::unique_ptr<Voice> voice_;
    Transcript* transcript_;
    Clock::time_point start_ = Clock::now();
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Phrase> queue_;
    std::deque<std::pair<Phrase, double>> dropped_;  // stopped while one was sounding
    size_t queued_bytes_ = 0, speaking_bytes_ = 0;
    bool busy_ = false, quit_ = false, warned_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace voice
