#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "checker/judging/expected_output.hpp"
#include "checker/sessions/session_generator.hpp"
#include "checker/sessions/session_rules.hpp"
#include "checker/sessions/session_shrinker.hpp"

namespace purrvale::check {
namespace {

// The first random session, from `seed` on, for which `wanted` holds.
Session session_where(const std::function<bool(const Session&)>& wanted, std::uint64_t seed = 0) {
    for (;; ++seed) {
        Session session = random_session(seed);
        if (session.steps.size() >= 6 && wanted(session)) {
            return session;
        }
    }
}

bool deletes_litter(const Session& session) {
    return std::any_of(session.steps.begin(), session.steps.end(), [](const Step& step) {
        return step.kind == StepKind::remove && (step.code == 'l' || step.code == 'L');
    });
}

bool refuses_a_payment(const Session& session) {
    return expected_output(input_text(session), true).find("I'm sorry") != std::string::npos;
}

TEST(Shrink, CutsASessionDownToWhatShowsTheFailure) {
    const Session failing = session_where(deletes_litter);
    std::size_t asked = 0;
    const Shrunk shrunk = shrink(failing,
                                 [&](const Session& candidate) {
                                     ++asked;
                                     EXPECT_TRUE(output_is_fixed(candidate))
                                         << input_text(candidate);
                                     return deletes_litter(candidate);
                                 },
                                 {});
    EXPECT_EQ(shrunk.tries, asked);
    EXPECT_FALSE(shrunk.out_of_budget);
    ASSERT_EQ(shrunk.session.steps.size(), 2U) << input_text(shrunk.session);
    EXPECT_EQ(input_text(shrunk.session), "d l 0\nq\n\n");
}

TEST(Shrink, KeepsThePaymentsTheFailureNeeds) {
    const Session failing = session_where(refuses_a_payment);
    const Shrunk shrunk = shrink(failing, refuses_a_payment, {});
    EXPECT_TRUE(output_is_fixed(shrunk.session));
    EXPECT_TRUE(refuses_a_payment(shrunk.session));
    // an order, the checkout, a refused payment and the accepted one
    EXPECT_EQ(shrunk.session.steps.size(), 4U) << input_text(shrunk.session) << "\nfrom:\n"
                                               << input_text(failing);
}

TEST(Shrink, StopsAtItsLimitsAndOtherwiseKeepsWhatItWasGiven) {
    const Session failing = session_where(deletes_litter);
    const Shrunk unchanged = shrink(failing, [](const Session&) { return false; }, {});
    EXPECT_EQ(unchanged.session, failing);
    EXPECT_FALSE(unchanged.out_of_budget);

    ShrinkLimits few;
    few.tries = 3;
    const Shrunk stopped = shrink(
        failing, [](const Session&) { return false; }, few);
    EXPECT_EQ(stopped.tries, 3U);
    EXPECT_TRUE(stopped.out_of_budget);
}

}  // namespace
}  // namespace purrvale::check
