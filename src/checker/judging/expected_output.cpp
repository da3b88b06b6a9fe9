#include "checker/judging/expected_output.hpp"

#include <algorithm>
#include <optional>

#include "app/visit.hpp"
#include "common/memory_console.hpp"

namespace purrvale::check {
namespace {

// Hands the visit one line per read, as a console does, and notes what was on the screen each
// time the visit had to wait for one: the shop writes out everything before it waits.
class LineByLine final : public ByteSource {
public:
    LineByLine(const std::vector<std::string>& lines, const MemorySink& screen)
        : lines_(lines), screen_(screen) {}

    std::size_t read_some(char* buffer, std::size_t capacity) override {
        if (next_ == lines_.size()) {
            if (!ended_) {
                ended_ = true;
                when_ended_ = screen_.text();
            }
            return 0;
        }
        if (taken_ == 0) {
            seen_.push_back(screen_.text());
        }
        const std::string& line = lines_[next_];
        const std::size_t count = std::min(capacity, line.size() - taken_);
        std::copy_n(line.data() + taken_, count, buffer);
        taken_ += count;
        if (taken_ == line.size()) {
            ++next_;
            taken_ = 0;
        }
        return count;
    }

    std::vector<std::string>& seen() { return seen_; }
    std::optional<std::string> when_ended() const {
        return ended_ ? std::optional<std::string>(when_ended_) : std::nullopt;
    }

private:
    const std::vector<std::string>& lines_;
    const MemorySink& screen_;
    std::size_t next_ = 0;
    std::size_t taken_ = 0;
    std::vector<std::string> seen_;
    bool ended_ = false;
    std::string when_ended_;
};

}  // namespace

std::string expected_output(std::string_view input, bool print_payment_details) {
    MemoryConsole console(input, input.size() + 1);
    run_visit(console.in, console.out, print_payment_details);
    return console.written();
}

ExpectedScreens expected_screens(const std::vector<std::string>& lines,
                                 bool print_payment_details) {
    MemorySink screen;
    LineByLine source(lines, screen);
    ConsoleOutput out(screen);
    ConsoleInput in(source, out);
    run_visit(in, out, print_payment_details);
    out.flush();
    ExpectedScreens screens{std::move(source.seen()), screen.text(),
                            source.when_ended().value_or(screen.text())};
    // A line the visit never waited for (it ended first) finds the final screen.
    screens.before_line.resize(lines.size(), screens.at_end);
    return screens;
}

std::string output_before_input_ends(std::string_view input, bool print_payment_details) {
    return expected_screens({std::string(input)}, print_payment_details).when_input_ended;
}

}  // namespace purrvale::check
