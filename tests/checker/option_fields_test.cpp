// The options that define the checks, as a shard's file holds them: each is written, read back
// as it was, and told apart from any other value when two shards are compared.
#include "checker/outputs/option_fields.hpp"

#include <gtest/gtest.h>

#include <string>

namespace purrvale::check {
namespace {

using json = nlohmann::json;

// Another value of the same kind as `value`.
json another(const json& value) {
    if (value.is_boolean()) {
        return !value.get<bool>();
    }
    if (value.is_number()) {
        return value.get<long long>() + 1;
    }
    if (value.is_string()) {
        return value == "on" ? "off" : "on";
    }
    json more = value;
    more.push_back("another");
    return more;
}

std::string path_of(const OptionField& field) {
    std::string path;
    for (const std::string& key : field.path) {
        path += (path.empty() ? "" : ".") + key;
    }
    return path;
}

TEST(OptionFields, EachIsWrittenReadBackAndComparedOnItsOwn) {
    CheckOptions options;
    options.sessions = 7;
    options.seed = 42;
    options.jobs = 3;
    options.only = {"the typical visit"};
    const CheckOptions read = options_from_json(options_json(options));
    EXPECT_TRUE(same_checks(read, options));
    EXPECT_EQ(read.jobs, 3U);
    for (const OptionField& field : defining_fields()) {
        CheckOptions changed = options;
        field.set(changed, another(field.get(options)));
        EXPECT_EQ(field.get(changed), another(field.get(options))) << path_of(field);
        EXPECT_FALSE(same_checks(changed, options)) << path_of(field);
        EXPECT_EQ(field.get(options_from_json(options_json(changed))), field.get(changed))
            << path_of(field);
    }
    // How many ran at a time may differ from shard to shard.
    CheckOptions more_jobs = options;
    more_jobs.jobs = 8;
    EXPECT_TRUE(same_checks(more_jobs, options));
}

// A file written before an option was one takes the option as it was then.
TEST(OptionFields, AFileWithoutALaterOptionReadsAsItRan) {
    json written = options_json(CheckOptions{});
    written.erase("start_limit_milliseconds");
    EXPECT_EQ(options_from_json(written).limits.start_limit, RunLimits{}.start_limit);
    written.erase("seed");
    EXPECT_THROW(options_from_json(written), json::exception);
}

}  // namespace
}  // namespace purrvale::check
