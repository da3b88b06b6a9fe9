#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "checker/model/run_report.hpp"
#include "checker/model/sandbox_settings.hpp"
#include "checker/running/leftovers.hpp"
#include "checker/running/visible_folders.hpp"

namespace purrvale::check {

// A program that cannot be started at all: missing, not executable, not a program.
class StartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No sandbox can be made here: the system has none, or does not let this user make one
// (`refused`), or making one failed for another reason, which the text names.
class SandboxUnavailable : public std::runtime_error {
public:
    explicit SandboxUnavailable(const std::string& why, bool refused = false)
        : std::runtime_error(why), refused_(refused) {}
    // The system has no namespaces, or does not let this user make them.
    bool refused() const { return refused_; }

private:
    bool refused_;
};

// Whether `failure` is a sandbox that the system refuses: then no run of any program can be
// made, and the runs still to come end with it.
inline bool sandbox_refused(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SandboxUnavailable& error) {
        return error.refused();
    } catch (...) {
        return false;
    }
}

// Programs and the sandbox's relays are started one at a time: a process being started holds a
// copy of every descriptor the checker has open until it execs or closes them, so that started
// together, one would hold the pipes another is given.
// Recursive: a sandbox made anew while a program is started takes it again.
std::recursive_mutex& spawn_mutex();

// What the processes of a run are doing now, as the system shows them: the checker judges a run
// by this, not by the clock, so that a busy machine never makes a right program wrong.
struct Activity {
    bool known = false;  // the host sees the run's processes; where not, only the clock tells
    std::chrono::microseconds processor{0};  // used by them so far, the ended ones' included
    bool busy = false;                       // one is running, or waits for the processor or a disk
    bool reading = false;  // one waits for input, or for any descriptor, with no time limit
    bool timed = false;    // one sleeps until a time, or waits with a time limit
    // How often its threads have been given the processor: changes whenever any of them ran.
    std::uint64_t runs = 0;
    std::uint64_t reading_runs = 0;  // ... those of the threads that wait for input now

    // Everything it wrote before this is in its output: it waits for the next line.
    bool waits_for_input() const { return known && !busy && reading; }
    // Nothing but a signal or a line of input can wake it.
    bool asleep() const { return known && !busy && !timed; }
};

// The ends of the pipes that become the program's standard input, output and error.
struct ProgramStreams {
    int input = -1;
    int output = -1;
    int errors = -1;
};

// Where programs run, one at a time: straight from the checker with its rights, or in a sandbox.
class ProgramHost {
public:
    ProgramHost() = default;
    ProgramHost(const ProgramHost&) = delete;
    ProgramHost& operator=(const ProgramHost&) = delete;
    ProgramHost(ProgramHost&&) = delete;
    ProgramHost& operator=(ProgramHost&&) = delete;
    virtual ~ProgramHost() = default;

    // Starts the program on the given streams; throws StartError.
    virtual void start(const std::vector<std::string>& argv, const ProgramStreams& streams) = 0;
    // Readable once the program may have ended; -1 where the host has none, so it is polled.
    virtual int end_descriptor() const = 0;
    // Whether the program has ended, without waiting; its end goes into `end` once.
    virtual bool ended(ProcessEnd& end) = 0;
    // Stops the program and everything it started, and returns once they are all gone.
    virtual void stop(ProcessEnd& end) = 0;
    // The limits the run now ending went past.
    virtual LimitsPassed limits_passed() const = 0;
    // What the run's processes are doing now; not known where the host cannot see them.
    virtual Activity activity() = 0;
    // Whether the host sees every process of a run, so that its end, and what it left running,
    // are told by the processes and not by the clock.
    virtual bool sees_processes() const = 0;
    // Once the program's own process has ended: the command of a process of the run that is
    // still there, if any; where the host sees no processes, none. `outputs_open`: something
    // still holds the program's output or standard error open.
    virtual std::optional<std::string> left_running(bool outputs_open) = 0;
};

// Programs run with the checker's own rights, each in a process group of its own.
// Its environment is the caller's, but for the locale: see program_locale.hpp.
std::unique_ptr<ProgramHost> make_plain_host(Leftovers& leftovers,
                                             const std::vector<std::string>& passed = {});

// Programs run in a sandbox of their own: see sandbox_linux.cpp. Throws SandboxUnavailable.
std::unique_ptr<ProgramHost> make_sandbox(const SandboxSettings& settings, Leftovers& leftovers);

// Whether the kernel holds a sandbox's memory and processes here (a control group), or the
// sandbox watches them, every 5 ms.
bool limits_held_by_kernel(const SandboxSettings& settings);

// Whether the hosts that `settings` ask for see every process of a run, so that runs are judged
// by what their processes do; elsewhere the clock judges them.
bool processes_seen(const SandboxSettings& settings);

// The host that `settings` ask for.
std::unique_ptr<ProgramHost> make_host(const SandboxSettings& settings, Leftovers& leftovers);

}  // namespace purrvale::check
