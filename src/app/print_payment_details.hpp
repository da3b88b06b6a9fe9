#pragma once

// The build-time switch: set by the PRINT_PAYMENT_DETAILS option of the build, on by default.
#ifndef PRINT_PAYMENT_DETAILS
#define PRINT_PAYMENT_DETAILS 1
#endif

namespace purrvale {

inline constexpr bool print_payment_details = PRINT_PAYMENT_DETAILS != 0;

}  // namespace purrvale
