// In the running layer, its own headers and those of the layers below it are found.
#include "checker/model/run_report.hpp"
#include "checker/running/session_run.hpp"
#include "checker/util/seconds_text.hpp"
