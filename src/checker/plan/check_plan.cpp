/*
 * Builds the ordered list of checks from the tables in named_checks, adding the terminal checks
 * and a comma-locale run of the typical visit when asked, then filters by --only patterns and
 * appends numbered random sessions made from the seed. every_check is the single source of order:
 * check_names lists its names unfiltered, and plan_checks filters it. A random session's input
 * depends only on the seed and its number, so random_session_input can rebuild any one of them
 * alone.
 */
#include "checker/plan/check_plan.hpp"

#include <algorithm>
#include <iterator>

#include "checker/plan/named_checks.hpp"
#include "checker/plan/session_generator.hpp"
#include "checker/util/name_pattern.hpp"

namespace purrvale::check {
namespace {

// The named check that also runs in a locale with a decimal comma.
constexpr std::string_view typical_visit = "the typical visit";

// For instance, the locale de_DE.UTF-8 gives "the typical visit in the locale de_DE.UTF-8".
std::string in_locale_name(const std::string& locale) {
    return std::string(typical_visit) + " in the locale " + locale;
}

// Every check but the random sessions, chosen or not.
std::vector<Check> every_check(const CheckOptions& options,
                               const std::optional<std::string>& comma_locale) {
    std::vector<Check> checks;
    const auto add = [&checks](const auto& list, const auto& as_check) {
        std::transform(list.begin(), list.end(), std::back_inserter(checks), as_check);
    };
    add(named_checks(), [](const NamedCheck& named) {
        // Fields go in order: name, kind, input, watched lines, terminal lines, locale and session
        // number, with number 0 here because only random sessions set it.
        return Check{named.name, CheckKind::named, named.input, {}, {}, {}, 0};
    });
    add(input_end_checks(), [](const InputEndCheck& ending) {
        return Check{ending.name, CheckKind::input_end, ending.input, {}, {}, {}, 0};
    });
    add(watch_checks(), [](const WatchCheck& watch) {
        return Check{watch.name, CheckKind::watched, watch.input(), watch.lines, {}, {}, 0};
    });
    if (options.terminal) {
        add(terminal_checks(), [](const TerminalCheck& terminal) {
            return Check{
                terminal.name, CheckKind::terminal, terminal.input(), {}, terminal.lines, {}, 0};
        });
    }
    if (comma_locale) {
        // Both calls return the same static table, so the iterators belong to one vector; the
        // table holds an entry of exactly this name, so the search finds it.
        const auto typical =
            std::find_if(named_checks().begin(), named_checks().end(),
                         [](const NamedCheck& check) { return check.name == typical_visit; });
        checks.push_back({in_locale_name(*comma_locale),
                          CheckKind::in_locale,
                          typical->input,
                          {},
                          {},
                          *comma_locale,
                          0});
    }
    return checks;
}

}  // namespace

// An empty --only selects every check; otherwise one matching pattern is enough.
bool chosen(const CheckOptions& options, const std::string& name) {
    return options.only.empty() ||
           std::any_of(options.only.begin(), options.only.end(),
                       [&](const std::string& pattern) { return name_matches(pattern, name); });
}

std::string random_session_name(std::size_t number) {
    return "random session " + std::to_string(number);
}

std::vector<std::string> check_names(const CheckOptions& options,
                                     const std::optional<std::string>& comma_locale) {
    const std::vector<Check> checks = every_check(options, comma_locale);
    std::vector<std::string> names(checks.size());
    std::transform(checks.begin(), checks.end(), names.begin(),
                   [](const Check& check) { return check.name; });
    return names;
}

std::string random_session_input(const CheckOptions& options, std::size_t number) {
    // Session n uses seed + n - 1, so session 1 uses the seed itself; the unsigned sum wraps
    // instead of overflowing.
    return input_text(random_session(options.seed + number - 1));
}

std::vector<Check> plan_checks(const CheckOptions& options,
                               const std::optional<std::string>& comma_locale) {
    std::vector<Check> plan = every_check(options, comma_locale);
    // Erase-remove keeps the remaining checks in their relative order.
    plan.erase(std::remove_if(plan.begin(), plan.end(),
                              [&](const Check& check) { return !chosen(options, check.name); }),
               plan.end());
    // The random sessions are let in or out as one group by the name random_sessions_name, not by
    // their numbered names; with sessions at 0 none are added.
    if (chosen(options, random_sessions_name)) {
        for (std::size_t number = 1; number <= options.sessions; ++number) {
            plan.push_back({random_session_name(number),
                            CheckKind::random,
                            random_session_input(options, number),
                            {},
                            {},
                            {},
                            number});
        }
    }
    return plan;
}

}  // namespace purrvale::check
