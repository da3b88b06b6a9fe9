#pragma once

namespace purrvale::check {

// The processors this process may use: those its affinity allows, and no more than its control
// group's share of processor time allows (a container's, a batch job's); at least 1. Not the
// machine's cores, of which a job given one may be told there are 64.
unsigned usable_cores();

}  // namespace purrvale::check
