/*
 * Tests of shrink, which takes a failing random session and a predicate that says whether a
 * candidate still fails, and returns a Shrunk holding the smaller session, the number of tries and
 * whether the limit stopped it. Starting sessions come from random_session by seed: session_where
 * scans seeds upward until one has at least six steps and meets the predicate. The tests check
 * that the result can't be made smaller by any session plainer_sessions gives. They also check
 * that every candidate still has fixed output, and that tries and out_of_budget agree with the
 * limits passed in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "checker/judging/expected_output.hpp"
#include "checker/plan/session_generator.hpp"
#include "checker/plan/session_rules.hpp"
#include "checker/plan/session_shrinker.hpp"

namespace purrvale::check {
namespace {

// The first random session, from `seed` on, for which `wanted` holds.
Session session_where(const std::function<bool(const Session&)>& wanted, std::uint64_t seed = 0) {
    // The loop has no bound and ends only when some seed gives a matching session, so a predicate
    // that no random session can meet hangs the test.
    for (;; ++seed) {
        Session session = random_session(seed);
        // Requiring six steps leaves shrink something to cut, so no test starts from a session
        // that is already minimal.
        if (session.steps.size() >= 6 && wanted(session)) {
            return session;
        }
    }
}

bool deletes_litter(const Session& session) {
    return std::any_of(session.steps.begin(), session.steps.end(), [](const Step& step) {
        // Both cases of the code count, so a delete of 'l' or of 'L' is the failure.
        return step.kind == StepKind::remove && (step.code == 'l' || step.code == 'L');
    });
}

bool refuses_a_payment(const Session& session) {
    return expected_output(input_text(session), true).find("I'm sorry") != std::string::npos;
}

TEST(Shrink, CutsASessionDownToWhatShowsTheFailure) {
    const Session failing = session_where(deletes_litter);
    // Counts the predicate's calls, so that shrunk.tries can be compared with them.
    std::size_t asked = 0;
    const Shrunk shrunk = shrink(failing,
                                 [&](const Session& candidate) {
                                     ++asked;
                                     // The check runs inside the predicate, so every candidate
                                     // shrink tries, and not only the result, must have fixed
                                     // output.
                                     EXPECT_TRUE(output_is_fixed(candidate))
                                         << input_text(candidate);
                                     return deletes_litter(candidate);
                                 },
                                 {});
    // tries is exactly the number of times the predicate was asked.
    EXPECT_EQ(shrunk.tries, asked);
    EXPECT_FALSE(shrunk.out_of_budget);
    ASSERT_EQ(shrunk.session.steps.size(), 2U) << input_text(shrunk.session);
    // One delete of litter with the plainest amount, 0, then the quit: no other step survives.
    EXPECT_EQ(input_text(shrunk.session), "d l 0\nq\n\n");
}

TEST(Shrink, KeepsThePaymentsTheFailureNeeds) {
    const Session failing = session_where(refuses_a_payment);
    // The same predicate both finds the failing session and judges each candidate.
    const Shrunk shrunk = shrink(failing, refuses_a_payment, {});
    EXPECT_TRUE(output_is_fixed(shrunk.session));
    EXPECT_TRUE(refuses_a_payment(shrunk.session));
    // an order, the checkout, a refused payment and the accepted one
    EXPECT_EQ(shrunk.session.steps.size(), 4U) << input_text(shrunk.session) << "\nfrom:\n"
                                               << input_text(failing);
}

bool checks_out_above_50_dollars(const Session& session) {
    // order_end gives nothing for a session whose order has no end, and the predicate is then
    // false.
    const std::optional<OrderEnd> end = order_end(session.steps);
    // total is compared with 5000, so it is in cents: more than $50.00.
    return end && end->total > 5000;
}

bool quits_with_a_capital_q(const Session& session) {
    return std::any_of(session.steps.begin(), session.steps.end(), [](const Step& step) {
        return step.kind == StepKind::quit && step.letter == 'Q';
    });
}

// Wherever shrinking stops, no session one step smaller or plainer fails the same way.
TEST(Shrink, StopsOnlyWhereNothingSmallerOrPlainerFails) {
    const std::vector<std::pair<const char*, std::function<bool(const Session&)>>> failures{
        {"deletes litter", deletes_litter},
        {"refuses a payment", refuses_a_payment},
        {"checks out above $50", checks_out_above_50_dollars}};
    for (const auto& [name, fails] : failures) {
        for (std::uint64_t seed : {0U, 1000U, 2000U}) {
            // Three seeds per failure, so each failure is shrunk from three different starting
            // sessions.
            const Shrunk shrunk = shrink(session_where(fails, seed), fails, {});
            ASSERT_FALSE(shrunk.out_of_budget) << name;
            ASSERT_TRUE(fails(shrunk.session)) << name;
            // No session one step smaller or plainer than the result may still fail, or shrinking
            // stopped too early.
            for (const Session& plainer : plainer_sessions(shrunk.session)) {
                EXPECT_FALSE(fails(plainer)) << name << ": " << input_text(shrunk.session)
                                             << " shrinks further to " << input_text(plainer);
            }
        }
    }
}

// Each part of a step is made plain on its own: the blank before " Q" goes, the capital stays.
TEST(Shrink, MakesEachPartOfAStepPlainOnItsOwn) {
    Session session;
    Step add;
    add.kind = StepKind::add;
    add.letter = 'A';
    add.before = "\t ";
    add.code = 'T';
    add.before_code = "  ";
    add.before_amount = "\t";
    add.amount = "748";
    Step quit;
    quit.kind = StepKind::quit;
    quit.letter = 'Q';
    quit.before = " ";
    session.steps = {add, quit};
    // Only the quit's capital matters: the add goes, the blank before Q is made plain, and "Q" is
    // all that is left.
    const Shrunk shrunk = shrink(session, quits_with_a_capital_q, {});
    EXPECT_EQ(input_text(shrunk.session), "Q\n\n");

    // An amount goes down one at a time at the end, to the smallest that still fails.
    const auto orders_seven_toys = [](const Session& candidate) {
        std::int64_t toys = 0;
        for (const Step& step : candidate.steps) {
            if (step.kind == StepKind::add && (step.code == 't' || step.code == 'T')) {
                // amount_value gives nothing for an amount it can't read, which counts as 0 toys
                // here.
                toys += amount_value(step.amount).value_or(0);
            }
        }
        return toys >= 7;
    };
    // From 748 toys the amount is lowered one at a time to 7, the smallest that still gives toys
    // >= 7, while the letters and blanks are made plain.
    const Shrunk fewer_toys = shrink(session, orders_seven_toys, {});
    EXPECT_EQ(input_text(fewer_toys.session), "a t 7\nq\n\n");
}

TEST(Shrink, StopsAtItsLimitsAndOtherwiseKeepsWhatItWasGiven) {
    const Session failing = session_where(deletes_litter);
    // A predicate that never holds accepts no candidate, so the session comes back equal to the
    // one given, and without running out of budget.
    const Shrunk unchanged = shrink(failing, [](const Session&) { return false; }, {});
    EXPECT_EQ(unchanged.session, failing);
    EXPECT_FALSE(unchanged.out_of_budget);

    // Passing {} gives the default limits; here only tries is cut to 3.
    ShrinkLimits few;
    few.tries = 3;
    const Shrunk stopped = shrink(
        failing, [](const Session&) { return false; }, few);
    // It stops after exactly the three tries allowed and reports that with out_of_budget.
    EXPECT_EQ(stopped.tries, 3U);
    EXPECT_TRUE(stopped.out_of_budget);
}

}  // namespace
}  // namespace purrvale::check
