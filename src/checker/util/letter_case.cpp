/*
 * Lowers ASCII capitals byte by byte with no locale, so every byte of a UTF-8 character stays as
 * it was.
 */
#include "checker/util/letter_case.hpp"

#include <algorithm>

namespace purrvale::check {

std::string lower_case(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

}  // namespace purrvale::check
