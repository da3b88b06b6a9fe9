/*
 * Saves a suite's checks as files in one folder, each named from its check's name, so that feeding
 * a NAME.in file to the program repeats that check. every_check gathers the named checks, the
 * random sessions and the shrunk session into one list of pointers into the suite. keep_failure
 * writes only checks that disagree, while save_inputs writes every input. Each writer carries on
 * past a failed write and reports false only at the end.
 */
#include "checker/outputs/kept_files.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

#include "checker/judging/kept_output.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

// Binary mode writes the bytes as given, and the stream's state after the write tells whether
// opening or writing failed.
bool write_file(const fs::path& path, std::string_view text) {
    std::ofstream file(path, std::ios::binary);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(file);
}

// The pointers come in the order named, random, then the shrunk result, and they stay valid only
// while the suite does.
std::vector<const CheckResult*> every_check(const SuiteResult& suite) {
    std::vector<const CheckResult*> checks;
    for (const auto* results : {&suite.named, &suite.random}) {
        std::transform(results->begin(), results->end(), std::back_inserter(checks),
                       [](const CheckResult& result) { return &result; });
    }
    if (suite.shrunk) {
        checks.push_back(&suite.shrunk->result);
    }
    return checks;
}

bool make_directory(const std::string& directory) {
    std::error_code error;
    fs::create_directories(directory, error);
    return !error;
}

}  // namespace

// Traced: "Pay 2x, now!" gives "pay-2x-now". Capitals drop to lower case, each run of other bytes
// becomes one hyphen, and hyphens at the start and end are dropped. Two names that differ only in
// such bytes give the same file name.
std::string file_name_of(const std::string& check_name) {
    std::string name;
    for (const char c : check_name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (plain || (c >= 'A' && c <= 'Z')) {
            name += static_cast<char>(plain ? c : c - 'A' + 'a');
        } else if (!name.empty() && name.back() != '-') {
            name += '-';
        }
    }
    while (!name.empty() && name.back() == '-') {
        name.pop_back();
    }
    return name;
}

bool keep_failure(const std::string& directory, const CheckResult& check) {
    // An agreeing check counts as written without touching the disk.
    if (check.judgement.agrees) {
        return true;
    }
    const fs::path base = fs::path(directory) / file_name_of(check.name);
    bool written = make_directory(directory);
    // The write comes first in each `&&` so it still runs after an earlier failure. Put second, it
    // would be skipped once `written` is false.
    written = write_file(base.string() + ".in", check.input) && written;
    written = write_file(base.string() + ".expected", check.judgement.expected) && written;
    written = write_file(base.string() + ".actual",
                         output_text(check.run, check.judgement, check.input)) &&
              written;
    if (!check.run.err.empty()) {
        written = write_file(base.string() + ".stderr", check.run.err) && written;
    }
    return written;
}

bool keep_failures(const std::string& directory, const SuiteResult& suite) {
    bool written = make_directory(directory);
    for (const CheckResult* check : every_check(suite)) {
        written = keep_failure(directory, *check) && written;
    }
    return written;
}

bool save_inputs(const std::string& directory, const SuiteResult& suite) {
    bool written = make_directory(directory);
    for (const CheckResult* check : every_check(suite)) {
        written =
            write_file(fs::path(directory) / (file_name_of(check->name) + ".in"), check->input) &&
            written;
    }
    return written;
}

}  // namespace purrvale::check
