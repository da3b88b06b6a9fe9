#pragma once

#include <string>
#include <vector>

namespace purrvale::check {

// Whether a program runs by this name: one that names a path and is executable there, or one
// that an executable file of a folder of PATH holds (the sandbox gives programs the same PATH).
bool on_path(const std::string& name);

// The first of these names on PATH; empty where none is.
std::string first_on_path(const std::vector<std::string>& names);

}  // namespace purrvale::check
