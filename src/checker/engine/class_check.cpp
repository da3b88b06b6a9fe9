#include "checker/engine/class_check.hpp"

#include <exception>

#include "checker/util/work_pool.hpp"

namespace purrvale::check {
std::vector<ProgramResult> run_class(const std::vector<ClassProgram>& programs,
                                     const CheckOptions& options, Leftovers& leftovers,
                                     const ClassProgress& progress) {
    std::vector<ProgramResult> results(programs.size());
    const std::vector<std::exception_ptr> failures = run_each(
        programs.size(), options.jobs, [] { return 0; },
        [&](int /*nothing*/, std::size_t i) {
            CheckOptions one = options;
            one.program = programs[i].run;
            one.jobs = 1;  // the programs run side by side instead
            one.sandbox.room = programs[i].room;
            // Without a room, each sees its own folder, and none of its classmates'.
            for (std::size_t other = 0; other < programs.size() && !programs[i].room; ++other) {
                if (other != i) {
                    one.sandbox.classmates.push_back(programs[other].run);
                }
            }
            ProgramResult& result = results[i];
            result.program = programs[i].shown;
            result.notice = programs[i].notice;
            const auto started = std::chrono::steady_clock::now();
            if (progress) {
                progress(i, nullptr);
            }
            try {
                result.suite = run_suite(one, leftovers, [](std::size_t, std::size_t) {});
            } catch (const StartError& error) {
                result.start_error = error.what();
            }
            result.took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            if (progress) {
                progress(i, &result);
            }
        },
        // Only a sandbox that the system refuses ends the class: none of it could run.
        // Anything else that goes wrong for one program is that program's.
        sandbox_refused);
    for (std::size_t i = 0; i < programs.size(); ++i) {
        if (failures[i] && sandbox_refused(failures[i])) {
            std::rethrow_exception(failures[i]);
        }
        if (failures[i]) {
            results[i].suite.reset();
            results[i].start_error = "the checker could not check it: " + failure_text(failures[i]);
        }
    }
    return results;
}

}  // namespace purrvale::check
