#pragma once

#include <string>
#include <string_view>

#include "checker/judging/hints.hpp"

namespace purrvale::check {

// "SIGSEGV (Segmentation fault)".
std::string signal_name(int signal);

// The last lines of standard error, at most a few hundred bytes of them, shown escaped.
std::string last_error_lines(std::string_view err);

// The end of what a run wrote on standard error: its kept end, where more was written than is
// kept of its start.
std::string_view error_ending(const RunReport& run);

// A run that hit a limit of the check: out of time, memory, processes or file size, stopped
// reading, or writing without end; one out of time by what it was seen doing (waiting for
// input, computing, sleeping), and where, once it had written all the shop writes. Empty for a
// run that ended by itself.
std::string hint_for_limit(const RunReport& run, bool wrote_all_the_shop_writes = false);

// How a run ended that ended wrongly by itself: a crash with its signal, an uncaught exception
// with its last line, a failure that the sandbox caused, an exit status other than 0, standard
// error, or processes left behind. Empty for a run that ended well.
std::string how_it_ended(const Failure& failure);

}  // namespace purrvale::check
