// purrvale-check as its users run it: exit statuses, the report, and the files for tools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "checker/modes/output_files.hpp"
#include "checker/plan/named_checks.hpp"
#include "checker/running/session_run.hpp"
#include "checker_command.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;
using test_support::contains;
using test_support::read_file;
using test_support::run_checker;
using test_support::run_command;
using test_support::scratch_directory;

// PURRVALE_PROGRAM must agree in all 50 random sessions under seed 3.
TEST(CommandLine, AProgramThatAgreesGivesExitStatus0) {
    const RunReport run = run_checker({"--sessions", "50", "--seed", "3", "--", PURRVALE_PROGRAM});
    EXPECT_EQ(run.end.exit_status, 0) << run.out << run.err;
    // The seed is echoed in the report so the run can be repeated.
    EXPECT_TRUE(contains(run.out, "seed 3")) << run.out;
    EXPECT_TRUE(contains(run.out, "Random sessions: 50 of 50 agree"));
    EXPECT_TRUE(contains(run.out, "All agree."));
    // A check in a locale with a decimal comma runs where the machine has one, and the report
    // says so where it has none.
    EXPECT_NE(contains(run.out, "in the locale "),
              contains(run.out, "no locale with a decimal comma is installed here"))
        << run.out;
    EXPECT_FALSE(contains(run.out, "\033["));  // no colour off a terminal
    EXPECT_EQ(run.err, "");                    // no progress line off a terminal
}

// Each argument list must fail before any check runs. The cases are a missing file, a name not
// found on the path, a file that cannot be executed, a non-numeric session count, an unknown
// details value, a zero timeout, and no arguments at all.
TEST(CommandLine, ItCannotRunGivesExitStatus2) {
    const std::vector<std::vector<std::string>> cannot_run{
        {"--", "/nonexistent/shop"},
        {"--", "no-such-shop-anywhere"},
        {"--", "/etc/hostname"},
        {"--sessions", "many", "--", PURRVALE_PROGRAM},
        {"--details", "maybe", "--", PURRVALE_PROGRAM},
        {"--timeout", "0", "--", PURRVALE_PROGRAM},
        {}};
    for (const std::vector<std::string>& arguments : cannot_run) {
        const RunReport run = run_checker(arguments);
        // The last argument identifies the failing case in the test's message.
        EXPECT_EQ(run.end.exit_status, 2) << (arguments.empty() ? "" : arguments.back());
        EXPECT_NE(run.err, "");
    }
    // A missing program is named in the error message.
    const RunReport missing = run_checker({"--", "/nonexistent/shop"});
    EXPECT_TRUE(contains(missing.err, "cannot run /nonexistent/shop")) << missing.err;
}

// Where no user namespace may be made (here: none allowed inside a namespace of the test's own),
// the checker says why in one line and stops, unless told to go without a sandbox.
TEST(CommandLine, WithoutUserNamespacesItSaysSoAndStopsUnlessToldToGoWithout) {
    // Runs the checker under unshare as mapped root in a fresh user namespace. Inside it,
    // max_user_namespaces is first set to 0, so the checker cannot make a namespace of its own.
    // The options string is spliced into the shell command, and stdin is empty.
    const auto checked_without_namespaces = [](const std::string& options) {
        return run_command(
            {"unshare", "--user", "--map-root-user", "/bin/sh", "-c",
             "echo 0 >/proc/sys/user/max_user_namespaces && exec " + std::string(PURRVALE_CHECK) +
                 " --sessions 5 " + options + " -- " + PURRVALE_PROGRAM},
            "");
    };
    // With the default sandbox, the checker refuses to run.
    const RunReport refused = checked_without_namespaces("");
    EXPECT_EQ(refused.end.exit_status, 2) << refused.out << refused.err;
    EXPECT_TRUE(contains(refused.err, "cannot make a sandbox")) << refused.err;
    EXPECT_TRUE(contains(refused.err, "--sandbox none"));
    // The refusal is exactly one line on stderr.
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1);

    // With --sandbox none, the same program runs and agrees, and the report states that no sandbox
    // was used.
    const RunReport without = checked_without_namespaces("--sandbox none");
    EXPECT_EQ(without.end.exit_status, 0) << without.out << without.err;
    EXPECT_TRUE(contains(without.out, "Sandbox: none.")) << without.out;
}

// A program that hangs at the end of every session is judged in seconds, not in minutes: once a
// few runs have hung, the rest are stopped once silent, and random sessions stop coming.
// Sessions that were not run count against it everywhere, out of the same 200 as every other
// program's, and a JUnit reader sees them skipped, with the reason.
TEST(CommandLine, AProgramThatAlwaysHangsIsJudgedOutOfEverySession) {
    const fs::path directory = scratch_directory("hangs");
    fs::create_directories(directory);
    const std::string json_file = (directory / "report.json").string();
    const std::string junit_file = (directory / "report.xml").string();
    // No --sessions is given, so the default 200 random sessions apply. The candidate hangs at the
    // end of each session.
    const RunReport run =
        run_checker({"--seed", "5", "--json", json_file, "--junit", junit_file, "--",
                     std::string(PURRVALE_CANDIDATES) + "/candidate_hangs_at_pause"});
    EXPECT_EQ(run.end.exit_status, 1);
    // The report counts the runs that timed out and points at --all-sessions for running the
    // stopped ones.
    EXPECT_TRUE(contains(run.out, "were not run: 10 timed out")) << run.out;
    EXPECT_TRUE(contains(run.out, "--all-sessions runs them all"));
    EXPECT_TRUE(contains(run.out, "as runs before it hung")) << run.out;
    // Sessions that were not run count as not agreeing, so the verdict is 0 of 200.
    EXPECT_TRUE(contains(run.out, "Random sessions: 0 of 200 agree")) << run.out;
    const nlohmann::json summary = nlohmann::json::parse(read_file(json_file))["summary"];
    EXPECT_EQ(summary["random_total"], 200);
    // The not-run count is read from the JSON summary, along with its reason.
    const std::size_t not_run = summary["random_not_run"];
    EXPECT_GT(not_run, 0U);
    EXPECT_TRUE(contains(summary["random_not_run_reason"], "timed out")) << summary;
    const std::string junit = read_file(junit_file);
    // Counts "<skipped " elements, each search starting one byte past the previous hit.
    std::size_t skipped = 0;
    for (std::size_t at = junit.find("<skipped "); at != std::string::npos;
         at = junit.find("<skipped ", at + 1)) {
        ++skipped;
    }
    // Every session that was not run appears as a skipped test case, and the suite's skipped
    // attribute carries the same count.
    EXPECT_EQ(skipped, not_run);
    EXPECT_TRUE(contains(junit, "skipped=\"" + std::to_string(not_run) + "\""));
    fs::remove_all(directory);
}

// The JUnit file as a reader of the format sees it: the checker's own counts and names, and
// well-formed XML whatever the program wrote.
TEST(CommandLine, AJUnitReaderSeesTheChecksAsTheCheckerRanThem) {
    const fs::path directory = scratch_directory("junit");
    fs::create_directories(directory);
    const std::string xml = (directory / "report.xml").string();
    const std::string json_file = (directory / "report.json").string();
    // Before exec'ing the agreeing program, the shell prints control bytes, high bytes, markup and
    // a CDATA end. These end up at the front of every check's actual output.
    const std::string hostile = "printf '\\001\\033[31m\\377\\376<script>&\"]]></failure>'; exec " +
                                std::string(PURRVALE_DETAILS_ON);
    const RunReport run = run_checker({"--seed", "4", "--sessions", "20", "--junit", xml, "--json",
                                       json_file, "--", "/bin/sh", "-c", hostile});
    // The prefix makes the checks differ, so the exit status is 1.
    EXPECT_EQ(run.end.exit_status, 1) << run.err;
    // xmllint must accept the file as well-formed XML.
    const RunReport lint = run_command({"xmllint", "--noout", xml}, "");
    EXPECT_EQ(lint.end.exit_status, 0) << lint.err;

    // A Python script using junitparser prints each suite's test and failure counts, then each
    // case name, on stdout. It writes each failure's message to stderr.
    const std::string reader =
        "import sys\n"
        "from junitparser import JUnitXml\n"
        "for suite in JUnitXml.fromfile(sys.argv[1]):\n"
        "    print(suite.tests, suite.failures)\n"
        "    for case in suite:\n"
        "        print(case.name)\n"
        "        for result in case.result:\n"
        "            if type(result).__name__ == 'Failure':\n"
        "                sys.stderr.write(result.message + '\\n')\n";
    // Needs python3 with junitparser installed.
    const RunReport read = run_command({"/usr/bin/python3", "-c", reader, xml}, "");
    ASSERT_EQ(read.end.exit_status, 0) << read.err;
    const nlohmann::json report = nlohmann::json::parse(read_file(json_file));
    // Rebuilds from the JSON what the reader should print: the number of checks, how many differ,
    // and every name in order.
    std::size_t failures = 0;
    std::string names;
    for (const auto& check : report["checks"]) {
        failures += check["result"] == "differs" ? 1U : 0U;
        names += check["name"].get<std::string>() + "\n";
    }
    // The expected stdout assumes a single suite.
    EXPECT_EQ(read.out, std::to_string(report["checks"].size()) + " " + std::to_string(failures) +
                            "\n" + names);
    // A CI view shows a failure's message alone: it is the check's hint.
    std::string hints;
    for (const auto& check : report["checks"]) {
        if (check["result"] == "differs") {
            hints += check["hint"].get<std::string>() + "\n";
        }
    }
    // The failure messages, in order, are exactly the hints of the checks that differ.
    EXPECT_EQ(read.err, hints);
    EXPECT_GT(failures, 0U);
    const std::string text = read_file(xml);
    // The seed is recorded as a suite property.
    EXPECT_TRUE(contains(text, "<property name=\"seed\" value=\"4\"/>"));
    // The printed markup appears escaped and never raw.
    EXPECT_TRUE(contains(text, "&lt;script&gt;"));
    EXPECT_FALSE(contains(text, "<script>"));
    fs::remove_all(directory);
}

// A program that writes a megabyte on one line, in every session, gets reports of a few hundred
// kilobytes: each shown line is cut and its bytes left out are counted.
TEST(CommandLine, AMegabyteOnOneLineMakesNoReportOfMegabytes) {
    const fs::path directory = scratch_directory("flood");
    fs::create_directories(directory);
    const std::string html = (directory / "report.html").string();
    const std::string xml = (directory / "report.xml").string();
    // head -c writes a million zero bytes with no newline in each of the five sessions.
    const RunReport run = run_checker({"--seed", "1", "--sessions", "5", "--html", html, "--junit",
                                       xml, "--", "/bin/sh", "-c", "head -c 1000000 /dev/zero"});
    EXPECT_EQ(run.end.exit_status, 1) << run.err;
    // stdout must stay under 1 MiB, the HTML under 2 MiB and the XML under 1 MiB.
    EXPECT_LT(run.out.size(), std::size_t{1} << 20);
    EXPECT_LT(fs::file_size(html), std::size_t{2} << 20);
    EXPECT_LT(fs::file_size(xml), std::size_t{1} << 20);
    // 1000000 minus 999600 is 400, so the shown part of the line is 400 bytes and the rest is
    // counted.
    EXPECT_TRUE(contains(run.out, "and 999600 bytes more")) << run.out.substr(0, 2000);
    EXPECT_TRUE(contains(read_file(html), "... and 999600 bytes more"));
    fs::remove_all(directory);
}

// A class in one run: one row a program with the same seed for all, a program that cannot be
// started is a row that says so, and the CSV is safe to open in a spreadsheet.
TEST(CommandLine, AWholeClassIsCheckedInOneRun) {
    const fs::path directory = scratch_directory("class");
    fs::create_directories(directory);
    const std::string csv = (directory / "class.csv").string();
    const std::string json_file = (directory / "class.json").string();
    const std::string narrow = std::string(PURRVALE_CANDIDATES) + "/candidate_narrow_amounts";
    // --each takes four programs. They are the agreeing one, one with narrow amounts, a word that
    // is no program and reads as a spreadsheet formula, and a program followed by an extra
    // argument in the same word.
    const RunReport run =
        run_checker({"--seed", "8", "--sessions", "30", "--jobs", "2", "--csv", csv, "--json",
                     json_file, "--each", PURRVALE_PROGRAM, narrow, "'=HYPERLINK(\"x\")'",
                     std::string(PURRVALE_DETAILS_OFF) + " an-argument-it-ignores"});
    EXPECT_EQ(run.end.exit_status, 1) << run.out << run.err;
    // The class report repeats the shared seed and session count.
    EXPECT_TRUE(contains(run.out, "checking 4 programs")) << run.out;
    EXPECT_TRUE(contains(run.out, "--seed 8 --sessions 30 repeats them"));
    EXPECT_TRUE(contains(run.out, "cannot be started"));
    EXPECT_TRUE(contains(run.out, "not 6 wide"));
    const std::string table = read_file(csv);
    // The table has a header and one line per program, five lines in all.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 5) << table;
    // The formula cell comes out quoted, led by an apostrophe, with its inner quotes doubled.
    EXPECT_TRUE(contains(table, "\"'=HYPERLINK(\"\"x\"\")\"")) << table;
    const nlohmann::json report = nlohmann::json::parse(read_file(json_file));
    ASSERT_EQ(report["programs"].size(), 4U);
    EXPECT_EQ(report["programs"][0]["report"]["summary"]["all_agree"], true);
    EXPECT_EQ(report["programs"][1]["report"]["summary"]["all_agree"], false);
    // A program that cannot be started has a null report.
    EXPECT_TRUE(report["programs"][2]["report"].is_null());
    // The extra argument is passed to the program and does not change its agreement.
    EXPECT_EQ(report["programs"][3]["report"]["summary"]["all_agree"], true);
    fs::remove_all(directory);
}

// Course platforms download submissions into folders named after the students, blanks and
// quotes and all: a class list quotes them as a shell would.
TEST(CommandLine, AClassListQuotesFoldersAsAShellWould) {
    // The folder names carry blanks, double quotes and an apostrophe. Each folder holds a copy of
    // the program.
    const fs::path directory = scratch_directory("quoted");
    const std::vector<std::string> students{"first last_11223", "Ann \"Jo\" O'Neil_4"};
    for (const std::string& student : students) {
        fs::create_directories(directory / student);
        fs::copy_file(PURRVALE_PROGRAM, directory / student / "shop");
    }
    const std::string first = (directory / students[0] / "shop").string();
    const std::string second = (directory / students[1] / "shop").string();
    const std::string list = (directory / "class.txt").string();
    // The list file has a comment line, then one path in single quotes and one with every special
    // character escaped by a backslash.
    std::ofstream(list) << "# the class\n'" << first << "'\n"
                        << (directory / "Ann\\ \\\"Jo\\\"\\ O\\'Neil_4" / "shop").string() << "\n";
    const std::string json_file = (directory / "class.json").string();
    // The same two programs are given once from a list file and once on the command line with
    // single and double quoting. Both forms must resolve to the same paths.
    for (const std::vector<std::string>& given :
         {std::vector<std::string>{"--each-from", list},
          std::vector<std::string>{
              "--each", "'" + first + "'",
              "\"" + (directory / "Ann \\\"Jo\\\" O'Neil_4").string() + "/shop\""}}) {
        std::vector<std::string> arguments{"--seed",        "2",      "--sessions", "5",
                                           "--no-terminal", "--json", json_file};
        arguments.insert(arguments.end(), given.begin(), given.end());
        const RunReport run = run_checker(arguments);
        EXPECT_EQ(run.end.exit_status, 0) << run.out << run.err;
        const nlohmann::json report = nlohmann::json::parse(read_file(json_file));
        ASSERT_EQ(report["programs"].size(), 2U) << run.out;
        // The report records each program as its unquoted path.
        EXPECT_EQ(report["programs"][0]["program"], std::vector<std::string>{first});
        EXPECT_EQ(report["programs"][1]["program"], std::vector<std::string>{second});
    }
    // A list whose first line opens a single quote and never closes it must be refused with exit
    // status 2.
    const std::string open_quote = (directory / "open.txt").string();
    std::ofstream(open_quote) << "'" << first << "\n";
    const RunReport refused = run_checker({"--each-from", open_quote});
    EXPECT_EQ(refused.end.exit_status, 2);
    EXPECT_TRUE(contains(refused.err, "line 1: a single quote is not closed")) << refused.err;
    fs::remove_all(directory);
}

// The command that the report gives to repeat a run repeats it: every option that changes the
// checks or the verdicts is in it, and a shell reads it back as it was given.
TEST(CommandLine, TheRepeatCommandRepeatsTheRun) {
    const fs::path directory = scratch_directory("repeat");
    fs::create_directories(directory / "a folder");
    // A blank in the folder name and an apostrophe in the file name test the quoting of the repeat
    // command.
    const fs::path faulty = directory / "a folder" / "it's faulty";
    fs::copy_file(std::string(PURRVALE_CANDIDATES) + "/candidate_narrow_amounts", faulty);
    const std::string first_json = (directory / "first.json").string();
    const RunReport first = run_checker({"--seed", "4", "--sessions", "12", "--no-terminal",
                                         "--timeout", "3.5", "--details", "on", "--memory", "256",
                                         "--json", first_json, "--", faulty.string()});
    EXPECT_EQ(first.end.exit_status, 1) << first.out << first.err;
    // The repeat command follows this marker on a single line.
    const std::string marker = "To repeat them: purrvale-check ";
    const std::size_t at = first.out.find(marker);
    ASSERT_NE(at, std::string::npos) << first.out;
    // Takes everything from after the marker to the end of that line.
    const std::string options =
        first.out.substr(at + marker.size(), first.out.find('\n', at) - at - marker.size());
    // These options change the checks or verdicts, so each must be in the repeat command.
    for (const char* option : {"--no-terminal", "--timeout 3.5", "--details on", "--memory 256"}) {
        EXPECT_TRUE(contains(options, option)) << options;
    }
    const std::string second_json = (directory / "second.json").string();
    // Run through /bin/sh so the shell undoes the quoting the report wrote.
    const RunReport second = run_command(
        {"/bin/sh", "-c", std::string(PURRVALE_CHECK) + " --json '" + second_json + "' " + options},
        "");
    EXPECT_EQ(second.end.exit_status, 1) << second.out << second.err;
    // Drops the timings, which vary between runs, from the summary, from each check and from the
    // shrunk case.
    const auto without_times = [](const std::string& path) {
        nlohmann::json report = nlohmann::json::parse(read_file(path));
        report["summary"].erase("slowest_seconds");
        report["summary"].erase("slowest_check");
        for (nlohmann::json& check : report["checks"]) {
            check.erase("seconds");
        }
        if (report["shrunk"].is_object()) {
            report["shrunk"].erase("seconds");
        }
        return report;
    };
    // Everything else in the two reports must match.
    EXPECT_EQ(without_times(second_json), without_times(first_json));
    fs::remove_all(directory);
}

// A student's loop: one check run alone, its failure written as soon as it is known with the
// command that runs it alone again, and no option that does nothing in silence.
TEST(CommandLine, OneCheckRunsAloneAndAFailureComesWithTheCommandThatRepeatsIt) {
    const std::string faulty = std::string(PURRVALE_CANDIDATES) + "/candidate_narrow_amounts";
    const fs::path directory = scratch_directory("only");
    fs::create_directories(directory);
    const std::string json_file = (directory / "report.json").string();
    // --only with one check's name runs just that check and no random sessions.
    const RunReport run = run_checker({"--seed", "3", "--only", "adds cat food and checks out",
                                       "--json", json_file, "--", faulty});
    EXPECT_EQ(run.end.exit_status, 1) << run.err;
    const nlohmann::json report = nlohmann::json::parse(read_file(json_file));
    ASSERT_EQ(report["checks"].size(), 1U);
    EXPECT_EQ(report["checks"][0]["name"], "adds cat food and checks out");
    EXPECT_TRUE(contains(run.out, "with 1 named checks and 0 random sessions"));
    // The failure comes once, before the summary, with the command that runs it alone.
    const std::string section = "\nFAIL  adds cat food and checks out\n";
    const std::size_t failure = run.out.find(section);
    ASSERT_NE(failure, std::string::npos) << run.out;
    // The failure section is printed only once.
    EXPECT_EQ(run.out.find(section, failure + 1), std::string::npos);
    // The failure section comes before the summary of named checks.
    EXPECT_LT(failure, run.out.find("Named checks"));
    // The command to run the check alone spells out the default 200 sessions and quotes the
    // check's name.
    const std::string again =
        "to run it alone: purrvale-check --seed 3 --sessions 200 --only "
        "'adds cat food and checks out' -- " +
        faulty;
    EXPECT_TRUE(contains(run.out, again)) << run.out;

    // A pattern, and the random sessions by their name.
    const RunReport patterned =
        run_checker({"--seed", "3", "--sessions", "4", "--only", "on a terminal: *", "--only",
                     "random sessions", "--json", json_file, "--", PURRVALE_DETAILS_ON});
    EXPECT_EQ(patterned.end.exit_status, 0) << patterned.err;
    const nlohmann::json both = nlohmann::json::parse(read_file(json_file));
    std::size_t terminal = 0;
    std::size_t random = 0;
    for (const auto& check : both["checks"]) {
        const std::string name = check["name"];
        // rfind with position 0 tests whether the name starts with the prefix.
        terminal += name.rfind("on a terminal: ", 0) == 0 ? 1U : 0U;
        random += name.rfind("random session ", 0) == 0 ? 1U : 0U;
    }
    // The glob must match every terminal check, and "random sessions" must match exactly the four
    // sessions.
    EXPECT_EQ(terminal, terminal_checks().size());
    EXPECT_EQ(random, 4U);
    EXPECT_EQ(both["checks"].size(), terminal + random);
    fs::remove_all(directory);
}

TEST(CommandLine, AnOptionThatWouldDoNothingIsRefused) {
    struct Refused {
        std::vector<std::string> arguments;
        const char* says;
    };
    for (const Refused& refused : std::vector<Refused>{
             {{"--each", "--keep", "kept", "--", PURRVALE_DETAILS_ON}, "--keep is for one program"},
             {{"--each", "--save-inputs", "inputs", "--", PURRVALE_DETAILS_ON},
              "--save-inputs is for one program"},
             {{"--only", "no such check", "--", PURRVALE_DETAILS_ON},
              "--only 'no such check' matches no check"}}) {
        // Each refusal must give exit status 2 with its text on stderr and nothing on stdout.
        const RunReport run = run_checker(refused.arguments);
        EXPECT_EQ(run.end.exit_status, 2) << refused.says;
        EXPECT_TRUE(contains(run.err, refused.says)) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    // Each file that one program or a class would not have.
    const fs::path file = scratch_directory("refused-file");
    // For each file option, output_files() gives a refusal text for one program and another for a
    // class. A nullptr entry means the option is allowed in that mode.
    for (const OutputFile& output : output_files()) {
        for (const bool with_a_class : {false, true}) {
            const char* refusal = with_a_class ? output.with_a_class : output.without_a_class;
            if (refusal == nullptr) {
                continue;
            }
            // The scratch path is used as the output file, and it must never be created.
            std::vector<std::string> arguments{output.option, file.string()};
            if (with_a_class) {
                arguments.emplace_back("--each");
            }
            arguments.insert(arguments.end(), {"--", PURRVALE_DETAILS_ON});
            const RunReport run = run_checker(arguments);
            EXPECT_EQ(run.end.exit_status, 2) << refusal;
            // The refusal is the whole of stderr, prefixed by the program's name.
            EXPECT_EQ(run.err, std::string("purrvale-check: ") + refusal + "\n");
            EXPECT_FALSE(fs::exists(file));
        }
    }
    // --version prints the version macro and exits 0.
    const RunReport version = run_checker({"--version"});
    EXPECT_EQ(version.end.exit_status, 0);
    EXPECT_EQ(version.out, "purrvale-check " PURRVALE_VERSION "\n");
}

TEST(CommandLine, HelpNamesEveryOption) {
    const RunReport run = run_checker({"--help"});
    EXPECT_EQ(run.end.exit_status, 0);
    // Every listed option must appear in the main help text.
    for (const char* option :
         {"--sessions", "--seed", "--details", "--timeout", "--jobs", "--json", "--keep",
          "--sandbox", "--memory", "--processes", "--env", "--all-sessions", "--no-terminal",
          "--junit", "--each", "--each-from", "--csv", "--only", "--version"}) {
        EXPECT_TRUE(contains(run.out, option)) << option;
    }
    const RunReport merge = run_checker({"merge", "--help"});
    EXPECT_EQ(merge.end.exit_status, 0);
    for (const OutputFile& output : output_files()) {
        // Every file option is listed followed by "TEXT". merge --help names an option only when
        // its merge_help is set.
        EXPECT_TRUE(contains(run.out, std::string(output.option) + " TEXT")) << output.option;
        EXPECT_EQ(contains(merge.out, output.option), output.merge_help != nullptr)
            << output.option;
    }
}

// Each file is written for one program, for a class, or refused where it is not.
TEST(CommandLine, EveryOutputFileIsWrittenOrRefusedInEachMode) {
    // The table keeps three invariants. For one program, exactly one of for_a_program and
    // without_a_class is set. The same holds for a class. merge_help is set only on files a class
    // can write.
    for (const OutputFile& output : output_files()) {
        EXPECT_NE(output.for_a_program == nullptr, output.without_a_class == nullptr)
            << output.option;
        EXPECT_NE(output.for_a_class == nullptr, output.with_a_class == nullptr) << output.option;
        EXPECT_TRUE(output.merge_help == nullptr || output.for_a_class != nullptr) << output.option;
    }
}

TEST(CommandLine, ADifferenceGivesExitStatus1AndFilesForTools) {
    const std::string faulty = std::string(PURRVALE_CANDIDATES) + "/candidate_narrow_amounts";
    const fs::path directory = scratch_directory("keep");
    // The JSON file sits beside the keep folder, not inside it.
    const fs::path json_file = directory.string() + ".json";
    const RunReport run =
        run_checker({"--sessions", "20", "--seed", "5", "--json", json_file.string(), "--keep",
                     directory.string(), "--", faulty});
    EXPECT_EQ(run.end.exit_status, 1) << run.err;
    EXPECT_TRUE(contains(run.out, "FAIL  adds cat food and checks out"));
    EXPECT_TRUE(contains(run.out, "hint: An amount in the statement is not 6 wide"));
    EXPECT_TRUE(contains(run.out, "--seed 5"));

    const nlohmann::json report = nlohmann::json::parse(read_file(json_file));
    // The number of checks is the named, input-end, watch and terminal checks plus the 20 random
    // sessions.
    EXPECT_EQ(report["checks"].size(), named_checks().size() + input_end_checks().size() +
                                           watch_checks().size() + terminal_checks().size() + 20);
    bool found = false;
    for (const auto& check : report["checks"]) {
        // Every check carries all six fields, even the checks that agree.
        for (const char* field : {"name", "result", "input", "expected", "actual", "hint"}) {
            EXPECT_TRUE(check.contains(field)) << field;
        }
        if (check["name"] == "adds cat food and checks out") {
            found = true;
            EXPECT_EQ(check["result"], "differs");
            EXPECT_EQ(check["input"], "a\nf 2\nc\n5\n\n");
            EXPECT_NE(check["expected"], check["actual"]);
            EXPECT_NE(check["hint"], "");
        }
    }
    EXPECT_TRUE(found);
    // A shrunk case is recorded because a check differed.
    EXPECT_FALSE(report["shrunk"].is_null());
    EXPECT_EQ(report["summary"]["all_agree"], false);

    // What was kept repeats the run: the same input gives the same output again.
    const fs::path kept = directory / "adds-cat-food-and-checks-out";
    const std::string input = read_file(kept.string() + ".in");
    ASSERT_EQ(input, "a\nf 2\nc\n5\n\n");
    Leftovers leftovers;
    // The plain host is made from leftovers, which is declared first so it outlives the host.
    const auto host = make_plain_host(leftovers);
    // Feeding the kept input to the faulty program reproduces the kept actual output, and feeding
    // it to the details-on program reproduces the kept expected output.
    EXPECT_EQ(run_with_input({faulty}, input, {}, *host).out, read_file(kept.string() + ".actual"));
    EXPECT_EQ(run_with_input({PURRVALE_DETAILS_ON}, input, {}, *host).out,
              read_file(kept.string() + ".expected"));
    fs::remove_all(directory);
    // The JSON file lies outside the directory, so it is removed separately.
    fs::remove(json_file);
}

}  // namespace
}  // namespace purrvale::check
