#include "checker/engine/class_check.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace purrvale::check {

std::vector<ProgramResult> run_class(const std::vector<ClassProgram>& programs,
                                     const CheckOptions& options, Leftovers& leftovers) {
    std::vector<ProgramResult> results(programs.size());
    std::atomic<std::size_t> next{0};
    std::mutex failure_mutex;
    std::exception_ptr failure;
    const auto check_programs = [&] {
        for (std::size_t i = next++; i < programs.size(); i = next++) {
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
            try {
                result.suite = run_suite(one, leftovers, [](std::size_t, std::size_t) {});
            } catch (const StartError& error) {
                result.start_error = error.what();
            } catch (const std::exception&) {
                const std::lock_guard<std::mutex> lock(failure_mutex);
                failure = failure ? failure : std::current_exception();
            }
            result.took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
        }
    };
    std::vector<std::thread> workers;
    for (unsigned job = 0; job < std::max(1U, options.jobs); ++job) {
        workers.emplace_back(check_programs);
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return results;
}

}  // namespace purrvale::check
