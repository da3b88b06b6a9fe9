#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace purrvale::check {

// Every program runs in the same locale, whatever the caller's: a program that follows the
// caller's locale would print a decimal comma on one machine and agree on another. The caller
// passes its own with --env LANG (or an LC_ variable).
constexpr std::string_view program_locale = "LANG=C.UTF-8";

// An installed locale whose numbers have a decimal comma, for a check that a program prints as
// the shop does in any locale; none where the machine has none.
std::optional<std::string> decimal_comma_locale();

// Whether a variable of the caller's sets the locale, and so reaches a program only if passed.
bool is_locale_variable(std::string_view name);

// The caller's environment, `NAME=value` each, as programs get it: its locale variables only
// where `passed` names them, and LANG=C.UTF-8 where LANG is not passed.
std::vector<std::string> with_program_locale(const std::vector<std::string>& environment,
                                             const std::vector<std::string>& passed);

}  // namespace purrvale::check
