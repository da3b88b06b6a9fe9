// A roster as the teacher has it, the checker's own or a course platform's: who is checked, who
// is not and is said to be, and the grade book written back in the platform's own form.
#include "checker/engine/class_roster.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "checker/engine/roster_file.hpp"
#include "checker_command.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;
using test_support::contains;
using test_support::read_file;
using test_support::run_checker;
using test_support::scratch_directory;

// Builds a Submission whose id and name are both the folder's own name. The joins below can then
// tell a roster row's id, such as "202", from a folder that kept its fallback id, such as "s1".
Submission folder_submission(const std::string& id, const fs::path& folder) {
    Submission submission;
    submission.id = id;
    submission.name = id;
    submission.folder = folder.string();
    return submission;
}

// Collects the ids in their order, so one EXPECT_EQ checks both which submissions the join kept
// and the order it put them in.
std::vector<std::string> ids(const std::vector<Submission>& submissions) {
    std::vector<std::string> found;
    for (const Submission& submission : submissions) {
        found.push_back(submission.id);
    }
    return found;
}

// Fixture with three empty student folders s1, s2 and s3 under download, plus a teacher folder for
// the roster file. found_ holds their submissions in that order and stands for what a class scan
// found.
class RosterJoin : public ::testing::Test {
protected:
    void SetUp() override {
        // The path is made absolute so the case that names a folder by its full path builds the
        // same string the fixture's folders carry.
        scratch_ = fs::absolute(scratch_directory("roster-join"));
        for (const char* student : {"s1", "s2", "s3"}) {
            fs::create_directories(scratch_ / "download" / student);
            found_.push_back(folder_submission(student, scratch_ / "download" / student));
        }
        fs::create_directories(scratch_ / "teacher");
    }
    void TearDown() override { fs::remove_all(scratch_); }

    // Writes the text as teacher/roster.csv and reads it back with an empty assignment name. Each
    // call overwrites the last roster. teacher is a sibling of download, so "../download/s2" names
    // the same folder from either one.
    RosterFile roster(const std::string& text) const {
        const fs::path path = scratch_ / "teacher" / "roster.csv";
        std::ofstream(path) << text;
        return read_roster(path.string(), "");
    }

    // Joins found_ with the roster against the download folder. Unlisted decides what becomes of
    // folders with no row and rows with no folder, and it defaults to skip.
    RosterClass join(const std::string& text, Unlisted unlisted = Unlisted::skip) const {
        return with_roster(found_, roster(text), (scratch_ / "download").string(), unlisted);
    }

    fs::path scratch_;
    std::vector<Submission> found_;
};

// A roster of some of the class grades those, and lists the rest, whichever way its rows name
// their folders.
TEST_F(RosterJoin, GradesTheRostersStudentsAndListsTheRest) {
    // The same row naming s2 three ways: a bare folder name, a relative path and an absolute path.
    // Each must land on the folder s2.
    for (const std::string& folder : {std::string("s2"), std::string("../download/s2"),
                                      (scratch_ / "download" / "s2").string()}) {
        // The row's id 202 replaces the folder name s2 as the submission's id, and the row's name
        // replaces the folder's name too.
        const RosterClass joined = join("id,name,folder\n202,Bo Chen," + folder + "\n");
        EXPECT_EQ(ids(joined.submissions), std::vector<std::string>{"202"}) << folder;
        EXPECT_EQ(joined.submissions.front().name, "Bo Chen");
        // The two folders no row claims come back in found_'s order, and they are not graded.
        EXPECT_EQ(joined.folders_without_row, (std::vector<std::string>{"s1", "s3"})) << folder;
    }
    // By id, with a row that has nothing handed in.
    const RosterClass by_id = join("id,name\ns3,Cy\n9,Di Eng\n");
    // With no folder column, the row id s3 is matched against the folder named s3.
    EXPECT_EQ(ids(by_id.submissions), std::vector<std::string>{"s3"});
    EXPECT_EQ(by_id.rows_without_folder, std::vector<std::string>{"line 3: 9 Di Eng"});
    // Graded: every folder, and the row with nothing gets nothing.
    const RosterClass graded = join("id,name\ns3,Cy\n9,Di Eng\n", Unlisted::grade);
    // grade keeps every found folder first, in found_'s order, and appends the folderless row 9 as
    // its own submission at the end.
    EXPECT_EQ(ids(graded.submissions), (std::vector<std::string>{"s1", "s2", "s3", "9"}));
    // The appended row has nothing to run, and its missing text gives the reason it gets no
    // points.
    EXPECT_TRUE(contains(graded.submissions.back().missing, "nothing was handed in"));
    // error makes the join throw, and one message names both sides: the folder without a row and
    // the row without a folder.
    try {
        join("id,name\ns3,Cy\n9,Di Eng\n", Unlisted::error);
        // Reached only if the join returned instead of throwing.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(contains(error.what(), "no row for the folder s1")) << error.what();
        EXPECT_TRUE(contains(error.what(), "no folder for line 3: 9 Di Eng")) << error.what();
    }
}

// Folder rows and command rows together, and one student's own build and run.
TEST_F(RosterJoin, MixesFolderRowsCommandRowsAndAStudentsOwnCommands) {
    // Rows may name a folder, a command, or a folder with its own build and run commands. Their
    // cells are split into words as a shell would split them.
    const RosterClass joined = join(
        "id,name,folder,command,build,run\n"
        "1,Ann,s1,,,\n"
        "2,Bo,,'./my shop' --fast,,\n"
        "3,Cy,s3,,make -C {dir} OUT={build},{build}/shop\n");
    // Rows backed by folders come in found_'s order (1 for s1, then 3 for s3). The command row 2
    // is appended after them.
    ASSERT_EQ(ids(joined.submissions), (std::vector<std::string>{"1", "3", "2"}));
    // The single quotes keep "./my shop" as one word, and the quotes themselves are dropped.
    EXPECT_EQ(joined.submissions[2].command, (std::vector<std::string>{"./my shop", "--fast"}));
    // The placeholders {dir} and {build} are kept verbatim in the split words.
    EXPECT_EQ(joined.submissions[1].build,
              (std::vector<std::string>{"make", "-C", "{dir}", "OUT={build}"}));
    EXPECT_EQ(joined.submissions[1].run, std::vector<std::string>{"{build}/shop"});
    // s2 has no row, because row 2 gives a command and no folder.
    EXPECT_EQ(joined.folders_without_row, std::vector<std::string>{"s2"});
}

// Each platform's file, read as the platform writes it.
TEST_F(RosterJoin, PlatformFilesAreReadAsTheyAreWritten) {
    // A worksheet as Moodle writes it: a mark before the header, quoted header cells, and a
    // feedback cell holding a line break inside quotes.
    const RosterFile moodle = roster(
        "\xEF\xBB\xBFIdentifier,\"Full name\",\"Email address\",Status,Grade,\"Maximum Grade\","
        "\"Grade can be changed\",\"Last modified (submission)\",\"Last modified (grade)\","
        "\"Feedback comments\"\n"
        "\"Participant 1234\",\"Ann Lee\",ann@example.org,\"Submitted for grading\",,100.00,"
        "Yes,\"Monday, 7 December 2026, 9:30 AM\",-,\"an old\ncomment\"\n"
        "\"Participant 1240\",\"Bo Chen\",bo@example.org,\"No submission\",,100.00,Yes,-,-,\n");
    // The layout is recognised from the header row alone.
    EXPECT_EQ(moodle.layout, RosterLayout::moodle);
    ASSERT_EQ(moodle.rows.size(), 2U);
    // The id is the number taken from "Participant 1234".
    EXPECT_EQ(moodle.rows[0].id, "1234");
    EXPECT_EQ(moodle.rows[0].name, "Ann Lee");
    EXPECT_EQ(moodle.rows[1].line, 4U);  // after a comment of two lines
    // Column indexes are zero-based. Grade is the fifth header cell, so its index is 4, and
    // Feedback comments is the tenth, so its index is 9.
    EXPECT_EQ(moodle.grade_column, 4U);
    EXPECT_EQ(moodle.feedback_column, 9U);
    // The maximum is read from the rows' Maximum Grade cell, 100.00.
    EXPECT_DOUBLE_EQ(moodle.maximum, 100);

    // An export as Canvas writes it: a Points Possible row under the header, and assignment
    // columns named with a number in parentheses.
    const std::string canvas_text =
        "Student,ID,SIS User ID,SIS Login ID,Section,Shop (40012),Quiz 1 (40013),Current Score\n"
        "    Points Possible,,,,,20.00,5.00,\n"
        "\"Lee, Ann\",5501,A17,alee,Section 1,,4.00,80\n";
    std::ofstream(scratch_ / "teacher" / "canvas.csv") << canvas_text;
    const std::string canvas_path = (scratch_ / "teacher" / "canvas.csv").string();
    // More than one gradable column exists and no assignment name was given, so the reader throws.
    // Given "Shop", it settles on column 5.
    EXPECT_THROW(read_roster(canvas_path, ""), std::runtime_error);  // which assignment?
    const RosterFile canvas = read_roster(canvas_path, "Shop");
    EXPECT_EQ(canvas.layout, RosterLayout::canvas);
    ASSERT_EQ(canvas.rows.size(), 1U);
    EXPECT_EQ(canvas.rows[0].id, "5501");
    // The quoted name with a comma stays one cell, and the id comes from the ID column, not the
    // SIS columns.
    EXPECT_EQ(canvas.rows[0].name, "Lee, Ann");
    EXPECT_EQ(canvas.grade_column, 5U);
    // The Shop column's 20.00 in the Points Possible row becomes the maximum.
    EXPECT_DOUBLE_EQ(canvas.maximum, 20);
}

// Checks several rules of csv_records. The leading mark is passed over. A CRLF inside quotes is
// kept. Doubled quotes become single quotes. An unquoted CRLF ends a record. The final ",\n" is a
// record of two empty cells.
TEST(RosterFile, CsvRecordsKeepQuotedLineEndsAndPassOverTheMark) {
    EXPECT_EQ(csv_records("\xEF\xBB\xBF"
                          "a,\"b\r\nc\",\"say \"\"hi\"\"\"\r\n,\n"),
              (std::vector<std::vector<std::string>>{{"a", "b\r\nc", "say \"hi\""}, {"", ""}}));
    // csv_cells splits a single line, keeping a quoted comma inside its cell.
    EXPECT_EQ(csv_cells("7,\"Lee, Ann\""), (std::vector<std::string>{"7", "Lee, Ann"}));
}

// Moodle, end to end: the download's folders, the worksheet in, the worksheet out graded and
// scaled to the assignment's maximum, every other cell as Moodle wrote it.
TEST(PlatformGradeBooks, MoodlesWorksheetComesBackGraded) {
    // Download folders are named by name, id and a fixed suffix. Ann's folder holds a shop.c that
    // cannot compile. Cy's folder has no row in the worksheet, and Bo's row has no folder.
    const fs::path scratch = scratch_directory("moodle");
    const fs::path download = scratch / "download";
    fs::create_directories(download / "Ann Lee_1234_assignsubmission_file_");
    std::ofstream(download / "Ann Lee_1234_assignsubmission_file_" / "shop.c")
        << "int main(void) { return missing; }\n";
    fs::create_directories(download / "Cy Diaz_1250_assignsubmission_file_");
    const std::string header =
        "Identifier,\"Full name\",\"Email address\",Status,Grade,\"Maximum Grade\",\"Grade can "
        "be changed\",\"Last modified (submission)\",\"Last modified (grade)\",\"Feedback "
        "comments\"\n";
    const std::string bo =
        "\"Participant 1240\",\"Bo Chen\",bo@example.org,\"No submission\",,100.00,Yes,-,-,\n";
    std::ofstream(scratch / "worksheet.csv")
        << header
        << "\"Participant 1234\",\"Ann Lee\",ann@example.org,\"Submitted for grading\",,100.00,"
           "Yes,\"Monday, 7 December 2026, 9:30 AM\",-,\n"
        << bo;
    const std::string graded = (scratch / "graded.csv").string();
    // --grades names the file the graded worksheet is written to.
    const RunReport run =
        run_checker({"--class", download.string(), "--roster", (scratch / "worksheet.csv").string(),
                     "--sessions", "2", "--grades", graded});
    // The exit status is 1 because Ann's program does not build.
    EXPECT_EQ(run.end.exit_status, 1) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "Folders the roster has no row for, not graded:\n  Cy Diaz_1250"))
        << run.out;
    EXPECT_TRUE(contains(run.out,
                         "Roster rows with no folder in the class, not graded:\n"
                         "  line 3: 1240 Bo Chen"))
        << run.out;
    // The header comes back unquoted. Cells are quoted only where they need it, as the date with
    // its commas shows.
    const std::string book = read_file(graded);
    EXPECT_EQ(book.substr(0, book.find('\n') + 1),
              "Identifier,Full name,Email address,Status,Grade,Maximum Grade,Grade can be "
              "changed,Last modified (submission),Last modified (grade),Feedback comments\n");
    // Ann gets 0.00 against the unchanged 100.00 maximum, and her feedback cell opens with the
    // build error's file and line.
    EXPECT_TRUE(contains(book,
                         "Participant 1234,Ann Lee,ann@example.org,Submitted for "
                         "grading,0.00,100.00,Yes,\"Monday, 7 December 2026, 9:30 AM\",-,"
                         "does not build: shop.c:1:"))
        << book;
    // A student not checked is left as the worksheet had them.
    EXPECT_TRUE(
        contains(book, "Participant 1240,Bo Chen,bo@example.org,No submission,,100.00,Yes,-,-,\n"))
        << book;
    fs::remove_all(scratch);
}

// Canvas, end to end: its files side by side, each named by its student's id, the export in,
// the export out with the assignment's column filled and scaled to its points possible.
TEST(PlatformGradeBooks, CanvassExportComesBackGraded) {
    // Canvas puts every file in one flat folder. The 5501 and 5502 inside each file name match the
    // export's ID column, and the "late" in Bo's name does not stop the match.
    const fs::path scratch = scratch_directory("canvas");
    const fs::path download = scratch / "submissions";
    fs::create_directories(download);
    // Ann's file is the candidate source, which agrees everywhere. Bo's file uses an undeclared x
    // and cannot build.
    std::ofstream(download / "leeann_5501_90001_shop.cpp") << read_file(PURRVALE_CANDIDATE_SOURCE);
    std::ofstream(download / "chenbo_late_5502_90002_shop.c") << "int main(void) { return x; }\n";
    std::ofstream(scratch / "export.csv")
        << "Student,ID,SIS User ID,SIS Login ID,Section,Purrvale shop (40012),Current Score\n"
           "    Points Possible,,,,,20.00,\n"
           "\"Lee, Ann\",5501,A17,alee,Section 1,,\n"
           "\"Chen, Bo\",5502,A18,bchen,Section 1,,\n";
    const std::string graded = (scratch / "graded.csv").string();
    const RunReport run =
        run_checker({"--class", download.string(), "--roster", (scratch / "export.csv").string(),
                     "--sessions", "2", "--grades", graded});
    // The exit status is 1 because of Bo.
    EXPECT_EQ(run.end.exit_status, 1) << run.out << run.err;
    // Every cell except the assignment's is written back as read, the Points Possible row
    // included. Full marks become 20.00 and a failed build becomes 0.00.
    EXPECT_EQ(read_file(graded),
              "Student,ID,SIS User ID,SIS Login ID,Section,Purrvale shop (40012),Current Score\n"
              "    Points Possible,,,,,20.00,\n"
              "\"Lee, Ann\",5501,A17,alee,Section 1,20.00,\n"
              "\"Chen, Bo\",5502,A18,bchen,Section 1,0.00,\n");
    fs::remove_all(scratch);
}

// --scale: the grade book's maximum, whatever the checks' points add up to.
TEST(PlatformGradeBooks, PointsAreScaledToTheAssignmentsMaximum) {
    const fs::path scratch = scratch_directory("scale");
    fs::create_directories(scratch);
    // A command row runs the program directly, without any folder.
    std::ofstream(scratch / "roster.csv")
        << "id,name,command\n7,Cy," << PURRVALE_DETAILS_ON << "\n";
    const std::string grades = (scratch / "grades.csv").string();
    const RunReport run = run_checker({"--roster", (scratch / "roster.csv").string(), "--sessions",
                                       "2", "--scale", "100", "--grades", grades});
    EXPECT_EQ(run.end.exit_status, 0) << run.out << run.err;
    // The raw points, 63 of 63, are scaled to the --scale value, so the grades row shows score 100
    // of 100 with a quoted id and name.
    EXPECT_TRUE(contains(read_file(grades), "\"7\",\"Cy\",100,100,\"all agree\"\n"))
        << read_file(grades);
    // Off a terminal, a line for each student as they end; the points are the checks' own.
    EXPECT_TRUE(contains(run.err, "checked 1 of 1: 7 Cy, 63 of 63 points\n")) << run.err;
    fs::remove_all(scratch);
}

}  // namespace
}  // namespace purrvale::check
