#pragma once

// A roster as the teacher has it: a CSV of the checker's own (a header naming "id", "name",
// and "folder", "command", "build" or "run"), or a course platform's own file, read as the
// platform writes it so that the grade book can be written back in it:
// - Moodle's grading worksheet ("Identifier" of each row "Participant N", "Full name", "Grade",
//   "Maximum Grade", "Feedback comments"), whose N is in the names of the folders Moodle
//   downloads;
// - Canvas's gradebook export ("Student", "ID", ..., a column for each assignment named
//   "Name (number)", a "Points Possible" row), whose ID is in the names of the files Canvas
//   downloads.
#include <cstddef>
#include <string>
#include <vector>

namespace purrvale::check {

enum class RosterLayout { own, moodle, canvas };

struct RosterRow {
    std::size_t record = 0;  // its place among the file's records
    std::size_t line = 0;    // the line it starts on, for a message
    std::string id;
    std::string name;
    std::string folder;
    std::string command;
    std::string build;
    std::string run;
};

struct RosterFile {
    std::string path;
    RosterLayout layout = RosterLayout::own;
    std::vector<std::vector<std::string>> records;  // every record, the header first
    std::vector<RosterRow> rows;
    // Where a platform's file takes the grade and the feedback, and the assignment's maximum
    // (0: not given); npos where it has no such column.
    std::size_t grade_column = std::string::npos;
    std::size_t feedback_column = std::string::npos;
    double maximum = 0;
};

// Reads a roster. `assignment` names the Canvas column to grade, where the export has more
// than one. Throws std::runtime_error naming the line it cannot read.
RosterFile read_roster(const std::string& path, const std::string& assignment);

// The records of a CSV text: cells with quotes taken off, a quoted cell across lines whole, a
// byte-order mark and "\r\n" line ends passed over.
std::vector<std::vector<std::string>> csv_records(const std::string& text);

// The cells of one CSV line, quotes taken off.
std::vector<std::string> csv_cells(const std::string& line);

}  // namespace purrvale::check
