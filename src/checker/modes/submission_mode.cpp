/*
 * Runs the autograder's one submission. check_submission sets up the sandbox when it is enabled,
 * the builds folder and the rooms, builds the submission as a class's are built, and passes the
 * built program and its room to check_one_program. When the submission does not build, or the
 * checker cannot run it, write_autograder_unrun still writes the --gradescope file with the
 * reason, scored through points_missed. A failed build returns some_differ; a missing sandbox or
 * any other std::runtime_error returns could_not_run.
 */
#include "checker/modes/submission_mode.hpp"

#include <filesystem>
#include <iostream>
#include <optional>

#include "checker/engine/points.hpp"
#include "checker/modes/build_settings.hpp"
#include "checker/modes/exit_status.hpp"
#include "checker/modes/output_files.hpp"
#include "checker/modes/program_mode.hpp"
#include "checker/modes/run_facts.hpp"
#include "checker/outputs/gradescope_report.hpp"
#include "checker/util/shown_name.hpp"

namespace purrvale::check {

void write_autograder_unrun(const CommandLine& line, const std::string& why) {
    // Nothing is written unless --gradescope names a path.
    const std::string path = output_path(line.outputs, "--gradescope");
    if (path.empty()) {
        return;
    }
    AutograderView view;
    view.hidden = line.hidden;
    // A failure to write is only reported; the caller's exit status does not change.
    if (!write_gradescope_unrun(path, why, points_missed(line.options, line.point_rules), view)) {
        std::cerr << "purrvale-check: cannot write " << path << '\n';
    }
}

int check_submission(CommandLine line, Leftovers& leftovers) {
    try {
        if (line.options.sandbox.enabled) {
            // The sandbox is made before anything is built, so a system that refuses one is caught
            // below before any build work starts.
            make_sandbox(line.options.sandbox, leftovers);
        }
        const BuildsFolder builds(line.builds_folder, leftovers);
        std::optional<Rooms> rooms;
        if (line.options.sandbox.enabled) {
            // Rooms exist only with a sandbox. Otherwise the build settings get a null pointer.
            rooms.emplace(leftovers);
        }
        Submission submission;
        submission.id = "submission";
        // The folder is made absolute and normalised before it is built.
        submission.folder = std::filesystem::absolute(line.submission).lexically_normal().string();
        // build_all receives a list of one, so front() is this submission's only result.
        const BuiltSubmission built =
            build_all({submission}, build_settings(line, builds.path(), rooms ? &*rooms : nullptr),
                      1, leftovers)
                .front();
        if (!built.notice.empty()) {
            std::cout << "About the submission: " << shown_name(built.notice) << "\n\n";
        }
        // An empty program means the build failed. This is reported as a differing submission, not
        // as a checker that could not run.
        if (built.program.empty()) {
            const std::string why = "It does not build:\n" + built.build_error;
            std::cout << why << '\n';
            write_autograder_unrun(line, why);
            return some_differ;
        }
        // The built program and its room replace those on the command line, and the line is moved
        // into check_one_program.
        line.options.program = built.program;
        line.options.sandbox.room = built.room;
        return check_one_program(std::move(line), leftovers);
    } catch (const SandboxUnavailable& error) {
        std::cerr << sandbox_unavailable(error) << '\n';
        write_autograder_unrun(line, "The checker could not run it: " + sandbox_unavailable(error));
    } catch (const std::runtime_error& error) {
        std::cerr << "purrvale-check: " << error.what() << '\n';
        write_autograder_unrun(line, std::string("The checker could not run it: ") + error.what());
    }
    return could_not_run;
}

}  // namespace purrvale::check
