#pragma once

#include <string>

namespace purrvale::check {

// Whether a check's name is `pattern` itself, or matches it as a shell matches a file name
// (`*`, `?`, `[...]`): --only, --points, --hidden.
bool name_matches(const std::string& pattern, const std::string& name);

}  // namespace purrvale::check
