// Reading a board's console for --judge.
#include "judge/judge_source.h"

#include "core/interrupt_signals.h"
#include "input/usage_error.h"
#include <optional>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vboard::cli {

namespace {

// SIGINT and SIGTERM end the reading (the read returns with EINTR) instead of the process,
// so what came is judged.
std::atomic<bool> g_stop_reading = false;

// Does no more than store a lock-free flag, as a signal can land between any two instructions; the
// loop in read_serial_device tests it before each read.
void stop_reading(int) { g_stop_reading = true; }

} // namespace

bool is_serial_device(const std::string &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw UsageError("--judge " + path + ": " + std::strerror(errno));
    // Other character devices pass too, /dev/null among them; read_serial_device turns those away
    // when tcgetattr fails.
    return S_ISCHR(st.st_mode);
}

unsigned baud_speed(unsigned long baud)
{
    // The B constants are codes, not rates (on Linux B9600 is 13), so a baud must be looked up
    // here before it goes to cfsetispeed.
    static constexpr struct {
        unsigned long baud;
        unsigned speed;
    } kSpeeds[] = {{1200, B1200},       {2400, B2400},       {4800, B4800},       {9600, B9600},
                   {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},
                   {230400, B230400},   {460800, B460800},   {500000, B500000},   {921600, B921600},
                   {1000000, B1000000}, {1500000, B1500000}, {2000000, B2000000}, {3000000, B3000000},
                   {4000000, B4000000}};
    for (const auto &s : kSpeeds) {
        if (s.baud == baud)
            return s.speed;
    }
    throw UsageError("--baud " + std::to_string(baud) + ": not a rate a serial port offers (9600, 115200, 921600, ...)");
}

CapturedConsole read_log_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // The peek lets an empty log through: inserting an empty stream buffer sets the failbit on
    // `bytes`, which would otherwise read as a failure.
    if (!in || (in.peek() != std::ifstream::traits_type::eof() && !(bytes << in.rdbuf())))
        throw UsageError("--judge " + path + ": cannot be read");
    // Arrival times stay empty, which is how without_stamps knows a log and takes times from its
    // stamps.
    return CapturedConsole{path, bytes.str(), {}};
}

CapturedConsole read_serial_device(const std::string &path, unsigned long baud, std::FILE *echo, std::FILE *ready)
{
    // Looked up before the open, so a bad rate throws with no descriptor to close.
    const unsigned speed = baud_speed(baud);
    // O_NOCTTY keeps the device from becoming this process's controlling terminal, whose hangup
    // would signal it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw UsageError("--judge " + path + ": " + std::strerror(errno));
    termios line {};
    if (::tcgetattr(fd, &line) != 0) {
        ::close(fd);
        throw UsageError("--judge " + path + ": not a serial device (" + std::strerror(errno) + ")");
    }
    ::cfmakeraw(&line);
    line.c_cflag |= CLOCAL | CREAD;
    // With VMIN 1 and VTIME 0 a read blocks until a byte comes, so a silent board is not taken for
    // the end.
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    ::cfsetispeed(&line, speed);
    ::cfsetospeed(&line, speed);
    ::tcsetattr(fd, TCSANOW, &line);

    // Cleared before the handler is installed: a stop left from an earlier reading is dropped, one
    // that comes after is kept.
    g_stop_reading = false;
    const InterruptHandler signals(stop_reading);
    if (ready) {
        std::fprintf(ready, "tqb710-sim: judging the console on %s at %lu baud; Ctrl-C ends it\n", path.c_str(), baud);
        std::fflush(ready);
    }
    CapturedConsole console{path, {}, {}};
    std::optional<std::chrono::steady_clock::time_point> first;
    char chunk[4096];
    while (!g_stop_reading) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // Back to the loop's test, which ends the reading if the stop flag is set and otherwise
        // reads again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) // hung up (EIO from a pseudo-terminal whose other side closed), or the end
            break;
        const auto now = std::chrono::steady_clock::now();
        if (!first)
            first = now;
        // Counted from the first chunk: chunks read at 12.0 s and 12.5 s get 0 and 0.5.
        const double at_s = std::chrono::duration<double>(now - *first).count();
        console.bytes.append(chunk, static_cast<size_t>(n));
        // One time per byte, shared by the whole chunk, keeps arrival_s in step with bytes;
        // without_stamps cuts both at the same offsets.
        console.arrival_s.insert(console.arrival_s.end(), static_cast<size_t>(n), at_s);
        if (echo) {
            std::fwrite(chunk, 1, static_cast<size_t>(n), echo);
            std::fflush(echo);
        }
    }
    ::close(fd);
    return console;
}

} // namespace vboard::cli
