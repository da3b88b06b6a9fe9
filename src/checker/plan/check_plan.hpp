#pragma once

// The one list of checks a program goes through: the named checks, those that end the input,
// those typed line by line, those on a terminal, the typical visit in a locale with a decimal
// comma, and the random sessions, in that order, with --only applied. A check's place in the
// list is its slot: where its result goes, and which runs come before it.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "checker/model/check_options.hpp"
#include "checker/model/checks.hpp"

namespace purrvale::check {

// Whether the check of this name is run: --only left it in, or there is no --only.
bool chosen(const CheckOptions& options, const std::string& name);

// The name of the n-th random session (from 1).
std::string random_session_name(std::size_t number);

// The names of every check but the random sessions that a program goes through with these
// options, chosen or not, in order; `comma_locale` is the machine's locale with a decimal comma,
// where it has one.
std::vector<std::string> check_names(const CheckOptions& options,
                                     const std::optional<std::string>& comma_locale);

// Every check chosen, in order, the random sessions made from the seed.
std::vector<Check> plan_checks(const CheckOptions& options,
                               const std::optional<std::string>& comma_locale);

// The input of the n-th random session (from 1), as plan_checks makes it.
std::string random_session_input(const CheckOptions& options, std::size_t number);

}  // namespace purrvale::check
