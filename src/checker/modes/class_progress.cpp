/*
 * Reports a class run's progress as the engine announces each program starting and ending. The
 * lambda from listener forwards every event to heard. Under one mutex, heard keeps the set of
 * running programs and the count done. On a terminal it redraws a single status line built by
 * line; elsewhere it prints one line per finished program with its points. clear takes the same
 * lock, so wiping the terminal line cannot interleave with a redraw.
 */
#include "checker/modes/class_progress.hpp"

#include <algorithm>
#include <utility>

#include "checker/util/seconds_text.hpp"
#include "checker/util/shown_name.hpp"

namespace purrvale::check {

ClassProgressLine::ClassProgressLine(std::ostream& out, bool terminal,
                                     std::vector<std::string> names, const CheckOptions& options,
                                     const std::vector<PointRule>& rules)
    : out_(out), terminal_(terminal), names_(std::move(names)), options_(options), rules_(rules) {}

ClassProgress ClassProgressLine::listener() {
    // The lambda captures this, so the object must outlive every call the engine makes through it.
    return [this](std::size_t program, const ProgramResult* ended) { heard(program, ended); };
}

void ClassProgressLine::heard(std::size_t program, const ProgramResult* ended) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // A null result marks a program starting; a non-null one marks it ending with that result.
    if (ended == nullptr) {
        running_.insert(program);
    } else {
        running_.erase(program);
        ++done_;
    }
    if (terminal_) {
        // A carriage return and erase-to-end-of-line redraw the status in place instead of adding
        // a line.
        out_ << "\r\033[K" << line() << std::flush;
        return;
    }
    if (ended != nullptr) {
        // A program with no suite never ran, so it gets the points a missed run gets.
        const Points points = ended->suite ? points_of(*ended->suite, rules_, options_.tolerate)
                                           : points_missed(options_, rules_);
        out_ << "checked " << done_ << " of " << names_.size() << ": " << names_[program] << ", "
             << (ended->suite
                     ? points_text(points.score) + " of " + points_text(points.maximum) + " points"
                     : std::string("not run"))
             << '\n'
             << std::flush;
    }
}

std::string ClassProgressLine::line() const {
    std::string text = "checked " + std::to_string(done_) + " of " + std::to_string(names_.size());
    if (!running_.empty()) {
        constexpr std::size_t most_shown = 4;
        text += "; running ";
        std::size_t shown = 0;
        for (const std::size_t program : running_) {
            // With six programs running, the first four names are shown and then " and 2 more".
            if (shown++ == most_shown) {
                text += " and " + std::to_string(running_.size() - most_shown) + " more";
                break;
            }
            text += (shown == 1 ? "" : ", ") + names_[program];
        }
    }
    if (done_ != 0 && done_ < names_.size()) {
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started_);
        // Time left scales the elapsed time by programs left over programs done: 40 of 100 done in
        // 80 s gives 80 × 60 / 40 = 120 s. With none done there is nothing to scale, and no
        // division by zero happens.
        const auto left =
            took * static_cast<long>(names_.size() - done_) / static_cast<long>(done_);
        text += "; about " + seconds_text(std::chrono::duration_cast<std::chrono::seconds>(left)) +
                " left";
    }
    constexpr std::size_t widest = 150;
    // A line over 150 characters is cut to 147 and three dots are added, keeping it at 150.
    return text.size() > widest ? text.substr(0, widest - 3) + "..." : text;
}

void ClassProgressLine::clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (terminal_) {
        out_ << "\r\033[K" << std::flush;
    }
}

}  // namespace purrvale::check
