/*
 * Puts a class back together from the --json files of its shards, then writes the class's outputs
 * as one run would. whole_class reads every file with read_class_json, then refuses any set that
 * is not exactly one class: the count, class size, class digest and options must match the first
 * file, and each shard number must be claimed once. It then joins all the results, sorts them by
 * position, and checks that positions run from 0 to the class size with none missing or repeated.
 * merge_shards hands the joined results, the shared options, a ClassShard carrying the digest and
 * size, and its start time to write_class_outputs. Every refusal is a std::runtime_error, which
 * merge_shards reports and turns into could_not_run.
 */
#include "checker/modes/merge_mode.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "checker/modes/class_outputs.hpp"
#include "checker/modes/exit_status.hpp"
#include "checker/outputs/class_json_reader.hpp"
#include "checker/outputs/option_fields.hpp"

namespace purrvale::check {
namespace {

// Gives text such as "shard 2 of 3", built from the shard's one-based number and its count.
std::string shard_text(const ClassShard& shard) {
    return "shard " + std::to_string(shard.number) + " of " + std::to_string(shard.count);
}

// The whole class from its shards, in the class's order. Throws std::runtime_error where the
// files are not every shard of one class, once each.
std::pair<std::vector<ProgramResult>, CheckOptions> whole_class(
    const std::vector<std::string>& files, std::string& class_digest) {
    // Every file is parsed before any comparison is made; a file that cannot be read or parsed
    // throws here, with its path in the message.
    std::vector<ClassRecord> records(files.size());
    std::transform(files.begin(), files.end(), records.begin(), read_class_json);
    const ClassRecord& first = records.front();
    // One slot per shard number, holding the path of the file that claimed it; an empty slot means
    // no file has claimed that number yet.
    std::vector<std::string> holder(first.shard.count);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ClassShard& shard = records[i].shard;
        // Every shard is compared with the first file. This keeps the indexing below in range:
        // each count equals the first's, and read_class_json has already refused a number of 0 or
        // one above its count.
        if (shard.count != first.shard.count || shard.class_size != first.shard.class_size) {
            throw std::runtime_error(files[i] + " holds " + shard_text(shard) + " of a class of " +
                                     std::to_string(shard.class_size) + ", and " + files[0] + " " +
                                     shard_text(first.shard) + " of a class of " +
                                     std::to_string(first.shard.class_size));
        }
        if (shard.class_digest != first.shard.class_digest) {
            throw std::runtime_error(files[i] + " holds a shard of another class than " + files[0] +
                                     ": their students' ids or folders differ");
        }
        // Shards checked with different options would not add up to one run of the class, so these
        // are refused with a message asking for the same options and seed.
        if (!same_checks(records[i].options, first.options)) {
            throw std::runtime_error(files[i] + " ran other checks than " + files[0] +
                                     ": give every shard the same options and seed");
        }
        std::string& taken = holder[shard.number - 1];
        if (!taken.empty()) {
            throw std::runtime_error(files[i] + " and " + taken + " both hold " +
                                     shard_text(shard));
        }
        taken = files[i];
    }
    // A slot still empty after the loop is a shard that no file holds. For example, two files
    // holding shards 1 and 3 of 3 leave slot 2 empty, and the message is "shard 2 of 3 is
    // missing".
    for (std::size_t number = 1; number <= holder.size(); ++number) {
        if (holder[number - 1].empty()) {
            throw std::runtime_error("shard " + std::to_string(number) + " of " +
                                     std::to_string(holder.size()) + " is missing");
        }
    }
    std::vector<ProgramResult> results;
    for (ClassRecord& record : records) {
        // The results are moved out of the records, which are not used again.
        std::move(record.results.begin(), record.results.end(), std::back_inserter(results));
    }
    // Sorting by position restores the class's order, whichever shard held each submission.
    std::sort(results.begin(), results.end(),
              [](const auto& one, const auto& other) { return one.position < other.position; });
    // After sorting, index i must hold position i, so a repeat or a gap shows at the first place
    // where they differ. For example, positions 0, 1, 1, 3 fail at index 2 and report submission
    // 3.
    for (std::size_t position = 0; position < results.size(); ++position) {
        if (results[position].position != position) {
            throw std::runtime_error("the shards do not hold submission " +
                                     std::to_string(position + 1) + " of the class once");
        }
    }
    // read_class_json already refuses a position at or past the class size, so this catches only
    // the case where the last submissions are held by no shard.
    if (results.size() != first.shard.class_size) {
        throw std::runtime_error("the shards hold " + std::to_string(results.size()) +
                                 " submissions of a class of " +
                                 std::to_string(first.shard.class_size));
    }
    class_digest = first.shard.class_digest;
    return {std::move(results), first.options};
}

}  // namespace

int merge_shards(const CommandLine& line) {
    // The clock starts before the shards are read, so the time passed to write_class_outputs
    // includes reading them.
    const auto started = std::chrono::steady_clock::now();
    try {
        ClassShard whole;
        auto [results, options] = whole_class(line.merge_files, whole.class_digest);
        // The merged results are written as one whole class, so only the digest and the size are
        // set on this shard.
        whole.class_size = results.size();
        std::cout << "purrvale-check: merged " << line.merge_files.size() << " shards, "
                  << results.size() << " submissions (seed " << options.seed << ")\n\n";
        return write_class_outputs(line, results, options, whole, started);
    } catch (const std::runtime_error& error) {
        std::cerr << "purrvale-check: " << error.what() << '\n';
        return could_not_run;
    }
}

}  // namespace purrvale::check
