/*
 * Parses a roster CSV into raw records plus one row for each student. The records are kept so a
 * platform's file can be written back with only its grade cells changed. `read_roster` reads the
 * file whole, splits it with `csv_records` and works out each record's starting line for messages.
 * It then picks the layout from the header: Moodle's columns are tried first, then Canvas's, else
 * the checker's own. The matching reader fills rows, the grade and feedback columns and the
 * maximum, taking the first record as the header.
 */
#include "checker/engine/roster_file.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace purrvale::check {
namespace {

std::size_t column(const std::vector<std::string>& header, const std::string& name) {
    // The first column named exactly name, case and spaces included, or npos.
    const auto found = std::find(header.begin(), header.end(), name);
    return found == header.end() ? std::string::npos
                                 : static_cast<std::size_t>(found - header.begin());
}

std::string cell(const std::vector<std::string>& cells, std::size_t at) {
    // An index past the record, npos included, reads as empty, so a missing column or a short row
    // gives blank cells.
    return at < cells.size() ? cells[at] : std::string();
}

std::string trimmed(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t");
    return start == std::string::npos
               ? std::string()
               : text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

double number_in(const std::string& text) {
    try {
        // Anything stod cannot read, an empty cell included, counts as 0; text after a leading
        // number is ignored.
        return std::stod(text);
    } catch (const std::exception&) {
        return 0;
    }
}

bool blank(const std::vector<std::string>& record) {
    return std::all_of(record.begin(), record.end(),
                       [](const std::string& text) { return trimmed(text).empty(); });
}

// Canvas names an assignment's column "Name (number)"; its own totals have no number.
bool assignment_column(const std::string& name) {
    const std::size_t open = name.rfind(" (");
    // Between the last " (" and the closing bracket there must be at least one character, all
    // digits: "Lab 2 (12345)" qualifies, while "Lab ()" and "Current Score" do not.
    return name.size() > 3 && name.back() == ')' && open != std::string::npos &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(open) + 2, name.end() - 1,
                       [](char c) { return c >= '0' && c <= '9'; }) &&
           open + 3 < name.size();
}

std::runtime_error bad_line(const RosterFile& roster, std::size_t line, const std::string& why) {
    return std::runtime_error(roster.path + ", line " + std::to_string(line) + ": " + why);
}

void read_moodle(RosterFile& roster, const std::vector<std::size_t>& lines) {
    const std::vector<std::string>& header = roster.records.front();
    const std::size_t id_at = column(header, "Identifier");
    const std::size_t name_at = column(header, "Full name");
    const std::size_t maximum_at = column(header, "Maximum Grade");
    roster.grade_column = column(header, "Grade");
    roster.feedback_column = column(header, "Feedback comments");
    for (std::size_t i = 1; i < roster.records.size(); ++i) {
        const std::vector<std::string>& record = roster.records[i];
        if (blank(record)) {
            continue;
        }
        // "Participant 1234": the number is what Moodle's download names each folder by.
        const std::string identifier = cell(record, id_at);
        // The id is everything from the first digit on: "Participant 1234" gives "1234".
        const std::size_t digits = identifier.find_first_of("0123456789");
        if (digits == std::string::npos) {
            throw bad_line(roster, lines[i], "no participant number in \"" + identifier + "\"");
        }
        roster.rows.push_back(
            {i, lines[i], identifier.substr(digits), cell(record, name_at), {}, {}, {}, {}});
        // The largest Maximum Grade over the rows read wins; unreadable cells count as 0.
        roster.maximum = std::max(roster.maximum, number_in(cell(record, maximum_at)));
    }
}

void read_canvas(RosterFile& roster, const std::vector<std::size_t>& lines,
                 const std::string& assignment) {
    const std::vector<std::string>& header = roster.records.front();
    std::vector<std::size_t> assignments;
    for (std::size_t at = 0; at < header.size(); ++at) {
        // With no name given, every assignment column qualifies. A name matches the whole header,
        // or the header before its number, so "Lab 2" picks "Lab 2 (12345)".
        if (assignment_column(header[at]) && (assignment.empty() || header[at] == assignment ||
                                              header[at].rfind(assignment + " (", 0) == 0)) {
            assignments.push_back(at);
        }
    }
    // Exactly one column must remain; otherwise the error lists every assignment column to choose
    // from.
    if (assignments.size() != 1) {
        std::string names;
        for (const std::string& name : header) {
            if (assignment_column(name)) {
                names += (names.empty() ? "" : ", ") + name;
            }
        }
        throw std::runtime_error(
            roster.path + ": " +
            (assignments.empty()
                 ? "no assignment column" +
                       std::string(assignment.empty() ? "" : " named \"" + assignment + "\"")
                 : std::string("more than one assignment column")) +
            "; give --assignment, one of: " + (names.empty() ? "(none)" : names));
    }
    roster.grade_column = assignments.front();
    const std::size_t id_at = column(header, "ID");
    const std::size_t name_at = column(header, "Student");
    for (std::size_t i = 1; i < roster.records.size(); ++i) {
        const std::vector<std::string>& record = roster.records[i];
        const std::string first = trimmed(cell(record, 0));
        // Canvas's own rows: the points possible, a muted or manual posting line.
        if (first == "Points Possible") {
            // The maximum is this row's cell in the chosen column; a later such row overrides it.
            roster.maximum = number_in(cell(record, roster.grade_column));
            continue;
        }
        // Rows with no ID, and the test student's row, are not graded.
        if (blank(record) || trimmed(cell(record, id_at)).empty() || first == "Student, Test") {
            continue;
        }
        roster.rows.push_back(
            {i, lines[i], trimmed(cell(record, id_at)), cell(record, name_at), {}, {}, {}, {}});
    }
}

void read_own(RosterFile& roster, const std::vector<std::size_t>& lines) {
    const std::vector<std::string>& header = roster.records.front();
    const std::size_t id_at = column(header, "id");
    // Only id is required; any other column may be absent, and its cells then read as empty.
    if (id_at == std::string::npos) {
        throw std::runtime_error(roster.path +
                                 ": its first line must name the columns: id, name, and folder "
                                 "or command (or build and run)");
    }
    const std::size_t name_at = column(header, "name");
    const std::size_t folder_at = column(header, "folder");
    const std::size_t command_at = column(header, "command");
    const std::size_t build_at = column(header, "build");
    const std::size_t run_at = column(header, "run");
    for (std::size_t i = 1; i < roster.records.size(); ++i) {
        const std::vector<std::string>& record = roster.records[i];
        if (blank(record)) {
            continue;
        }
        RosterRow row{i,
                      lines[i],
                      trimmed(cell(record, id_at)),
                      cell(record, name_at),
                      trimmed(cell(record, folder_at)),
                      trimmed(cell(record, command_at)),
                      trimmed(cell(record, build_at)),
                      trimmed(cell(record, run_at))};
        // A row with cells but a blank id is an error, unlike a wholly blank row, which is
        // skipped.
        if (row.id.empty()) {
            throw bad_line(roster, lines[i], "no id");
        }
        roster.rows.push_back(row);
    }
}

}  // namespace

std::vector<std::vector<std::string>> csv_records(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record(1);
    bool quoted = false;
    bool any = false;
    std::size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        any = true;
        // Inside quotes a doubled quote is one literal quote; any other quote toggles quoting,
        // even mid-cell: a,"b ""c""",d gives a, b "c" and d.
        if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
            record.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            record.emplace_back();
        } else if (c == '\n' && !quoted) {
            records.push_back(std::move(record));
            record.assign(1, std::string());
            any = false;
        } else if (c != '\r' || quoted) {
            record.back() += c;
        }
    }
    // any is reset at each line end, so a final newline adds no empty record, and empty text gives
    // no records.
    if (any) {
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<std::string> csv_cells(const std::string& line) {
    std::vector<std::vector<std::string>> records = csv_records(line);
    // An empty line gives one empty cell rather than none, so the first cell can always be
    // indexed.
    return records.empty() ? std::vector<std::string>(1) : records.front();
}

RosterFile read_roster(const std::string& path, const std::string& assignment) {
    // Binary mode hands carriage returns to csv_records, which decides where they are dropped.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read the roster " + path);
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    RosterFile roster;
    roster.path = path;
    roster.records = csv_records(text);
    // Every reader takes records.front() as the header, so an empty file stops here.
    if (roster.records.empty()) {
        throw std::runtime_error(path + " is empty: its first line must name the columns");
    }
    // The line each record starts on, counting the lines inside quoted cells.
    std::vector<std::size_t> lines;
    std::size_t line = 1;
    for (const std::vector<std::string>& record : roster.records) {
        lines.push_back(line);
        for (const std::string& text_cell : record) {
            line += static_cast<std::size_t>(std::count(text_cell.begin(), text_cell.end(), '\n'));
        }
        ++line;
    }
    const std::vector<std::string>& header = roster.records.front();
    // Moodle is tested first, so a header with both platforms' columns is read as Moodle.
    if (column(header, "Identifier") != std::string::npos &&
        column(header, "Grade") != std::string::npos) {
        roster.layout = RosterLayout::moodle;
        read_moodle(roster, lines);
    } else if (column(header, "Student") != std::string::npos &&
               column(header, "ID") != std::string::npos) {
        roster.layout = RosterLayout::canvas;
        read_canvas(roster, lines, assignment);
    } else {
        read_own(roster, lines);
    }
    return roster;
}

}  // namespace purrvale::check
