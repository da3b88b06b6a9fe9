// The checker reads whatever a candidate program writes: any output, weighed against the shop's
// for any input, must give a report without crashing. The fuzz input is split at its first zero
// byte into what was typed and what the program wrote. The page's rows of that output must mark
// only bytes of their lines, and hold no markup but the page's own. The whole input, taken as a
// program's name, must be shown with no control character left in it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "checker/judging/expected_output.hpp"
#include "checker/judging/judgement.hpp"
#include "checker/judging/text_difference.hpp"
#include "checker/outputs/html_text.hpp"
#include "checker/outputs/side_by_side.hpp"
#include "checker/util/shown_name.hpp"

namespace {

// The tags html_line writes; once they are taken out, no '<' and no NUL may be left.
bool only_own_markup(std::string html) {
    for (const std::string_view tag :
         {"<i>", "</i>", "<mark>", R"(<mark class="gap">)", "</mark>"}) {
        for (std::size_t at = html.find(tag); at != std::string::npos; at = html.find(tag, at)) {
            html.erase(at, tag.size());
        }
    }
    return html.find('<') == std::string::npos && html.find('\0') == std::string::npos;
}

void check_line(const std::optional<purrvale::check::SideLine>& line) {
    if (!line) {
        return;
    }
    if (line->marked &&
        (line->marked->begin > line->marked->end || line->marked->end > line->text.size())) {
        __builtin_trap();
    }
    if (!only_own_markup(purrvale::check::html_line(line->text, line->marked))) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string name = purrvale::check::shown_name(bytes);
    for (std::size_t at = 0; at < name.size(); ++at) {
        const auto byte = static_cast<unsigned char>(name[at]);
        const bool c1_control = byte == 0xc2 && at + 1 < name.size() &&
                                static_cast<unsigned char>(name[at + 1]) <= 0x9f;
        if (byte < 0x20 || byte == 0x7f || c1_control) {
            __builtin_trap();
        }
    }
    const std::size_t split = bytes.find('\0');
    const std::string_view typed = bytes.substr(0, split);
    purrvale::check::RunReport run;
    run.out =
        split == std::string_view::npos ? std::string() : std::string(bytes.substr(split + 1));
    run.end.exit_status = 0;
    // Output that starts with 0x01 is the shop's own with the rest spliced in, so that the hints
    // meet outputs that differ from the shop's in one place, as most failing ones do.
    if (!run.out.empty() && run.out.front() == '\x01' && run.out.size() >= 3) {
        const std::string shop = purrvale::check::expected_output(typed, true);
        const std::size_t at = shop.empty() ? 0
                                            : (static_cast<unsigned char>(run.out[1]) * 256U +
                                               static_cast<unsigned char>(run.out[2])) %
                                                  shop.size();
        const std::size_t dropped = std::min(shop.size(), at + run.out.size() % 3);
        run.out = shop.substr(0, at) + run.out.substr(3) + shop.substr(dropped);
    }
    for (const auto details :
         {purrvale::check::DetailsMode::on, purrvale::check::DetailsMode::off}) {
        const purrvale::check::Judgement judgement =
            purrvale::check::judge(typed, run, details, std::chrono::milliseconds(2000));
        if (judgement.difference) {
            purrvale::check::context_diff(judgement.expected, run.out, *judgement.difference);
            for (const purrvale::check::SideBySideRow& row :
                 purrvale::check::side_by_side(purrvale::check::diff_around(
                     judgement.expected, run.out, *judgement.difference))) {
                check_line(row.expected);
                check_line(row.actual);
            }
        }
    }
    return 0;
}
