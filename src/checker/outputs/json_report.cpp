/*
 * Writes one program's run, or a whole class's, as JSON. check_json makes one check's object and
 * report_head makes all the rest. write_report streams them as text laid out like nlohmann's
 * dump(2), with the checks first and one at a time. write_class_json wraps such reports for each
 * program, with its points and the shard the file holds. Texts go in through put_text, so bytes
 * that are not UTF-8 are replaced on writing but kept in base64.
 */
#include "checker/outputs/json_report.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "checker/judging/kept_output.hpp"
#include "checker/outputs/json_bytes.hpp"
#include "checker/outputs/option_fields.hpp"
#include "checker/outputs/text_report.hpp"

namespace purrvale::check {
namespace {

using nlohmann::json;

// The sandbox's limits that the run went past, each by name with the limit.
json limits_json(const RunReport& run) {
    // Only non-zero limits are put in. With none, the value is an empty object.
    json limits = json::object();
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

// The most of a program's output or standard error that the file holds: where the first
// difference is, and more. The bytes left out are counted.
constexpr std::size_t most_output = std::size_t{64} * 1024;

std::string shown_part(const std::string& text) {
    return text.substr(0, most_output);
}

// A 70000-byte output of which 10 bytes were already left out gives 10 + (70000 - 65536) = 4474.
std::size_t left_out(const std::string& text, std::size_t already_left_out) {
    return already_left_out + (text.size() > most_output ? text.size() - most_output : 0);
}

json check_json(const CheckResult& result) {
    const Judgement& judgement = result.judgement;
    const std::string expected = expected_text(judgement, result.input);
    // When the run's output was the expected text, actual refers to `expected` itself and run.out
    // is not read.
    const std::string& actual = result.run.out_is_expected ? expected : result.run.out;
    // The null fields are filled below where the run or the judgement has them. Seconds come from
    // milliseconds, 1234 ms giving 1.234.
    json check{{"name", result.name},
               {"kind", kind_name(result.kind)},
               {"result", judgement.agrees ? "agrees" : "differs"},
               {"details", judgement.details_on ? "on" : "off"},
               {"actual_bytes_left_out", left_out(actual, result.run.out_left_out)},
               {"stderr_bytes_left_out", left_out(result.run.err, result.run.err_left_out)},
               {"exit_status", nullptr},
               {"signal", nullptr},
               {"limits_passed", limits_json(result.run)},
               {"difference", nullptr},
               {"seconds", static_cast<double>(result.took.count()) / 1000}};
    // Only the actual output and standard error are cut to most_output; the input and the expected
    // text go in whole.
    put_text(check, "input", result.input);
    put_text(check, "expected", expected);
    put_text(check, "actual", shown_part(actual));
    put_text(check, "stderr", shown_part(result.run.err));
    put_texts(check, "problems", judgement.problems);
    put_text(check, "hint", judgement.hint);
    put_text(check, "tolerated", judgement.tolerated);
    // A judgement without difference kinds writes null, not an empty list.
    if (judgement.difference_kinds) {
        put_texts(check, "difference_kinds", *judgement.difference_kinds);
    } else {
        check["difference_kinds"] = nullptr;
    }
    if (result.run.end.exit_status) {
        check["exit_status"] = *result.run.end.exit_status;
    }
    if (result.run.end.signal) {
        check["signal"] = *result.run.end.signal;
    }
    if (judgement.difference) {
        json difference{
            {"line", judgement.difference->line},
            {"column", judgement.difference->column},
            {"offset", judgement.difference->offset},
            {"expected_line_bytes_left_out", judgement.difference->expected_line_left_out},
            {"actual_line_bytes_left_out", judgement.difference->actual_line_left_out}};
        put_text(difference, "expected_line", judgement.difference->expected_line);
        put_text(difference, "actual_line", judgement.difference->actual_line);
        check["difference"] = std::move(difference);
    }
    return check;
}

// Uses a two-blank indent and keeps non-ASCII as it is. Bytes that are not UTF-8 are replaced by
// U+FFFD instead of throwing, which is why put_text keeps base64 copies.
std::string dumped(const json& value) {
    return value.dump(2, ' ', false, json::error_handler_t::replace);
}

// The value as dump(2) writes it, each line but the first indented by `indent` more.
std::string indented(const json& value, std::size_t indent) {
    // dump escapes newlines inside strings, so every newline seen here falls between elements. The
    // added blanks therefore only shift a nested value's lines to sit under its key.
    std::string text;
    for (const char c : dumped(value)) {
        text += c;
        if (c == '\n') {
            text.append(indent, ' ');
        }
    }
    return text;
}

// Everything of a report but its checks.
json report_head(const SuiteResult& suite, const CheckOptions& options) {
    const auto named_passed = static_cast<std::size_t>(
        std::count_if(suite.named.begin(), suite.named.end(),
                      [](const CheckResult& result) { return result.judgement.agrees; }));
    // Stays null where nothing was shrunk. Otherwise it is the shrunk check's object, with the
    // session it came from and how far it was shrunk added.
    json shrunk = nullptr;
    if (suite.shrunk) {
        shrunk = check_json(suite.shrunk->result);
        shrunk["from_session"] = random_session_name(suite.shrunk->session_number);
        shrunk["steps_before"] = suite.shrunk->steps_before;
        shrunk["steps_after"] = suite.shrunk->steps_after;
        shrunk["runs"] = suite.shrunk->tries;
        shrunk["session_number"] = suite.shrunk->session_number;
        shrunk["out_of_budget"] = suite.shrunk->out_of_budget;
    }
    // nlohmann::json keeps object keys sorted, so items() gives these in alphabetical order, as
    // dump would.
    return json{
        {"program", options.program},
        {"seed", options.seed},
        {"sessions", options.sessions},
        {"sandbox", options.sandbox.enabled
                        ? json{{"memory_mib", options.sandbox.memory_mib},
                               {"processes", options.sandbox.processes},
                               {"passed_variables", options.sandbox.passed_variables}}
                        : json("none")},
        {"shrunk", shrunk},
        {"summary",
         {{"named_passed", named_passed},
          {"named_failed", suite.named.size() - named_passed},
          {"random_agree", suite.random_agreeing()},
          {"random_total", suite.random_planned()},
          {"random_not_run", suite.random_not_run},
          {"random_not_run_reason",
           suite.random_not_run == 0 ? json(nullptr) : json(not_run_text(suite))},
          {"all_agree", suite.all_agree()},
          {"slowest_check",
           suite.slowest() != nullptr ? json(suite.slowest()->name) : json(nullptr)},
          {"slowest_seconds", suite.slowest() != nullptr
                                  ? json(static_cast<double>(suite.slowest()->took.count()) / 1000)
                                  : json(nullptr)},
          {"details", suite.details.mode == DetailsMode::on ? "on" : "off"},
          {"details_reason", suite.details.reason},
          {"decimal_comma_locale",
           suite.decimal_comma_locale ? json(*suite.decimal_comma_locale) : json(nullptr)}}}};
}

// A report as dump(2) would write it, `indent` blanks in, with its checks made and written one
// at a time: a whole class's outputs are never all in memory as text at once.
void write_report(std::ostream& out, const SuiteResult& suite, const CheckOptions& options,
                  std::size_t indent) {
    // The checks list sits two blanks in from the braces, and each check two more.
    const std::string inner(indent + 2, ' ');
    // "checks" sorts before every key of report_head, so writing it first gives the order that
    // dump(2) would.
    out << "{\n" << inner << "\"checks\": [";
    bool first = true;
    // Named checks come before random sessions.
    for (const auto* results : {&suite.named, &suite.random}) {
        for (const CheckResult& result : *results) {
            out << (first ? "\n" : ",\n") << inner << "  "
                << indented(check_json(result), indent + 4);
            first = false;
        }
    }
    // An empty list comes out as [], as dump writes it.
    out << (first ? "]" : "\n" + inner + "]");
    const json head = report_head(suite, options);
    // report_head always has keys, so each one can start with a comma after the checks.
    for (const auto& [key, value] : head.items()) {
        // Dumping the key quotes and escapes it.
        out << ",\n" << inner << json(key).dump() << ": " << indented(value, indent + 2);
    }
    out << "\n" << std::string(indent, ' ') << "}";
}

}  // namespace

bool write_json_report(const std::string& path, const SuiteResult& suite,
                       const CheckOptions& options) {
    // Binary mode writes line ends as they are, on any platform.
    std::ofstream file(path, std::ios::binary);
    write_report(file, suite, options, 0);
    file << '\n';
    // A file that could not be opened fails every write, so this is false then, as well as on a
    // failed write.
    return static_cast<bool>(file);
}

bool write_class_json(const std::string& path, const std::vector<ProgramResult>& results,
                      const CheckOptions& options, const ClassShard& shard) {
    std::ofstream file(path, std::ios::binary);
    file << "{\n  \"programs\": [";
    for (std::size_t i = 0; i < results.size(); ++i) {
        const ProgramResult& result = results[i];
        // Each program's report names its own program in the options it is written with.
        CheckOptions one = options;
        one.program = result.program;
        std::vector<json> points_by_check(result.points.checks.size());
        std::transform(result.points.checks.begin(), result.points.checks.end(),
                       points_by_check.begin(), [](const CheckPoints& check) {
                           return json{{"name", check.name},
                                       {"points", check.score},
                                       {"maximum", check.maximum},
                                       {"tolerated", check.tolerated}};
                       });
        // Sorted keys put these in alphabetical order. Each line ends in a comma because points
        // and the rest follow.
        json who = json::object();
        put_text(who, "id", result.id);
        put_text(who, "name", result.name);
        put_texts(who, "program", result.program);
        put_text(who, "language", result.language);
        put_texts(who, "sources", result.sources);
        // An empty build error, or a suite that was made, writes null instead of the text.
        if (result.build_error.empty()) {
            who["build_error"] = nullptr;
        } else {
            put_text(who, "build_error", result.build_error);
        }
        if (result.suite) {
            who["start_error"] = nullptr;
        } else {
            put_text(who, "start_error", result.start_error);
        }
        file << (i == 0 ? "\n" : ",\n") << "    {";
        for (const auto& [key, value] : who.items()) {
            file << "\n      " << json(key).dump() << ": " << indented(value, 6) << ',';
        }
        // These fields go in this fixed order after the sorted ones, not sorted with them.
        file << "\n      \"points\": " << json(result.points.score).dump()
             << ",\n      \"maximum\": " << json(result.points.maximum).dump()
             << ",\n      \"points_by_check\": " << indented(points_by_check, 6)
             << ",\n      \"position\": " << json(result.position).dump()
             << ",\n      \"report\": ";
        // A program without a suite has null here, with its start_error above.
        if (result.suite) {
            write_report(file, *result.suite, one, 6);
        } else {
            file << "null";
        }
        file << ",\n      \"seconds\": "
             << json(static_cast<double>(result.took.count()) / 1000.0).dump() << "\n    }";
    }
    // The class-wide fields close the object: seed, sessions, all options, and which shard of how
    // many this file holds, with the class's size and digest.
    file << (results.empty() ? "]" : "\n  ]") << ",\n  \"seed\": " << json(options.seed).dump()
         << ",\n  \"sessions\": " << json(options.sessions).dump()
         << ",\n  \"options\": " << indented(options_json(options), 2)
         << ",\n  \"shard\": " << json(shard.number).dump()
         << ",\n  \"shards\": " << json(shard.count).dump()
         << ",\n  \"class_size\": " << json(shard.class_size).dump()
         << ",\n  \"class_digest\": " << json(shard.class_digest).dump() << "\n}\n";
    return static_cast<bool>(file);
}

}  // namespace purrvale::check
