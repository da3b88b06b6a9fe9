/*
 * Builds the environment each program gets. The caller's locale variables are dropped unless
 * `passed` names them, and LANG=C.UTF-8 is appended unless LANG itself is passed. Separately, it
 * tries a fixed list of locale names and returns the first installed one whose decimal separator
 * is a comma.
 */
#include "checker/running/program_locale.hpp"

#include <langinfo.h>

#include <algorithm>
#include <clocale>

namespace purrvale::check {

std::optional<std::string> decimal_comma_locale() {
    for (const char* name :
         {"de_DE.UTF-8", "fr_FR.UTF-8", "nl_NL.UTF-8", "it_IT.UTF-8", "es_ES.UTF-8", "pt_BR.UTF-8",
          "ru_RU.UTF-8", "de_DE.utf8", "fr_FR.utf8", "de_DE", "fr_FR"}) {
        // Only the numeric category is loaded; a name not installed gives null and is skipped, and
        // each loaded one is freed before the next try.
        locale_t numbers = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
        if (numbers == static_cast<locale_t>(nullptr)) {
            continue;
        }
        const char* radix = nl_langinfo_l(RADIXCHAR, numbers);
        const bool comma = radix != nullptr && std::string_view(radix) == ",";
        freelocale(numbers);
        if (comma) {
            return name;
        }
    }
    return std::nullopt;
}

bool is_locale_variable(std::string_view name) {
    // A name shorter than three characters, such as "LC", is compared whole and so never matches.
    return name == "LANG" || name == "LANGUAGE" || name.substr(0, 3) == "LC_";
}

std::vector<std::string> with_program_locale(const std::vector<std::string>& environment,
                                             const std::vector<std::string>& passed) {
    const auto is_passed = [&](std::string_view name) {
        return std::find(passed.begin(), passed.end(), name) != passed.end();
    };
    std::vector<std::string> kept;
    for (const std::string& entry : environment) {
        // An entry without '=' is taken whole as its name.
        const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
        if (!is_locale_variable(name) || is_passed(name)) {
            kept.push_back(entry);
        }
    }
    // For example, environment {LANG=de_DE.UTF-8, LC_ALL=fr_FR, PATH=/bin} with passed {LC_ALL}
    // gives {LC_ALL=fr_FR, PATH=/bin, LANG=C.UTF-8}.
    if (!is_passed("LANG")) {
        kept.emplace_back(program_locale);
    }
    return kept;
}

}  // namespace purrvale::check
