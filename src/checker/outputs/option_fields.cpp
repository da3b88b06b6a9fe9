/*
 * Puts the options that define a run's checks into JSON, reads them back and compares them, all
 * through one table of fields. Each row holds its path of keys, a getter and a setter through
 * JSON, and the value a file without it takes. options_json writes `jobs` and then each row,
 * building nested objects along the path, and options_from_json reads them back in the same order.
 * `jobs` sits outside the table, so same_checks never compares it.
 */
#include "checker/outputs/option_fields.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <numeric>

namespace purrvale::check {
namespace {

using json = nlohmann::json;

// Any name but "on" or "off" reads back as detect, and detect is written as "auto".
const char* details_name(DetailsMode details) {
    return details == DetailsMode::on ? "on" : details == DetailsMode::off ? "off" : "auto";
}

DetailsMode details_of(const std::string& name) {
    return name == "on" ? DetailsMode::on : name == "off" ? DetailsMode::off : DetailsMode::detect;
}

// Steps one key at a time, and gives null as soon as a level is not an object or lacks the key.
const json* at_path(const json& whole, const std::vector<std::string>& path) {
    const json* at = &whole;
    for (const std::string& key : path) {
        if (!at->is_object() || !at->contains(key)) {
            return nullptr;
        }
        at = &(*at)[key];
    }
    return at;
}

}  // namespace

// Built once on first use. The lambdas capture nothing, so each converts to a plain function
// pointer.
const std::vector<OptionField>& defining_fields() {
    static const std::vector<OptionField> fields{
        {{"sessions"},
         [](const CheckOptions& o) { return json(o.sessions); },
         [](CheckOptions& o, const json& v) { o.sessions = v.get<std::size_t>(); },
         json()},
        {{"seed"},
         [](const CheckOptions& o) { return json(o.seed); },
         [](CheckOptions& o, const json& v) { o.seed = v.get<std::uint64_t>(); },
         json()},
        {{"details"},
         [](const CheckOptions& o) { return json(details_name(o.details)); },
         [](CheckOptions& o, const json& v) { o.details = details_of(v.get<std::string>()); },
         json()},
        {{"timeout_milliseconds"},
         [](const CheckOptions& o) { return json(o.limits.timeout.count()); },
         [](CheckOptions& o, const json& v) {
             // The duration is kept as a count of milliseconds, so 2500 in the file is 2.5
             // seconds.
             o.limits.timeout = std::chrono::milliseconds(v.get<long long>());
         },
         json()},
        {{"start_limit_milliseconds"},
         [](const CheckOptions& o) { return json(o.limits.start_limit.count()); },
         [](CheckOptions& o, const json& v) {
             // This is the one row whose `missing` is not null: a file without
             // start_limit_milliseconds takes RunLimits' default.
             o.limits.start_limit = std::chrono::milliseconds(v.get<long long>());
         },
         json(RunLimits{}.start_limit.count())},
        {{"terminal"},
         [](const CheckOptions& o) { return json(o.terminal); },
         [](CheckOptions& o, const json& v) { o.terminal = v.get<bool>(); },
         json()},
        {{"all_sessions"},
         [](const CheckOptions& o) { return json(o.all_sessions); },
         [](CheckOptions& o, const json& v) { o.all_sessions = v.get<bool>(); },
         json()},
        {{"only"},
         [](const CheckOptions& o) { return json(o.only); },
         [](CheckOptions& o, const json& v) { o.only = v.get<std::vector<std::string>>(); },
         json()},
        {{"sandbox", "enabled"},
         [](const CheckOptions& o) { return json(o.sandbox.enabled); },
         [](CheckOptions& o, const json& v) { o.sandbox.enabled = v.get<bool>(); },
         json()},
        {{"sandbox", "memory_mib"},
         [](const CheckOptions& o) { return json(o.sandbox.memory_mib); },
         [](CheckOptions& o, const json& v) { o.sandbox.memory_mib = v.get<std::size_t>(); },
         json()},
        {{"sandbox", "processes"},
         [](const CheckOptions& o) { return json(o.sandbox.processes); },
         [](CheckOptions& o, const json& v) { o.sandbox.processes = v.get<unsigned>(); },
         json()},
        {{"sandbox", "passed_variables"},
         [](const CheckOptions& o) { return json(o.sandbox.passed_variables); },
         [](CheckOptions& o, const json& v) {
             o.sandbox.passed_variables = v.get<std::vector<std::string>>();
         },
         json()},
        {{"sandbox", "allowed"},
         [](const CheckOptions& o) { return json(o.sandbox.allowed); },
         [](CheckOptions& o, const json& v) {
             o.sandbox.allowed = v.get<std::vector<std::string>>();
         },
         json()},
    };
    return fields;
}

json options_json(const CheckOptions& options) {
    json written{{"jobs", options.jobs}};
    for (const OptionField& field : defining_fields()) {
        // operator[] on a non-const json makes missing members and turns null into an object, so
        // {"sandbox", "memory_mib"} lands at written["sandbox"]["memory_mib"].
        json* const at =
            std::accumulate(field.path.begin(), field.path.end(), &written,
                            [](json* within, const std::string& key) { return &(*within)[key]; });
        *at = field.get(options);
    }
    return written;
}

CheckOptions options_from_json(const json& given) {
    CheckOptions options;
    // at() throws out_of_range when `jobs` is absent, since it has no missing value to fall back
    // on.
    options.jobs = given.at("jobs").get<unsigned>();
    for (const OptionField& field : defining_fields()) {
        const json* value = at_path(given, field.path);
        // A null `missing` marks a field every file must have. The error uses id 403, the id at()
        // gives a missing key, and names only the path's last key.
        if (value == nullptr && field.missing.is_null()) {
            throw json::out_of_range::create(403, "key '" + field.path.back() + "' not found",
                                             &given);
        }
        // A value that is present is passed on as it is, and get() throws type_error when its JSON
        // type does not fit the field.
        field.set(options, value != nullptr ? *value : field.missing);
    }
    return options;
}

bool same_checks(const CheckOptions& one, const CheckOptions& other) {
    const auto& fields = defining_fields();
    // Fields are compared as JSON, so two shards with different `jobs` still count as alike.
    return std::all_of(fields.begin(), fields.end(), [&](const OptionField& field) {
        return field.get(one) == field.get(other);
    });
}

}  // namespace purrvale::check
