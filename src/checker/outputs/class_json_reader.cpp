/*
 * Reads a class's --json file back into a ClassRecord, so that shards can be merged.
 * read_class_json reads the options and the shard's number, count, class size and digest, then
 * rebuilds each program through program_of. program_of calls suite_of for the report, and suite_of
 * calls check_of for each check. Required fields are read with at, which throws when a field is
 * absent; optional ones are read with value, contains or null tests. The shard number must be
 * between 1 and the count, and each position must lie inside the class and be held by its shard.
 * Every JSON exception and std::runtime_error comes out as a std::runtime_error naming the path.
 */
#include "checker/outputs/class_json_reader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "checker/outputs/json_bytes.hpp"
#include "checker/outputs/option_fields.hpp"

namespace purrvale::check {
namespace {

using nlohmann::json;

std::chrono::milliseconds milliseconds_of(const json& seconds) {
    // Seconds are rounded to the nearest millisecond. For example, 0.0016 s gives 1.6, which
    // rounds to 2 ms.
    return std::chrono::milliseconds(std::llround(seconds.get<double>() * 1000));
}

CheckKind kind_of(const std::string& name) {
    constexpr std::array<CheckKind, 4> kinds{CheckKind::named, CheckKind::watched,
                                             CheckKind::terminal, CheckKind::random};
    // The kind is found by comparing kind_name of each of the four kinds with the text. An unknown
    // name throws, and the caller adds the path to the message.
    const auto* kind = std::find_if(kinds.begin(), kinds.end(),
                                    [&](CheckKind one) { return kind_name(one) == name; });
    if (kind == kinds.end()) {
        throw std::runtime_error("a check of an unknown kind, \"" + name + "\"");
    }
    return *kind;
}

// A count that is absent where it is null.
template <typename Number>
std::optional<Number> optional_of(const json& value) {
    // A value that is not null must convert to Number, or get throws a JSON exception.
    return value.is_null() ? std::nullopt : std::optional<Number>(value.get<Number>());
}

CheckResult check_of(const json& check) {
    CheckResult result;
    result.name = check.at("name").get<std::string>();
    result.kind = kind_of(check.at("kind").get<std::string>());
    result.input = text_at(check, "input");
    result.took = milliseconds_of(check.at("seconds"));
    RunReport& run = result.run;
    run.out = text_at(check, "actual");
    run.out_left_out = check.at("actual_bytes_left_out").get<std::size_t>();
    run.err = text_at(check, "stderr");
    run.err_left_out = check.at("stderr_bytes_left_out").get<std::size_t>();
    run.end.exit_status = optional_of<int>(check.at("exit_status"));
    run.end.signal = optional_of<int>(check.at("signal"));
    const json& limits = check.at("limits_passed");
    // The limits object itself is required, but each limit in it defaults to 0 when absent.
    run.limits.memory_mib = limits.value("memory_mib", std::size_t{0});
    run.limits.processes = limits.value("processes", 0U);
    run.limits.file_size_mib = limits.value("file_size_mib", std::size_t{0});
    Judgement& judgement = result.judgement;
    // Any text other than "agrees" reads as a disagreement, and any details value other than "on"
    // reads as off.
    judgement.agrees = check.at("result").get<std::string>() == "agrees";
    judgement.details_on = check.at("details").get<std::string>() == "on";
    judgement.expected = text_at(check, "expected");
    judgement.problems = texts_at(check, "problems");
    judgement.hint = text_at(check, "hint");
    // tolerated and difference_kinds are optional; an absent or null one leaves the default.
    judgement.tolerated = check.contains("tolerated") ? text_at(check, "tolerated") : std::string();
    if (check.contains("difference_kinds") && !check.at("difference_kinds").is_null()) {
        judgement.difference_kinds = texts_at(check, "difference_kinds");
    }
    // A null difference leaves the optional empty; otherwise the difference is filled in field by
    // field.
    if (const json& difference = check.at("difference"); !difference.is_null()) {
        Difference& where = judgement.difference.emplace();
        where.offset = difference.at("offset").get<std::size_t>();
        where.line = difference.at("line").get<std::size_t>();
        where.column = difference.at("column").get<std::size_t>();
        where.expected_line = text_at(difference, "expected_line");
        where.actual_line = text_at(difference, "actual_line");
        where.expected_line_left_out =
            difference.at("expected_line_bytes_left_out").get<std::size_t>();
        where.actual_line_left_out = difference.at("actual_line_bytes_left_out").get<std::size_t>();
    }
    return result;
}

SuiteResult suite_of(const json& report) {
    SuiteResult suite;
    for (const json& check : report.at("checks")) {
        CheckResult result = check_of(check);
        (result.kind == CheckKind::random ? suite.random : suite.named)
            .push_back(std::move(result));
    }
    if (const json& shrunk = report.at("shrunk"); !shrunk.is_null()) {
        ShrinkReport& cut = suite.shrunk.emplace();
        cut.result = check_of(shrunk);
        cut.session_number = shrunk.at("session_number").get<std::size_t>();
        cut.steps_before = shrunk.at("steps_before").get<std::size_t>();
        cut.steps_after = shrunk.at("steps_after").get<std::size_t>();
        // The tries count is stored under the key "runs".
        cut.tries = shrunk.at("runs").get<std::size_t>();
        cut.out_of_budget = shrunk.at("out_of_budget").get<bool>();
    }
    const json& summary = report.at("summary");
    suite.random_not_run = summary.at("random_not_run").get<std::size_t>();
    suite.details.mode =
        summary.at("details").get<std::string>() == "on" ? DetailsMode::on : DetailsMode::off;
    suite.details.reason = summary.at("details_reason").get<std::string>();
    suite.decimal_comma_locale = optional_of<std::string>(summary.at("decimal_comma_locale"));
    return suite;
}

ProgramResult program_of(const json& program) {
    ProgramResult result;
    result.id = text_at(program, "id");
    result.name = text_at(program, "name");
    result.program = texts_at(program, "program");
    result.language = text_at(program, "language");
    // sources may be absent, and build_error and start_error may be null; any of these leaves an
    // empty value.
    if (program.contains("sources")) {
        result.sources = texts_at(program, "sources");
    }
    result.build_error =
        program.at("build_error").is_null() ? std::string() : text_at(program, "build_error");
    result.points.score = program.at("points").get<double>();
    result.points.maximum = program.at("maximum").get<double>();
    for (const json& check : program.at("points_by_check")) {
        result.points.checks.push_back(
            {check.at("name").get<std::string>(), check.at("points").get<double>(),
             check.at("maximum").get<double>(), check.value("tolerated", std::string())});
    }
    result.position = program.at("position").get<std::size_t>();
    // A null report keeps a default-constructed SuiteResult.
    if (const json& report = program.at("report"); !report.is_null()) {
        result.suite = suite_of(report);
    }
    result.took = milliseconds_of(program.at("seconds"));
    result.start_error =
        program.at("start_error").is_null() ? std::string() : text_at(program, "start_error");
    return result;
}

}  // namespace

ClassRecord read_class_json(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    try {
        const json whole = json::parse(file);
        ClassRecord record;
        record.options = options_from_json(whole.at("options"));
        record.shard.number = whole.at("shard").get<std::size_t>();
        record.shard.count = whole.at("shards").get<std::size_t>();
        record.shard.class_size = whole.at("class_size").get<std::size_t>();
        record.shard.class_digest = whole.value("class_digest", std::string());
        // The shard number is one-based and must be within the count. For example, shard 0 of 3 or
        // shard 4 of 3 is refused, as is any count of 0.
        if (record.shard.count == 0 || record.shard.number == 0 ||
            record.shard.number > record.shard.count) {
            throw std::runtime_error("its shard is not one of its shards");
        }
        for (const json& program : whole.at("programs")) {
            record.results.push_back(program_of(program));
            const std::size_t position = record.results.back().position;
            // Each position must be below the class size and accepted by this shard's holds.
            if (position >= record.shard.class_size || !record.shard.holds(position)) {
                throw std::runtime_error("a submission is not of its shard");
            }
        }
        return record;
    } catch (const json::exception& error) {
        throw std::runtime_error(path + " is not a class's --json file: " + error.what());
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(path + " is not a class's --json file: " + error.what());
    }
}

}  // namespace purrvale::check
