/*
 * Facts about the run, for messages and for the heading: the text for a sandbox that cannot be
 * made, the process's own processor time from getrusage, and how many named checks are chosen.
 */
#include "checker/modes/run_facts.hpp"

#include <sys/resource.h>

#include <algorithm>

namespace purrvale::check {

std::string sandbox_unavailable(const SandboxUnavailable& error) {
    const std::string failed =
        "purrvale-check: cannot make a sandbox (" + std::string(error.what()) + ")";
    // When the system did not refuse the sandbox, only the cause is given.
    if (!error.refused()) {
        // Not a setting of the system's: the cause is named, and turning the sandbox off would
        // not mend it.
        return failed + ".";
    }
    return failed +
           ". It needs Linux with unprivileged user namespaces allowed: as root, "
           "sysctl -w kernel.unprivileged_userns_clone=1 on Debian, "
           "sysctl -w kernel.apparmor_restrict_unprivileged_userns=0 on Ubuntu 24.04 and later, "
           "and sysctl -w user.max_user_namespaces=10000 where that is 0. "
           "Or give --sandbox none to run the programs with your own rights, only for programs "
           "you trust.";
}

std::chrono::milliseconds own_processor_time() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto in_ms = [](const timeval& t) {
        // A timeval becomes whole milliseconds, with leftover microseconds dropped. For example, 2
        // s and 345678 µs gives 2345 ms.
        return std::chrono::milliseconds(t.tv_sec * 1000 + t.tv_usec / 1000);
    };
    // User time and system time are added together. RUSAGE_SELF leaves out child processes.
    return in_ms(usage.ru_utime) + in_ms(usage.ru_stime);
}

std::size_t named_count(const CheckOptions& options) {
    const std::vector<std::string> names = named_check_names(options);
    // Counts the named checks for which chosen accepts the name under these options.
    return static_cast<std::size_t>(
        std::count_if(names.begin(), names.end(),
                      [&](const std::string& name) { return chosen(options, name); }));
}

}  // namespace purrvale::check
