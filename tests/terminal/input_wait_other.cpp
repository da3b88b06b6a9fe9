/*
 * Reports no input wait for any process, since the system shows none.
 */
#include "input_wait.hpp"

namespace purrvale::testing {

std::optional<InputWait> input_wait(pid_t /*pid*/) {
    return std::nullopt;
}

}  // namespace purrvale::testing
