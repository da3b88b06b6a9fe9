/*
 * Trims a judged run's output, standard error and difference lines to what reports need, and gives
 * the full texts back on demand. keep_what_reports_show runs after judging: it may empty run.out
 * and judgement.expected, and it marks this with out_is_expected and expected_dropped.
 * expected_text and output_text read those marks and rebuild dropped text from the input.
 */
#include "checker/judging/kept_output.hpp"

#include <string>

#include "checker/judging/expected_output.hpp"

namespace purrvale::check {
namespace {

// Adds the dropped byte count to left_out, so a text cut twice keeps its total; shrink_to_fit is
// what hands the memory back.
void cut(std::string& text, std::size_t& left_out, std::size_t kept) {
    if (text.size() > kept) {
        left_out += text.size() - kept;
        text.resize(kept);
        text.shrink_to_fit();
    }
}

}  // namespace

void keep_what_reports_show(RunReport& run, Judgement& judgement) {
    // An output is marked as the expected one only if it was kept whole and matches byte for byte;
    // once marked, run.out stays empty on later calls.
    if (!run.out_is_expected && run.out_left_out == 0 && run.out == judgement.expected) {
        run.out_is_expected = true;
        std::string().swap(run.out);
    }
    cut(run.out, run.out_left_out, judgement.expected.size() + kept_beyond_expected);
    // Expected text is dropped only when the output was marked as equal to it, so output_text can
    // still rebuild both from the input.
    if (judgement.agrees && run.out_is_expected && !judgement.expected_dropped) {
        std::string().swap(judgement.expected);
        judgement.expected_dropped = true;
    }
    cut(run.err, run.err_left_out, kept_errors);
    if (judgement.difference) {
        cut(judgement.difference->expected_line, judgement.difference->expected_line_left_out,
            kept_line);
        cut(judgement.difference->actual_line, judgement.difference->actual_line_left_out,
            kept_line);
    }
}

std::string expected_text(const Judgement& judgement, std::string_view input) {
    if (!judgement.expected_dropped) {
        return judgement.expected;
    }
    return judgement.expected_of == Judgement::Of::visit
               ? expected_output(input, judgement.details_on)
               : output_before_input_ends(input, judgement.details_on);
}

std::string output_text(const RunReport& run, const Judgement& judgement, std::string_view input) {
    return run.out_is_expected ? expected_text(judgement, input) : run.out;
}

}  // namespace purrvale::check
