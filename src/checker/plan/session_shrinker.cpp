#include "checker/plan/session_shrinker.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "checker/plan/session_rules.hpp"
#include "common/money_display.hpp"
#include "payment/minimum_payment.hpp"

namespace purrvale::check {
namespace {

using Clock = std::chrono::steady_clock;

// How big a session is: steps first, then anything not plain, then typed characters.
std::tuple<std::size_t, std::size_t, std::size_t, std::int64_t> size_of(const Session& session) {
    std::size_t fancy = session.pause == "\n\n" ? 0 : 1;
    std::int64_t magnitudes = 0;
    for (const Step& step : session.steps) {
        fancy += std::isupper(static_cast<unsigned char>(step.letter)) != 0 ? 1 : 0;
        if (step.kind == StepKind::add || step.kind == StepKind::remove) {
            fancy += std::isupper(static_cast<unsigned char>(step.code)) != 0 ? 1 : 0;
            // No blank between the parts is as far from plain as an odd one.
            fancy += (step.before_code.empty() ? 1U : 0U) + (step.before_amount.empty() ? 1U : 0U);
        }
        for (const std::string* blanks : {&step.before, &step.before_code, &step.before_amount}) {
            fancy += static_cast<std::size_t>(std::count_if(
                blanks->begin(), blanks->end(), [](char c) { return c != '\n' && c != ' '; }));
        }
        if (step.kind == StepKind::add || step.kind == StepKind::remove) {
            magnitudes += std::llabs(amount_value(step.amount).value_or(0));
        }
    }
    return {session.steps.size(), fancy, input_text(session).size(), magnitudes};
}

Step quit_step() {
    Step quit;
    quit.kind = StepKind::quit;
    quit.letter = 'q';
    return quit;
}

Step payment_step(std::string text) {
    Step payment;
    payment.kind = StepKind::payment;
    payment.amount = std::move(text);
    return payment;
}

// After the order changed, the payments may no longer fit its total: the refused ones that
// are still refused stay, and the accepted one stays if it still is accepted; otherwise the
// minimum is paid, or nothing when there is nothing to pay.
std::optional<Session> with_payments_fitted(Session session) {
    if (output_is_fixed(session)) {
        return session;
    }
    const std::optional<OrderEnd> end = order_end(session.steps);
    if (!end) {
        return std::nullopt;
    }
    const std::vector<Step> payments(
        session.steps.begin() + static_cast<std::ptrdiff_t>(end->next_step), session.steps.end());
    session.steps.resize(end->next_step);
    if (end->total > 0) {
        const std::int32_t minimum = minimum_payment(end->total);
        for (const Step& payment : payments) {
            if (payment.kind == StepKind::payment &&
                payment_cents(payment.amount).value_or(minimum) < minimum) {
                session.steps.push_back(payment);
            }
        }
        Step paid = payment_step(std::string(money_text(minimum, 0).view()));
        paid.before = "\n";
        if (!payments.empty() && payments.back().kind == StepKind::payment) {
            session.steps.push_back(payments.back());
            if (output_is_fixed(session)) {
                return session;
            }
            session.steps.pop_back();
        }
        session.steps.push_back(paid);
    }
    if (!output_is_fixed(session)) {
        return std::nullopt;
    }
    return session;
}

// Every smaller session to try, the biggest cuts first.
std::vector<Session> smaller_sessions(const Session& session) {
    std::vector<Session> tried;
    const std::vector<Step>& steps = session.steps;
    // Quit after the first k steps.
    for (std::size_t k = 0; k < steps.size(); ++k) {
        Session cut = session;
        cut.steps.resize(k);
        cut.steps.push_back(quit_step());
        cut.steps.back().before = k == 0 ? "" : "\n";
        tried.push_back(cut);
    }
    // Leave one step out.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Session fewer = session;
        fewer.steps.erase(fewer.steps.begin() + static_cast<std::ptrdiff_t>(i));
        tried.push_back(fewer);
    }
    // Make one step plain: all at once, then its white space, its letter's case, its code and
    // its amount one by one, since the failure may hang on any one of them.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const std::string plain_before = i == 0 ? "" : "\n";
        const char plain_letter =
            step.kind == StepKind::unknown_command
                ? 'x'
                : static_cast<char>(std::tolower(static_cast<unsigned char>(step.letter)));
        const auto changed = [&](auto&& change) {
            Session plainer = session;
            change(plainer.steps[i]);
            tried.push_back(std::move(plainer));
        };
        changed([&](Step& simple) {
            simple.before = plain_before;
            simple.before_code = " ";
            simple.before_amount = " ";
            simple.letter = plain_letter;
        });
        changed([&](Step& simple) { simple.before = plain_before; });
        changed([&](Step& simple) { simple.letter = plain_letter; });
        changed([&](Step& simple) { simple.before_code = " "; });
        changed([&](Step& simple) { simple.before_amount = " "; });
        if (step.kind == StepKind::add || step.kind == StepKind::remove) {
            // Nought, one, then ever closer to the amount, down to one less: the smallest that
            // still fails is found in as many passes as the amount has binary digits.
            const std::int64_t value = amount_value(step.amount).value_or(0);
            const std::int64_t sign = value < 0 ? -1 : 1;
            std::vector<std::int64_t> smaller{0, 1};
            for (std::int64_t cut = value * sign / 2; cut >= 1; cut /= 2) {
                smaller.push_back(value - sign * cut);
            }
            smaller.push_back(value);
            for (const std::int64_t amount : smaller) {
                changed([&](Step& simple) { simple.amount = std::to_string(amount); });
            }
            changed([&](Step& simple) {
                simple.code =
                    static_cast<char>(std::tolower(static_cast<unsigned char>(step.code)));
            });
            changed([&](Step& simple) { simple.code = 'x'; });
        }
        if (step.kind == StepKind::payment) {
            const std::int32_t cents = payment_cents(step.amount).value_or(0);
            changed(
                [&](Step& simple) { simple.amount = std::string(money_text(cents, 0).view()); });
            if (cents % 100 == 0) {
                changed([&](Step& simple) { simple.amount = std::to_string(cents / 100); });
            }
        }
    }
    Session plain_pause = session;
    plain_pause.pause = "\n\n";
    tried.push_back(plain_pause);
    return tried;
}

}  // namespace

std::vector<Session> plainer_sessions(const Session& session) {
    std::vector<Session> plainer;
    for (const Session& candidate : smaller_sessions(session)) {
        std::optional<Session> fitted = with_payments_fitted(candidate);
        if (fitted && size_of(*fitted) < size_of(session)) {
            plainer.push_back(std::move(*fitted));
        }
    }
    return plainer;
}

Shrunk shrink(const Session& failing, const std::function<bool(const Session&)>& fails,
              const ShrinkLimits& limits) {
    Shrunk result{failing, 0, false};
    const auto deadline = Clock::now() + limits.time;
    for (bool smaller_found = true; smaller_found;) {
        smaller_found = false;
        for (const Session& candidate : plainer_sessions(result.session)) {
            if (result.tries >= limits.tries || Clock::now() >= deadline) {
                result.out_of_budget = true;
                return result;
            }
            ++result.tries;
            if (fails(candidate)) {
                result.session = candidate;
                smaller_found = true;
                break;
            }
        }
    }
    return result;
}

}  // namespace purrvale::check
