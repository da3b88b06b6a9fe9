// In the running layer, a judgement is a layer above: this include must not be found.
#include "checker/judging/judgement.hpp"
#include "checker/running/session_run.hpp"
