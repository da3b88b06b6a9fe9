// The sandbox on Linux, made without root: namespaces of its own for users, processes, mounts,
// network and IPC, and a root of its own that shows only the folders a program needs. One
// sandbox serves one job and runs its programs one after another.
//
// The checker forks a relay, which makes the namespaces and forks the sandbox's first process,
// its keeper: process 1 of the new PID namespace. The keeper starts each program, watches its
// memory and processes, and empties the namespace after every run. Both are forked from a
// checker with several threads, so neither allocates: what they need is made before the fork.
// No program holds the socket they answer on. A sandbox whose relay or keeper has stopped or
// gone is made anew; one that is only slow, on a busy machine, is waited for, up to a limit far
// past any load.
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checker/running/child_process.hpp"
#include "checker/running/control_group_linux.hpp"
#include "checker/running/owned_trees_linux.hpp"
#include "checker/running/program_host.hpp"
#include "checker/running/program_locale.hpp"
#include "checker/running/sandbox_protocol_linux.hpp"
#include "checker/running/sandbox_root_linux.hpp"
#include "checker/running/visible_folders.hpp"

namespace purrvale::check {
namespace {

using namespace sandbox;  // NOLINT(google-build-using-namespace): this file's own protocol

constexpr std::size_t spawn_stack_size = std::size_t{256} * 1024;
// How many times its answer limit a sandbox at work is waited for before it is taken as lost.
constexpr int patient_slices = 8;

std::string error_text(int error) {
    return std::strerror(error);  // NOLINT(concurrency-mt-unsafe): only on failure, text copied
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read, not written
    return value == nullptr ? std::string() : std::string(value);
}

std::string one_to_one(unsigned id) {
    return std::to_string(id) + " " + std::to_string(id) + " 1\n";
}

class LinuxSandbox final : public ProgramHost {
public:
    LinuxSandbox(SandboxSettings settings, Leftovers& leftovers)
        : settings_(std::move(settings)), leftovers_(leftovers) {
        open_again_if_passing();
    }
    LinuxSandbox(const LinuxSandbox&) = delete;
    LinuxSandbox& operator=(const LinuxSandbox&) = delete;
    LinuxSandbox(LinuxSandbox&&) = delete;
    LinuxSandbox& operator=(LinuxSandbox&&) = delete;
    ~LinuxSandbox() override { close_down(false); }

    void start(const std::vector<std::string>& argv, const ProgramStreams& streams) override {
        if (broken_) {
            remake();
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
        ended_ = false;
        end_ = ProcessEnd{};
        left_ = 0;
        left_command_.clear();
        failed_ = false;
        limits_ = 0;
        file_too_large_ = false;
        if (sendmsg(socket_, &message, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
            lose_run();
            return;
        }
        ReplyMessage reply;
        const Clock::time_point deadline = Clock::now() + settings_.answer_limit;
        while (receive(reply, deadline) && reply.kind != Reply::started &&
               reply.kind != Reply::start_failed) {
        }
        if (broken_) {
            lose_run();
            return;
        }
        if (reply.kind != Reply::started) {
            throw StartError(error_text(reply.value));
        }
        running_ = true;
    }

    int end_descriptor() const override { return running_ && !ended_ ? socket_ : -1; }

    bool ended(ProcessEnd& end) override {
        if (failed_) {
            end.sandbox_failed = true;
            return true;
        }
        ReplyMessage reply;
        while (running_ && !ended_ && receive(reply, Clock::time_point{})) {
            take(reply);
        }
        if (broken_ && running_ && !ended_) {
            fail();
        }
        if (ended_) {
            end = end_;
        }
        return ended_;
    }

    void stop(ProcessEnd& end) override {
        if (!running_) {
            return;
        }
        const Request kind = Request::stop;
        if (!broken_ && send(socket_, &kind, sizeof kind, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
            broken_ = true;
        }
        ReplyMessage reply;
        const Clock::time_point deadline = Clock::now() + settings_.answer_limit;
        while (!broken_ && receive(reply, deadline)) {
            take(reply);
            if (reply.kind == Reply::stopped) {
                break;
            }
        }
        if (!ended_ || failed_) {
            fail();
        }
        end = end_;
        if (broken_) {
            // Whatever it held goes with it; the next run gets a new one.
            close_down(true);
        }
        running_ = false;
    }

    Activity activity() override {
        Activity activity;
        const Request kind = Request::look;
        if (!running_ || broken_ ||
            send(socket_, &kind, sizeof kind, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
            return activity;
        }
        ReplyMessage reply;
        const Clock::time_point deadline = Clock::now() + settings_.answer_limit;
        while (receive(reply, deadline)) {
            if (reply.kind == Reply::activity) {
                activity.known = (reply.activity & known_bit) != 0;
                activity.busy = (reply.activity & busy_bit) != 0;
                activity.reading = (reply.activity & reading_bit) != 0;
                activity.timed = (reply.activity & timed_bit) != 0;
                activity.processor = std::chrono::microseconds{reply.processor_microseconds};
                activity.runs = reply.runs;
                activity.reading_runs = reply.reading_runs;
                break;
            }
            take(reply);
        }
        return activity;
    }

    bool sees_processes() const override { return true; }

    std::optional<std::string> left_running(bool /*outputs_open*/) override {
        return running_ && ended_ && !failed_ && left_ != 0
                   ? std::optional<std::string>(left_command_)
                   : std::nullopt;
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
    void open() {
        plan_ = KeeperPlan();
        variables_.clear();
        broken_ = false;
        make_root_folder();
        make_users();
        plan_.processes = settings_.processes;
        plan_.memory_bytes = settings_.memory_mib << 20U;
        plan_.home_options = "mode=0700,size=" + std::to_string(largest_file_mib) +
                             "m,uid=" + std::to_string(plan_.program_user) +
                             ",gid=" + std::to_string(plan_.program_group);
        plan_.spawn_stack_items = spawn_stack_size / sizeof(std::max_align_t);
        // Not std::make_unique, which would clear it, and so touch every page of it.
        // NOLINTNEXTLINE(modernize-make-unique, cppcoreguidelines-owning-memory)
        plan_.spawn_stack.reset(new std::max_align_t[plan_.spawn_stack_items]);
        // The kernel holds memory and processes where the caller may make a control group.
        if (settings_.control_group) {
            group_ = ControlGroup::make(plan_.memory_bytes, plan_.processes + sandbox_processes);
        }
        if (group_) {
            std::copy(group_->join_files().begin(), group_->join_files().end(),
                      plan_.group_join.begin());
            plan_.memory_events = group_->memory_events();
            plan_.process_events = group_->process_events();
        }
        make_view();
        if (plan_.change_user) {
            show_as_programs_user();
        }
        make_environment();

        std::array<int, 2> ends{};
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()) != 0) {
            close_down(true);
            throw SandboxUnavailable("cannot make a socket: " + error_text(errno));
        }
        socket_ = ends[0];
        plan_.socket = ends[1];
        const pid_t checker = getpid();
        {
            const std::lock_guard<std::recursive_mutex> lock(spawn_mutex());
            relay_ = fork();
            if (relay_ == 0) {
                relay(plan_, checker);
            }
        }
        if (relay_ > 0) {
            leftovers_.add_sandbox(relay_);
        }
        ::close(plan_.socket);
        plan_.socket = -1;
        close_trees();
        if (relay_ < 0) {
            close_down(true);
            throw SandboxUnavailable("cannot start a process: " + error_text(errno));
        }
        ReplyMessage reply;
        if (!receive(reply, Clock::now() + settings_.answer_limit) || reply.kind != Reply::ready) {
            // ENOSPC: the count of user namespaces allowed is 0, or reached.
            const std::string error = reply.value == ENOSPC
                                          ? "no more user namespaces are allowed here"
                                          : error_text(reply.value);
            const bool answered = reply.kind == Reply::unavailable;
            const std::string step = answered ? std::string(reply.step.data()) : std::string();
            const std::string why =
                answered ? step + ": " + error : "its first process did not answer";
            close_down(true);
            throw SandboxUnavailable(why, answered && namespaces_refused(step, reply.value));
        }
    }

    // Whether the system refused the namespaces themselves, which only its settings can allow;
    // any other failure has a cause of its own, which the message names.
    static bool namespaces_refused(const std::string& step, int error) {
        const bool namespace_step =
            step == "making a user namespace" || step == "mapping the user into the namespace";
        return namespace_step &&
               (error == EPERM || error == EACCES || error == ENOSPC || error == EINVAL);
    }

    // The run was lost with the sandbox: it is reported so, and the sandbox made anew.
    void lose_run() {
        close_down(true);
        running_ = true;
        ended_ = true;
        failed_ = true;
    }

    void remake() {
        close_down(true);
        open_again_if_passing();
    }

    // A failure that the system's settings do not explain may pass: a fork refused on a machine
    // full of processes, a control group gone meanwhile. It is tried again, a few times.
    void open_again_if_passing() {
        constexpr int tries = 3;
        for (int attempt = 1;; ++attempt) {
            try {
                open();
                return;
            } catch (const SandboxUnavailable& error) {
                if (error.refused() || attempt == tries) {
                    throw;
                }
            }
        }
    }

    void fail() {
        end_.sandbox_failed = true;
        ended_ = true;
        failed_ = true;
    }

    void make_root_folder() {
        try {
            plan_.root = leftovers_.make_folder("purrvale-check-XXXXXX");
        } catch (const std::runtime_error& error) {
            throw SandboxUnavailable(std::string(error.what()) + ": " + error_text(errno));
        }
    }

    // Programs run as the caller, and never as root: a root caller's run as a user that owns
    // nothing, so that no setting of the machine, log or device can be written.
    void make_users() {
        const uid_t user = getuid();
        const gid_t group = getgid();
        if (user == 0) {
            plan_.uid_map = one_to_one(0) + one_to_one(unprivileged_user);
            plan_.gid_map = one_to_one(0) + one_to_one(unprivileged_user);
            plan_.change_user = true;
            plan_.program_user = unprivileged_user;
            plan_.program_group = unprivileged_user;
        } else {
            plan_.uid_map = one_to_one(user);
            plan_.gid_map = one_to_one(group);
            plan_.program_user = user;
            plan_.program_group = group;
        }
    }

    void make_view() {
        ViewRequest request;
        request.program = settings_.program;
        request.allowed = settings_.allowed;
        request.classmates = settings_.classmates;
        request.room = settings_.room;
        std::error_code error;
        request.working_folder = std::filesystem::current_path(error).string();
        request.home = variable("HOME");
        request.path = variable("PATH");
        const FolderView view = folders_to_show(request);
        plan_.steps = root_steps(view, plan_.root, settings_.writable);
        plan_.writable = settings_.writable;
        for (const Placement& placed : view.placed) {
            if (placed.writable) {
                plan_.writable.push_back(placed.target);
            }
        }
        plan_.socket_pairs = settings_.socket_pairs;
        if (settings_.room) {
            plan_.working_folder = settings_.room->working_folder;
            return;
        }
        const std::string working = std::filesystem::canonical(request.working_folder, error);
        const bool shown =
            std::any_of(view.shown.begin(), view.shown.end(),
                        [&](const auto& folder) { return is_within(working, folder); });
        plan_.working_folder = shown && !error ? working : "/";
    }

    // A root caller's programs run as a user that owns nothing: each folder shown to them but
    // the system's is shown as theirs, so that they may read and enter it whatever it allows
    // others. Where that cannot be done, it is shown as it is.
    void show_as_programs_user() {
        for (MountStep& step : plan_.steps) {
            if (step.kind != MountStep::Kind::bind || within_system_folders(step.source)) {
                continue;
            }
            const int tree = tree_owned_by_programs(step.source);
            if (tree >= 0) {
                step.kind = MountStep::Kind::attach;
                step.tree = plan_.trees.size();
                plan_.trees.push_back(tree);
            }
        }
    }

    // The keeper has its own copies of the trees, or none is made.
    void close_trees() {
        for (int& tree : plan_.trees) {
            if (tree >= 0) {
                ::close(tree);
                tree = -1;
            }
        }
    }

    void make_environment() {
        const std::string caller_path = variable("PATH");
        const std::string path = caller_path.empty() ? "/usr/bin:/bin" : caller_path;
        variables_.push_back("PATH=" + path);
        std::istringstream folders(path);
        for (std::string folder; std::getline(folders, folder, ':');) {
            plan_.path_folders.push_back(folder.empty() ? "." : folder);
        }
        variables_.push_back(std::string("HOME=") + home_folder);
        variables_.push_back(std::string("TMPDIR=") + home_folder);
        std::vector<std::string> passed{"TERM"};
        passed.insert(passed.end(), settings_.passed_variables.begin(),
                      settings_.passed_variables.end());
        std::vector<std::string> callers;
        for (const std::string& name : passed) {
            const char* value = std::getenv(name.c_str());  // NOLINT(concurrency-mt-unsafe)
            if (value != nullptr && name != "PATH" && name != "HOME" && name != "TMPDIR") {
                callers.push_back(name + "=" + value);
            }
        }
        const std::vector<std::string> given = with_program_locale(callers, passed);
        variables_.insert(variables_.end(), given.begin(), given.end());
        for (std::string& text : variables_) {
            plan_.environment.push_back(text.data());
        }
        plan_.environment.push_back(nullptr);
    }

    void take(const ReplyMessage& reply) {
        limits_ |= reply.limits;
        if (reply.kind == Reply::ended && !ended_) {
            left_ = reply.left;
            left_command_.assign(reply.left_command.data(),
                                 strnlen(reply.left_command.data(), reply.left_command.size()));
            if (WIFEXITED(reply.value)) {
                end_.exit_status = WEXITSTATUS(reply.value);
            } else {
                end_.signal = WTERMSIG(reply.value);
                file_too_large_ = *end_.signal == SIGXFSZ;
            }
            ended_ = true;
        }
    }

    // One message from the keeper, waiting until `deadline` at most; false when none came, or
    // the keeper has gone or let the deadline pass, which breaks the sandbox.
    // Whether the relay and the processes it started (the keeper) are there and none is stopped:
    // then an answer that is late is only slow in coming.
    bool still_working() const {
        if (relay_ <= 0) {
            return false;
        }
        const std::string relay = std::to_string(relay_);
        std::ifstream children_file("/proc/" + relay + "/task/" + relay + "/children");
        std::vector<std::string> processes{relay};
        for (std::string child; children_file >> child;) {
            processes.push_back(child);
        }
        return std::all_of(processes.begin(), processes.end(), [](const std::string& process) {
            std::ifstream stat_file("/proc/" + process + "/stat");
            std::string stat;
            std::getline(stat_file, stat);
            const std::size_t name_end = stat.rfind(')');
            const char state = name_end == std::string::npos || name_end + 2 >= stat.size()
                                   ? 'X'
                                   : stat[name_end + 2];
            return std::string_view("TtZXx").find(state) == std::string_view::npos;
        });
    }

    bool receive(ReplyMessage& reply, Clock::time_point deadline) {
        int slices_waited = 0;
        if (socket_ < 0) {
            broken_ = true;
            return false;
        }
        for (;;) {
            const ssize_t size = recv(socket_, &reply, sizeof reply, MSG_DONTWAIT);
            if (size == static_cast<ssize_t>(sizeof reply)) {
                return true;
            }
            if (size < 0 && errno == EINTR) {
                continue;
            }
            if (size >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                broken_ = true;
                return false;
            }
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 && deadline != Clock::time_point{} &&
                ++slices_waited < patient_slices && still_working()) {
                deadline = Clock::now() + settings_.answer_limit;
                left = settings_.answer_limit;
            }
            if (left.count() <= 0) {
                if (deadline != Clock::time_point{}) {
                    broken_ = true;
                }
                return false;
            }
            pollfd ready{socket_, POLLIN, 0};
            poll(&ready, 1, static_cast<int>(left.count()));
        }
    }

    // With its socket closed the keeper ends, and with it everything in the namespace; the relay
    // reaps it and ends too. A relay that has not ended in a moment, or one of a sandbox that
    // stopped answering, is killed, and the keeper with it.
    void close_down(bool at_once) {
        close_trees();
        if (socket_ >= 0) {
            ::close(socket_);
            socket_ = -1;
        }
        if (relay_ > 0) {
            constexpr int tries = 2000;
            int waited = 0;
            while (!at_once && waitpid(relay_, nullptr, WNOHANG) == 0 && ++waited < tries) {
                usleep(1000);
            }
            if (at_once || waited == tries) {
                kill(relay_, SIGKILL);
                while (waitpid(relay_, nullptr, 0) < 0 && errno == EINTR) {
                }
            }
            leftovers_.remove_sandbox(relay_);
            relay_ = -1;
        }
        if (!plan_.root.empty()) {
            rmdir(plan_.root.c_str());
            leftovers_.remove_folder(plan_.root);
            plan_.root.clear();
        }
        group_.reset();
        broken_ = true;
    }

    SandboxSettings settings_;
    Leftovers& leftovers_;
    KeeperPlan plan_;
    std::unique_ptr<ControlGroup> group_;
    std::vector<std::string> variables_;
    int socket_ = -1;
    pid_t relay_ = -1;
    bool running_ = false;
    bool ended_ = false;
    ProcessEnd end_;       // how the run ended, once `ended_`
    bool failed_ = false;  // the run was lost with its sandbox
    bool broken_ = false;
    bool file_too_large_ = false;
    std::uint32_t limits_ = 0;
    std::uint32_t left_ = 0;  // processes of the run still there when its first one ended
    std::string left_command_;
};

}  // namespace

std::unique_ptr<ProgramHost> make_sandbox(const SandboxSettings& settings, Leftovers& leftovers) {
    return std::make_unique<LinuxSandbox>(settings, leftovers);
}

bool limits_held_by_kernel(const SandboxSettings& settings) {
    return settings.control_group && control_groups_available();
}

}  // namespace purrvale::check
