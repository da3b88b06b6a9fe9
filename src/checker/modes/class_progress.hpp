#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "checker/engine/class_check.hpp"

namespace purrvale::check {

// A class run's progress, on standard error. On a terminal one line, rewritten as students
// start and end: how many of all are done, who is running, and about how long is left. Elsewhere
// a line for each student as they end, with their points.
class ClassProgressLine {
public:
    ClassProgressLine(std::ostream& out, bool terminal, std::vector<std::string> names,
                      const CheckOptions& options, const std::vector<PointRule>& rules);

    ClassProgress listener();
    void clear();

private:
    void heard(std::size_t program, const ProgramResult* ended);
    std::string line() const;

    std::ostream& out_;
    bool terminal_;
    std::vector<std::string> names_;
    const CheckOptions& options_;
    const std::vector<PointRule>& rules_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::set<std::size_t> running_;
    std::size_t done_ = 0;
};

}  // namespace purrvale::check
