/*
 * Produces random customer sessions. Generator picks a layout and an order of add, delete, unknown
 * and checkout steps, keeping quantities in basket_ in the order food, litter, toys. It then ends
 * with a quit, or a checkout followed by payments for the total, and finally adjusts the blanks
 * between steps. Every recorded amount is the one applied to basket_. random_session seeds a fresh
 * Generator through mixed and retries with other seeds until output_is_fixed accepts the session.
 */
#include "checker/plan/session_generator.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "checker/plan/session_rules.hpp"
#include "common/money_display.hpp"
#include "ordering/basket_statement.hpp"
#include "payment/minimum_payment.hpp"

namespace purrvale::check {
namespace {

using Basket = std::array<std::int64_t, 3>;

// The six characters that isspace counts in the C locale; any other byte is a command or code
// character.
constexpr std::string_view white_space = " \t\n\v\f\r";
// Lower case sits at even positions, so product_codes[product * 2] gives basket index 0 'f', 1
// 'l', 2 't'.
constexpr std::string_view product_codes = "fFlLtT";
// Line buffers of common sizes: a reader that cuts a line at one loses what lies across it.
constexpr std::array<std::size_t, 6> buffer_sizes{80, 100, 128, 256, 1024, 4096};

enum class Layout {
    lines,     // each answer on a line of its own
    one_line,  // several answers on one line
    wild,      // white space of every kind, and none where none is needed
};

// session_ and basket_ only accumulate, so each session needs a fresh Generator, as random_session
// makes one per attempt.
class Generator {
public:
    // The forms of payments with an exponent come from a stream of their own, so that the
    // sessions of a seed are otherwise the same as without them.
    explicit Generator(std::uint64_t seed)
        : random_(seed), exponents_(seed ^ 0x9e3779b97f4a7c15ULL) {}

    Session session();

private:
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

    template <typename T>
    T between(T low, T high) {
        return std::uniform_int_distribution<T>(low, high)(random_);
    }

    // `from` must not be empty, since its size minus one is the upper bound.
    char pick(std::string_view from) { return from[between<std::size_t>(0, from.size() - 1)]; }

    char mark() { return std::bernoulli_distribution(0.5)(exponents_) ? 'e' : 'E'; }

    char either_case(char lower) {
        // Expects a lower-case letter; 'c' becomes 'C' three times in ten.
        return chance(0.3) ? static_cast<char>(lower - 'a' + 'A') : lower;
    }

    // Any character but white space and `excluded`: printable mostly, but every byte may come,
    // NUL more often, since a reader of C strings stops at it.
    char other_character_except(std::string_view excluded) {
        if (chance(0.1) && excluded.find('\0') == std::string_view::npos) {
            return '\0';
        }
        for (;;) {
            // Six draws in ten come from '!' to '~', which leaves out the space; the rest are any
            // byte. The loop retries until the character is neither white space nor excluded,
            // which most bytes pass.
            const char c = chance(0.6) ? static_cast<char>(between<int>('!', '~'))
                                       : static_cast<char>(between<int>(0, 255));
            if (white_space.find(c) == std::string_view::npos &&
                excluded.find(c) == std::string_view::npos) {
                return c;
            }
        }
    }

    std::string blanks(bool may_be_empty);
    // In the wild layout the parts may run together, as in "af2"; otherwise they are separated by
    // one space.
    std::string between_parts() { return layout_ == Layout::wild ? blanks(true) : " "; }
    std::string before_step(bool first);

    std::string amount_text(std::int64_t value);
    std::int64_t random_amount();
    std::string payment_text(std::int32_t cents);

    void add_change(StepKind kind, char code, std::int64_t amount);
    void add_random_order_step();
    void reach_total(std::int64_t total);
    void clear_negatives();
    void add_payments(std::int32_t total);
    void keep_apart();
    void cross_a_buffer_edge();

    std::mt19937_64 random_;
    std::mt19937_64 exponents_;
    Layout layout_ = Layout::lines;
    Session session_;
    Basket basket_{};
};

std::string Generator::blanks(bool may_be_empty) {
    // One to three characters, or none when allowed; each is any of the six blanks half the time,
    // and otherwise a line feed or a space with equal odds.
    const auto count = between<std::size_t>(may_be_empty ? 0 : 1, 3);
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += chance(0.5) ? pick(white_space) : (chance(0.5) ? '\n' : ' ');
    }
    return text;
}

std::string Generator::before_step(bool first) {
    switch (layout_) {
        case Layout::lines:
            // In these layouts the first step starts with no blanks; in the lines layout each
            // later step starts a new line, after an empty line one time in ten.
            return first ? "" : (chance(0.1) ? "\n\n" : "\n");
        case Layout::one_line:
            return first ? "" : " ";
        case Layout::wild:
            return blanks(true);
    }
    return {};
}

std::string Generator::amount_text(std::int64_t value) {
    // -7 with two padding zeros becomes "-007"; a plus sign appears only on values of zero or
    // more.
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (chance(0.1)) {
        digits.insert(0, between<std::size_t>(1, 2), '0');
    }
    if (value < 0) {
        return "-" + digits;
    }
    return chance(0.08) ? "+" + digits : digits;
}

std::int64_t Generator::random_amount() {
    // Three amounts in four are 0 to 20, and the rest are 21 to 999 or 1000 to 2000000; 15% of all
    // are negated, so zero and negative amounts both occur.
    auto magnitude = between<std::int64_t>(0, 20);
    if (chance(0.25)) {
        magnitude =
            chance(0.7) ? between<std::int64_t>(21, 999) : between<std::int64_t>(1000, 2000000);
    }
    return chance(0.15) ? -magnitude : magnitude;
}

// A payment of exactly `cents` in one of the ways the rules read alike: "9.20", "9.2", "+009.20",
// ".5", "5.", with digits below a cent that are cut ("9.2049"), or with an exponent ("920e-2",
// "0.092E2", "9.2e+0"), or an exponent mark with no digits, which counts as none ("9.20e").
std::string Generator::payment_text(std::int32_t cents) {
    if (std::bernoulli_distribution(0.12)(exponents_)) {
        const std::int64_t magnitude = cents < 0 ? -std::int64_t{cents} : cents;
        const std::string digits = std::to_string(magnitude);
        std::string text;
        // For 920 cents, case 0 gives "920e-2" and case 1 gives "0.920e1", whose exponent is the
        // digit count minus two. Cases 2 and 3 put a mark after money_text's form, followed by
        // "+0", "+" or nothing.
        switch (std::uniform_int_distribution<int>(0, 3)(exponents_)) {
            case 0:
                text = digits + mark() + "-2";
                break;
            case 1:
                text =
                    "0." + digits + mark() + std::to_string(static_cast<long>(digits.size()) - 2);
                break;
            case 2:
                text = std::string(money_text(magnitude, 0).view()) + mark() + "+0";
                break;
            default:
                text = std::string(money_text(magnitude, 0).view()) + mark() +
                       (std::bernoulli_distribution(0.5)(exponents_) ? "" : "+");
                break;
        }
        text.insert(0, cents < 0 ? "-" : "");
        // A form is used only if payment_cents reads it back as `cents`; otherwise the plain path
        // below builds one from random_.
        if (payment_cents(text) == cents) {
            return text;
        }
    }
    const std::int64_t magnitude = cents < 0 ? -std::int64_t{cents} : cents;
    std::string dollars = std::to_string(magnitude / 100);
    // The two cent digits: 920 gives dollars "9" and decimals "20", and 5 gives "0" and "05".
    std::string decimals{static_cast<char>('0' + magnitude % 100 / 10),
                         static_cast<char>('0' + magnitude % 10)};
    if (chance(0.3)) {
        while (!decimals.empty() && decimals.back() == '0') {
            decimals.pop_back();
        }
    }
    // Digits below a cent are added only after two full decimals, turning "20" into "204" or
    // "2049".
    if (chance(0.15) && decimals.size() == 2) {
        decimals += static_cast<char>(between<int>('0', '9'));
        if (chance(0.5)) {
            decimals += static_cast<char>(between<int>('0', '9'));
        }
    }
    // Dollars are dropped only when they are "0" and decimals remain, giving ".5"; otherwise one
    // or two leading zeros may be added, as in "009.20".
    if (dollars == "0" && !decimals.empty() && chance(0.3)) {
        dollars.clear();
    } else if (chance(0.1)) {
        dollars.insert(0, between<std::size_t>(1, 2), '0');
    }
    std::string text = dollars;
    if (!decimals.empty() || (chance(0.1) && !dollars.empty())) {
        text += "." + decimals;
    }
    if (cents < 0) {
        text.insert(0, "-");
    } else if (chance(0.08)) {
        text.insert(0, "+");
    }
    // A form of too many digits falls back to the plain one.
    if (payment_cents(text) != cents) {
        text = std::string(money_text(cents, 0).view());
    }
    return text;
}

void Generator::add_change(StepKind kind, char code, std::int64_t amount) {
    Step step;
    step.kind = kind;
    step.before = before_step(session_.steps.empty());
    step.letter = either_case(kind == StepKind::add ? 'a' : 'd');
    step.before_code = between_parts();
    step.code = code;
    // In the lines layout the amount sometimes goes on a line of its own, as in "a f\n3".
    step.before_amount = layout_ == Layout::lines && chance(0.1) ? "\n" : between_parts();
    step.amount = amount_text(amount);
    session_.steps.push_back(step);
}

void Generator::add_random_order_step() {
    // Out of 100: 0-11 gives an unknown command character, and 12-19 gives a checkout while some
    // quantity is negative, otherwise those rolls fall through to add; rolls below 72 add, and 72
    // and above delete.
    const int roll = between<int>(0, 99);
    const bool any_negative =
        std::any_of(basket_.begin(), basket_.end(), [](std::int64_t q) { return q < 0; });
    if (roll < 12) {
        Step step;
        step.before = before_step(session_.steps.empty());
        step.letter = other_character_except("aAdDcCqQ");
        session_.steps.push_back(step);
        return;
    }
    if (roll < 20 && any_negative) {
        Step step;
        step.kind = StepKind::checkout;
        step.before = before_step(session_.steps.empty());
        step.letter = either_case('c');
        session_.steps.push_back(step);
        return;
    }
    const StepKind kind = roll < 72 ? StepKind::add : StepKind::remove;
    // With an unknown product code the step is typed, but basket_ stays as it is.
    if (chance(0.12)) {
        add_change(kind, other_character_except(product_codes), random_amount());
        return;
    }
    const auto product = between<std::size_t>(0, 2);
    std::int64_t amount = random_amount();
    // An amount the basket cannot take is cut by a factor of 100 up to three times, then set to 0,
    // which leaves the basket unchanged: 2000000 becomes 20000, then 200, 2 and 0.
    for (int attempt = 0;; ++attempt) {
        Basket changed = basket_;
        changed[product] += kind == StepKind::add ? amount : -amount;
        if (basket_fits_in_cents(changed[0], changed[1], changed[2])) {
            basket_ = changed;
            break;
        }
        amount = attempt < 3 ? amount / 100 : 0;
    }
    add_change(kind, either_case(product_codes[product * 2]), amount);
}

// Adds what brings a basket of nothing negative to exactly `total`, when some basket can.
void Generator::reach_total(std::int64_t total) {
    // Runs at the start of session() on an all-zero basket, so wanted is the total itself.
    const std::int64_t wanted = total - basket_total_cents(basket_[0], basket_[1], basket_[2]);
    // Tries each number of toys, then 0 to 40 food, and fills the rest with litter when its price
    // divides it. The first fit wins, so the fewest toys and then the fewest food. If nothing
    // fits, or wanted is negative, no step is added.
    for (std::int64_t toys = 0; wanted >= 0 && toys * cat_toys_price_cents <= wanted; ++toys) {
        for (std::int64_t food = 0; food <= 40; ++food) {
            const std::int64_t rest =
                wanted - toys * cat_toys_price_cents - food * cat_food_price_cents;
            if (rest < 0) {
                break;
            }
            if (rest % cat_litter_price_cents == 0) {
                const Basket adds{food, rest / cat_litter_price_cents, toys};
                for (std::size_t product = 0; product < adds.size(); ++product) {
                    if (adds[product] != 0) {
                        basket_[product] += adds[product];
                        add_change(StepKind::add, either_case(product_codes[product * 2]),
                                   adds[product]);
                    }
                }
                return;
            }
        }
    }
}

void Generator::clear_negatives() {
    for (std::size_t product = 0; product < basket_.size(); ++product) {
        if (basket_[product] < 0) {
            // Raises a negative quantity to between 0 and 3: -3 takes an add of 3 to 6.
            const std::int64_t amount = -basket_[product] + between<std::int64_t>(0, 3);
            basket_[product] += amount;
            add_change(StepKind::add, either_case(product_codes[product * 2]), amount);
        }
    }
}

void Generator::add_payments(std::int32_t total) {
    const std::int32_t minimum = minimum_payment(total);
    const auto add = [&](std::int32_t cents, bool first) {
        Step step;
        step.kind = StepKind::payment;
        // Only the first payment may follow the checkout letter with no blanks, one time in ten;
        // later ones take before_step's blanks.
        step.before = first ? (chance(0.1) ? "" : before_step(false)) : before_step(false);
        step.amount = payment_text(cents);
        session_.steps.push_back(step);
    };
    // Half the sessions first type 1 to 3 refused payments: zero, a negative of up to 100000
    // cents, one cent below the minimum, or any amount under it.
    const int refused = chance(0.5) ? 0 : between<int>(1, 3);
    for (int i = 0; i < refused; ++i) {
        const int roll = between<int>(0, 3);
        const std::int32_t cents = roll == 0   ? 0
                                   : roll == 1 ? -between<std::int32_t>(1, 100000)
                                   : roll == 2 ? minimum - 1
                                               : between<std::int32_t>(0, minimum - 1);
        add(cents, i == 0);
    }
    // Rolls 0-2 pay the minimum, 3-5 up to 500 cents more, 6-8 from the minimum up to the total,
    // and 9 one to three times the total, capped at 2000000000.
    std::int32_t payment = minimum;
    const int roll = between<int>(0, 9);
    if (roll >= 3 && roll < 6) {
        payment = minimum + between<std::int32_t>(1, 500);
    } else if (roll >= 6 && roll < 9) {
        payment = between<std::int32_t>(minimum, std::max(minimum, total));
    } else if (roll == 9) {
        payment = static_cast<std::int32_t>(
            std::min<std::int64_t>(std::int64_t{total} * between<int>(1, 3), 2000000000));
    }
    if (total_owed(total, payment) > std::numeric_limits<std::int32_t>::max()) {
        payment = total;  // repaid at once: the total owed is the total itself
    }
    add(payment, refused == 0);
}

// The first character after a number must not continue it.
void Generator::keep_apart() {
    std::vector<Step>& steps = session_.steps;
    // A number followed directly by a digit would run on, as "a f 3" then "5" would read as 35, so
    // a space goes between them; after a payment the space goes before whatever step follows.
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        const bool after_number = steps[i].kind == StepKind::add ||
                                  steps[i].kind == StepKind::remove ||
                                  steps[i].kind == StepKind::payment;
        if (after_number && steps[i + 1].before.empty()) {
            const char next = first_character(steps[i + 1]);
            if ((next >= '0' && next <= '9') || steps[i].kind == StepKind::payment) {
                steps[i + 1].before = " ";
            }
        }
    }
}

// Pads one step with blanks so that its amount or product code begins just before the end of a
// line buffer of a common size: a number, or the code, lies across the cut.
void Generator::cross_a_buffer_edge() {
    std::vector<std::size_t> with_parts;
    // Only add, delete and payment steps have a code or an amount to place.
    for (std::size_t i = 0; i < session_.steps.size(); ++i) {
        const StepKind kind = session_.steps[i].kind;
        if (kind == StepKind::add || kind == StepKind::remove || kind == StepKind::payment) {
            with_parts.push_back(i);
        }
    }
    if (with_parts.empty()) {
        return;
    }
    const std::size_t i = with_parts[between<std::size_t>(0, with_parts.size() - 1)];
    Session before;
    before.steps.assign(session_.steps.begin(),
                        session_.steps.begin() + static_cast<std::ptrdiff_t>(i));
    before.pause.clear();
    // The exact input up to the chosen step, with no pause, used to measure where the part will
    // fall.
    std::string typed = input_text(before);
    Step& step = session_.steps[i];
    // Three add or delete steps in ten place the product code at the edge instead of the amount;
    // padded points at the blanks just before the chosen part.
    const bool code = step.kind != StepKind::payment && chance(0.3);
    std::string* padded = &step.before;
    std::size_t part_length = step.amount.size();
    typed += step.before;
    if (step.kind != StepKind::payment) {
        typed += std::string(1, step.letter) + step.before_code;
        padded = &step.before_code;
        part_length = 1;
        if (!code) {
            typed += std::string(1, step.code) + step.before_amount;
            padded = &step.before_amount;
            part_length = step.amount.size();
        }
    }
    // Only a line feed starts a new line for this count; column is how many characters the current
    // line already holds, which is the 0-based position of the part.
    const std::size_t line_start =
        typed.rfind('\n') == std::string::npos ? 0 : typed.rfind('\n') + 1;
    const std::size_t column = typed.size() - line_start;
    const std::size_t size = buffer_sizes[between<std::size_t>(0, buffer_sizes.size() - 1)];
    // The part's first character is the buffer's last, or up to two before it.
    const std::size_t start =
        size - between<std::size_t>(1, std::clamp<std::size_t>(part_length, 1, 3));
    // With buffer 80 and amount "20", start is 79 or 78, so a column of 5 gets 74 or 73 spaces; a
    // column already past start is left as it is.
    if (start > column) {
        padded->append(start - column, ' ');
    }
}

Session Generator::session() {
    // The lines layout is chosen 55 times in 100, and otherwise one_line or wild with equal odds.
    layout_ = static_cast<Layout>(between<int>(0, 99) < 55 ? 0 : between<int>(1, 2));
    const bool quits = chance(0.3);
    // A quarter of the sessions that check out aim at one of edge_totals instead of taking random
    // steps; the others take no steps, 1 to 6, or 1 to 14.
    if (!quits && chance(0.25)) {
        reach_total(edge_totals[between<std::size_t>(0, edge_totals.size() - 1)]);
    } else {
        const int steps = chance(0.2) ? 0 : between<int>(1, chance(0.8) ? 6 : 14);
        for (int i = 0; i < steps; ++i) {
            add_random_order_step();
        }
    }
    // Quitting sessions may keep negative quantities, while checkouts first bring them to zero or
    // more.
    if (!quits) {
        clear_negatives();
    }
    Step ending;
    ending.kind = quits ? StepKind::quit : StepKind::checkout;
    ending.before = before_step(session_.steps.empty());
    ending.letter = either_case(quits ? 'q' : 'c');
    session_.steps.push_back(ending);
    const std::int64_t total = basket_total_cents(basket_[0], basket_[1], basket_[2]);
    if (!quits && total > 0) {
        add_payments(static_cast<std::int32_t>(total));
    }
    // keep_apart runs before cross_a_buffer_edge, whose column count needs the final blanks of
    // every earlier step; the padding only adds spaces, so it keeps the separation.
    keep_apart();
    if (chance(0.2)) {
        cross_a_buffer_edge();
    }
    if (chance(0.2)) {
        // One time in five the pause reads one character from pause_starts and a line feed instead
        // of two line feeds.
        session_.pause = std::string(1, pick(pause_starts)) + "\n";
    }
    return session_;
}

// splitmix64: seeds that differ by one give unrelated sessions.
std::uint64_t mixed(std::uint64_t seed) {
    seed += 0x9e3779b97f4a7c15ULL;
    seed = (seed ^ (seed >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    seed = (seed ^ (seed >> 27U)) * 0x94d049bb133111ebULL;
    return seed ^ (seed >> 31U);
}

}  // namespace

Session random_session(std::uint64_t seed) {
    for (std::uint64_t attempt = 0;; ++attempt) {
        // Each retry passes a different value through mixed, so a rejected session is replaced by
        // an unrelated one; the loop ends only when output_is_fixed accepts.
        Session session = Generator(mixed(seed + attempt * 0x100000001ULL)).session();
        if (output_is_fixed(session)) {
            return session;
        }
    }
}

}  // namespace purrvale::check
