/*
 * Decides whether payment details are on, either as the --details option says or by whether a
 * check's output begins with the notice line, each with a reason for the report.
 */
#include "checker/judging/details_choice.hpp"

namespace purrvale::check {
namespace {

constexpr std::string_view notice = "This version of the sample program prints payment details.";

}  // namespace

DetailsChoice details_as_told(DetailsMode told) {
    return {told, std::string("payment details ") + (told == DetailsMode::on ? "on" : "off") +
                      ", as --details says"};
}

std::optional<DetailsChoice> details_from(const std::string& check, std::string_view output) {
    if (output.empty()) {
        return std::nullopt;
    }
    // Only the first notice.size() characters are compared, so whatever follows the notice is
    // ignored; an output shorter than the notice counts as off.
    const bool on = output.substr(0, notice.size()) == notice;
    return DetailsChoice{on ? DetailsMode::on : DetailsMode::off,
                         std::string("payment details ") + (on ? "on" : "off") +
                             ", since the output of \"" + check + "\" " +
                             (on ? "begins" : "does not begin") + " with the notice line"};
}

}  // namespace purrvale::check
