#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/model/run_report.hpp"
#include "checker/running/program_host.hpp"

namespace purrvale::check {

// An open file descriptor, closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    ~Descriptor() { close(); }

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    int release();
    void close();

private:
    int fd_ = -1;
};

// Where the program's standard input and output go: pipes, or a terminal of its own, which
// hands it a line at a time, with echo and output processing off so that its bytes are as on
// a pipe. Standard error is a pipe either way.
enum class Streams { pipes, terminal };

// A program started on `host`, its standard input, output and error on pipes or a terminal. Input
// is typed into it and its output collected while `exchange` runs; it never blocks on the program,
// so a program that stops reading or writes without end cannot hang the caller. When the object
// goes, the program and everything it started are stopped.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, ProgramHost& host, std::size_t output_cap,
                 Streams streams = Streams::pipes, const OutputKeep& keep = {});
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&&) = delete;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess();

    void type(std::string_view text);
    // Closes standard input once everything typed has been written.
    void end_input();

    // Writes input and reads output until `done` holds (checked after every event) or the
    // deadline passes; returns whether `done` held.
    bool exchange(Clock::time_point deadline, const std::function<bool()>& done);

    // Reads whatever the program has written by now, without waiting; on a terminal, this takes
    // what the system still holds on its way to the screen, which a wait would not see yet.
    void collect();

    bool ended();                 // the program itself has ended (what it started may live on)
    bool outputs_closed() const;  // nothing can arrive on standard output or error any more
    bool input_written() const;   // everything typed is in the pipe, or can no longer be
    // ... and the program has read all of it. On a pipe the checker keeps a reading end of its
    // own, which tells what is still unread after the input is closed; a terminal does not tell.
    bool input_taken() const;
    bool output_capped() const;  // more than the cap arrived, and reading stopped
    // Typed input that could not be written: the program ended, or its terminal closed, first.
    bool input_left_untyped() const { return !pending_input_.empty() || input_refused_; }
    // The bytes of input the program has read: on a terminal, those typed.
    std::size_t input_bytes_taken() const;

    // Stops the program and everything it started, and reaps it.
    void stop();
    // Whether the host sees the run's processes, so that their end is known from them.
    bool sees_processes() const { return host_.sees_processes(); }
    // Once the program has ended: the command of a process of its run still there, if any.
    std::optional<std::string> left_running() { return host_.left_running(!outputs_closed()); }

    const std::string& out() const { return out_; }  // as much as is kept
    const std::string& err() const { return err_; }
    std::size_t out_left_out() const { return out_written_ - out_.size(); }
    std::size_t err_left_out() const { return err_written_ - err_.size(); }
    // The end of standard error, where more was written than is kept of its start.
    const std::string& err_end() const { return err_end_; }
    const ProcessEnd& end() const { return end_; }
    LimitsPassed limits_passed() const { return host_.limits_passed(); }
    Activity activity() { return host_.activity(); }
    // Whether the program has taken the last line typed, by what `now` shows: a thread that
    // waited for input then has run since. A terminal hands a typed line on a moment later, so
    // a program seen waiting before that may not have been handed it yet; a pipe hands it on
    // at once.
    bool ran_since_typed(const Activity& now);

private:
    void write_input();
    void read_output(Descriptor& descriptor, bool errors);
    void keep(const char* bytes, std::size_t count, bool errors);
    std::size_t input_unread() const;
    bool has_ended() const { return end_.exit_status || end_.signal; }

    ProgramHost& host_;
    std::size_t output_cap_;
    OutputKeep keep_;
    Descriptor input_;
    Descriptor input_reader_;  // the checker's own reading end of the input pipe, never read
    Descriptor output_;
    Descriptor errors_;
    std::string pending_input_;
    std::size_t input_sent_ = 0;
    bool close_input_when_written_ = false;
    bool input_refused_ = false;
    bool stopped_ = false;
    bool capped_ = false;
    bool on_terminal_ = false;
    bool typed_unseen_ = false;  // a line was typed on the terminal, and the program not run since
    std::uint64_t reading_runs_when_typed_ = 0;
    // Made once, and left uninitialised, so that no read clears a buffer first and a run whose
    // output is small touches little of it.
    std::unique_ptr<char[]> read_buffer_;  // NOLINT(*-avoid-c-arrays): left uninitialised
    std::string out_;
    std::string err_;
    std::string err_end_;
    std::size_t out_written_ = 0;
    std::size_t err_written_ = 0;
    ProcessEnd end_;
};

}  // namespace purrvale::check
