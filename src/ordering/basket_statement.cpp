/*
 * Prices a basket of food, litter and toys and writes its statement. price_lines multiplies each
 * quantity by its fixed price in 64 bits, so every product and sum here is exact.
 * basket_fits_in_cents then decides whether the quantities, each line, the first two lines' sum
 * and the total all fit 32 bits. show_basket narrows its total to 32 bits, which is exact only for
 * a basket that passed that check.
 */
#include "ordering/basket_statement.hpp"

#include <limits>

#include "common/money_display.hpp"
#include "common/number_text.hpp"
#include "ordering/order_texts.hpp"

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

// Each product's line amount, in 64 bits so that no quantity can overflow it.
struct LineAmounts {
    std::int64_t food;
    std::int64_t litter;
    std::int64_t toys;

    [[nodiscard]] constexpr std::int64_t total() const { return food + litter + toys; }
};

constexpr LineAmounts price_lines(std::int64_t food, std::int64_t litter, std::int64_t toys) {
    return {food * cat_food_price_cents, litter * cat_litter_price_cents,
            toys * cat_toys_price_cents};
}

}  // namespace

bool basket_fits_in_cents(std::int64_t food, std::int64_t litter, std::int64_t toys) {
    if (!fits_int32(food) || !fits_int32(litter) || !fits_int32(toys)) {
        return false;
    }
    const LineAmounts lines = price_lines(food, litter, toys);
    // The first two lines' sum must fit as well: 6000000 food, 500000 litter and -1000000 toys are
    // refused, as 2100000000 + 110000000 is past the 32-bit maximum though the total, 1810000000,
    // is not.
    return fits_int32(lines.food) && fits_int32(lines.litter) && fits_int32(lines.toys) &&
           fits_int32(lines.food + lines.litter) && fits_int32(lines.total());
}

std::int64_t basket_total_cents(std::int64_t food, std::int64_t litter, std::int64_t toys) {
    return price_lines(food, litter, toys).total();
}

std::int32_t show_basket(ConsoleOutput& out, std::int32_t food, std::int32_t litter,
                         std::int32_t toys) {
    const LineAmounts lines = price_lines(food, litter, toys);
    const std::int64_t total_cents = lines.total();

    out.write(order_texts::statement_heading);
    // The food label ends in the dollar sign and the other two in a blank, all 13 characters long,
    // so the 6-wide amounts line up.
    write_item_line(out, food, " cat food   $", lines.food);
    write_item_line(out, litter, " cat litter  ", lines.litter);
    write_item_line(out, toys, " cat toys    ", lines.toys);
    out.write(order_texts::total_start);
    out.write(money_text(total_cents, 6).view());
    out.write(".\n");
    return static_cast<std::int32_t>(total_cents);
}

}  // namespace purrvale
