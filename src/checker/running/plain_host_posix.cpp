// Programs started straight from the checker, with its rights and its environment.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/syscall.h>

#include "checker/running/process_activity_linux.hpp"
#endif

#include <algorithm>
#include <csignal>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "checker/running/process_left.hpp"
#include "checker/running/program_host.hpp"
#include "checker/running/program_locale.hpp"

#if defined(__APPLE__)
#include <crt_externs.h>
#endif

namespace purrvale::check {
namespace {

char** environment() {
#if defined(__APPLE__)
    return *_NSGetEnviron();
#else
    return environ;    // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): the system's
#endif
}

// posix_spawn's settings for the program: a process group of its own, so that everything it
// starts can be stopped together, and SIGPIPE at its default, as a shell would leave it.
class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attributes_);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigset_t unblocked;
        sigemptyset(&unblocked);
        posix_spawnattr_setpgroup(&attributes_, 0);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        posix_spawnattr_setsigmask(&attributes_, &unblocked);
        posix_spawnattr_setflags(
            &attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    SpawnAttributes(SpawnAttributes&&) = delete;
    SpawnAttributes& operator=(SpawnAttributes&&) = delete;
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
};

class FileActions {
public:
    explicit FileActions(const ProgramStreams& streams) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_adddup2(&actions_, streams.input, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions_, streams.output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions_, streams.errors, STDERR_FILENO);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    FileActions(FileActions&&) = delete;
    FileActions& operator=(FileActions&&) = delete;
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }

    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

void record_end(const siginfo_t& info, ProcessEnd& end) {
    if (info.si_code == CLD_EXITED) {
        end.exit_status = info.si_status;
    } else {
        end.signal = info.si_status;
    }
}

class PlainHost final : public ProgramHost {
public:
    PlainHost(Leftovers& leftovers, const std::vector<std::string>& passed)
        : leftovers_(leftovers) {
        std::vector<std::string> callers;
        for (char** entry = environment(); *entry != nullptr; ++entry) {
            callers.emplace_back(*entry);
        }
        variables_ = with_program_locale(callers, passed);
        std::transform(variables_.begin(), variables_.end(), std::back_inserter(pointers_),
                       [](std::string& variable) { return variable.data(); });
        pointers_.push_back(nullptr);
    }
    PlainHost(const PlainHost&) = delete;
    PlainHost& operator=(const PlainHost&) = delete;
    PlainHost(PlainHost&&) = delete;
    PlainHost& operator=(PlainHost&&) = delete;
    ~PlainHost() override {
        ProcessEnd ignored;
        stop(ignored);
    }

    void start(const std::vector<std::string>& argv, const ProgramStreams& streams) override {
        std::vector<std::string> words = argv;  // posix_spawn takes them as char*
        std::vector<char*> arguments(words.size() + 1, nullptr);
        std::transform(words.begin(), words.end(), arguments.begin(),
                       [](std::string& word) { return word.data(); });
        const FileActions actions(streams);
        const SpawnAttributes attributes;
        const int error = posix_spawnp(&pid_, arguments[0], actions.get(), attributes.get(),
                                       arguments.data(), pointers_.data());
        if (error != 0) {
            pid_ = -1;
            // NOLINTNEXTLINE(concurrency-mt-unsafe): only on failure, and copied at once
            throw StartError(std::strerror(error));
        }
        leftovers_.add_group(pid_);
        ended_ = false;
        streams_ = {identity_of(streams.output), identity_of(streams.errors)};
        input_ = identity_of(streams.input);
        group_ = pid_;
#if defined(__linux__) && defined(SYS_pidfd_open)
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's own interface
        notifier_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
#endif
    }

    int end_descriptor() const override {
        return notifier_;
    }

    // The end is seen without reaping the program: while it is unreaped its process group cannot
    // be taken by another program, so stopping the group never reaches anything else.
    bool ended(ProcessEnd& end) override {
        if (!ended_ && pid_ > 0) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid_) {
                record_end(info, end);
                ended_ = true;
            }
        }
        return ended_;
    }

    void stop(ProcessEnd& end) override {
        if (pid_ <= 0) {
            return;
        }
        kill(-pid_, SIGKILL);
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED) != 0 && errno == EINTR) {
        }
        if (!ended_) {
            record_end(info, end);
            ended_ = true;
        }
        leftovers_.remove_group(pid_);
        pid_ = -1;
        if (notifier_ >= 0) {
            close(notifier_);
            notifier_ = -1;
        }
    }

    Activity activity() override {
#if defined(__linux__)
        if (pid_ > 0 && !ended_) {
            return process_tree_activity(pid_, input_);
        }
#endif
        return {};  // elsewhere the clock judges
    }

    bool sees_processes() const override {
#if defined(__linux__)
        return true;
#else
        return false;  // elsewhere the clock judges
#endif
    }

    // The processes of the program's group, and any other that holds its output open: a
    // program that left its group, and closed what it was given, is out of the run.
    std::optional<std::string> left_running(bool outputs_open) override {
#if defined(__linux__)
        if (group_ > 0) {
            return process_left(group_, outputs_open ? streams_ : std::vector<FileIdentity>{});
        }
#else
        static_cast<void>(outputs_open);
#endif
        return std::nullopt;
    }

    LimitsPassed limits_passed() const override {
        return {};
    }

private:
    Leftovers& leftovers_;
    std::vector<std::string> variables_;  // the environment each program gets
    std::vector<char*> pointers_;
    pid_t pid_ = -1;
    int notifier_ = -1;
    bool ended_ = false;
    std::vector<FileIdentity> streams_;  // the program's output and standard error
    FileIdentity input_;                 // ... and its standard input
    pid_t group_ = -1;                   // the last program's group, once it is stopped too
};

}  // namespace

std::unique_ptr<ProgramHost> make_plain_host(Leftovers& leftovers,
                                             const std::vector<std::string>& passed) {
    return std::make_unique<PlainHost>(leftovers, passed);
}

bool processes_seen(const SandboxSettings& /*settings*/) {
#if defined(__linux__)
    return true;  // the sandbox's keeper, or /proc without one
#else
    return false;
#endif
}

std::unique_ptr<ProgramHost> make_host(const SandboxSettings& settings, Leftovers& leftovers) {
    return settings.enabled ? make_sandbox(settings, leftovers)
                            : make_plain_host(leftovers, settings.passed_variables);
}

}  // namespace purrvale::check
