// Running purrvale-check and other commands from a test, and the files they write.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "checker/running/session_run.hpp"

namespace purrvale::check::test_support {

namespace fs = std::filesystem;

// A command run with the test's own rights, given two minutes and 64 MiB of output.
inline RunReport run_command(const std::vector<std::string>& arguments, const std::string& input) {
    Leftovers leftovers;
    const auto host = make_plain_host(leftovers);
    RunLimits limits;
    limits.timeout = std::chrono::milliseconds(120000);
    limits.output_cap = std::size_t{64} << 20;
    return run_with_input(arguments, input, limits, *host);
}

inline RunReport run_checker(std::vector<std::string> arguments, const std::string& input = "") {
    arguments.insert(arguments.begin(), PURRVALE_CHECK);
    return run_command(arguments, input);
}

inline std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A folder of this test process's own in the temporary folder, not there yet.
inline fs::path scratch_directory(const std::string& name) {
    const fs::path directory =
        fs::temp_directory_path() / ("purrvale-check-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(directory);
    return directory;
}

// Points as the checker writes them in a file: "67", "7.5".
inline std::string points_number(double points) {
    std::string text = std::to_string(points);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace purrvale::check::test_support
