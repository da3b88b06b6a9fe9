/*
 * Starts a program through a ProgramHost, with its standard input and output on pipes or a
 * pseudo-terminal and its standard error on a pipe. It then trades bytes with the program without
 * blocking: each stream the checker uses is non-blocking, and exchange polls them, writing typed
 * input and reading output until a caller's condition holds or a deadline passes. Output is kept
 * up to per-stream limits but counted in full, and all reading stops once the total passes the
 * cap. The host reports the program's end, and stop hands the program back to it once.
 */
#include "checker/running/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace purrvale::check {
namespace {

using std::chrono::milliseconds;

// The most one read takes, and the size of read_buffer_.
constexpr std::size_t read_chunk = std::size_t{64} * 1024;
// Waits while only the program's end is awaited: short, so that an end is noticed at once.
constexpr milliseconds exit_poll_interval{1};
// Caps each poll so that exchange rechecks `done` at least this often. A deadline 250 ms away
// still waits only 10 ms at a time.
constexpr milliseconds longest_poll{10};

std::string error_text(int error) {
    return std::strerror(error);  // NOLINT(concurrency-mt-unsafe): only on failure, text copied
}

struct Pipe {
    Descriptor read_end;
    Descriptor write_end;
};

Pipe make_pipe() {
    std::array<int, 2> ends{};
    if (pipe(ends.data()) != 0) {
        throw StartError("cannot make a pipe: " + error_text(errno));
    }
    Pipe pipe{Descriptor(ends[0]), Descriptor(ends[1])};
    for (const int end : ends) {
        fcntl(end, F_SETFD, FD_CLOEXEC);  // NOLINT(cppcoreguidelines-pro-type-vararg)
    }
    return pipe;
}

// A terminal that hands the program a line at a time, and neither echoes what is typed nor
// turns "\n" into "\r\n".
struct Terminal {
    Descriptor ours;    // the checker types into it and reads the screen from it
    Descriptor theirs;  // the program's standard input and output
};

// O_NOCTTY keeps the terminal from becoming the checker's controlling terminal. With ISIG off,
// typed control bytes raise no signals. With IXON off, they do no flow control.
Terminal make_terminal() {
    Descriptor ours(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    std::array<char, 128> name{};
    if (!ours.is_open() || grantpt(ours.get()) != 0 || unlockpt(ours.get()) != 0 ||
        ptsname_r(ours.get(), name.data(), name.size()) != 0) {
        throw StartError("cannot make a terminal: " + error_text(errno));
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's own interface
    Descriptor theirs(open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios settings{};
    if (!theirs.is_open() || tcgetattr(theirs.get(), &settings) != 0) {
        throw StartError("cannot open a terminal: " + error_text(errno));
    }
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ISIG | IEXTEN);
    settings.c_lflag |= ICANON;
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    tcsetattr(theirs.get(), TCSANOW, &settings);
    return {std::move(ours), std::move(theirs)};
}

void set_non_blocking(const Descriptor& descriptor) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's own interface
    const int flags = fcntl(descriptor.get(), F_GETFL);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
    fcntl(descriptor.get(), F_SETFL, flags | O_NONBLOCK);
}

// Rounds up, so a deadline 0.3 ms away waits 1 ms instead of spinning on 0. A passed deadline
// gives 0, and no wait is longer than longest_poll.
int milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp(left, milliseconds{0}, longest_poll).count());
}

}  // namespace

std::recursive_mutex& spawn_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// The self-check keeps a self-move from closing the descriptor it would then take. Otherwise the
// old descriptor is closed before the new one is owned.
Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

// Gives up ownership without closing, leaving this Descriptor at -1.
int Descriptor::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Descriptor::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, ProgramHost& host,
                           std::size_t output_cap, Streams streams, const OutputKeep& keep)
    : host_(host),
      output_cap_(output_cap),
      keep_(keep),
      on_terminal_(streams == Streams::terminal),
      read_buffer_(new char[read_chunk]) {
    // Held across making the descriptors and starting the program.
    const std::lock_guard<std::recursive_mutex> lock(spawn_mutex());
    Pipe errors = make_pipe();
    if (on_terminal_) {
        Terminal terminal = make_terminal();
        // The program's end of the terminal serves as both its standard input and output.
        host_.start(argv, {terminal.theirs.get(), terminal.theirs.get(), errors.write_end.get()});
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's own interface
        input_ = Descriptor(fcntl(terminal.ours.get(), F_DUPFD_CLOEXEC, 0));
        output_ = std::move(terminal.ours);
    } else {
        Pipe input = make_pipe();
        Pipe output = make_pipe();
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's own interface
        input_reader_ = Descriptor(fcntl(input.read_end.get(), F_DUPFD_CLOEXEC, 0));
        if (!input_reader_.is_open()) {
            throw StartError("cannot make a pipe: " + error_text(errno));
        }
        host_.start(argv, {input.read_end.get(), output.write_end.get(), errors.write_end.get()});
        // The program's ends held in `input` and `output` close when this block ends. After that,
        // output reaches end-of-file once the program and whatever it started close theirs.
        input_ = std::move(input.write_end);
        output_ = std::move(output.read_end);
    }
    errors_ = std::move(errors.read_end);
    // input_reader_ is left blocking, since it is never read.
    for (const Descriptor* ours : {&input_, &output_, &errors_}) {
        set_non_blocking(*ours);
    }
}

ChildProcess::~ChildProcess() {
    stop();
}

// Does nothing once input is closed. On a terminal, it records the read count for ran_since_typed.
// Whatever the pipe cannot take now waits for exchange.
void ChildProcess::type(std::string_view text) {
    if (input_.is_open()) {
        if (on_terminal_) {
            reading_runs_when_typed_ = host_.activity().reading_runs;
            typed_unseen_ = true;
        }
        pending_input_.append(text);
        write_input();
    }
}

// With bytes still pending, write_input closes the input once they are written.
void ChildProcess::end_input() {
    close_input_when_written_ = true;
    if (pending_input_.empty()) {
        input_.close();
    }
}

// The checker holds a reading end of a pipe's own, so a write never meets a pipe without
// readers; on a terminal whose program has gone it fails, and the rest cannot be typed.
void ChildProcess::write_input() {
    while (!pending_input_.empty()) {
        const ssize_t count = write(input_.get(), pending_input_.data(), pending_input_.size());
        if (count > 0) {
            pending_input_.erase(0, static_cast<std::size_t>(count));
            input_sent_ += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        // A zero-byte write or any other error ends typing for good, and input_left_untyped then
        // reports it.
        input_refused_ = true;
        pending_input_.clear();
        input_.close();
        return;
    }
    if (close_input_when_written_) {
        input_.close();
    }
}

void ChildProcess::keep(const char* bytes, std::size_t count, bool errors) {
    std::string& text = errors ? err_ : out_;
    const std::size_t kept = errors ? keep_.errors : keep_.output;
    const std::size_t room = kept - std::min(kept, text.size());
    text.append(bytes, std::min(count, room));
    (errors ? err_written_ : out_written_) += count;
    if (errors && count > room && keep_.error_end > 0) {
        err_end_.append(bytes, count);
        if (err_end_.size() > keep_.error_end) {
            err_end_.erase(0, err_end_.size() - keep_.error_end);
        }
    }
}

void ChildProcess::read_output(Descriptor& descriptor, bool errors) {
    for (;;) {
        const ssize_t count = read(descriptor.get(), read_buffer_.get(), read_chunk);
        if (count > 0) {
            // Exactly the cap and a byte is taken, so that what is kept of a program that
            // floods does not depend on how its writes were cut into reads.
            const std::size_t written = out_written_ + err_written_;
            // Example: a cap of 100 with 95 taken and 20 read takes 6. The total of 101 passes the
            // cap, so both streams stop being read.
            const std::size_t room = output_cap_ + 1 - std::min(output_cap_ + 1, written);
            const auto taken = std::min(static_cast<std::size_t>(count), room);
            keep(read_buffer_.get(), taken, errors);
            if (out_written_ + err_written_ > output_cap_) {
                capped_ = true;
                return;
            }
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        // End-of-file or an error: the stream closes, and outputs_closed holds once both have.
        descriptor.close();
        return;
    }
}

bool ChildProcess::exchange(Clock::time_point deadline, const std::function<bool()>& done) {
    for (;;) {
        if (done()) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::array<pollfd, 4> ready{};
        std::size_t watched = 0;
        const auto watch = [&](const Descriptor& descriptor, short events) {
            ready[watched++] = {descriptor.get(), events, 0};
        };
        if (input_.is_open() && !pending_input_.empty()) {
            watch(input_, POLLOUT);
        }
        for (const Descriptor* from : {&output_, &errors_}) {
            if (from->is_open() && !capped_) {
                watch(*from, POLLIN);
            }
        }
        int wait = milliseconds_until(deadline);
        const int end_descriptor = host_.end_descriptor();
        // The end descriptor is watched only until the end is known. Without it, or with nothing
        // else to watch, poll serves as a 1 ms sleep before `done` is checked again.
        if (end_descriptor >= 0 && !has_ended()) {
            ready[watched++] = {end_descriptor, POLLIN, 0};
        } else if (watched == 0) {
            wait = std::min(wait, static_cast<int>(exit_poll_interval.count()));
        }
        // A timeout or an interrupted poll loops back to check `done` and the deadline.
        if (poll(ready.data(), watched, wait) <= 0) {
            continue;
        }
        for (std::size_t i = 0; i < watched; ++i) {
            if (ready[i].revents == 0) {
                continue;
            }
            // ended() records the end in end_.
            if (ready[i].fd == end_descriptor) {
                ended();
            } else if (ready[i].fd == input_.get()) {
                write_input();
            } else if (ready[i].fd == output_.get()) {
                read_output(output_, false);
            } else if (ready[i].fd == errors_.get()) {
                read_output(errors_, true);
            }
        }
    }
}

// Once the read count moves on from the one recorded when typing, this stays true until the next
// type. On pipes typed_unseen_ is never set, so it is always true.
bool ChildProcess::ran_since_typed(const Activity& now) {
    typed_unseen_ = typed_unseen_ && now.reading_runs == reading_runs_when_typed_;
    return !typed_unseen_;
}

void ChildProcess::collect() {
    for (auto [from, errors] : {std::pair{&output_, false}, std::pair{&errors_, true}}) {
        if (from->is_open() && !capped_) {
            read_output(*from, errors);
        }
    }
}

// Once end_ holds an exit status or a signal, the host is not asked again.
bool ChildProcess::ended() {
    return has_ended() || host_.ended(end_);
}

bool ChildProcess::outputs_closed() const {
    return !output_.is_open() && !errors_.is_open();
}

bool ChildProcess::input_written() const {
    return pending_input_.empty();
}

std::size_t ChildProcess::input_unread() const {
    int unread = 0;
    // Where the system cannot tell what is still in the pipe, the input counts as taken.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's own interface
    if (!input_reader_.is_open() || ioctl(input_reader_.get(), FIONREAD, &unread) != 0) {
        return 0;
    }
    return static_cast<std::size_t>(std::max(unread, 0));
}

bool ChildProcess::input_taken() const {
    return input_written() && input_unread() == 0;
}

// Example: 100 bytes sent with 30 still in the pipe gives 70. On a terminal nothing counts as
// unread, so every byte sent counts as taken.
std::size_t ChildProcess::input_bytes_taken() const {
    return input_sent_ - std::min(input_sent_, input_unread());
}

bool ChildProcess::output_capped() const {
    return capped_;
}

// Runs at most once, whether it is called directly or from the destructor.
void ChildProcess::stop() {
    if (!stopped_) {
        stopped_ = true;
        host_.stop(end_);
    }
}

}  // namespace purrvale::check
