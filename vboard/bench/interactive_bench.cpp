// The bench at the keyboard.
#include "bench/interactive_bench.h"

#include "bench/terminal_keys_mode.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vboard {

namespace {

std::atomic<bool> g_resized = false;

void on_resize(int) { g_resized = true; }

// The caller died: the terminal is put back here, since nobody else will.
void on_caller_gone(int)
{
    terminal::restore();
    _exit(129);
}

std::string fit(std::string text, unsigned cols) { return text.size() > cols ? text.substr(0, cols) : text; }

std::string seconds_text(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

} // namespace

InteractiveBench::InteractiveBench(Board &board, double speed)
    : board_(board), keyboard_(board.bench_operator()), speed_(speed), wall_start_(std::chrono::steady_clock::now())
{
    struct sigaction action {};
    action.sa_handler = on_caller_gone;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGHUP, &action, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGHUP);
    action.sa_handler = on_resize;
    ::sigaction(SIGWINCH, &action, nullptr);

    // Room for the panel: the console's last lines move up above it.
    std::fputs("\n\n\n\n\033[4A", stdout);
    set_scroll_region();
    draw();
    board_.clock().schedule_in(VirtualClock::counts_from_seconds(kTickS), [this] { tick(); });
}

InteractiveBench::~InteractiveBench()
{
    // Panel cleared, scroll region the whole screen, the cursor where the console left it.
    std::fprintf(stdout, "\0337\033[%u;1H\033[J\033[r\0338", rows_ - kPanelRows + 1);
    std::fflush(stdout);
}

void InteractiveBench::set_scroll_region()
{
    const terminal::Size size = terminal::size();
    rows_ = std::max(size.rows, kPanelRows + 2);
    cols_ = std::max(size.cols, 20U);
    // Setting the region homes the cursor: the console's cursor is kept around it, and
    // whatever stood where the panel goes is cleared.
    std::fprintf(stdout, "\0337\033[1;%ur\0338\0337\033[%u;1H\033[J\0338", rows_ - kPanelRows, rows_ - kPanelRows + 1);
}

std::vector<std::string> InteractiveBench::panel_lines(unsigned cols) const
{
    const OperatorAgent &hand = board_.bench_operator();
    const TestRecord *test = board_.sc().running_test();
    char speed[32];
    std::snprintf(speed, sizeof speed, "%gx", speed_);
    std::string head = "-- TQB710 bench -- " + seconds_text(board_.clock().seconds()) + " virtual at " + speed + " -- " +
                       (test ? test->name + " test" : std::string("no test under way")) + " ";
    if (!last_key_.empty())
        head += "-- " + last_key_ + " ";
    head.append(cols > head.size() ? cols - head.size() : 0, '-');

    std::string lamps = "LEDs";
    const uint32_t leds = board_.gpio(Board::kLedBase).outputs(1);
    for (unsigned n = 0; n < Board::kLedCount; ++n)
        lamps += (leds & (1U << n)) ? " [*]" : " [ ]";
    lamps += "   DIP";
    for (unsigned n = 0; n < hand.switch_count(); ++n)
        lamps += " " + std::to_string(n + 1) + ((hand.switches() & (1U << n)) ? ":ON " : ":off");
    lamps += "  ";
    for (size_t b = 0; b < hand.labels().size(); ++b) {
        const uint32_t bit = 1U << b;
        lamps += " " + hand.labels()[b] + ((hand.held() & bit) ? " HELD" : (hand.pressed() & bit) ? " DOWN" : " up");
    }

    std::string prompt = "waiting on you: nothing";
    if (!hand.waiting_prompt().empty()) {
        prompt = "waiting " + seconds_text(board_.clock().seconds() - hand.prompt_since_s()) + ": ";
        // The DIP switches' line gives the time-out only: say what the test waits for.
        prompt += hand.waiting_prompt().rfind("DIP", 0) == 0 ? "all DIP switches on, then all off" : hand.waiting_prompt();
        // A button that is down shows nothing on the console: the test reads a press once
        // the button comes up again.
        if (hand.pressed() != 0 && hand.waiting_prompt().rfind("Press", 0) == 0)
            prompt += " - counted when let go";
    }
    return {fit(head, cols), fit(lamps, cols), fit(prompt, cols), fit(keyboard_.legend(), cols)};
}

void InteractiveBench::draw()
{
    if (g_resized.exchange(false))
        set_scroll_region();
    std::string out = "\0337";
    const std::vector<std::string> lines = panel_lines(cols_);
    for (unsigned i = 0; i < lines.size(); ++i)
        out += "\033[" + std::to_string(rows_ - kPanelRows + 1 + i) + ";1H\033[2K" + lines[i];
    out += "\0338";
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    last_draw_ = std::chrono::steady_clock::now();
}

void InteractiveBench::take_keys()
{
    char keys[64];
    for (pollfd p{STDIN_FILENO, POLLIN, 0}; ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);) {
        const ssize_t n = ::read(STDIN_FILENO, keys, sizeof keys);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i) {
            const std::string did = keyboard_.key(keys[i]);
            if (!did.empty())
                last_key_ = did;
        }
        if (keyboard_.quit_asked())
            RunControl::interrupt(SIGINT);
        draw();
    }
}

void InteractiveBench::tick()
{
    using namespace std::chrono;
    take_keys();
    const auto due = wall_start_ + duration_cast<steady_clock::duration>(duration<double>(board_.clock().seconds() / speed_));
    for (auto now = steady_clock::now(); now < due; now = steady_clock::now()) {
        // Waiting for the wall clock, a key wakes the wait.
        const auto left = duration_cast<nanoseconds>(due - now).count();
        const timespec wait{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::ppoll(&p, 1, &wait, nullptr) > 0)
            take_keys();
    }
    if (steady_clock::now() - last_draw_ >= duration<double>(kDrawS))
        draw();
    board_.clock().schedule_in(VirtualClock::counts_from_seconds(kTickS), [this] { tick(); });
}

} // namespace vboard
