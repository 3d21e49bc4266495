/*
 * Carries bytes from a loopback TCP client, a serial device or standard input into a Session,
 * whose decoder turns them into phrases for the one shared Speaker. The three loops have the same
 * shape: poll for at most poll_ms, feed what arrived, then tick the session so that idle text and
 * flow control are handled even when no byte comes. They end when stop_requested() sees the flag
 * that the signal handlers set. A Session goes before its descriptor is closed, since it keeps
 * that number for XON and XOFF.
 */
#include "voice/transport.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace voice {

namespace {

volatile sig_atomic_t quit_signal = 0;

// The loops end on their own at the first signal; a voice that hangs in a
// call that never returns (a daemon that no longer answers) must not keep
// the program alive, nor must a second signal be needed.
enum : unsigned { quit_grace_s = 3 };

// Only write and _exit are used because both may be called inside a signal handler, where stdio
// may not. _exit also skips static destructors and atexit handlers, which could wait on the voice
// that hangs.
void on_alarm(int) {
    static const char said[] = "orvo-voice: the voice did not end in time; ending without it\n";
    ssize_t ignored = write(2, said, sizeof said - 1);
    (void)ignored;
    _exit(1);
}

// The first signal sets the flag and starts the three second alarm; a second one ends the program
// at once. The loops do not cancel the alarm, so the work after them, closing a session included,
// has to fit into the same three seconds.
void on_signal(int) {
    if (quit_signal) on_alarm(0);
    quit_signal = 1;
    alarm(quit_grace_s);
}

// The longest a loop sleeps in poll, and so about how late a tick or a quit can be noticed.
enum : int { poll_ms = 10 };

}  // namespace

void install_signal_handlers() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Without a handler SIGALRM would still end the process, but without the message.
    sa.sa_handler = on_alarm;
    sigaction(SIGALRM, &sa, nullptr);
    // A client that has gone away then makes the write in Session::flow fail with an error instead
    // of ending the program.
    signal(SIGPIPE, SIG_IGN);
}

bool stop_requested() { return quit_signal != 0; }

// Reads text such as "9600,n,8,1"; out is left untouched when the text is refused.
bool parse_line(const std::string& text, LineSettings& out) {
    unsigned baud = 0, bits = 0, stop = 0;
    char parity = 0;
    char extra = 0;
    // The fifth conversion is there to fail: "9600,n,8,1" gives 4, while "9600,n,8,1x" gives 5 and
    // is refused.
    if (sscanf(text.c_str(), "%u,%c,%u,%u%c", &baud, &parity, &bits, &stop, &extra) != 4) return false;
    // Setting this bit folds a capital to its small letter, N (0x4E) to n (0x6E).
    parity = (char)(parity | 0x20);
    // Keep in step with speed_of(), which turns a rate it has no case for into 9600.
    static const unsigned bauds[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    bool known = false;
    for (unsigned b : bauds) known = known || b == baud;
    if (!known || (parity != 'n' && parity != 'e' && parity != 'o') || bits < 5 || bits > 8 || stop < 1 || stop > 2)
        return false;
    out = LineSettings{baud, parity, bits, stop};
    return true;
}

// --- one stream ------------------------------------------------------------------

Session::Session(Speaker& speaker, Protocol protocol, const SynthDefinition* definition, int reply_fd)
    : speaker_(speaker), decoder_(make_decoder(protocol, speaker, definition)), reply_fd_(reply_fd) {}

// The decoder may still hand over phrases here, so the Speaker must outlive each Session.
Session::~Session() { decoder_->end_of_stream(); }

void Session::feed(const uint8_t* data, size_t size) {
    decoder_->feed(data, size);
    last_byte_ = Clock::now();
    flow();
}

// Without this, a prompt sent with no phrase end would stay in the decoder until more bytes came.
// The steady clock keeps the wait right when the system time is changed.
void Session::tick() {
    if (decoder_->buffered() && Clock::now() - last_byte_ > std::chrono::milliseconds(idle_flush_ms))
        decoder_->flush();
    flow();
}

// The two marks leave a gap so the sender is not switched on and off at every phrase. With nothing
// sent yet, 262,145 waiting bytes send XOFF, and XON follows only once fewer than 65,536 are left.
void Session::flow() {
    if (reply_fd_ < 0) return;
    size_t waiting = speaker_.unspoken() + decoder_->buffered();
    uint8_t byte = 0;
    if (!xoff_sent_ && waiting > xoff_mark)
        byte = xoff;
    else if (xoff_sent_ && waiting < xon_mark)
        byte = xon;
    if (!byte) return;
    // The state changes only when the byte really went out, so a failed write is tried again at
    // the next call.
    if (write(reply_fd_, &byte, 1) == 1) xoff_sent_ = byte == xoff;
}

// --- TCP -------------------------------------------------------------------------------

int listen_on(int port, Speaker& speaker, const Source& source) {
    int ls = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (ls < 0) {
        fprintf(stderr, "orvo-voice: cannot open a socket: %s\n", strerror(errno));
        return 1;
    }
    int one = 1;
    setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons((uint16_t)port);
    // Loopback only: programs on other machines cannot connect.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(ls, (sockaddr*)&addr, sizeof addr) < 0 || listen(ls, 4) < 0) {
        if (errno == EADDRINUSE)
            fprintf(stderr, "orvo-voice: port %d on 127.0.0.1 is already in use\n", port);
        else
            fprintf(stderr, "orvo-voice: cannot listen on 127.0.0.1:%d: %s\n", port, strerror(errno));
        close(ls);
        return 1;
    }
    fprintf(stderr, "orvo-voice: listening on 127.0.0.1:%d\n", port);
    int client = -1;
    std::unique_ptr<Session> session;
    uint8_t buffer[4096];
    while (!stop_requested()) {
        pollfd fds[2] = {{ls, POLLIN, 0}, {client, POLLIN, 0}};
        int n = poll(fds, client >= 0 ? 2 : 1, poll_ms);
        if (n < 0 && errno != EINTR) break;
        // A waiting connection comes before data from the present client; whatever that client had
        // not yet had read is dropped with it.
        if (n > 0 && (fds[0].revents & POLLIN)) {
            int c = accept4(ls, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                int nodelay = 1;
                // XON and XOFF are single bytes and should not be held back to be joined with
                // later ones.
                setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &nodelay, sizeof nodelay);
                // A new connection is DOSBox started again: the old one is gone.
                session.reset();
                if (client >= 0) close(client);
                client = c;
                session = std::make_unique<Session>(speaker, source.protocol, source.definition, client);
            }
        } else if (n > 0 && client >= 0 && fds[1].revents) {
            ssize_t got = read(client, buffer, sizeof buffer);
            if (got > 0) {
                session->feed(buffer, (size_t)got);
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                session.reset();
                close(client);
                client = -1;
            }
        }
        if (session) session->tick();
    }
    session.reset();
    if (client >= 0) close(client);
    close(ls);
    return 0;
}

// --- serial device -------------------------------------------------------------------------

namespace {

speed_t speed_of(unsigned baud) {
    switch (baud) {
        case 110: return B110;
        case 150: return B150;
        case 300: return B300;
        case 600: return B600;
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: return B9600;
    }
}

void configure(int fd, const LineSettings& line) {
    termios t;
    if (tcgetattr(fd, &t) != 0) return;  // a pipe or file: nothing to set
    cfmakeraw(&t);
    cfsetispeed(&t, speed_of(line.baud));
    cfsetospeed(&t, speed_of(line.baud));
    // The size is a field of several bits, so it has to be cleared before a new one is ORed in;
    // CS7 on top of CS8 would still be CS8.
    t.c_cflag &= ~(tcflag_t)(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag |= line.bits == 5 ? CS5 : line.bits == 6 ? CS6 : line.bits == 7 ? CS7 : CS8;
    if (line.parity != 'n') t.c_cflag |= PARENB;
    if (line.parity == 'o') t.c_cflag |= PARODD;
    if (line.stop_bits == 2) t.c_cflag |= CSTOPB;
    // The driver must neither act on these bytes nor send its own, since Session::flow does the
    // flow control.
    t.c_iflag &= ~(tcflag_t)(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

int read_device(const std::string& path, const LineSettings& line, Speaker& speaker, const Source& source) {
    bool told = false, said_reading = false, said_empty = false;
    // A device that ends at once with nothing read (/dev/null, a closed
    // pseudo-terminal) is tried again ever more slowly, and said once.
    int delay_ms = 100;
    uint8_t buffer[4096];
    auto pause = [&](int ms) {
        // Sleeps in slices of 20 ms so that a signal cuts even the longest wait short.
        for (int waited = 0; waited < ms && !stop_requested(); waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    while (!stop_requested()) {
        // Opened for writing too, as XON and XOFF go back the same way. O_NOCTTY keeps the line
        // from becoming the controlling terminal, and O_NONBLOCK keeps open() from waiting for a
        // carrier.
        int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (!told) fprintf(stderr, "orvo-voice: waiting for %s (%s)\n", path.c_str(), strerror(errno));
            told = true;
            pause(1000);
            continue;
        }
        told = false;
        configure(fd, line);
        if (!said_reading)
            fprintf(stderr, "orvo-voice: reading %s at %u,%c,%u,%u\n", path.c_str(), line.baud, line.parity,
                    line.bits, line.stop_bits);
        said_reading = true;
        size_t taken = 0;
        {
            // A new decoder for each opening, so that half a command from the last one cannot run
            // into the new stream.
            Session session(speaker, source.protocol, source.definition, fd);
            while (!stop_requested()) {
                pollfd p = {fd, POLLIN, 0};
                int n = poll(&p, 1, poll_ms);
                if (n < 0 && errno != EINTR) break;
                if (n > 0) {
                    ssize_t got = read(fd, buffer, sizeof buffer);
                    if (got > 0) {
                        session.feed(buffer, (size_t)got);
                        taken += (size_t)got;
                    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                        break;  // the other end went away: open it again
                    }
                }
                session.tick();
            }
        }
        close(fd);
        if (taken) {
            delay_ms = 100;
            said_reading = said_empty = false;
        } else {
            if (!said_empty && !stop_requested())
                fprintf(stderr, "orvo-voice: %s ends with nothing to read; opening it again now and then\n",
                        path.c_str());
            said_empty = true;
            // Doubled before the wait: 200, 400, 800, 1600, 3200, then 5000 ms each time. One byte
            // read sets it back to 100.
            delay_ms = std::min(delay_ms * 2, 5000);
        }
        pause(delay_ms);
    }
    return 0;
}

// --- standard input --------------------------------------------------------------------------

int read_stdin(Speaker& speaker, const Source& source) {
    uint8_t buffer[4096];
    {
        // No reply descriptor, so flow() does nothing; the wait below holds the input back
        // instead, at half of queue_cap, 524,288 bytes.
        Session session(speaker, source.protocol, source.definition, -1);
        while (!stop_requested()) {
            // A batch waits for the voice rather than dropping text.
            speaker.wait_until_below(Speaker::queue_cap / 2, stop_requested);
            pollfd p = {0, POLLIN, 0};
            int n = poll(&p, 1, poll_ms);
            if (n < 0 && errno != EINTR) break;
            if (n > 0) {
                ssize_t got = read(0, buffer, sizeof buffer);
                if (got > 0)
                    session.feed(buffer, (size_t)got);
                else if (got == 0 || (errno != EINTR && errno != EAGAIN))
                    break;
            }
            session.tick();
        }
    }
    // Must come after the block above, because the session's end can still queue the last text.
    speaker.drain(stop_requested);
    return 0;
}

}  // namespace voice
