/*
 * Whole seconds, then up to three decimals with their trailing zeros dropped.
 */
#include "checker/util/seconds_text.hpp"

namespace purrvale::check {

std::string seconds_text(std::chrono::milliseconds duration) {
    const auto count = duration.count();
    std::string text = std::to_string(count / 1000);
    if (count % 1000 != 0) {
        // 1050 ms: 1000 + 50 gives "1050", its tail "050", trimmed to "05": "1.05 s".
        std::string fraction = std::to_string(1000 + count % 1000).substr(1);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += "." + fraction;
    }
    return text + " s";
}

}  // namespace purrvale::check
