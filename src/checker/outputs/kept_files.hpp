#pragma once

#include <string>

#include "checker/engine/check_suite.hpp"

namespace purrvale::check {

// Writes one failing check as DIR/NAME.in, NAME.expected and NAME.actual (and NAME.stderr);
// nothing for a check that agrees. Returns false on a write error.
bool keep_failure(const std::string& directory, const CheckResult& check);

// Writes each failing check as DIR/NAME.in, NAME.expected and NAME.actual (and NAME.stderr when
// it wrote any), so that `PROGRAM < DIR/NAME.in` repeats it. Returns false on a write error.
bool keep_failures(const std::string& directory, const SuiteResult& suite);

// Writes the input of every check, failing or not, as DIR/NAME.in.
bool save_inputs(const std::string& directory, const SuiteResult& suite);

// A check's name as a file name: "a payment with cents" is "a-payment-with-cents".
std::string file_name_of(const std::string& check_name);

}  // namespace purrvale::check
