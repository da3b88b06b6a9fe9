/*
 * Runs the ordering dialogue that fills a three-product basket from console commands. take_order
 * loops reading one non-blank command character, and an add or delete goes through
 * change_quantity. change_quantity reads a code and an amount and commits the change only if the
 * whole basket still passes basket_fits_in_cents. After every command except quit, and unless
 * input ended, the basket statement is written. Checkout succeeds only with no negative quantity,
 * and input ending at any read cancels the order with a total of 0.
 */
#include "ordering/order_dialogue.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "common/char_reader.hpp"
#include "common/integer_reader.hpp"
#include "ordering/basket_statement.hpp"
#include "ordering/order_texts.hpp"

namespace purrvale {
namespace {

using namespace order_texts;  // NOLINT(google-build-using-namespace): its own texts

// Quantities of cat food, cat litter and cat toys, in that order.
using Basket = std::array<std::int32_t, 3>;

enum class Input { available, ended };

// Add (direction +1) or delete (direction -1): the product code and the amount are read before
// the code is looked up, so an unknown code still takes its amount.
Input change_quantity(ConsoleInput& in, ConsoleOutput& out, Basket& basket, std::string_view prompt,
                      std::int64_t direction) {
    out.write(prompt);
    const std::optional<char> code = read_nonblank_char(in);
    if (!code) {
        return Input::ended;
    }
    std::int32_t amount = 0;
    const ReadStatus status = read_integer(in, amount);
    // Only the end of input stops here; a no_number status falls through to the checks below,
    // where no branch changes the basket.
    if (status == ReadStatus::end_of_input) {
        return Input::ended;
    }

    // The code is looked up only now, after the amount has been read, and an unknown code is
    // reported in preference to an out-of-range amount.
    const std::optional<std::size_t> product = product_index(*code);
    if (!product) {
        out.write(unknown_item);
    } else if (status == ReadStatus::out_of_range) {
        out.write(amount_out_of_range);
    } else if (status == ReadStatus::stored) {
        // A 64-bit copy lets the change be tried first: adding 2147483647 food to a quantity of 1
        // gives 2147483648 here, which basket_fits_in_cents refuses instead of it wrapping.
        std::array<std::int64_t, 3> changed{basket[0], basket[1], basket[2]};
        changed[*product] += direction * amount;
        if (basket_fits_in_cents(changed[0], changed[1], changed[2])) {
            basket[*product] = static_cast<std::int32_t>(changed[*product]);
        } else {
            out.write(beyond_limits);
        }
    }
    return Input::available;
}

bool has_negative_quantity(const Basket& basket) {
    return std::any_of(basket.begin(), basket.end(), [](std::int32_t q) { return q < 0; });
}

std::int32_t cancel_order(ConsoleOutput& out) {
    out.write(cancelled);
    return 0;
}

}  // namespace

std::optional<std::size_t> product_index(char code) {
    switch (code) {
        case 'F':
        case 'f':
            return 0;
        case 'L':
        case 'l':
            return 1;
        case 'T':
        case 't':
            return 2;
        default:
            return std::nullopt;
    }
}

std::int32_t take_order(ConsoleInput& in, ConsoleOutput& out) {
    Basket basket{};
    out.write(greeting);
    for (;;) {
        out.write(command_prompt);
        const std::optional<char> command = read_nonblank_char(in);
        if (!command) {
            return cancel_order(out);
        }
        bool finished = false;
        Input input = Input::available;
        switch (*command) {
            case 'A':
            case 'a':
                input = change_quantity(in, out, basket, add_prompt, +1);
                break;
            case 'D':
            case 'd':
                input = change_quantity(in, out, basket, delete_prompt, -1);
                break;
            case 'C':
            case 'c':
                // A refused checkout still falls through to the statement below, and the loop goes
                // on.
                finished = !has_negative_quantity(basket);
                if (!finished) {
                    out.write(negative_quantity);
                }
                break;
            case 'Q':
            case 'q':
                return cancel_order(out);
            default:
                out.write(unknown_command);
                break;
        }
        // Checked after the switch so that running out of input inside an add or delete cancels
        // without writing a statement.
        if (input == Input::ended) {
            return cancel_order(out);
        }
        const std::int32_t total = show_basket(out, basket[0], basket[1], basket[2]);
        if (finished) {
            out.write("\n");
            return total;
        }
    }
}

}  // namespace purrvale
