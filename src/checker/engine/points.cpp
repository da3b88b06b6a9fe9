#include "checker/engine/points.hpp"

#include <fnmatch.h>

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "checker/plan/check_plan.hpp"

namespace purrvale::check {
namespace {

double worth(const std::string& name, const std::vector<PointRule>& rules, double otherwise) {
    for (const PointRule& rule : rules) {
        if (rule.pattern == name || fnmatch(rule.pattern.c_str(), name.c_str(), 0) == 0) {
            return rule.points;
        }
    }
    return otherwise;
}

void add(Points& points, CheckPoints check) {
    points.score += check.score;
    points.maximum += check.maximum;
    points.checks.push_back(std::move(check));
}

}  // namespace

Points points_of(const SuiteResult& suite, const std::vector<PointRule>& rules) {
    Points points;
    for (const CheckResult& result : suite.named) {
        const double maximum = worth(result.name, rules, 1);
        add(points, {result.name, result.judgement.agrees ? maximum : 0, maximum});
    }
    if (suite.random_planned() != 0) {
        const double maximum = worth(random_sessions_name, rules, random_sessions_points);
        add(points, {random_sessions_name,
                     maximum * static_cast<double>(suite.random_agreeing()) /
                         static_cast<double>(suite.random_planned()),
                     maximum});
    }
    return points;
}

Points points_missed(const CheckOptions& options, const std::vector<PointRule>& rules) {
    Points points;
    for (const std::string& name : named_check_names(options)) {
        if (chosen(options, name)) {
            add(points, {name, 0, worth(name, rules, 1)});
        }
    }
    if (options.sessions != 0 && chosen(options, random_sessions_name)) {
        add(points,
            {random_sessions_name, 0, worth(random_sessions_name, rules, random_sessions_points)});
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
        const std::size_t comma = line.rfind(',');
        std::size_t used = 0;
        double points = 0;
        try {
            points = comma == std::string::npos ? -1 : std::stod(line.substr(comma + 1), &used);
        } catch (const std::exception&) {
            points = -1;
        }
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
    const double rounded = std::round(points * 100) / 100;
    std::string text = std::to_string(rounded);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

}  // namespace purrvale::check
