// Random sessions cover what they are meant to: every item of every list the generator picks
// from, every edge total, and orders to those totals without toys.
#include "checker/plan/session_generator.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "checker/plan/session_rules.hpp"

namespace purrvale::check {
namespace {

struct Seen {
    std::set<char> codes;
    std::set<char> letters;
    std::set<char> white_space;
    std::set<char> pause_starts;
    std::set<std::int64_t> totals;
    std::set<std::int64_t> totals_without_toys;
    bool control_command = false;
    bool high_command = false;
    bool high_code = false;
};

Seen seen_in(std::uint64_t sessions) {
    Seen seen;
    for (std::uint64_t seed = 0; seed < sessions; ++seed) {
        const Session session = random_session(seed);
        EXPECT_TRUE(output_is_fixed(session)) << input_text(session);
        std::int64_t toys = 0;
        for (const Step& step : session.steps) {
            for (const std::string* blanks :
                 {&step.before, &step.before_code, &step.before_amount}) {
                seen.white_space.insert(blanks->begin(), blanks->end());
            }
            const auto byte = static_cast<unsigned char>(step.letter);
            if (step.kind == StepKind::unknown_command) {
                seen.control_command = seen.control_command || byte < 0x20 || byte == 0x7f;
                seen.high_command = seen.high_command || byte >= 0x80;
            } else if (step.kind != StepKind::payment) {
                seen.letters.insert(step.letter);
            }
            if (step.kind == StepKind::add || step.kind == StepKind::remove) {
                seen.codes.insert(step.code);
                seen.high_code = seen.high_code || static_cast<unsigned char>(step.code) >= 0x80;
                if (step.code == 't' || step.code == 'T') {
                    const std::int64_t amount = amount_value(step.amount).value_or(0);
                    toys += step.kind == StepKind::add ? amount : -amount;
                }
            }
        }
        if (session.pause != "\n\n") {
            seen.pause_starts.insert(session.pause.front());
        }
        if (const std::optional<OrderEnd> end = order_end(session.steps)) {
            seen.totals.insert(end->total);
            if (toys == 0) {
                seen.totals_without_toys.insert(end->total);
            }
        }
    }
    return seen;
}

TEST(SessionGenerator, EveryItemOfEveryListAndEveryEdgeTotalAppears) {
    const Seen seen = seen_in(20000);
    for (const char code : std::string("fFlLtT")) {
        EXPECT_EQ(seen.codes.count(code), 1U) << code;
    }
    for (const char letter : std::string("aAdDcCqQ")) {
        EXPECT_EQ(seen.letters.count(letter), 1U) << letter;
    }
    for (const char blank : std::string(" \t\n\v\f\r")) {
        EXPECT_EQ(seen.white_space.count(blank), 1U) << static_cast<int>(blank);
    }
    for (const char start : pause_starts) {
        EXPECT_EQ(seen.pause_starts.count(start), 1U) << static_cast<int>(start);
    }
    // Where the minimum changes its rule: the total itself below $3.00, the floor, and 2% of
    // the total rounded either way around $150.00; then long and wide schedules.
    for (const std::int64_t total : {220, 350, 400, 570, 750, 14990, 15000, 15010, 15020, 15030,
                                     15040, 15050, 15070, 46000, 99990, 200000}) {
        EXPECT_EQ(seen.totals.count(total), 1U) << total;
    }
    EXPECT_TRUE(seen.control_command);
    EXPECT_TRUE(seen.high_command);
    EXPECT_TRUE(seen.high_code);
    // Orders built to a total take no toys where food and litter make it up.
    EXPECT_EQ(seen.totals_without_toys.count(15000), 1U);
    EXPECT_EQ(seen.totals_without_toys.count(570), 1U);
}

}  // namespace
}  // namespace purrvale::check
