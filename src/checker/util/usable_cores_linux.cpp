// Linux: the affinity mask, and the control group's quota, cgroup v2's cpu.max or v1's
// cpu.cfs_quota_us over cpu.cfs_period_us, of this process's group and each above it.
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "checker/util/usable_cores.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

// The quota in processors that a group folder's files set; 0 where they set none.
double quota_in(const fs::path& folder) {
    std::ifstream v2(folder / "cpu.max");
    std::string quota;
    double period = 0;
    if (v2 >> quota >> period) {
        return quota == "max" || period <= 0 ? 0 : std::stod(quota) / period;
    }
    std::ifstream v1_quota(folder / "cpu.cfs_quota_us");
    std::ifstream v1_period(folder / "cpu.cfs_period_us");
    double limit = 0;
    if (v1_quota >> limit && v1_period >> period && limit > 0 && period > 0) {
        return limit / period;
    }
    return 0;
}

// The smallest quota of this process's groups, all the way up; 0 where none sets one.
double group_quota() {
    std::ifstream membership("/proc/self/cgroup");
    double smallest = 0;
    for (std::string line; std::getline(membership, line);) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const bool unified = controllers.empty();
        if (!unified && ("," + controllers + ",").find(",cpu,") == std::string::npos) {
            continue;
        }
        const fs::path root = unified ? fs::path("/sys/fs/cgroup") : fs::path("/sys/fs/cgroup/cpu");
        for (fs::path folder = root / fs::path(line.substr(second + 1)).relative_path();;
             folder = folder.parent_path()) {
            const double quota = quota_in(folder);
            if (quota > 0 && (smallest == 0 || quota < smallest)) {
                smallest = quota;
            }
            if (folder == root || folder.empty() || folder == folder.parent_path()) {
                break;
            }
        }
    }
    return smallest;
}

}  // namespace

unsigned usable_cores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    unsigned cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                         ? static_cast<unsigned>(CPU_COUNT(&allowed))
                         : std::thread::hardware_concurrency();
    const double quota = group_quota();
    if (quota > 0) {
        cores = std::min(cores, static_cast<unsigned>(std::ceil(quota)));
    }
    return std::max(1U, cores);
}

}  // namespace purrvale::check
