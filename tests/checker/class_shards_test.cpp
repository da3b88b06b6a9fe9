// A class spread over machines: each shard checks every N-th student with the class's one seed,
// and merging the shards' JSON makes the files one run of the whole class makes, times aside.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "checker_command.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::contains;
using test_support::read_file;
using test_support::run_checker;
using test_support::scratch_directory;

const std::string candidates = PURRVALE_CANDIDATES;

// A roster of five: one right, three wrong in their own ways, one that cannot be started. Bo's
// name is not UTF-8, as a name from an old file may be.
void write_roster(const fs::path& path, const char* first_id = "1001") {
    std::ofstream(path, std::ios::binary)
        << "id,name,command\n"
        << first_id << ",Ann Lee," << candidates << "/candidate_details_on\n"
        << "1002,Bo \xff"
        << "Chen," << candidates << "/candidate_greeting_twice\n"
        << "1003,Cy Diaz," << candidates << "/candidate_exit_status\n"
        << "1004,Di Eng," << candidates << "/candidate_no_minimum_line\n"
        << "1005,Ed Fox,/nonexistent/shop\n";
}

std::vector<std::string> class_options(const fs::path& roster) {
    return {"--roster", roster.string(), "--seed", "11", "--sessions", "4", "--jobs", "2"};
}

std::vector<std::string> with(std::vector<std::string> words,
                              const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// The options that write every file a class has, into `folder`.
std::vector<std::string> every_file(const fs::path& folder) {
    return {
        "--json",   (folder / "class.json").string(), "--csv",     (folder / "class.csv").string(),
        "--grades", (folder / "grades.csv").string(), "--html",    (folder / "class.html").string(),
        "--junit",  (folder / "class.xml").string(),  "--reports", (folder / "reports").string()};
}

// JSON with the times and the slowest check, which hang on the machine's load, left out.
json without_times(json value) {
    if (value.is_object()) {
        for (const char* timed :
             {"seconds", "slowest_seconds", "slowest_check", "execution_time"}) {
            value.erase(timed);
        }
        for (auto& [key, part] : value.items()) {
            part = without_times(part);
        }
    } else if (value.is_array()) {
        for (json& part : value) {
            part = without_times(part);
        }
    }
    return value;
}

// Text with each time ("0.25 s", time="0.25", a CSV's last cell) as T, and the line naming the
// slowest check left out.
std::string text_without_times(const std::string& text, bool csv) {
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (contains(line, "Slowest check")) {
            continue;
        }
        if (csv) {
            line = line.substr(0, line.rfind(','));
        }
        std::string masked;
        for (std::size_t at = 0; at < line.size();) {
            std::size_t end = at;
            while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) ||
                                         (end > at && line[end] == '.'))) {
                ++end;
            }
            const bool timed = end > at && (line.compare(end, 2, " s") == 0 ||
                                            (at >= 6 && line.compare(at - 6, 6, "time=\"") == 0));
            masked += timed ? "T" : line.substr(at, std::max(end, at + 1) - at);
            at = std::max(end, at + 1);
        }
        kept += masked + '\n';
    }
    return kept;
}

TEST(ClassShards, ThreeShardsMergedMakeTheFilesOfOneRunTimesAside) {
    const fs::path scratch = scratch_directory("shards");
    fs::create_directories(scratch);
    const fs::path roster = scratch / "roster.csv";
    write_roster(roster);

    const RunReport whole = run_checker(with(class_options(roster), every_file(scratch / "one")));
    ASSERT_EQ(whole.end.exit_status, 1) << whole.out << whole.err;
    std::vector<std::string> shards;
    for (const char* part : {"1/3", "2/3", "3/3"}) {
        shards.push_back((scratch / ("shard-" + std::string(1, part[0]) + ".json")).string());
        const RunReport shard =
            run_checker(with(class_options(roster), {"--shard", part, "--json", shards.back()}));
        // A shard that checked its students has done its work, whatever they got.
        ASSERT_EQ(shard.end.exit_status, 0) << shard.out << shard.err;
        EXPECT_TRUE(contains(shard.out, std::string("(shard ") + part[0] + " of 3)")) << shard.out;
    }
    // Shard 1 of 3 holds the first and the fourth student, and no other.
    const json first = json::parse(read_file(shards[0]));
    ASSERT_EQ(first.at("programs").size(), 2U);
    EXPECT_EQ(first.at("programs").at(0).at("id"), "1001");
    EXPECT_EQ(first.at("programs").at(1).at("id"), "1004");

    // Given in any order, the shards make the class again.
    const RunReport merged = run_checker(
        with({"merge", shards[2], shards[0], shards[1]}, every_file(scratch / "merged")));
    ASSERT_EQ(merged.end.exit_status, 1) << merged.out << merged.err;
    EXPECT_TRUE(contains(merged.out, "merged 3 shards, 5 submissions")) << merged.out;

    std::size_t compared = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(scratch / "one")) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const fs::path file = fs::relative(entry.path(), scratch / "one");
        const std::string one = read_file(entry.path());
        const std::string other = read_file(scratch / "merged" / file);
        if (file.extension() == ".json") {
            EXPECT_EQ(without_times(json::parse(one)), without_times(json::parse(other))) << file;
        } else {
            const bool csv = file == "class.csv";
            EXPECT_EQ(text_without_times(one, csv), text_without_times(other, csv)) << file;
        }
        ++compared;
    }
    // The class's five files and three for each of the five students.
    EXPECT_EQ(compared, 5U + 5U * 3U);
    // Bo's name came through the JSON byte for byte.
    EXPECT_TRUE(contains(read_file(scratch / "merged" / "grades.csv"),
                         "Bo \xff"
                         "Chen"));
    fs::remove_all(scratch);
}

struct RefusedMerge {
    const char* name;
    std::vector<std::string> shards;  // the parts written, each "K/N SEED", or of another class
    std::vector<std::size_t> merged;  // which of them are merged
    const char* said;
};

void PrintTo(const RefusedMerge& merge, std::ostream* out) {
    *out << merge.name;
}

class RefusedMerges : public testing::TestWithParam<RefusedMerge> {};

TEST_P(RefusedMerges, SayWhatIsWrongAndWriteNothing) {
    const RefusedMerge& merge = GetParam();
    const fs::path scratch = scratch_directory(std::string("refused-") + merge.name);
    fs::create_directories(scratch);
    const fs::path roster = scratch / "roster.csv";
    write_roster(roster);
    const fs::path other_class = scratch / "other.csv";
    write_roster(other_class, "2001");
    std::vector<std::string> files;
    for (const std::string& shard : merge.shards) {
        files.push_back((scratch / ("shard-" + std::to_string(files.size()) + ".json")).string());
        const std::size_t blank = shard.find(' ');
        const std::size_t seed_end = shard.find(' ', blank + 1);
        const bool other = seed_end != std::string::npos;
        const RunReport run = run_checker(
            {"--roster", (other ? other_class : roster).string(), "--only", "the typical visit",
             "--jobs", "2", "--shard", shard.substr(0, blank), "--seed",
             shard.substr(blank + 1, seed_end - blank - 1), "--json", files.back()});
        ASSERT_EQ(run.end.exit_status, 0) << run.out << run.err;
    }
    std::vector<std::string> arguments{"merge"};
    for (const std::size_t index : merge.merged) {
        arguments.push_back(files[index]);
    }
    const fs::path page = scratch / "class.html";
    arguments.insert(arguments.end(), {"--html", page.string()});
    const RunReport run = run_checker(arguments);
    EXPECT_EQ(run.end.exit_status, 2);
    EXPECT_TRUE(contains(run.err, merge.said)) << run.err;
    EXPECT_FALSE(fs::exists(page));
    fs::remove_all(scratch);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedMerges,
    testing::Values(RefusedMerge{"missing", {"1/3 5", "3/3 5"}, {0, 1}, "shard 2 of 3 is missing"},
                    RefusedMerge{"twice", {"1/2 5", "2/2 5"}, {0, 1, 1}, "both hold shard 2 of 2"},
                    RefusedMerge{"seeds", {"1/2 5", "2/2 6"}, {0, 1}, "ran other checks than"},
                    RefusedMerge{"counts", {"1/2 5", "2/3 5"}, {0, 1}, "holds shard 2 of 3"},
                    RefusedMerge{"classes",
                                 {"1/2 5", "2/2 5 of another class"},
                                 {0, 1},
                                 "holds a shard of another class"}),
    [](const testing::TestParamInfo<RefusedMerge>& given) {
        return std::string(given.param.name);
    });

TEST(ClassShards, AShardNeedsAClassASeedAndAJsonFile) {
    const std::string shop = candidates + "/candidate_details_on";
    const struct {
        std::vector<std::string> arguments;
        const char* said;
    } cases[] = {
        {{"--shard", "1/2", "--seed", "1", "--json", "x.json", "--", shop}, "needs --class"},
        {{"--shard", "1/2", "--json", "x.json", "--each", "--", shop}, "needs --seed"},
        {{"--shard", "1/2", "--seed", "1", "--each", "--", shop}, "with --json FILE"},
        {{"--shard", "3/2", "--seed", "1", "--json", "x.json", "--each", "--", shop}, "is not K/N"},
        {{"--shard", "0/2", "--seed", "1", "--json", "x.json", "--each", "--", shop}, "is not K/N"},
        {{"--shard", "1/", "--seed", "1", "--json", "x.json", "--each", "--", shop}, "is not K/N"},
    };
    for (const auto& refused : cases) {
        const RunReport run = run_checker(refused.arguments);
        EXPECT_EQ(run.end.exit_status, 2) << refused.said;
        EXPECT_TRUE(contains(run.err, refused.said)) << run.err;
    }
    EXPECT_FALSE(fs::exists("x.json"));
}

}  // namespace
}  // namespace purrvale::check
