#pragma once

#include <string>
#include <vector>

#include "checker/engine/check_suite.hpp"
#include "checker/engine/class_check.hpp"

namespace purrvale::check {

// The run as JUnit XML, as CI systems and course platforms read it: one test suite, a test
// case for each check and random session with its time, a failure for each that differs (its
// first problem the message, the report's text the body), and the seed and the command that
// repeats the run as properties. Returns whether the file was written.
bool write_junit_report(const std::string& path, const SuiteResult& suite,
                        const CheckOptions& options);

// Every program of a class as a test suite of its own; one that could not be started has an
// error.
bool write_class_junit(const std::string& path, const std::vector<ProgramResult>& results,
                       const CheckOptions& options);

}  // namespace purrvale::check
