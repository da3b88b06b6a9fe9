#include "ordering/basket_statement.hpp"

#include <limits>

#include "common/money_display.hpp"
#include "common/number_text.hpp"

namespace purrvale {
namespace {

constexpr bool fits_int32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// "%3d<label>%6.2f\n"
void write_item_line(ConsoleOutput& out, std::int32_t quantity, const char* label,
                     std::int64_t amount_cents) {
    out.write(integer_text(quantity, 3).view());
    out.write(label);
    out.write(money_text(amount_cents, 6).view());
    out.write("\n");
}

}  // namespace

bool basket_fits_in_cents(std::int64_t food, std::int64_t litter, std::int64_t toys) {
    if (!fits_int32(food) || !fits_int32(litter) || !fits_int32(toys)) {
        return false;
    }
    const std::int64_t food_cents = food * cat_food_price_cents;
    const std::int64_t litter_cents = litter * cat_litter_price_cents;
    const std::int64_t toys_cents = toys * cat_toys_price_cents;
    return fits_int32(food_cents) && fits_int32(litter_cents) && fits_int32(toys_cents) &&
           fits_int32(food_cents + litter_cents) &&
           fits_int32(food_cents + litter_cents + toys_cents);
}

std::int32_t show_basket(ConsoleOutput& out, std::int32_t food, std::int32_t litter,
                         std::int32_t toys) {
    const std::int64_t food_cents = std::int64_t{food} * cat_food_price_cents;
    const std::int64_t litter_cents = std::int64_t{litter} * cat_litter_price_cents;
    const std::int64_t toys_cents = std::int64_t{toys} * cat_toys_price_cents;
    const std::int64_t total_cents = food_cents + litter_cents + toys_cents;

    out.write("Your shopping basket contains:\n");
    write_item_line(out, food, " cat food   $", food_cents);
    write_item_line(out, litter, " cat litter  ", litter_cents);
    write_item_line(out, toys, " cat toys    ", toys_cents);
    out.write("Order total is $");
    out.write(money_text(total_cents, 6).view());
    out.write(".\n");
    return static_cast<std::int32_t>(total_cents);
}

}  // namespace purrvale
