// The checker reads whatever a candidate program writes: any output, weighed against the shop's
// for any input, must give a report without crashing. The fuzz input is split at its first zero
// byte into what was typed and what the program wrote.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "checker/judging/judgement.hpp"
#include "checker/judging/text_difference.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\0');
    const std::string_view typed = bytes.substr(0, split);
    purrvale::check::RunReport run;
    run.out =
        split == std::string_view::npos ? std::string() : std::string(bytes.substr(split + 1));
    run.end.exit_status = 0;
    for (const auto details :
         {purrvale::check::DetailsMode::on, purrvale::check::DetailsMode::off}) {
        const purrvale::check::Judgement judgement =
            purrvale::check::judge(typed, run, details, std::chrono::milliseconds(2000));
        if (judgement.difference) {
            purrvale::check::context_diff(judgement.expected, run.out, *judgement.difference);
        }
    }
    return 0;
}
