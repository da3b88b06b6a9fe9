#pragma once

// Items done side by side, by a few workers: the one way the checker runs work at once.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace purrvale::check {

// Does `work(state, item)` for every item below `count`, `workers` at a time. Each worker makes
// what it needs once, `make()` (a sandbox, say), then takes the items in the order of their
// numbers until none is left. What an item throws, its worker's making included, is that item's
// failure alone: it is kept, and the others go on, unless `ends_all` says it ends the rest (a
// program that cannot be started at all), when no item is begun after it. Returns each item's
// failure, null where it had none or was never begun.
template <typename Make, typename Work>
std::vector<std::exception_ptr> run_each(
    std::size_t count, unsigned workers, const Make& make, const Work& work,
    const std::function<bool(const std::exception_ptr&)>& ends_all = {}) {
    std::vector<std::exception_ptr> failures(count);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ended{false};
    const auto one_worker = [&] {
        std::size_t item = next++;
        if (item >= count) {
            return;
        }
        try {
            auto state = make();
            for (; item < count && !ended; item = next++) {
                try {
                    work(state, item);
                } catch (...) {
                    failures[item] = std::current_exception();
                    ended = ended || (ends_all && ends_all(failures[item]));
                }
            }
        } catch (...) {
            failures[item] = std::current_exception();
            ended = ended || (ends_all && ends_all(failures[item]));
        }
    };
    std::vector<std::thread> threads;
    const unsigned started =
        static_cast<unsigned>(std::min<std::size_t>(std::max(1U, workers), count));
    for (unsigned worker = 1; worker < started; ++worker) {
        threads.emplace_back(one_worker);
    }
    one_worker();
    for (std::thread& thread : threads) {
        thread.join();
    }
    return failures;
}

// What a failure says of itself, for a report: its message, where it has one.
inline std::string failure_text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "a failure that says nothing of itself";
    }
}

}  // namespace purrvale::check
