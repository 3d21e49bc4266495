// Where the bytes come from: a TCP listener, a serial device or standard
// input. Each connection gets a decoder of its own; its end is not the end
// of the program.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "voice/decoder.h"
#include "voice/speaker.h"

namespace voice {

struct LineSettings {
    unsigned baud = 9600;
    char parity = 'n';
    unsigned bits = 8, stop_bits = 1;
};
bool parse_line(const std::string& text, LineSettings& out);

// Unspoken text beyond the high mark sends XOFF, below the low mark XON.
// High enough that no reading the user asks for in the normal way reaches
// it: once Orvo has XOFF it waits only 10,000 polls, far less than any
// phrase takes to speak.
enum : size_t { xoff_mark = 256u << 10, xon_mark = 64u << 10 };
enum : uint8_t { xon = 0x11, xoff = 0x13 };

// Text left waiting this long with no byte after it is spoken.
enum : int { idle_flush_ms = 300 };

class Session {
public:
    Session(Speaker& speaker, Protocol protocol, const SynthDefinition* definition, int reply_fd);
    ~Session();
    void feed(const uint8_t* data, size_t size);
    void tick();  // now and then: idle text, flow control
    Decoder& decoder() { return *decoder_; }

private:
    void flow();
    Speaker& speaker_;
    std::unique_ptr<Decoder> decoder_;
    int reply_fd_;
    bool xoff_sent_ = false;
    Clock::time_point last_byte_ = Clock::now();
};

struct Source {
    Protocol protocol = Protocol::automatic;
    const SynthDefinition* definition = nullptr;
};

// Each returns the program's exit status.
int listen_on(int port, Speaker& speaker, const Source& source);
int read_device(const std::string& path, const LineSettings& line, Speaker& speaker, const Source& source);
int read_stdin(Speaker& speaker, const Source& source);

// Set by SIGINT and SIGTERM: the loops end.
void install_signal_handlers();
bool stop_requested();

}  // namespace voice
