/*
 * Sums up a suite's results: whether every check agrees, how many random sessions agree, and which
 * run took longest. kind_name gives each kind of check its name in reports.
 */
#include "checker/model/check_results.hpp"

#include <algorithm>

namespace purrvale::check {

bool SuiteResult::all_agree() const {
    // The suite also has to have as many agreeing random sessions as random_planned, so every
    // check agreeing is not enough on its own.
    return std::all_of(named.begin(), named.end(),
                       [](const CheckResult& r) { return r.judgement.agrees; }) &&
           random_agreeing() == random_planned();
}

std::size_t SuiteResult::random_agreeing() const {
    return static_cast<std::size_t>(std::count_if(
        random.begin(), random.end(), [](const CheckResult& r) { return r.judgement.agrees; }));
}

const CheckResult* SuiteResult::slowest() const {
    const auto by_time = [](const CheckResult& a, const CheckResult& b) { return a.took < b.took; };
    const auto named_slowest = std::max_element(named.begin(), named.end(), by_time);
    const auto random_slowest = std::max_element(random.begin(), random.end(), by_time);
    // With no named results the random slowest is used, or null when both lists are empty. On a
    // tie the named one wins, because only a strictly longer random time replaces it.
    if (named_slowest == named.end()) {
        return random_slowest == random.end() ? nullptr : &*random_slowest;
    }
    return random_slowest != random.end() && random_slowest->took > named_slowest->took
               ? &*random_slowest
               : &*named_slowest;
}

std::string kind_name(CheckKind kind) {
    // Three kinds share the name "named"; a value outside the enum gives an empty name.
    switch (kind) {
        case CheckKind::named:
        case CheckKind::input_end:
        case CheckKind::in_locale:
            return "named";
        case CheckKind::watched:
            return "typed line by line";
        case CheckKind::terminal:
            return "on a terminal";
        case CheckKind::random:
            return "random";
    }
    return {};
}

}  // namespace purrvale::check
