#pragma once

// The payment plan's fixed texts, as the shop writes them, each in one place: the dialogue and
// the schedule write them, and purrvale-check names them.
#include <string_view>

namespace purrvale::payment_texts {

inline constexpr std::string_view minimum_start = "Minimum monthly payment is $";
inline constexpr std::string_view first_prompt = "How much do you want to pay each month? ";
inline constexpr std::string_view refused_start =
    "I'm sorry, the monthly payment must be at least $";
inline constexpr std::string_view new_value_prompt = "Enter new value for monthly payment: ";
inline constexpr std::string_view no_plan =
    "\nNo monthly payment was given, so no plan was made.\n";
inline constexpr std::string_view total_owed_start =
    "\nTotal amount owed, including interest, is $";
inline constexpr std::string_view payments_start = "You will have to make ";
inline constexpr std::string_view payments_end = " payment(s).\n\n";
inline constexpr std::string_view schedule_start = "interest = ";
inline constexpr std::string_view schedule_principal = ", principle = ";
inline constexpr std::string_view schedule_balance = ", balance = ";

}  // namespace purrvale::payment_texts
