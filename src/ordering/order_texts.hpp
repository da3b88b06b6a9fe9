#pragma once

// The order dialogue's and the basket statement's fixed texts, as the shop writes them, each in
// one place: the dialogue and the statement write them, and purrvale-check names them.
#include <string_view>

namespace purrvale::order_texts {

inline constexpr std::string_view greeting = "Welcome to Purrvale Online.\n";
inline constexpr std::string_view command_prompt =
    "\nEnter A to add to order, D to delete, C to go to checkout, or Q to quit: ";
inline constexpr std::string_view add_prompt =
    "Enter product code: F)ood, L)itter, T)oy and amount to order: ";
inline constexpr std::string_view delete_prompt =
    "Enter product code: F)ood, L)itter, T)oy and amount to delete: ";
inline constexpr std::string_view unknown_command = "Unknown command.  Please try again.\n";
inline constexpr std::string_view unknown_item = "Unknown item, please try again.\n";
inline constexpr std::string_view amount_out_of_range =
    "That amount is out of range, please try again.\n";
inline constexpr std::string_view beyond_limits =
    "That would take the order beyond the shop's limits, please try again.\n";
inline constexpr std::string_view negative_quantity =
    "\nPlease correct your order - one or more item quantities is negative.\n";
inline constexpr std::string_view cancelled =
    "\nOrder cancelled.  Please visit Purrvale again.\n\n";
inline constexpr std::string_view statement_heading = "Your shopping basket contains:\n";
inline constexpr std::string_view total_start = "Order total is $";

}  // namespace purrvale::order_texts
