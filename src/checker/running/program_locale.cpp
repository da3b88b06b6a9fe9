#include "checker/running/program_locale.hpp"

#include <algorithm>

namespace purrvale::check {

bool is_locale_variable(std::string_view name) {
    return name == "LANG" || name == "LANGUAGE" || name.substr(0, 3) == "LC_";
}

std::vector<std::string> with_program_locale(const std::vector<std::string>& environment,
                                             const std::vector<std::string>& passed) {
    const auto is_passed = [&](std::string_view name) {
        return std::find(passed.begin(), passed.end(), name) != passed.end();
    };
    std::vector<std::string> kept;
    for (const std::string& entry : environment) {
        const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
        if (!is_locale_variable(name) || is_passed(name)) {
            kept.push_back(entry);
        }
    }
    if (!is_passed("LANG")) {
        kept.emplace_back(program_locale);
    }
    return kept;
}

}  // namespace purrvale::check
