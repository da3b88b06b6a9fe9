// A class as a course platform downloads it: one folder per student, each built from its
// sources in the sandbox, checked, given points, and handed its own report, which holds nothing
// of a classmate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "checker/engine/class_roster.hpp"
#include "checker/engine/file_versions.hpp"
#include "checker/engine/points.hpp"
#include "checker/engine/submission_build.hpp"
#include "checker/engine/submission_language.hpp"
#include "checker_command.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;
using test_support::contains;
using test_support::read_file;
using test_support::run_checker;
using test_support::scratch_directory;

// The path of a source that earns full points when handed in unchanged; the tests below read it
// and hand it in as is, with a define put before it, or inside an archive.
const std::string student_source = PURRVALE_CANDIDATE_SOURCE;

// One hand-in as the platform lays it out. folder is the platform's folder name, from which
// --id-pattern draws the id. id and name are what reports and the grade book are expected to show.
// file and text are the one source written into the folder.
struct Student {
    std::string folder;
    std::string id;
    std::string name;
    std::string file;
    std::string text;
};

// Creates the student's folder and writes the single source into it, truncating any file of that
// name. The temporary stream is destroyed at the end of the statement, so the text is flushed
// before the checker runs.
void hand_in(const fs::path& class_folder, const Student& student) {
    fs::create_directories(class_folder / student.folder);
    std::ofstream(class_folder / student.folder / student.file) << student.text;
}

// Runs a whole class through one checker call and then inspects every output: the class JSON, the
// grade book, each student's three report files, and the class page.
TEST(ClassFolder, EachSubmissionIsBuiltCheckedGivenPointsAndItsOwnReport) {
    const fs::path scratch = scratch_directory("class-folder");
    const fs::path class_folder = scratch / "download";
    const std::string source = read_file(student_source);
    // Three outcomes, one per student. Ann's source agrees everywhere, Bo's carries a define that
    // makes it fail some checks, and Di's C refers to an undeclared name, so it never builds. That
    // is why "Built 2 of 3" and exit status 1 are expected.
    const std::vector<Student> students{
        {"Ann Lee_1001_assignsubmission_file_", "1001", "Ann Lee", "shop.cpp", source},
        {"Bo Chen_1002_assignsubmission_file_", "1002", "Bo Chen", "shop.cpp",
         "#define FAULT_NARROW_AMOUNTS\n" + source},
        {"Di Eng_1004_assignsubmission_file_", "1004", "Di Eng", "shop.c",
         "int main(void) { return missing; }\n"}};
    for (const Student& student : students) {
        hand_in(class_folder, student);
    }
    // The line starting with '#' is a comment. The second line gives the typical visit 5 points
    // instead of 1, which is where the "+ 4" in the maximum below comes from.
    std::ofstream(scratch / "points.txt")
        << "# the typical visit counts most\nthe typical visit,5\n";
    const fs::path reports = scratch / "reports";
    const std::string grades = (scratch / "grades.csv").string();
    const std::string json_file = (scratch / "class.json").string();
    const std::string page = (scratch / "class.html").string();
    // The id pattern captures the digits between underscores, so "Ann
    // Lee_1001_assignsubmission_file_" gives id 1001. A fixed seed and eight sessions keep the
    // random part repeatable.
    const RunReport run =
        run_checker({"--class", class_folder.string(), "--id-pattern", "_(\\d+)_", "--seed", "6",
                     "--sessions", "8", "--points", (scratch / "points.txt").string(), "--grades",
                     grades, "--reports", reports.string(), "--json", json_file, "--html", page});
    EXPECT_EQ(run.end.exit_status, 1) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "Built 2 of 3 submissions")) << run.out;

    // The programs are indexed in the order the students are listed, which is also the order of
    // their folder names.
    const nlohmann::json report = nlohmann::json::parse(read_file(json_file));
    ASSERT_EQ(report["programs"].size(), 3U);
    const auto& ann = report["programs"][0];
    const auto& bo = report["programs"][1];
    const auto& di = report["programs"][2];
    EXPECT_EQ(ann["id"], "1001");
    EXPECT_EQ(ann["name"], "Ann Lee");
    EXPECT_EQ(ann["language"], "C++");
    // Every named check 1 point but the typical visit's 5, the random sessions 10.
    const double maximum = ann["maximum"];
    // Ann passes every named check, so named_passed counts them all. Each is worth 1, the typical
    // visit 4 more, and the random sessions 10. If she passed 20 named checks, the maximum would
    // be 20 + 4 + 10 = 34.
    EXPECT_EQ(maximum, static_cast<double>(ann["report"]["summary"]["named_passed"]) + 4 + 10);
    EXPECT_EQ(ann["points"], maximum);
    // Bo is between the extremes: the define costs some checks but not all.
    EXPECT_LT(static_cast<double>(bo["points"]), maximum);
    EXPECT_GT(static_cast<double>(bo["points"]), 0);
    // A submission that never built still gets the full maximum, so its 0 is out of the same scale
    // as its classmates.
    EXPECT_EQ(di["points"], 0);
    EXPECT_EQ(di["maximum"], maximum);
    // The compiler's message is kept as the build error, and there is no check report because
    // nothing ran.
    EXPECT_TRUE(contains(di["build_error"], "error:")) << di["build_error"];
    EXPECT_TRUE(di["report"].is_null());

    // The grade book: numbers as numbers, a line of feedback.
    const std::string book = read_file(grades);
    // The header is followed by rows where id and name are quoted text and points and maximum are
    // bare numbers.
    EXPECT_TRUE(contains(book, "id,name,points,maximum,feedback\n")) << book;
    // The maximum is formatted as the grade book writes numbers, so the row can be matched as
    // text.
    const std::string most = test_support::points_number(maximum);
    EXPECT_TRUE(contains(book, "\"1001\",\"Ann Lee\"," + most + "," + most + ",\"all agree\"\n"))
        << book;
    EXPECT_TRUE(contains(book, "\"1004\",\"Di Eng\",0," + most + ",\"does not build: ")) << book;
    // Bo's feedback names the failing detail. The same phrase is expected from the narrow-amounts
    // candidate in the autograder test.
    EXPECT_TRUE(contains(book, "not 6 wide")) << book;

    // Each student's own files hold nothing of a classmate: no id, name or folder.
    for (const Student& student : students) {
        for (const char* file : {"report.html", "report.txt", "results.json"}) {
            const std::string text = read_file(reports / student.id / file);
            EXPECT_FALSE(text.empty()) << student.id << "/" << file;
            for (const Student& other : students) {
                // Both loops walk the same vector, so comparing addresses is enough to skip the
                // student's own entry.
                if (&other == &student) {
                    continue;
                }
                for (const std::string& part : {other.id, other.name, other.folder}) {
                    EXPECT_FALSE(contains(text, part))
                        << student.id << "/" << file << " holds " << part;
                }
            }
        }
    }
    EXPECT_TRUE(contains(read_file(reports / "1004" / "report.txt"), "does not build"));
    // A student's report is a verdict they can carry away: their points first, their files by
    // their own names, a command they can run on their own machine, and nothing of the
    // teacher's machine; results.json as an autograder's.
    for (const char* id : {"1001", "1004"}) {
        const std::string text = read_file(reports / id / "report.txt");
        const std::string points = std::string(id) == "1001" ? most : "0";
        // rfind with start position 0 can only match at the very beginning, so this is a
        // starts-with test. For Di with a maximum of 34, the text must begin "Points: 0 of
        // 34\nSubmission: shop.", which covers both shop.c and shop.cpp.
        EXPECT_EQ(text.rfind("Points: " + points + " of " + most + "\nSubmission: shop.", 0), 0U)
            << text;
        const nlohmann::json results =
            nlohmann::json::parse(read_file(reports / id / "results.json"));
        // The score is compared after the same formatting as the grade book, so 0 and a
        // whole-number maximum compare as text.
        EXPECT_EQ(test_support::points_number(results["score"]), points);
        EXPECT_EQ(results["max_score"], maximum);
        // The results file has one test per check that carries points, the same count as Ann's
        // breakdown.
        EXPECT_EQ(results["tests"].size(), ann["points_by_check"].size());
        for (const char* file : {"report.html", "report.txt", "results.json"}) {
            const std::string shown = read_file(reports / id / file);
            // The build and sandbox folder names and the scratch path itself must not appear in
            // any report, so nothing of the teacher's machine reaches a student.
            for (const char* machine :
                 {"/build", "/submission", "purrvale-builds", "purrvale-rooms", scratch.c_str()}) {
                EXPECT_FALSE(contains(shown, machine)) << id << "/" << file << " names " << machine;
            }
        }
    }
    // The command in the HTML ends right after ./shop, closing the code element, so the student
    // sees a command for their own build of the program with the session count used.
    EXPECT_TRUE(
        contains(read_file(reports / "1001" / "report.html"), "--sessions 8 -- ./shop</code>"));
    // The class page links to them.
    EXPECT_TRUE(contains(read_file(page), "href=\"reports/1001/report.html\""));
    // Only reached when no ASSERT above has returned early; an early return leaves the scratch
    // folder in place.
    fs::remove_all(scratch);
}

// A CSV roster either maps folders to ids and names, or, when it has a command column, stands for
// the class with no folder at all.
TEST(ClassFolder, ARosterNamesTheStudentsOrIsTheClass) {
    const fs::path scratch = scratch_directory("roster");
    const fs::path class_folder = scratch / "download";
    // id and name are left empty because hand_in uses only the folder, file and text; the roster
    // supplies the rest.
    hand_in(class_folder, {"s1", "", "", "shop.c", "int main(void) { return missing; }\n"});
    const fs::path roster = scratch / "roster.csv";
    // The quoted name contains a comma, so it must be read as one cell. The C source does not
    // build, hence exit status 1 and 0 points.
    std::ofstream(roster) << "id,name,folder\n\"a-17\",\"Lee, Ann\",s1\n";
    const std::string grades = (scratch / "grades.csv").string();
    RunReport run = run_checker({"--class", class_folder.string(), "--roster", roster.string(),
                                 "--sessions", "2", "--grades", grades});
    EXPECT_EQ(run.end.exit_status, 1) << run.err;
    EXPECT_TRUE(contains(read_file(grades), "\"a-17\",\"Lee, Ann\",0,")) << read_file(grades);

    // A roster of commands is the class itself.
    std::ofstream(roster) << "id,name,command\n7,Cy,'" << PURRVALE_DETAILS_ON << "'\n";
    run = run_checker({"--roster", roster.string(), "--sessions", "2", "--grades", grades});
    EXPECT_EQ(run.end.exit_status, 0) << run.out << run.err;
    EXPECT_TRUE(contains(read_file(grades), "\"7\",\"Cy\",")) << read_file(grades);
    EXPECT_TRUE(contains(read_file(grades), ",\"all agree\"")) << read_file(grades);
    fs::remove_all(scratch);
}

// A class as it comes from a platform: handed in every usual way, each built as its student
// meant it to be, and one that cannot be linked told by its first error.
TEST(ClassFolder, EveryUsualHandInBuilds) {
    // Each subfolder is one student handed in a different way. Every one but two-mains is expected
    // to agree on every check.
    const fs::path scratch = scratch_directory("hand-ins");
    const fs::path class_folder = scratch / "download";
    const std::string source = read_file(student_source);
    const std::string narrow = "#define FAULT_NARROW_AMOUNTS\n" + source;
    fs::create_directories(class_folder / "ide" / "Project1" / "Project1");
    std::ofstream(class_folder / "ide" / "Project1" / "Project1" / "Source.cpp") << source;
    // The solution file sits beside a nested project folder, the layout the IDE plan case below
    // expects.
    std::ofstream(class_folder / "ide" / "Project1" / "Project1.sln") << "Microsoft Visual Studio";
    hand_in(class_folder, {"versions", "", "", "shop.cpp", narrow});
    // shop.cpp holds the faulty variant and shop(1).cpp the good source. The "versions" student
    // agrees only if the numbered copy is the one built, as the platform's numbering rule in
    // FileVersions decides.
    std::ofstream(class_folder / "versions" / "shop(1).cpp") << source;
    // Names the teacher is told of, written to rewrite the teacher's terminal.
    std::ofstream(class_folder / "versions" / "basket\x1b]0;pwned\x07.cpp") << "int unused;\n";
    std::ofstream(class_folder / "versions" / "basket\x1b]0;pwned\x07(1).cpp") << "int unused;\n";
    hand_in(class_folder, {"make", "", "", "shop.cpp", source});
    // The Makefile's own rule builds purr. The student is expected to agree, so a build driven by
    // the student's Makefile must succeed.
    std::ofstream(class_folder / "make" / "Makefile")
        << "all: purr\npurr: shop.cpp\n\tc++ -O1 -o purr shop.cpp\n";
    // A prebuilt program of the student's own is never what runs.
    std::ofstream(class_folder / "make" / "shop") << "#!/bin/sh\necho prebuilt\n";
    fs::permissions(class_folder / "make" / "shop", fs::perms::owner_all);
    // Two C files that both define main, so the link fails. The grade book is expected to lead
    // with that linker error, with object paths stripped.
    hand_in(class_folder, {"two-mains", "", "", "a.c", "int main(void) { return 0; }\n"});
    std::ofstream(class_folder / "two-mains" / "b.c") << "int main(void) { return 1; }\n";
    // An archive, with a link that would lead out of it.
    const fs::path packed = scratch / "packed" / "proj";
    fs::create_directories(packed);
    std::ofstream(packed / "shop.cpp") << source;
    fs::create_symlink("/etc/passwd", packed / "passwords");
    fs::create_directories(class_folder / "archive");
    const std::string tar = "tar -czf '" + (class_folder / "archive" / "Hand In.tar.gz").string() +
                            "' -C '" + (scratch / "packed").string() + "' proj";
    ASSERT_EQ(std::system(tar.c_str()), 0);  // NOLINT(concurrency-mt-unsafe,cert-env33-c)

    // A zip, where the machine has a tool that makes one.
    const bool zip = std::system("python3 -c '' 2>/dev/null") == 0;  // NOLINT(cert-env33-c)
    if (zip) {
        fs::create_directories(class_folder / "zipped");
        // The zip is made from inside the project folder so its only entry is shop.cpp at the top,
        // without the symlink.
        const std::string zipped = "cd '" + packed.string() + "' && python3 -m zipfile -c '" +
                                   (class_folder / "zipped" / "shop.zip").string() + "' shop.cpp";
        ASSERT_EQ(std::system(zipped.c_str()), 0);  // NOLINT(concurrency-mt-unsafe,cert-env33-c)
    }

    const std::string grades = (scratch / "grades.csv").string();
    const RunReport run = run_checker({"--class", class_folder.string(), "--sessions", "2",
                                       "--grades", grades, "--reports", (scratch / "r").string()});
    // Exit status 1 comes from two-mains, the one student expected not to build.
    EXPECT_EQ(run.end.exit_status, 1) << run.out << run.err;
    const std::string book = read_file(grades);
    const std::string all_agree = ",\"all agree\"\n";
    std::vector<std::string> agreeing{"ide", "versions", "make", "archive"};
    if (zip) {
        agreeing.emplace_back("zipped");
    }
    // With no id pattern or roster, each row is found by its folder name quoted as the id, as the
    // roster test shows for a folder without a match.
    for (const std::string& student : agreeing) {
        const std::size_t row = book.find("\"" + student + "\",");
        ASSERT_NE(row, std::string::npos) << student << "\n" << book;
        // find('\n', row) is the newline ending that row. Stepping back by the tail's 13
        // characters, plus one, compares the row's last 13 characters including the newline. For a
        // newline at 100, that is positions 88 through 100.
        EXPECT_EQ(
            book.compare(book.find('\n', row) - all_agree.size() + 1, all_agree.size(), all_agree),
            0)
            << student << "\n"
            << book << run.out;
    }
    EXPECT_TRUE(contains(book,
                         "does not build: b.c: multiple definition of `main'; a.c: first "
                         "defined here"))
        << book;
    // The teacher is told which version was built, and what the archive left out.
    EXPECT_TRUE(contains(run.out, "built shop(1).cpp, not shop.cpp: the platform's numbering"))
        << run.out;
    // The symlink is left out of the unpacking and is named in the message with the reason.
    EXPECT_TRUE(contains(run.out, "unpacked Hand In.tar.gz (left out: proj/passwords (a link))"))
        << run.out;
    EXPECT_TRUE(contains(run.out, "built basket\\x1b]0;pwned\\x07(1).cpp")) << run.out;
    // No raw escape byte may reach the teacher's terminal anywhere in the output.
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    fs::remove_all(scratch);
}

// Decides which of several copies of one file is built, and the notice telling why.
TEST(FileVersions, TheLaterOfTwoVersionsIsKept) {
    // Times are offsets from the clock's epoch, since only their order matters.
    const auto at = [](int seconds) {
        return fs::file_time_type() + std::chrono::seconds(seconds);
    };
    struct Case {
        std::vector<SavedFile> files;
        std::vector<std::string> kept;
        std::string notice;
    };
    // In the cases below, a platform number beats save time: shop(1).c is kept even though shop.c
    // was saved later. The highest number wins, and the notice names both copies left out.
    // Suffixes like -final or _v2 are decided by save time. Different stems, or the same name in
    // another folder, form no group and raise no notice.
    const std::vector<Case> cases{
        {{{"shop(1).c", at(1)}, {"shop.c", at(9)}}, {"shop(1).c"}, "platform's numbering"},
        {{{"shop (2).c", at(1)}, {"shop(1).c", at(5)}, {"shop.c", at(9)}},
         {"shop (2).c"},
         "not shop(1).c, shop.c"},
        {{{"shop-final.c", at(9)}, {"shop.c", at(1)}}, {"shop-final.c"}, "saved last"},
        {{{"shop-final.c", at(1)}, {"shop.c", at(9)}}, {"shop.c"}, "saved last"},
        {{{"Shop_v2.java", at(3)}, {"Shop.java", at(2)}}, {"Shop_v2.java"}, "saved last"},
        // Other files, and the same name in another folder, are no versions.
        {{{"basket.c", at(1)}, {"shop.c", at(1)}, {"old/shop.c", at(1)}},
         {"basket.c", "shop.c", "old/shop.c"},
         ""},
    };
    for (const Case& c : cases) {
        const KeptVersions kept = later_versions(c.files);
        std::vector<std::string> paths;
        for (const SavedFile& file : kept.files) {
            paths.push_back(file.path);
        }
        EXPECT_EQ(paths, c.kept) << c.files.front().path;
        if (c.notice.empty()) {
            EXPECT_TRUE(kept.notices.empty()) << kept.notices.front();
        } else {
            // Each case has exactly one group of versions, so exactly one notice.
            ASSERT_EQ(kept.notices.size(), 1U) << c.files.front().path;
            EXPECT_TRUE(contains(kept.notices.front(), c.notice)) << kept.notices.front();
        }
    }
}

// Reduces compiler and linker output to the message a student should read first.
TEST(BuildErrors, TheFirstErrorLeadsWithoutTheLinkersFiles) {
    const std::string linker =
        "/usr/bin/ld: /tmp/ccAb12.o: in function `main':\n"
        "shop(1).c:(.text.startup+0x0): multiple definition of `main'; "
        "/tmp/ccXy34.o:shop.c:(.text.startup+0x0): first defined here\n"
        "collect2: error: ld returned 1 exit status\n";
    // The "in function" context and the collect2 summary are dropped. The object paths and section
    // offsets are removed from the chosen line, leaving source file names:
    // "/tmp/ccXy34.o:shop.c:(.text.startup+0x0)" becomes "shop.c".
    EXPECT_EQ(leading_error(linker),
              "shop(1).c: multiple definition of `main'; shop.c: first defined here");
    // first_errors always starts with the leading error.
    EXPECT_EQ(first_errors(linker).substr(0, first_errors(linker).find('\n')),
              leading_error(linker));
    EXPECT_EQ(leading_error("/usr/bin/ld: /tmp/cc1.o: in function `main':\n"
                            "shop.c:(.text+0x9): undefined reference to `total'\n"),
              "shop.c: undefined reference to `total'");
    const std::string compiler = "shop.c: In function 'main':\nshop.c:3:5: error: 'x' undeclared\n";
    EXPECT_EQ(leading_error(compiler), "shop.c:3:5: error: 'x' undeclared");
    // The error line comes first and its "In function" context follows it, reversing the
    // compiler's order.
    EXPECT_EQ(first_errors(compiler),
              "shop.c:3:5: error: 'x' undeclared\nshop.c: In function 'main':");
    // An assembler's capitalised "Error:" counts as an error, and its line is kept whole.
    EXPECT_EQ(
        leading_error("/tmp/cc1.s: Assembler messages:\n/tmp/cc1.s:3: Error: file not found\n"),
        "/tmp/cc1.s:3: Error: file not found");
    // Output with only warnings has no leading error.
    EXPECT_EQ(leading_error("warning: unused\n"), "");
}

// With --only, a submission that never ran could have earned the checks chosen, and no others.
TEST(ClassFolder, OneThatNeverRanMissesOnlyTheChecksChosen) {
    // The roster's first command agrees everywhere. The second names a program that does not
    // exist, so it never runs.
    const fs::path scratch = scratch_directory("only-points");
    fs::create_directories(scratch);
    const fs::path roster = scratch / "roster.csv";
    std::ofstream(roster) << "id,name,command\n1,Ann," << PURRVALE_DETAILS_ON
                          << "\n2,Bo,/nonexistent/shop\n";
    const std::string grades = (scratch / "grades.csv").string();
    const RunReport run =
        run_checker({"--roster", roster.string(), "--only", "the typical visit", "--only",
                     "random sessions", "--sessions", "2", "--grades", grades});
    EXPECT_EQ(run.end.exit_status, 1) << run.out << run.err;
    // With only the typical visit (1 point) and the random sessions (10) chosen, both rows are out
    // of 11. The row that never ran gets 0 rather than a smaller maximum.
    EXPECT_TRUE(contains(read_file(grades), "\"1\",\"Ann\",11,11,")) << read_file(grades);
    EXPECT_TRUE(contains(read_file(grades), "\"2\",\"Bo\",0,11,")) << read_file(grades);
    fs::remove_all(scratch);
}

// The Java compiler needs what a program under check is refused (socket pairs), and writes
// only into the build folder, which is all that a build may write.
TEST(ClassFolder, JavaAndAPlainCommandBuildInTheSandbox) {
    // Skips rather than fails where no Java compiler is installed.
    if (!fs::exists("/usr/bin/javac")) {
        GTEST_SKIP() << "javac is not on this machine";
    }
    const fs::path scratch = scratch_directory("java-build");
    hand_in(scratch / "class",
            {"cy", "", "", "Shop.java",
             "public class Shop {\n  public static void main(String[] a) {}\n}\n"});
    BuildSettings settings;
    settings.builds_folder = (scratch / "builds").string();
    fs::create_directories(settings.builds_folder);
    // The builds folder and the student folder are resolved to absolute paths without links before
    // they are handed to build_all.
    settings.builds_folder = fs::canonical(settings.builds_folder).string();
    Submission cy;
    cy.id = "cy";
    cy.name = "Cy";
    cy.folder = fs::canonical(scratch / "class" / "cy").string();
    const std::vector<Submission> class_of_one{cy};
    Leftovers leftovers;
    const std::vector<BuiltSubmission> built = build_all(class_of_one, settings, 1, leftovers);
    ASSERT_EQ(built.size(), 1U);
    EXPECT_EQ(built[0].build_error, "");
    EXPECT_EQ(built[0].language, "Java");
    // Each build gets its own folder under the builds folder, named by its position from 1 and the
    // student's id.
    EXPECT_TRUE(fs::exists(fs::path(settings.builds_folder) / "1-cy" / "Shop.class"));

    // A build that writes outside its build folder gets nowhere.
    settings.build = {"/bin/sh", "-c", "echo y > {build}/ok && echo x > {dir}/written"};
    settings.run = {"{build}/ok"};
    const std::vector<BuiltSubmission> refused = build_all(class_of_one, settings, 1, leftovers);
    // The refused write is reported in the build error. The earlier write in the same command
    // still happened, so the refusal applies to the one write, not the whole build.
    EXPECT_TRUE(contains(refused[0].build_error, "written")) << refused[0].build_error;
    EXPECT_FALSE(fs::exists(scratch / "class" / "cy" / "written"));
    EXPECT_TRUE(fs::exists(fs::path(settings.builds_folder) / "1-cy" / "ok"));
    fs::remove_all(scratch);
}

// The autograder's results file: a test a check, with its points, and the score their sum.
TEST(ClassFolder, AnAutograderGetsAScoreAndATestForEachCheck) {
    // A narrow-amounts candidate run directly, its results written in the autograder's format.
    const fs::path scratch = scratch_directory("gradescope");
    fs::create_directories(scratch);
    const std::string results = (scratch / "results.json").string();
    const RunReport run =
        run_checker({"--seed", "2", "--sessions", "6", "--gradescope", results, "--",
                     std::string(PURRVALE_CANDIDATES) + "/candidate_narrow_amounts"});
    EXPECT_EQ(run.end.exit_status, 1) << run.err;
    const nlohmann::json graded = nlohmann::json::parse(read_file(results));
    double sum = 0;
    std::size_t failed = 0;
    // Named checks that fail score 0. The random sessions are excluded because they earn a share
    // for the sessions that agree even when failed.
    for (const auto& test : graded["tests"]) {
        sum += static_cast<double>(test["score"]);
        if (test["status"] == "failed" && test["name"] != "random sessions") {
            ++failed;
            EXPECT_EQ(test["score"], 0) << test["name"];
        }
    }
    // The overall score is exactly the sum of the tests' scores.
    EXPECT_DOUBLE_EQ(static_cast<double>(graded["score"]), sum);
    EXPECT_GT(failed, 0U);
    const auto& last = graded["tests"].back();
    EXPECT_EQ(last["name"], "random sessions");
    EXPECT_EQ(last["max_score"], 10);
    const auto typical =
        std::find_if(graded["tests"].begin(), graded["tests"].end(),
                     [](const auto& test) { return test["name"] == "the typical visit"; });
    ASSERT_NE(typical, graded["tests"].end());
    EXPECT_TRUE(contains((*typical)["output"], "not 6 wide")) << (*typical)["output"];
    fs::remove_all(scratch);
}

// The autograder, end to end: the submission's folder built as a class's are, the results file
// written whatever happens, with its maximum, its time and what students see before the grades
// are published.
TEST(ClassFolder, TheAutograderBuildsItsSubmissionAndAlwaysWritesItsResults) {
    // The submission folder nests its source under src, as an autograder hands it over.
    const fs::path scratch = scratch_directory("autograder");
    fs::create_directories(scratch / "submission" / "src");
    std::ofstream(scratch / "submission" / "src" / "shop.cpp") << read_file(student_source);
    const std::string results = (scratch / "results.json").string();
    RunReport run =
        run_checker({"--seed", "3", "--sessions", "4", "--gradescope", results, "--hidden",
                     "on a terminal: *", "--submission", (scratch / "submission").string()});
    EXPECT_EQ(run.end.exit_status, 0) << run.out << run.err;
    nlohmann::json graded = nlohmann::json::parse(read_file(results));
    EXPECT_EQ(graded["score"], graded["max_score"]);
    EXPECT_EQ(graded["output_format"], "text");
    // The elapsed time is recorded and is more than zero.
    EXPECT_GT(static_cast<double>(graded["execution_time"]), 0);
    for (const auto& test : graded["tests"]) {
        const bool terminal = contains(test["name"], "on a terminal: ");
        EXPECT_EQ(test["visibility"], terminal ? "after_published" : "visible") << test["name"];
    }

    // Replaces the good source with one that cannot compile, so the second run must still write
    // results.
    std::ofstream(scratch / "submission" / "src" / "shop.cpp") << "int main() { return x; }\n";
    run = run_checker({"--sessions", "4", "--gradescope", results, "--submission",
                       (scratch / "submission").string()});
    EXPECT_EQ(run.end.exit_status, 1) << run.out << run.err;
    graded = nlohmann::json::parse(read_file(results));
    EXPECT_EQ(graded["score"], 0);
    EXPECT_EQ(graded["max_score"], 63);
    // The build error names the file by its path inside the submission, not by the autograder's
    // folders.
    EXPECT_TRUE(contains(graded["output"], "It does not build:\nsrc/shop.cpp:1:"))
        << graded["output"];
    EXPECT_EQ(graded["tests"].back()["visibility"], "after_published");
    fs::remove_all(scratch);
}

// One source layout and the plan expected for it. built and not_built are whole words that must or
// must not be elements of the build command; they are not substrings.
struct PlanCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string language;
    std::vector<std::string> run;
    std::vector<std::string> built{};      // words its build command holds
    std::vector<std::string> not_built{};  // and words it does not
};

// Lets gtest print a failing case by its description.
std::ostream& operator<<(std::ostream& out, const PlanCase& c) {
    return out << c.what;
}

// Turns the description into a test name. Every character that is not a letter or digit becomes
// '_', so "C++ before C" gives "C___before_C". The cast keeps isalnum away from negative char
// values.
std::string plan_name(const ::testing::TestParamInfo<PlanCase>& info) {
    std::string name;
    for (const char c : std::string(info.param.what)) {
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

class BuildPlans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(BuildPlans, TheLanguageIsKnownFromTheFiles) {
    const PlanCase& c = GetParam();
    const fs::path folder = scratch_directory("plan");
    fs::create_directories(folder);
    for (const auto& [name, text] : c.files) {
        // Creates parent folders first so nested names like "src/main.cpp" can be written.
        fs::create_directories((folder / name).parent_path());
        std::ofstream(folder / name) << text;
    }
    const std::optional<BuildPlan> plan = plan_for_sources(folder.string());
    if (c.language.empty()) {
        // The plan is printed only when this fails, and it fails only when a plan was made.
        EXPECT_FALSE(plan) << plan->language;
    } else {
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->language, c.language);
        EXPECT_EQ(plan->run, c.run);
        for (const std::string& word : c.built) {
            EXPECT_NE(std::find(plan->build.begin(), plan->build.end(), word), plan->build.end())
                << word;
        }
        for (const std::string& word : c.not_built) {
            EXPECT_EQ(std::find(plan->build.begin(), plan->build.end(), word), plan->build.end())
                << word;
        }
    }
    fs::remove_all(folder);
}

// Other files like notes.txt, report.docx, README.md and test files are passed over. C++ wins over
// C when both are present. A Java main class in a package is run by its full name, even when the
// file is named otherwise. Python picks the file with a __main__ guard, else main.py. A Makefile
// or CMakeLists.txt hands the whole build over, so no run command is expected. Perl's build
// includes a syntax check with -c.
INSTANTIATE_TEST_SUITE_P(
    Plans, BuildPlans,
    ::testing::Values(
        PlanCase{"C", {{"shop.c", "int main(void) {}"}, {"notes.txt", ""}}, "C", {"{build}/shop"}},
        PlanCase{"C++ before C", {{"a.cpp", ""}, {"b.c", ""}}, "C++", {"{build}/shop"}},
        PlanCase{"Java with a package",
                 {{"Helper.java", "class Helper {}"},
                  {"Shop.java",
                   "package shop.app;\npublic class Shop {\n  public static void "
                   "main(String[] a) {}\n}\n"}},
                 "Java",
                 {"java", "-cp", "{build}", "shop.app.Shop"}},
        PlanCase{"Python, the file with its entry",
                 {{"helpers.py", ""}, {"run_me.py", "if __name__ == \"__main__\":\n  pass\n"}},
                 "Python",
                 {"python3", "{dir}/run_me.py"}},
        PlanCase{"Python, by its usual name",
                 {{"a.py", ""}, {"main.py", ""}},
                 "Python",
                 {"python3", "{dir}/main.py"}},
        PlanCase{"Rust", {{"lib.rs", ""}, {"shop.rs", "fn main() {}"}}, "Rust", {"{build}/shop"}},
        PlanCase{"Node.js",
                 {{"shop.js", "process.stdin.on('data', () => {});"}},
                 "Node.js",
                 {"node", "{dir}/shop.js"}},
        PlanCase{"a folder packed in a folder",
                 {{"inner/shop.py", ""}},
                 "Python",
                 {"python3", "{dir}/inner/shop.py"}},
        PlanCase{"an IDE's project folders, its other files passed over",
                 {{"Project1/Project1.sln", ""},
                  {"Project1/Project1/Source.c", "int main(void) {}"},
                  {"Project1/x64/Debug/old.c", "int main(void) {}"},
                  {"report.docx", ""}},
                 "C",
                 {"{build}/shop"},
                 {"{dir}/Project1/Project1/Source.c"},
                 {"{dir}/Project1/x64/Debug/old.c"}},
        PlanCase{"src beside include",
                 {{"src/main.cpp", "int main() {}"},
                  {"src/basket.cpp", ""},
                  {"include/basket.hpp", ""},
                  {"README.md", ""}},
                 "C++",
                 {"{build}/shop"},
                 {"-I{dir}/include", "{dir}/src/main.cpp", "{dir}/src/basket.cpp"}},
        PlanCase{"two versions of one file, the platform's later upload",
                 {{"shop.c", "int main(void) {}"}, {"shop(1).c", "int main(void) {}"}},
                 "C",
                 {"{build}/shop"},
                 {"{dir}/shop(1).c"},
                 {"{dir}/shop.c"}},
        PlanCase{"a Java package in folders, its class named unlike its file",
                 {{"edu/school/App.java",
                   "package edu.school;\npublic class Shop {\n  static class Item {}\n"
                   "  public static void main(String[] a) {}\n}\n"},
                  {"edu/school/Item.java", "package edu.school;\nclass Other {}\n"}},
                 "Java",
                 {"java", "-cp", "{build}", "edu.school.Shop"},
                 {"{dir}/edu/school/App.java", "edu/school/Shop.java",
                  "{build}/.java/edu/school/Shop.java", "{dir}/edu/school/Item.java"}},
        PlanCase{"its own Makefile",
                 {{"Makefile", "all:\n"}, {"shop.c", "int main(void) {}"}},
                 "make",
                 {}},
        PlanCase{"its own CMakeLists.txt, before a Makefile deeper in",
                 {{"CMakeLists.txt", ""}, {"src/main.cpp", ""}, {"lib/Makefile", ""}},
                 "CMake",
                 {}},
        PlanCase{"Go, the main package's files",
                 {{"cmd/main.go", "package main\nfunc main() {}"},
                  {"cmd/basket.go", "package main"},
                  {"cmd/basket_test.go", "package main"}},
                 "Go",
                 {"{build}/shop"},
                 {"{dir}/cmd/main.go", "{dir}/cmd/basket.go"},
                 {"{dir}/cmd/basket_test.go"}},
        PlanCase{"Ruby", {{"lib.rb", ""}, {"shop.rb", ""}}, "Ruby", {"ruby", "{dir}/shop.rb"}},
        PlanCase{"Perl",
                 {{"shop.pl", "my $line = <STDIN>;"}},
                 "Perl",
                 {"perl", "{dir}/shop.pl"},
                 {"-c"}},
        PlanCase{"PHP", {{"index.php", "<?php"}}, "PHP", {"php", "{dir}/index.php"}},
        PlanCase{"nothing known", {{"shop.txt", ""}}, "", {}}),
    plan_name);

// Each element is filled in as a whole. The space in "Ann Lee" or "a b.c" stays inside one
// argument and never splits it into two.
TEST(BuildPlans, FillingInNeverSplitsAWord) {
    EXPECT_EQ(filled_in({"cc", "-o", "{build}/shop", "{dir}/a b.c"}, "/class/Ann Lee", "/b/1"),
              (std::vector<std::string>{"cc", "-o", "/b/1/shop", "/class/Ann Lee/a b.c"}));
}

// Three named checks, of which the first and third agree. The random sessions are three results,
// two agreeing, plus one not run, so two of four agree.
TEST(Points, EachCheckAPointAndTheRandomSessionsTenInProportion) {
    SuiteResult suite;
    suite.named.resize(3);
    suite.named[0].name = "quits at once";
    suite.named[0].judgement.agrees = true;
    suite.named[1].name = "the typical visit";
    suite.named[2].name = "on a terminal: quit";
    suite.named[2].judgement.agrees = true;
    suite.random.resize(3);
    suite.random[0].judgement.agrees = true;
    suite.random[1].judgement.agrees = true;
    suite.random_not_run = 1;  // counts as not agreeing
    const Points plain = points_of(suite, {});
    // Plain rules give 1 per named check plus 10: a maximum of 13. The score is 2 + 10 × 2/4 = 7.
    EXPECT_DOUBLE_EQ(plain.maximum, 13);
    EXPECT_DOUBLE_EQ(plain.score, 2 + 10.0 * 2 / 4);
    // A glob rule gives every "on a terminal:" check 2 points, and the typical visit gets 4. The
    // maximum becomes 17, and the score 1 + 2 + 5 = 8 because the typical visit failed.
    const Points ruled = points_of(suite, {{"on a terminal: *", 2}, {"the typical visit", 4}});
    EXPECT_DOUBLE_EQ(ruled.maximum, 1 + 4 + 2 + 10);
    EXPECT_DOUBLE_EQ(ruled.score, 1 + 2 + 5);
    // Points are shown with at most two decimals and no trailing zeros: 10/3 shows as 3.33, and 12
    // as 12.
    EXPECT_EQ(points_text(7.5), "7.5");
    EXPECT_EQ(points_text(10.0 / 3), "3.33");
    EXPECT_EQ(points_text(12), "12");
}

TEST(Points, APointsFileWithABadLineSaysWhich) {
    const fs::path file = scratch_directory("points");
    for (const char* bad : {"no comma\n", "the typical visit,-1\n", "x,2 points\n", ",3\n"}) {
        std::ofstream(file) << "# fine\nquits at once,2\n" << bad;
        try {
            read_point_rules(file.string());
            // Reached only if no error was thrown for the bad line.
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(contains(error.what(), "line 3")) << error.what();
        }
    }
    fs::remove(file);
}

TEST(Roster, CsvCellsAndIdsFromFolderNames) {
    // A quoted cell keeps its comma, a doubled quote inside quotes becomes one, and the trailing
    // carriage return is dropped.
    EXPECT_EQ(csv_cells("7,\"Lee, Ann\",\"say \"\"hi\"\"\"\r"),
              (std::vector<std::string>{"7", "Lee, Ann", "say \"hi\""}));
    const fs::path folder = scratch_directory("ids");
    fs::create_directories(folder / "Ann Lee_1001_assignsubmission_file_");
    fs::create_directories(folder / "no id here");
    fs::create_directories(folder / ".hidden");
    const std::vector<Submission> found = class_submissions(folder.string(), "_(\\d+)_", "");
    // The hidden folder is skipped, so only two submissions are found.
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].id, "1001");
    EXPECT_EQ(found[0].name, "Ann Lee");
    // A folder the pattern does not match keeps its whole name as its id.
    EXPECT_EQ(found[1].id, "no id here");
    // A pattern that is not a valid regular expression is reported as a runtime error.
    EXPECT_THROW(class_submissions(folder.string(), "(unclosed", ""), std::runtime_error);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace purrvale::check
