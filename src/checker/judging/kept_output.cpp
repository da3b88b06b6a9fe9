#include "checker/judging/kept_output.hpp"

#include <string>

namespace purrvale::check {
namespace {

void cut(std::string& text, std::size_t& left_out, std::size_t kept) {
    if (text.size() > kept) {
        left_out += text.size() - kept;
        text.resize(kept);
        text.shrink_to_fit();
    }
}

}  // namespace

void keep_what_reports_show(RunReport& run, Judgement& judgement) {
    if (!run.out_is_expected && run.out_left_out == 0 && run.out == judgement.expected) {
        run.out_is_expected = true;
        std::string().swap(run.out);
    }
    cut(run.out, run.out_left_out, judgement.expected.size() + kept_beyond_expected);
    cut(run.err, run.err_left_out, kept_errors);
    if (judgement.difference) {
        cut(judgement.difference->expected_line, judgement.difference->expected_line_left_out,
            kept_line);
        cut(judgement.difference->actual_line, judgement.difference->actual_line_left_out,
            kept_line);
    }
}

const std::string& output_of(const RunReport& run, const Judgement& judgement) {
    return run.out_is_expected ? judgement.expected : run.out;
}

}  // namespace purrvale::check
