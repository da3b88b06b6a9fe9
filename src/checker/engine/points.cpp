/*
 * Turns judged check results into points. Each named check is weighed by the first point rule
 * matching its name and scaled by how much of its difference is tolerated. The random sessions
 * count as one check, shared across the sessions planned. `points_missed` builds the same list
 * with nothing earned, so a program that never ran shows the same maxima. `read_point_rules`
 * parses the rules these functions take, and `points_text` formats any of the numbers.
 */
#include "checker/engine/points.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "checker/judging/difference_kinds.hpp"
#include "checker/plan/check_plan.hpp"
#include "checker/util/name_pattern.hpp"

namespace purrvale::check {
namespace {

double worth(const std::string& name, const std::vector<PointRule>& rules, double otherwise) {
    // Rules are tried in file order and the first match wins, so a specific name must come before
    // a broad pattern; otherwise is used when none matches.
    const auto rule = std::find_if(rules.begin(), rules.end(), [&](const PointRule& one) {
        return name_matches(one.pattern, name);
    });
    return rule == rules.end() ? otherwise : rule->points;
}

void add(Points& points, CheckPoints check) {
    // Score and maximum are running totals of the checks added, kept in step with the list.
    points.score += check.score;
    points.maximum += check.maximum;
    points.checks.push_back(std::move(check));
}

}  // namespace

double tolerated_fraction(const Judgement& judgement, const std::vector<Tolerance>& tolerate) {
    if (judgement.agrees) {
        return 1;
    }
    if (!judgement.difference_kinds || tolerate.empty()) {
        return 0;
    }
    double fraction = 1;
    for (const std::string& kind : *judgement.difference_kinds) {
        const auto found = std::find_if(tolerate.begin(), tolerate.end(),
                                        [&](const Tolerance& one) { return one.kind == kind; });
        // An untolerated kind sets the fraction to 0 for good, since later kinds can only lower
        // it. For example, blanks tolerated at 0.9 and case at 0.5 give 0.5 for a run differing in
        // both.
        fraction = found == tolerate.end() ? 0 : std::min(fraction, found->fraction);
    }
    return fraction;
}

std::string tolerated_text(const Judgement& judgement, const std::vector<Tolerance>& tolerate) {
    const double fraction = tolerated_fraction(judgement, tolerate);
    if (judgement.agrees || fraction <= 0) {
        return {};
    }
    std::string kinds;
    // Reaching here takes a disagreeing run with a fraction above 0, which tolerated_fraction
    // gives only where difference_kinds is set.
    for (const std::string& kind : *judgement.difference_kinds) {
        const auto& all = difference_kinds();
        const auto named = std::find_if(
            all.begin(), all.end(), [&](const DifferenceKind& one) { return one.option == kind; });
        kinds += (kinds.empty() ? "" : ", ") +
                 std::string(named == all.end() ? kind.c_str() : named->said);
    }
    return "Tolerated: its only differences are " + kinds + ", for " + points_text(fraction) +
           " of its points.";
}

Points points_of(const SuiteResult& suite, const std::vector<PointRule>& rules,
                 const std::vector<Tolerance>& tolerate) {
    Points points;
    for (const CheckResult& result : suite.named) {
        const double maximum = worth(result.name, rules, 1);
        add(points, {result.name, maximum * tolerated_fraction(result.judgement, tolerate), maximum,
                     tolerated_text(result.judgement, tolerate)});
    }
    if (suite.random_planned() != 0) {
        const double maximum = worth(random_sessions_name, rules, random_sessions_points);
        double earned = 0;
        std::size_t tolerated = 0;
        for (const CheckResult& result : suite.random) {
            const double fraction = tolerated_fraction(result.judgement, tolerate);
            earned += fraction;
            tolerated += !result.judgement.agrees && fraction > 0 ? 1 : 0;
        }
        // Dividing by the sessions planned, not the results present, means a session that never
        // ran earns nothing: 10 planned, 8 run, 7 agreeing and one tolerated at 0.5 earn 7.5/10 of
        // the maximum.
        add(points, {random_sessions_name,
                     maximum * earned / static_cast<double>(suite.random_planned()), maximum,
                     tolerated == 0 ? std::string()
                                    : "Tolerated: " + std::to_string(tolerated) +
                                          " sessions differ only in kinds tolerated."});
    }
    return points;
}

Points points_missed(const CheckOptions& options, const std::vector<PointRule>& rules) {
    Points points;
    for (const std::string& name : named_check_names(options)) {
        if (chosen(options, name)) {
            // The maxima use the same defaults as points_of, 1 point a named check, so the totals
            // compare with a program that ran.
            add(points, {name, 0, worth(name, rules, 1), {}});
        }
    }
    if (options.sessions != 0 && chosen(options, random_sessions_name)) {
        add(points, {random_sessions_name,
                     0,
                     worth(random_sessions_name, rules, random_sessions_points),
                     {}});
    }
    return points;
}

std::vector<PointRule> read_point_rules(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<PointRule> rules;
    std::size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.find_first_not_of(" \t") == std::string::npos || line.front() == '#') {
            continue;
        }
        // The last comma splits, so a pattern may itself hold commas: "a,b,3" is the pattern "a,b"
        // worth 3.
        const std::size_t comma = line.rfind(',');
        std::size_t used = 0;
        double points = 0;
        try {
            points = comma == std::string::npos ? -1 : std::stod(line.substr(comma + 1), &used);
        } catch (const std::exception&) {
            points = -1;
        }
        // Refused: no comma, an empty pattern, a number stod cannot read, a negative, infinite or
        // NaN value, or anything but spaces after the number.
        if (comma == 0 || points < 0 || !std::isfinite(points) ||
            line.find_first_not_of(' ', comma + 1 + used) != std::string::npos) {
            throw std::runtime_error(path + ", line " + std::to_string(number) +
                                     ": not \"NAME OR PATTERN,POINTS\" with points of 0 or more");
        }
        rules.push_back({line.substr(0, comma), points});
    }
    return rules;
}

std::string points_text(double points) {
    // Rounds to two places, then trims to_string's six decimals. 7.5 gives "7.500000" and then
    // "7.5"; 12 loses its zeros and then its point. A tiny negative rounds to "-0", which is given
    // as "0".
    const double rounded = std::round(points * 100) / 100;
    std::string text = std::to_string(rounded);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

}  // namespace purrvale::check
