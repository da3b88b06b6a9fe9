// Elsewhere: the processors the system reports.
#include <algorithm>
#include <thread>

#include "checker/util/usable_cores.hpp"

namespace purrvale::check {

unsigned usable_cores() {
    return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace purrvale::check
