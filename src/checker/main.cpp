// purrvale-check: runs another program as the shop, session by session, and reports where its
// output, exit status or standard error differ from the shop's.
#include <pthread.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <thread>

#include "checker/modes/class_mode.hpp"
#include "checker/modes/command_line.hpp"
#include "checker/modes/exit_status.hpp"
#include "checker/modes/merge_mode.hpp"
#include "checker/modes/program_mode.hpp"
#include "checker/modes/run_facts.hpp"
#include "checker/modes/submission_mode.hpp"

namespace {

// Interrupted, the checker stops every program it has running, and removes its temporary
// folders, before it ends. The signals are taken by one thread of their own, so no other thread
// is ever interrupted.
void clean_up_on_interrupt(purrvale::check::Leftovers& leftovers) {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&interrupts, signal);
    }
    pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
    std::thread([interrupts, &leftovers] {
        int signal = 0;
        sigwait(&interrupts, &signal);
        leftovers.clean_up_and_end(128 + signal);
    }).detach();
}

int check(int argc, char** argv) {
    using namespace purrvale::check;
    CommandLine line;
    if (argc > 1 && std::string_view(argv[1]) == "merge") {
        if (const std::optional<int> ended = read_merge_line(argc - 1, argv + 1, line)) {
            return *ended;
        }
        return merge_shards(line);
    }
    if (const std::optional<int> ended = read_command_line(argc, argv, line)) {
        return *ended;
    }
    Leftovers leftovers;
    clean_up_on_interrupt(leftovers);
    if (!line.submission.empty()) {
        return check_submission(std::move(line), leftovers);
    }
    if (line.options.sandbox.enabled) {
        try {
            make_sandbox(line.options.sandbox, leftovers);
        } catch (const SandboxUnavailable& error) {
            std::cerr << sandbox_unavailable(error) << '\n';
            return could_not_run;
        }
    }
    return line.whole_class() ? check_whole_class(line, leftovers)
                              : check_one_program(std::move(line), leftovers);
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Each worker thread would have an arena of its own, each holding what it freed: the
    // checker's size would grow with the cores. Its threads mostly wait, so two serve them all.
    mallopt(M_ARENA_MAX, 2);  // NOLINT(concurrency-mt-unsafe): before any thread starts
#endif
    try {
        return check(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "purrvale-check: " << error.what() << '\n';
        return purrvale::check::could_not_run;
    }
}
