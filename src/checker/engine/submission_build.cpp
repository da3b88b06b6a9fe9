#include "checker/engine/submission_build.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "checker/engine/archive_unpack.hpp"
#include "checker/engine/made_program.hpp"
#include "checker/judging/judgement.hpp"
#include "checker/running/session_run.hpp"
#include "checker/util/program_path.hpp"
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
// through links, looked at no further than one past the limit; and as many entries at most.
constexpr std::uintmax_t largest_build = std::uintmax_t{256} << 20U;
constexpr std::size_t most_build_entries = 100000;

bool holds_more_than(const std::string& folder, std::uintmax_t limit) {
    std::uintmax_t held = 0;
    std::size_t entries = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        struct stat status {};
        if (lstat(entry->path().c_str(), &status) == 0) {
            held += static_cast<std::uintmax_t>(status.st_blocks) * 512;
        }
        if (held > limit || ++entries > most_build_entries) {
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

// One step of a build (unpacking, compiling) in the sandbox: `program` reads `sources` and may
// write `writable` alone. Why it failed, or nothing.
class BuildStep {
public:
    BuildStep(const Submission& submission, const std::vector<Submission>& classmates,
              const BuildSettings& settings, Leftovers& leftovers)
        : submission_(submission),
          classmates_(classmates),
          settings_(settings),
          leftovers_(leftovers) {}

    std::string run(const std::vector<std::string>& program, const std::string& sources,
                    const std::string& writable, std::chrono::milliseconds& took) const {
        if (geteuid() == 0 && chown(writable.c_str(), sandbox_nobody, sandbox_nobody) != 0) {
            return "cannot give its build folder to the sandbox's user";
        }
        const bool in_room = settings_.rooms != nullptr;
        const Places places = places_of(sources, writable);
        SandboxSettings sandbox = settings_.sandbox;
        sandbox.program = filled_in(program, places.dir, places.build);
        if (in_room) {
            Room room;
            room.placed = {{sources, room_submission, false}, {writable, room_build, true}};
            room.working_folder = room_submission;
            room.kept_out = settings_.kept_out;
            sandbox.room = room;
        } else {
            sandbox.allowed.push_back(sources);
            sandbox.writable = {writable};
            for (const Submission& classmate : classmates_) {
                if (&classmate != &submission_ && !classmate.folder.empty()) {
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
        limits.timeout = settings_.time_limit;
        limits.least_idle = settings_.time_limit * 3;
        limits.over_limit = [&writable] { return holds_more_than(writable, largest_build); };
        const std::unique_ptr<ProgramHost> host = make_host(sandbox, leftovers_);
        const auto started = std::chrono::steady_clock::now();
        RunReport report;
        try {
            report = run_with_input(sandbox.program, "", limits, *host);
        } catch (const StartError& start) {
            return "cannot start " + sandbox.program.front() + ": " + start.what();
        }
        took += std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        const bool ok = !report.timed_out && !report.over_limit && !report.end.signal &&
                        report.end.exit_status == 0 && !report.limits.any();
        if (ok) {
            return {};
        }
        std::string messages = report.err.empty() ? report.out : report.err;
        // In a room, the submission's files are named as the student knows them.
        const std::string room_prefix = std::string(room_submission) + "/";
        for (std::size_t at = messages.find(room_prefix); in_room && at != std::string::npos;
             at = messages.find(room_prefix, at)) {
            messages.erase(at, room_prefix.size());
        }
        return report.over_limit
                   ? "its build folder grew past " + std::to_string(largest_build >> 20U) +
                         " MiB or " + std::to_string(most_build_entries) + " entries"
               : report.timed_out ? build_hang(report.hang, limits)
               : messages.empty() ? "its build ended with exit status " +
                                        std::to_string(report.end.exit_status.value_or(-1))
                                  : shown_lines(first_errors(messages));
    }

    // Where `sources` and `build` are as a step or a run sees them.
    Places places_of(const std::string& sources, const std::string& build) const {
        return settings_.rooms != nullptr ? Places{room_submission, room_build}
                                          : Places{sources, build};
    }

    Room room_for_runs(const std::string& sources, const std::string& build_folder) const {
        Room room;
        room.placed = {{sources, room_submission, false}, {build_folder, room_build, false}};
        room.working_folder = room_submission;
        room.kept_out = settings_.kept_out;
        return room;
    }

private:
    const Submission& submission_;
    const std::vector<Submission>& classmates_;
    const BuildSettings& settings_;
    Leftovers& leftovers_;
};

// A plan's run as its student runs it in the submission's folder: "{build}/shop" is "./shop",
// "{dir}/shop.py" is "shop.py", "{build}" alone is ".".
std::vector<std::string> shown_run(const std::vector<std::string>& run) {
    std::vector<std::string> shown;
    for (const std::string& word : run) {
        if (word == "{build}" || word == "{dir}") {
            shown.emplace_back(".");
        } else if (word.rfind("{build}/", 0) == 0) {
            shown.push_back("./" + fs::path(word).filename().string());
        } else if (word.rfind("{dir}/", 0) == 0) {
            shown.push_back(word.substr(6));
        } else {
            shown.push_back(word);
        }
    }
    return shown;
}

// The submission's files that a plan names: those it builds from, or the one it runs.
std::vector<std::string> plan_sources(const BuildPlan& plan) {
    std::vector<std::string> sources;
    for (const auto* words : {&plan.build, &plan.run}) {
        for (const std::string& word : *words) {
            if (word.rfind("{dir}/", 0) == 0 &&
                std::find(sources.begin(), sources.end(), word.substr(6)) == sources.end()) {
                sources.push_back(word.substr(6));
            }
        }
    }
    return sources;
}

void add_notice(std::string& notice, const std::string& more) {
    if (!more.empty()) {
        notice += (notice.empty() ? "" : "; ") + more;
    }
}

BuiltSubmission build_one(const Submission& submission, std::size_t index,
                          const std::vector<Submission>& classmates, const BuildSettings& settings,
                          Leftovers& leftovers) {
    BuiltSubmission built;
    if (!submission.missing.empty()) {
        built.build_error = submission.missing;
        return built;
    }
    if (submission.folder.empty()) {
        built.program = submission.command;
        built.shown = submission.command;
        built.language = "given";
        return built;
    }
    const std::string build_folder =
        (fs::path(settings.builds_folder) / build_folder_name(index, submission.id)).string();
    try {
        leftovers.make_inside(build_folder);
    } catch (const std::runtime_error& error) {
        built.build_error = error.what();
        return built;
    }
    const BuildStep step(submission, classmates, settings, leftovers);
    // In a room, the submission's own files, copied, are all that the build and the runs see.
    // Without one, they are copied where archives are to be unpacked.
    std::string sources = submission.folder;
    if (settings.rooms != nullptr) {
        sources = settings.rooms->make();
        built.notice = room_notice(copy_into_room(submission.folder, sources));
    } else if (holds_archive(submission.folder)) {
        sources = build_folder + ".files";
        fs::create_directory(sources);
        built.notice = room_notice(copy_into_room(submission.folder, sources));
    }
    for (const std::string& unpacked : unpack_archives(
             sources, build_folder,
             [&](const std::vector<std::string>&command, const std::string&folder,
                 const std::string&into) { return step.run(command, folder, into, built.took); })) {
        add_notice(built.notice, unpacked);
    }
    std::optional<BuildPlan> plan;
    if (!submission.run.empty()) {
        plan = BuildPlan{"given", submission.build, submission.run, {}, {}, {}, {}};
    } else if (!settings.run.empty()) {
        plan = BuildPlan{"given", settings.build, settings.run, {}, {}, {}, {}};
    } else {
        plan = plan_for_sources(sources);
    }
    if (!plan) {
        built.build_error =
            "no source file the checker knows (" + known_extensions() + "); give --build and --run";
        return built;
    }
    built.language = plan->language;
    built.sources = plan_sources(*plan);
    for (const std::string& notice : plan->notices) {
        add_notice(built.notice, notice);
    }
    if (!plan->tool.empty() && !on_path(plan->tool)) {
        built.build_error = "it needs `" + plan->tool + "`, which is not on PATH";
        return built;
    }
    const auto started = fs::file_time_type::clock::now();
    if (!plan->build.empty()) {
        built.build_error = step.run(plan->build, sources, build_folder, built.took);
        if (!built.build_error.empty()) {
            return built;
        }
    }
    if (plan->run.empty()) {
        const MadeProgram made = program_made(
            build_folder, plan->made_in, (fs::path(sources) / plan->copied_from).string(), started);
        if (made.path.empty()) {
            built.build_error = "its build made no program";
            return built;
        }
        add_notice(built.notice, made.notice);
        plan->run = {"{build}/" + made.path};
    }
    const Places places = step.places_of(sources, build_folder);
    built.program = filled_in(plan->run, places.dir, places.build);
    built.shown = shown_run(plan->run);
    if (settings.rooms != nullptr) {
        built.room = step.room_for_runs(sources, build_folder);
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
    // The first line is what a grade book shows: the first error, where it is not already.
    const std::string lead = leading_error(messages);
    if (!lead.empty() && errors.rfind(lead, 0) != 0) {
        // Where it is among the lines shown, it moves to the top.
        for (std::size_t at = errors.find("\n" + lead); at != std::string::npos;
             at = errors.find("\n" + lead, at + 1)) {
            const std::size_t after = at + 1 + lead.size();
            if (after == errors.size() || errors[after] == '\n') {
                errors.erase(at, lead.size() + 1);
                break;
            }
        }
        errors = lead + "\n" + errors;
    }
    return errors;
}

std::string leading_error(const std::string& messages) {
    std::istringstream lines(messages);
    for (std::string line; std::getline(lines, line);) {
        const bool linker = line.find("multiple definition of") != std::string::npos ||
                            line.find("undefined reference to") != std::string::npos;
        // The compilers write "error:", the assembler "Error:".
        const bool compiler = (line.find("error:") != std::string::npos ||
                               line.find("Error:") != std::string::npos) &&
                              line.find("collect2:") == std::string::npos &&
                              line.find("ld returned") == std::string::npos;
        if (linker || compiler) {
            // The linker names its temporary object files and sections:
            // "/tmp/ccX.o:shop.c:(.text+0x0): ..." says no more than "shop.c: ...".
            for (std::size_t at = line.find(".o:"); at != std::string::npos;
                 at = line.find(".o:")) {
                const std::size_t blank = line.rfind(' ', at);
                const std::size_t token = blank == std::string::npos ? 0 : blank + 1;
                line.erase(token, at + 3 - token);
            }
            for (std::size_t at = line.find(":(."); at != std::string::npos;
                 at = line.find(":(.")) {
                const std::size_t close = line.find(')', at);
                if (close == std::string::npos) {
                    break;
                }
                line.erase(at, close + 1 - at);
            }
            if (line.rfind("/usr/bin/ld: ", 0) == 0) {
                line.erase(0, 13);
            }
            return line;
        }
    }
    return {};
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
