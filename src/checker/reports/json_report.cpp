/*
 * Writes check results as JSON with nlohmann::json, either for one program's suite or for a class
 * of programs that each carry such a report. check_json turns one CheckResult into an object
 * holding the input, the expected and actual output, how the run ended and the first difference.
 * report_json gathers every named and random check, the shrunk session if there is one, and a
 * summary. write_json prints the result indented by two spaces.
 */
#include "checker/reports/json_report.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace purrvale::check {
namespace {

using nlohmann::json;

// The sandbox's limits that the run went past, each by name with the limit.
json limits_json(const RunReport& run) {
    json limits = json::object();
    // A limit of zero is not written, so the object lists only the limits that were passed and is
    // empty when none were.
    if (run.limits.memory_mib != 0) {
        limits["memory_mib"] = run.limits.memory_mib;
    }
    if (run.limits.processes != 0) {
        limits["processes"] = run.limits.processes;
    }
    if (run.limits.file_size_mib != 0) {
        limits["file_size_mib"] = run.limits.file_size_mib;
    }
    return limits;
}

json check_json(const CheckResult& result) {
    const Judgement& judgement = result.judgement;
    // exit_status, signal and difference start as null and are filled in only when present, so
    // every check object has the same keys.
    json check{{"name", result.name},
               {"kind", kind_name(result.kind)},
               {"result", judgement.agrees ? "agrees" : "differs"},
               {"details", judgement.details_on ? "on" : "off"},
               {"input", result.input},
               {"expected", judgement.expected},
               {"actual", result.run.out},
               {"stderr", result.run.err},
               {"exit_status", nullptr},
               {"signal", nullptr},
               {"limits_passed", limits_json(result.run)},
               {"problems", judgement.problems},
               {"hint", judgement.hint},
               {"difference", nullptr}};
    if (result.run.end.exit_status) {
        check["exit_status"] = *result.run.end.exit_status;
    }
    if (result.run.end.signal) {
        check["signal"] = *result.run.end.signal;
    }
    if (judgement.difference) {
        check["difference"] = {{"line", judgement.difference->line},
                               {"column", judgement.difference->column},
                               {"expected_line", judgement.difference->expected_line},
                               {"actual_line", judgement.difference->actual_line}};
    }
    return check;
}

json report_json(const SuiteResult& suite, const CheckOptions& options) {
    json checks = json::array();
    std::size_t named_passed = 0;
    for (const CheckResult& result : suite.named) {
        checks.push_back(check_json(result));
        named_passed += result.judgement.agrees ? 1 : 0;
    }
    // Random checks follow the named ones in the same array and in the same shape.
    std::transform(suite.random.begin(), suite.random.end(), std::back_inserter(checks),
                   check_json);
    // Stays null when nothing was shrunk; otherwise it is a check object with extra keys for the
    // session it came from, the steps before and after, and the runs tried.
    json shrunk = nullptr;
    if (suite.shrunk) {
        shrunk = check_json(suite.shrunk->result);
        shrunk["from_session"] = random_session_name(suite.shrunk->session_number);
        shrunk["steps_before"] = suite.shrunk->steps_before;
        shrunk["steps_after"] = suite.shrunk->steps_after;
        shrunk["runs"] = suite.shrunk->tries;
    }
    // sandbox is an object of limits when the sandbox is enabled, and the string "none" when it is
    // not.
    return json{{"program", options.program},
                {"seed", options.seed},
                {"sessions", options.sessions},
                {"sandbox", options.sandbox.enabled
                                ? json{{"memory_mib", options.sandbox.memory_mib},
                                       {"processes", options.sandbox.processes},
                                       {"passed_variables", options.sandbox.passed_variables}}
                                : json("none")},
                {"checks", checks},
                {"shrunk", shrunk},
                {"summary",
                 {{"named_passed", named_passed},
                  {"named_failed", suite.named.size() - named_passed},
                  {"random_agree", suite.random_agreeing()},
                  {"random_total", suite.random.size()},
                  {"random_not_run", suite.random_not_run},
                  {"all_agree", suite.all_agree()}}}};
}

bool write_json(const std::string& path, const json& report) {
    std::ofstream file(path, std::ios::binary);
    // Uses an indent of 2 spaces and writes non-ASCII bytes as they are. The replace handler turns
    // invalid UTF-8, which program output can contain, into U+FFFD instead of throwing.
    file << report.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
    return static_cast<bool>(file);
}

}  // namespace

bool write_json_report(const std::string& path, const SuiteResult& suite,
                       const CheckOptions& options) {
    return write_json(path, report_json(suite, options));
}

bool write_class_json(const std::string& path, const std::vector<ProgramResult>& results,
                      const CheckOptions& options) {
    json programs = json::array();
    for (const ProgramResult& result : results) {
        // Each program's report gets a copy of the options with its own program name.
        CheckOptions one = options;
        one.program = result.program;
        programs.push_back(
            {{"program", result.program},
             {"seconds", static_cast<double>(result.took.count()) / 1000.0},
             {"start_error", result.suite ? json(nullptr) : json(result.start_error)},
             {"report", result.suite ? report_json(*result.suite, one) : json(nullptr)}});
    }
    return write_json(
        path, json{{"seed", options.seed}, {"sessions", options.sessions}, {"programs", programs}});
}

}  // namespace purrvale::check
