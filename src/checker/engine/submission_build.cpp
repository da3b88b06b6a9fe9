#include "checker/engine/submission_build.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "checker/judging/judgement.hpp"
#include "checker/running/session_run.hpp"
#include "checker/util/shown_name.hpp"
#include "checker/util/work_pool.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

// Why a build that did not end by itself was stopped, from what its processes were seen doing.
std::string build_hang(WaitEnd hang, const RunLimits& limits) {
    switch (hang) {
        case WaitEnd::loops:
        case WaitEnd::slow_start:
            return "its build used more than " + seconds_text(limits.timeout) +
                   " of processor time";
        case WaitEnd::asleep:
            return "its build fell asleep with nothing left to wake it";
        case WaitEnd::sleeps:
        case WaitEnd::idle:
        case WaitEnd::far:
        case WaitEnd::unseen:
        case WaitEnd::done:
        case WaitEnd::waits_for_input:
        case WaitEnd::over_limit:
            break;
    }
    return "its build was idle for " + seconds_text(limits.idle()) +
           ", none of its processes at work";
}

// The user that programs run as in the sandbox when the checker runs as root.
constexpr uid_t sandbox_nobody = 65534;

// A build folder's name: the submission's place in the class and its id, in safe characters.
std::string build_folder_name(std::size_t index, const std::string& id) {
    std::string name = std::to_string(index + 1) + "-";
    for (const char c : id) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        name += safe ? c : '_';
    }
    return name;
}

// What a build folder may hold at most, and what it holds: its files' blocks, not followed
// through links, looked at no further than one past the limit.
constexpr std::uintmax_t largest_build = std::uintmax_t{256} << 20U;

bool holds_more_than(const std::string& folder, std::uintmax_t limit) {
    std::uintmax_t held = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        struct stat status {};
        if (lstat(entry->path().c_str(), &status) == 0) {
            held += static_cast<std::uintmax_t>(status.st_blocks) * 512;
        }
        if (held > limit) {
            return true;
        }
    }
    return false;
}

// Where a build's or a run's folders are: in a room, as the sandbox shows them; without one,
// where they are.
struct Places {
    std::string dir;
    std::string build;
};

BuiltSubmission build_one(const Submission& submission, std::size_t index,
                          const std::vector<Submission>& classmates, const BuildSettings& settings,
                          Leftovers& leftovers) {
    BuiltSubmission built;
    if (submission.folder.empty()) {
        built.program = submission.command;
        built.language = "given";
        return built;
    }
    // In a room, the submission's own files, copied, are all that the build and the runs see.
    std::string sources = submission.folder;
    if (settings.rooms != nullptr) {
        sources = settings.rooms->make();
        built.notice = room_notice(copy_into_room(submission.folder, sources));
    }
    std::optional<BuildPlan> plan;
    if (!settings.run.empty()) {
        plan = BuildPlan{"given", settings.build, settings.run};
    } else {
        plan = plan_for_sources(sources);
    }
    if (!plan) {
        built.build_error =
            "no source file the checker knows (.c, .cpp, .java, .py, .rs, .js); give --build and "
            "--run";
        return built;
    }
    built.language = plan->language;
    const std::string build_folder =
        (fs::path(settings.builds_folder) / build_folder_name(index, submission.id)).string();
    try {
        leftovers.make_inside(build_folder);
    } catch (const std::runtime_error& error) {
        built.build_error = error.what();
        return built;
    }
    if (geteuid() == 0 && chown(build_folder.c_str(), sandbox_nobody, sandbox_nobody) != 0) {
        built.build_error = "cannot give its build folder to the sandbox's user";
        return built;
    }
    const bool in_room = settings.rooms != nullptr;
    const Places places =
        in_room ? Places{room_submission, room_build} : Places{submission.folder, build_folder};
    const auto room_of = [&](bool build_writable) {
        Room room;
        room.placed = {{sources, room_submission, false},
                       {build_folder, room_build, build_writable}};
        room.working_folder = room_submission;
        room.kept_out = settings.kept_out;
        return room;
    };
    const std::vector<std::string> run = filled_in(plan->run, places.dir, places.build);
    if (!plan->build.empty()) {
        SandboxSettings sandbox = settings.sandbox;
        sandbox.program = filled_in(plan->build, places.dir, places.build);
        if (in_room) {
            sandbox.room = room_of(true);
        } else {
            sandbox.allowed.push_back(submission.folder);
            sandbox.writable = {build_folder};
            for (const Submission& classmate : classmates) {
                if (&classmate != &submission && !classmate.folder.empty()) {
                    sandbox.classmates.push_back({classmate.folder});
                }
            }
        }
        sandbox.socket_pairs = true;
        sandbox.memory_mib = std::max<std::size_t>(sandbox.memory_mib, 2048);
        sandbox.processes = std::max(sandbox.processes, 256U);
        RunLimits limits;
        // Its processor time, and as much again and twice over seen idle: a build asleep costs
        // the teacher as much time as one at work, and a busy machine, which only makes it
        // wait for the processor, costs it nothing.
        limits.timeout = settings.time_limit;
        limits.least_idle = settings.time_limit * 3;
        limits.over_limit = [&build_folder] {
            return holds_more_than(build_folder, largest_build);
        };
        const std::unique_ptr<ProgramHost> host = make_host(sandbox, leftovers);
        const auto started = std::chrono::steady_clock::now();
        RunReport report;
        try {
            report = run_with_input(sandbox.program, "", limits, *host);
        } catch (const StartError& start) {
            built.build_error = "cannot start " + sandbox.program.front() + ": " + start.what();
            return built;
        }
        built.took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        const bool ok = !report.timed_out && !report.over_limit && !report.end.signal &&
                        report.end.exit_status == 0 && !report.limits.any();
        if (!ok) {
            const std::string messages = report.err.empty() ? report.out : report.err;
            built.build_error =
                report.over_limit
                    ? "its build folder grew past " + std::to_string(largest_build >> 20U) + " MiB"
                : report.timed_out ? build_hang(report.hang, limits)
                : messages.empty() ? "its build ended with exit status " +
                                         std::to_string(report.end.exit_status.value_or(-1))
                                   : shown_lines(first_errors(messages));
            return built;
        }
    }
    built.program = run;
    if (in_room) {
        built.room = room_of(false);
    }
    return built;
}

}  // namespace

std::string first_errors(const std::string& messages) {
    constexpr std::size_t most_lines = 12;
    constexpr std::size_t most_bytes = 2000;
    std::size_t end = 0;
    for (std::size_t lines = 0; lines < most_lines && end < messages.size(); ++lines) {
        const std::size_t line_end = messages.find('\n', end);
        end = line_end == std::string::npos ? messages.size() : line_end + 1;
    }
    std::string errors = messages.substr(0, std::min(end, most_bytes));
    while (!errors.empty() && errors.back() == '\n') {
        errors.pop_back();
    }
    return errors;
}

std::vector<BuiltSubmission> build_all(const std::vector<Submission>& submissions,
                                       const BuildSettings& settings, unsigned jobs,
                                       Leftovers& leftovers) {
    std::vector<BuiltSubmission> built(submissions.size());
    const std::vector<std::exception_ptr> failures = run_each(
        submissions.size(), jobs, [] { return 0; },
        [&](int /*nothing*/, std::size_t i) {
            built[i] = build_one(submissions[i], i, submissions, settings, leftovers);
        },
        // Only a sandbox that the system refuses ends the builds: none of them could run.
        sandbox_refused);
    for (std::size_t i = 0; i < submissions.size(); ++i) {
        if (failures[i] && sandbox_refused(failures[i])) {
            std::rethrow_exception(failures[i]);
        }
        if (failures[i]) {
            built[i] = BuiltSubmission{};
            built[i].build_error = "the checker could not build it: " + failure_text(failures[i]);
        }
    }
    return built;
}

}  // namespace purrvale::check
