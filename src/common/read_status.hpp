#pragma once

namespace purrvale {

// What a number read found. A read that does not store leaves its target as it was.
enum class ReadStatus {
    stored,        // a number was read and stored
    no_number,     // a character that cannot begin or complete a number stopped the read
    out_of_range,  // the digits were all taken, but their value does not fit the target
    end_of_input,  // the input ended before a digit was found
};

}  // namespace purrvale
