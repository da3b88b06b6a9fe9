// The sandbox on Linux, made without root: namespaces of its own for users, processes, mounts,
// network and IPC. One sandbox serves one job and runs its programs one after another.
//
// The checker forks a relay, which makes the namespaces and forks the sandbox's first process,
// its keeper: process 1 of the new PID namespace. The keeper starts each program, watches its
// memory and processes, and empties the namespace after every run. Both are forked from a
// checker with several threads, so neither allocates: what they need is made before the fork.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "checker/running/program_host.hpp"
#include "checker/running/sandbox_protocol_linux.hpp"

namespace purrvale::check {
namespace {

using namespace sandbox;  // NOLINT(google-build-using-namespace): this file's own protocol

std::string error_text(int error) {
    return std::strerror(error);  // NOLINT(concurrency-mt-unsafe): only on failure, text copied
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read, not written
    return value == nullptr ? std::string() : std::string(value);
}

class LinuxSandbox final : public ProgramHost {
public:
    explicit LinuxSandbox(const SandboxSettings& settings) {
        make_scratch();
        plan_.uid = getuid();
        plan_.gid = getgid();
        plan_.uid_map = std::to_string(plan_.uid) + " " + std::to_string(plan_.uid) + " 1\n";
        plan_.gid_map = std::to_string(plan_.gid) + " " + std::to_string(plan_.gid) + " 1\n";
        plan_.processes = settings.processes;
        plan_.memory_bytes = settings.memory_mib << 20U;
        plan_.tmpfs_options = "mode=0700,size=" + std::to_string(settings.memory_mib) + "m";
        make_environment(settings);
        make_spawn_settings();

        std::array<int, 2> ends{};
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()) != 0) {
            throw SandboxUnavailable("cannot make a socket: " + error_text(errno));
        }
        socket_ = ends[0];
        plan_.socket = ends[1];
        const pid_t checker = getpid();
        relay_ = fork();
        if (relay_ == 0) {
            relay(plan_, checker);
        }
        close(plan_.socket);
        if (relay_ < 0) {
            throw SandboxUnavailable("cannot start a process: " + error_text(errno));
        }
        ReplyMessage reply;
        if (!receive(reply, true) || reply.kind != Reply::ready) {
            // ENOSPC: the count of user namespaces allowed is 0, or reached.
            const std::string error = reply.value == ENOSPC
                                          ? "no more user namespaces are allowed here"
                                          : error_text(reply.value);
            const std::string why = reply.kind == Reply::unavailable
                                        ? std::string(reply.step.data()) + ": " + error
                                        : "its first process ended at once";
            close_down();
            throw SandboxUnavailable(why);
        }
    }
    LinuxSandbox(const LinuxSandbox&) = delete;
    LinuxSandbox& operator=(const LinuxSandbox&) = delete;
    LinuxSandbox(LinuxSandbox&&) = delete;
    LinuxSandbox& operator=(LinuxSandbox&&) = delete;
    ~LinuxSandbox() override { close_down(); }

    void start(const std::vector<std::string>& argv, const ProgramStreams& streams) override {
        if (broken_) {
            throw StartError("the sandbox has ended");
        }
        std::string text(sizeof(Request), '\0');
        const Request kind = Request::start;
        std::memcpy(text.data(), &kind, sizeof kind);
        for (const std::string& word : argv) {
            text.append(word.c_str(), word.size() + 1);
        }
        if (text.size() >= message_size || argv.size() > most_arguments) {
            throw StartError("the command line is too long");
        }
        std::array<int, 3> descriptors{streams.input, streams.output, streams.errors};
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof descriptors)> control{};
        iovec part{text.data(), text.size()};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof descriptors);
        std::memcpy(CMSG_DATA(header), descriptors.data(), sizeof descriptors);
        if (sendmsg(socket_, &message, MSG_NOSIGNAL) < 0) {
            broken_ = true;
            throw StartError("the sandbox has ended");
        }
        ended_ = false;
        limits_ = 0;
        file_too_large_ = false;
        ReplyMessage reply;
        while (receive(reply, true) && reply.kind != Reply::started &&
               reply.kind != Reply::start_failed) {
        }
        if (broken_ || reply.kind != Reply::started) {
            throw StartError(broken_ ? "the sandbox has ended" : error_text(reply.value));
        }
        running_ = true;
    }

    int end_descriptor() const override { return running_ && !ended_ ? socket_ : -1; }

    bool ended(ProcessEnd& end) override {
        ReplyMessage reply;
        while (running_ && !ended_ && receive(reply, false)) {
            take(reply, end);
        }
        if (broken_ && running_ && !ended_) {
            end.signal = SIGKILL;
            ended_ = true;
        }
        return ended_;
    }

    void stop(ProcessEnd& end) override {
        if (!running_) {
            return;
        }
        const Request kind = Request::stop;
        if (send(socket_, &kind, sizeof kind, MSG_NOSIGNAL) < 0) {
            broken_ = true;
        }
        ReplyMessage reply;
        while (receive(reply, true)) {
            take(reply, end);
            if (reply.kind == Reply::stopped) {
                break;
            }
        }
        if (!ended_) {
            end.signal = SIGKILL;  // the sandbox itself ended under it
            ended_ = true;
        }
        running_ = false;
    }

    LimitsPassed limits_passed() const override {
        LimitsPassed passed;
        passed.memory_mib = (limits_ & memory_bit) != 0 ? plan_.memory_bytes >> 20U : 0;
        passed.processes = (limits_ & processes_bit) != 0 ? plan_.processes : 0;
        passed.file_size_mib =
            file_too_large_ || (limits_ & file_size_bit) != 0 ? largest_file_mib : 0;
        return passed;
    }

private:
    void make_scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "purrvale-check-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw SandboxUnavailable("cannot make a folder in " + pattern + ": " +
                                     error_text(errno));
        }
        plan_.scratch = pattern;
    }

    void make_spawn_settings() {
        posix_spawn_file_actions_init(&plan_.actions);
        for (int stream = 0; stream < 3; ++stream) {
            posix_spawn_file_actions_adddup2(&plan_.actions, first_stream + stream, stream);
        }
        posix_spawnattr_init(&plan_.attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&defaults, signal);
        }
        posix_spawnattr_setsigmask(&plan_.attributes, &none);
        posix_spawnattr_setsigdefault(&plan_.attributes, &defaults);
        posix_spawnattr_setflags(
            &plan_.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        spawn_settings_made_ = true;
    }

    void make_environment(const SandboxSettings& settings) {
        const std::string path = variable("PATH");
        variables_.push_back("PATH=" + (path.empty() ? std::string("/usr/bin:/bin") : path));
        variables_.push_back("HOME=" + plan_.scratch);
        variables_.push_back("TMPDIR=" + plan_.scratch);
        std::vector<std::string> passed{"LANG", "TERM"};
        passed.insert(passed.end(), settings.passed_variables.begin(),
                      settings.passed_variables.end());
        for (const std::string& name : passed) {
            const char* value = std::getenv(name.c_str());  // NOLINT(concurrency-mt-unsafe)
            if (value != nullptr && name != "PATH" && name != "HOME" && name != "TMPDIR") {
                variables_.push_back(name + "=" + value);
            }
        }
        for (std::string& text : variables_) {
            plan_.environment.push_back(text.data());
        }
        plan_.environment.push_back(nullptr);
    }

    void take(const ReplyMessage& reply, ProcessEnd& end) {
        limits_ |= reply.limits;
        if (reply.kind == Reply::ended && !ended_) {
            if (WIFEXITED(reply.value)) {
                end.exit_status = WEXITSTATUS(reply.value);
            } else {
                end.signal = WTERMSIG(reply.value);
                file_too_large_ = *end.signal == SIGXFSZ;
            }
            ended_ = true;
        }
    }

    // One message from the keeper; false when none is waiting, or the keeper has gone.
    bool receive(ReplyMessage& reply, bool wait) {
        for (;;) {
            const ssize_t size = recv(socket_, &reply, sizeof reply, wait ? 0 : MSG_DONTWAIT);
            if (size == static_cast<ssize_t>(sizeof reply)) {
                return true;
            }
            if (size < 0 && errno == EINTR) {
                continue;
            }
            if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return false;
            }
            broken_ = true;
            return false;
        }
    }

    // With its socket closed the keeper ends, and with it everything in the namespace; the relay
    // reaps it and ends too. A relay that has not ended in a moment is killed, and the keeper
    // with it.
    void close_down() {
        if (socket_ >= 0) {
            close(socket_);
            socket_ = -1;
        }
        if (relay_ > 0) {
            constexpr int tries = 2000;
            int waited = 0;
            while (waitpid(relay_, nullptr, WNOHANG) == 0 && ++waited < tries) {
                usleep(1000);
            }
            if (waited == tries) {
                kill(relay_, SIGKILL);
                while (waitpid(relay_, nullptr, 0) < 0 && errno == EINTR) {
                }
            }
            relay_ = -1;
        }
        if (!plan_.scratch.empty()) {
            rmdir(plan_.scratch.c_str());
            plan_.scratch.clear();
        }
        if (spawn_settings_made_) {
            posix_spawn_file_actions_destroy(&plan_.actions);
            posix_spawnattr_destroy(&plan_.attributes);
            spawn_settings_made_ = false;
        }
    }

    KeeperPlan plan_;
    std::vector<std::string> variables_;
    int socket_ = -1;
    pid_t relay_ = -1;
    bool running_ = false;
    bool ended_ = false;
    bool broken_ = false;
    bool spawn_settings_made_ = false;
    bool file_too_large_ = false;
    std::uint32_t limits_ = 0;
};

}  // namespace

std::unique_ptr<ProgramHost> make_sandbox(const SandboxSettings& settings) {
    return std::make_unique<LinuxSandbox>(settings);
}

}  // namespace purrvale::check
