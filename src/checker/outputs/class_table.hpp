#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "checker/engine/class_check.hpp"

namespace purrvale::check {

// One row of the class table: what a program passed, and its first failing check with the hint.
struct ClassRow {
    std::string id;
    std::string name;
    std::string program;
    std::string points;        // a number: "47.5"
    std::string maximum;       // a number
    std::string named_passed;  // numbers, or empty when it could not be started
    std::string named_total;
    std::string random_agreeing;
    std::string random_total;
    std::string named;   // "41 of 51", or empty when it could not be started
    std::string random;  // "200 of 200"
    std::string first_failure;
    std::string hint;  // or why it could not be started
    std::string seconds;
    std::string seconds_number;  // "2.862"
};

std::vector<ClassRow> class_rows(const std::vector<ProgramResult>& results);

// "first failing check: hint", or the one of them there is.
std::string failure_and_hint(const ClassRow& row);

// The table on the terminal, one program a line, with the seed that repeats it all.
void write_class_table(std::ostream& out, const std::vector<ProgramResult>& results,
                       const CheckOptions& options);

// The same table for a spreadsheet. Cells that a spreadsheet would take for a formula begin
// with a quote, so that a program's name or output never computes anything there.
bool write_class_csv(const std::string& path, const std::vector<ProgramResult>& results);

}  // namespace purrvale::check
