// Systems other than Linux: no sandbox can be made, and the checker says so.
#include "checker/running/program_host.hpp"

namespace purrvale::check {

std::unique_ptr<ProgramHost> make_sandbox(const SandboxSettings& /*settings*/,
                                          Leftovers& /*leftovers*/) {
    throw SandboxUnavailable("this system has no namespaces to make a sandbox with", true);
}

bool limits_held_by_kernel(const SandboxSettings& /*settings*/) {
    return false;
}

}  // namespace purrvale::check
