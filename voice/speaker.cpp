/*
 * Speaks decoded phrases through espeak-ng rendered to samples, espeak-ng playing for itself, or
 * speech-dispatcher. Phrases enter a queue from the caller's thread, and a single worker thread
 * takes them one at a time, hands each to the voice and then writes its line in the transcript. An
 * atomic stop flag links the threads: the queue sets it and the voice polls it, so a phrase can be
 * cut short in the middle. The worker clears the flag under the queue's lock as it takes each
 * phrase.
 */
#include "voice/speaker.h"

#include <glob.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <espeak-ng/speak_lib.h>
#include <libspeechd.h>

namespace voice {

namespace {

// Samples reach the caller in blocks of this many milliseconds: small, so
// the first sound follows the phrase end closely.
enum : int { block_ms = 10 };

// Where the callback sends samples, and whether the receiver refused them. The whole process
// shares this one pair, so only one render may run at a time.
const std::function<bool(const int16_t*, size_t)>* render_out = nullptr;
bool render_stopped = false;

int render_callback(short* samples, int count, espeak_EVENT*) {
    // A call without samples has nothing to pass on but still repeats an earlier refusal.
    // espeak-ng reads 1 as stop and 0 as go on.
    if (!render_out || count <= 0 || !samples) return render_stopped ? 1 : 0;
    if (!(*render_out)(samples, (size_t)count)) {
        render_stopped = true;
        return 1;
    }
    return 0;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// --- rendering ---------------------------------------------------------------

Renderer& Renderer::instance() {
    static Renderer r;
    return r;
}

Renderer::Renderer() {
    // Synchronous output makes espeak_Synth() return only when the samples have gone through the
    // callback, which render() relies on. The return value is the sample rate, or an error below
    // zero.
    int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, block_ms, nullptr, 0);
    if (rate <= 0) return;
    espeak_SetSynthCallback(render_callback);
    espeak_SetVoiceByName("en");
    rate_ = rate;
}

bool Renderer::render(const Phrase& phrase, const std::function<bool(const int16_t*, size_t)>& out) {
    if (!ok()) return true;
    std::string text = espeak_text(phrase);
    render_out = &out;
    render_stopped = false;
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    render_out = nullptr;
    return !render_stopped;
}

RenderedVoice::RenderedVoice(bool paced, std::string wav_directory)
    : paced_(paced), wav_directory_(std::move(wav_directory)) {}

bool RenderedVoice::speak(const Phrase& phrase, const std::atomic<bool>& stop) {
    Renderer& r = Renderer::instance();
    // Nothing to hear, keep or wait for: the transcript is all there is.
    if (!paced_ && wav_directory_.empty()) return !stop;
    std::vector<int16_t> samples;
    Clock::time_point began = Clock::now();
    bool whole = r.render(phrase, [&](const int16_t* s, size_t n) {
        if (stop) return false;
        samples.insert(samples.end(), s, s + n);
        return true;
    });
    size_t heard = samples.size();
    if (whole && paced_ && r.ok()) {
        // As long as it would sound; a stop cuts the phrase where it is.
        auto length = std::chrono::microseconds((int64_t)samples.size() * 1000000 / r.sample_rate());
        while (Clock::now() - began < length && !stop) sleep_ms(2);
        if (stop) {
            whole = false;
            auto at = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began);
            // The samples that would have sounded by now: a stop after 0.5 s at 22050 Hz keeps
            // 11025. The minimum matters when the stop comes just as the phrase ends and the clock
            // is already past its length.
            heard = std::min(samples.size(), (size_t)((int64_t)at.count() * r.sample_rate() / 1000000));
        }
    }
    if (stop) whole = false;
    if (!wav_directory_.empty() && r.ok()) {
        char name[32];
        snprintf(name, sizeof name, "/phrase-%06u.wav", ++count_);
        write_wav(wav_directory_ + name, samples.data(), heard, r.sample_rate());
    }
    return whole;
}

bool write_wav(const std::string& path, const int16_t* samples, size_t count, int rate) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](uint32_t v) {
        uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
        fwrite(b, 1, 4, f);
    };
    auto u16 = [&](uint16_t v) {
        uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
        fwrite(b, 1, 2, f);
    };
    uint32_t data = (uint32_t)(count * 2);
    fwrite("RIFF", 1, 4, f);
    // The size of what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data
    // chunk's head, then the samples. 100 samples make 200 bytes of data and 236 here.
    u32(36 + data);
    fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32((uint32_t)rate);
    u32((uint32_t)rate * 2);
    u16(2);
    u16(16);
    fwrite("data", 1, 4, f);
    u32(data);
    for (size_t i = 0; i < count; i++) u16((uint16_t)samples[i]);
    return fclose(f) == 0;
}

// --- espeak-ng's own sound --------------------------------------------------------

namespace {

class PlaybackVoice : public Voice {
public:
    bool speak(const Phrase& phrase, const std::atomic<bool>& stop) override {
        if (stop) return false;
        std::string text = espeak_text(phrase);
        espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        while (espeak_IsPlaying() && !stop) sleep_ms(2);
        // A stop that came between the check above and the start.
        if (stop) espeak_Cancel();
        return !stop;
    }
    void silence() override { espeak_Cancel(); }
};

}  // namespace

std::unique_ptr<Voice> make_playback_voice(std::string& error) {
    if (espeak_Initialize(AUDIO_OUTPUT_PLAYBACK, 0, nullptr, 0) <= 0) {
        error = "espeak-ng cannot start";
        return nullptr;
    }
    espeak_SetVoiceByName("en");
    return std::make_unique<PlaybackVoice>();
}

bool sound_device_present() {
    // The tests' own runs must not play, whatever this machine has.
    const char* none = getenv("ORVO_VOICE_NO_SOUND");
    if (none && *none) return false;
    const char* server = getenv("PULSE_SERVER");
    if (server && *server) return true;
    struct stat st;
    std::string runtime = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "/run/user/" + std::to_string(getuid());
    if (stat((runtime + "/pulse/native").c_str(), &st) == 0) return true;
    if (stat((runtime + "/pipewire-0").c_str(), &st) == 0) return true;
    glob_t g;
    // ALSA names playback devices with a final p, such as pcmC0D0p, and capture devices with a c,
    // so a machine with only a microphone does not count.
    bool found = glob("/dev/snd/pcmC*D*p", 0, nullptr, &g) == 0 && g.gl_pathc > 0;
    globfree(&g);
    return found;
}

// --- speech-dispatcher ---------------------------------------------------------------

namespace {

// Id of the last message that ended or was cancelled; speak() waits until it sees its own. Atomic
// because the library's thread writes it while the worker reads it.
std::atomic<int> speechd_finished{-1};

void speechd_callback(size_t msg_id, size_t, SPDNotificationType) { speechd_finished = (int)msg_id; }

class SpeechdVoice : public Voice {
public:
    explicit SpeechdVoice(SPDConnection* c) : c_(c) {}
    ~SpeechdVoice() override { spd_close(c_); }
    bool speak(const Phrase& phrase, const std::atomic<bool>& stop) override {
        const Settings& s = phrase.settings;
        auto scale = [](int v) { return v < -100 ? -100 : v > 100 ? 100 : v; };
        // speech-dispatcher takes -100 to 100 with 0 as normal. Rate 175 gives 0, 400 gives 100,
        // and 80 gives -95 * 100 / 225 = -42; pitch 50 and volume 100 also give 0.
        spd_set_voice_rate(c_, scale((s.rate - 175) * 100 / 225));
        spd_set_voice_pitch(c_, scale((s.pitch - 50) * 2));
        spd_set_volume(c_, scale(s.volume - 100));
        std::string text = utf8_text(phrase.text);
        if (stop) return false;
        int id = spd_say(c_, SPD_TEXT, text.c_str());
        if (id < 0) return !stop;
        // A daemon with no sound output never says a phrase ended: once a
        // phrase has waited longer than it could sound, it is said, and no
        // phrase waits again.
        if (deaf_) return !stop;
        // Three seconds plus 150 ms for each byte of text: a phrase of 20 bytes may take 6 s
        // before the wait is given up.
        auto limit = Clock::now() + std::chrono::seconds(3) + std::chrono::milliseconds(150 * text.size());
        while (speechd_finished != id && !stop && Clock::now() < limit) sleep_ms(2);
        if (stop) {
            spd_cancel(c_);
        } else if (speechd_finished != id) {
            deaf_ = true;
            fprintf(stderr,
                    "orvo-voice: speech-dispatcher has not said that a phrase ended; it may have no sound output "
                    "(the transcript goes on, unpaced)\n");
        }
        return !stop;
    }
    void silence() override { spd_cancel(c_); }

private:
    SPDConnection* c_;
    bool deaf_ = false;
};

}  // namespace

std::unique_ptr<Voice> make_speechd_voice(std::string& error) {
    // Threaded mode is needed for the notifications: the library reads them on a thread of its own
    // and calls the callbacks from there.
    SPDConnection* c = spd_open("orvo-voice", "main", nullptr, SPD_MODE_THREADED);
    if (!c) {
        error = "cannot connect to speech-dispatcher";
        return nullptr;
    }
    c->callback_end = speechd_callback;
    c->callback_cancel = speechd_callback;
    spd_set_notification_on(c, SPD_END);
    spd_set_notification_on(c, SPD_CANCEL);
    return std::make_unique<SpeechdVoice>(c);
}

// --- transcript ------------------------------------------------------------------------

bool Transcript::open(const std::string& path) {
    file_ = fopen(path.c_str(), "w");
    return file_ != nullptr;
}

void Transcript::line(double seconds, bool stopped, const Phrase& p) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_) return;
    std::string text = utf8_text(p.text);
    for (char& c : text)
        if (c == '\t') c = ' ';
    fprintf(file_, "%.3f\t%s\trate=%d\tpitch=%d\tvolume=%d\t%s\n", seconds, stopped ? "stopped" : "spoken",
            p.settings.rate, p.settings.pitch, p.settings.volume, text.c_str());
    fflush(file_);
}

// --- the queue ---------------------------------------------------------------------------

Speaker::Speaker(std::unique_ptr<Voice> voice, Transcript* transcript)
    : voice_(std::move(voice)), transcript_(transcript), thread_([this] { run(); }) {}

Speaker::~Speaker() {
    {
        // quit_ changes under the lock so that the worker cannot miss it between testing its
        // condition and going to sleep. Phrases still queued get no transcript line; call drain()
        // first if they matter.
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    stop_ = true;
    if (voice_) voice_->silence();
    wake_.notify_all();
    thread_.join();
}

double Speaker::seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

void Speaker::transcribe(bool stopped, const Phrase& p, double at) {
    if (transcript_) transcript_->line(at, stopped, p);
}

void Speaker::phrase(Phrase&& p) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The phrase being spoken counts too. One that would pass the cap is dropped whole and gets no
    // transcript line, and warned_ keeps the message to one.
    if (queued_bytes_ + speaking_bytes_ + p.text.size() > queue_cap) {
        if (!warned_) fprintf(stderr, "orvo-voice: more than 1 MB of text is waiting; dropping text\n");
        warned_ = true;
        return;
    }
    queued_bytes_ += p.text.size();
    queue_.push_back(std::move(p));
    wake_.notify_one();
}

void Speaker::stop() {
    std::deque<Phrase> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock because run() clears it under the same lock when it takes a phrase: a
        // stop therefore either cuts the phrase already taken or finds it still in the queue and
        // drops it.
        stop_ = true;
        dropped.swap(queue_);
        queued_bytes_ = 0;
    }
    if (voice_) voice_->silence();
    double at = seconds();
    {
        // The phrase sounding began before the stop: its line goes first,
        // and these follow it when it ends.
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_) {
            for (Phrase& p : dropped) dropped_.emplace_back(std::move(p), at);
            dropped.clear();
        }
    }
    for (const Phrase& p : dropped) transcribe(true, p, at);
    idle_.notify_all();
}

size_t Speaker::unspoken() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_bytes_ + speaking_bytes_;
}

void Speaker::wait_until_below(size_t bytes, const std::function<bool()>& give_up) {
    // give_up is called with the lock held, so it must not call back into this object. Waking
    // every 20 ms lets it be asked again while no phrase ends; 0 bytes is never met, so only
    // give_up ends that wait.
    std::unique_lock<std::mutex> lock(mutex_);
    while (queued_bytes_ + speaking_bytes_ >= bytes && !give_up()) idle_.wait_for(lock, std::chrono::milliseconds(20));
}

void Speaker::drain(const std::function<bool()>& give_up) {
    // An empty queue is not enough, since the last phrase leaves it before it is spoken.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!(queue_.empty() && !busy_) && !give_up()) idle_.wait_for(lock, std::chrono::milliseconds(20));
}

void Speaker::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
        if (quit_) return;
        Phrase p = std::move(queue_.front());
        queue_.pop_front();
        queued_bytes_ -= p.text.size();
        speaking_bytes_ = p.text.size();
        busy_ = true;
        stop_ = false;
        lock.unlock();
        double at = seconds();
        // Spoken without the lock, so that phrase() and stop() can get in meanwhile. With no voice
        // the phrase counts as said at once and the transcript goes on by itself.
        bool whole = voice_ ? voice_->speak(p, stop_) : !stop_;
        transcribe(!whole, p, at);
        lock.lock();
        // The lock is let go only for the writing. Finding the list empty and clearing busy_
        // happen under one hold of it, so stop() cannot add a phrase in between that would be left
        // unwritten.
        while (!dropped_.empty()) {
            std::pair<Phrase, double> d = std::move(dropped_.front());
            dropped_.pop_front();
            lock.unlock();
            transcribe(true, d.first, d.second);
            lock.lock();
        }
        speaking_bytes_ = 0;
        busy_ = false;
        idle_.notify_all();
    }
}

}  // namespace voice
