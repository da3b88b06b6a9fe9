#include "checker/util/name_pattern.hpp"

#include <fnmatch.h>

namespace purrvale::check {

// Plain equality is tried first, so a name holding brackets or stars still matches itself.
bool name_matches(const std::string& pattern, const std::string& name) {
    return pattern == name || fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

}  // namespace purrvale::check
