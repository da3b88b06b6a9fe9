// Whether a program is judged with the payment details on or off is decided from what it wrote,
// once: a notice with another line end still says "on", and a run that wrote nothing says nothing.
#include "checker/judging/details_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace purrvale::check {
namespace {

struct Output {
    const char* name;
    const char* text;
    std::optional<DetailsMode> mode;
};

class DetailsFrom : public testing::TestWithParam<Output> {};

TEST_P(DetailsFrom, TheOutputsStartTells) {
    const std::optional<DetailsChoice> choice = details_from("quits at once", GetParam().text);
    ASSERT_EQ(choice.has_value(), GetParam().mode.has_value());
    if (choice) {
        EXPECT_EQ(choice->mode, *GetParam().mode);
        EXPECT_NE(choice->reason.find("\"quits at once\""), std::string::npos) << choice->reason;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, DetailsFrom,
    testing::Values(Output{"the_notice",
                           "This version of the sample program prints payment details.\nYour",
                           DetailsMode::on},
                    Output{"the_notice_ending_in_cr",
                           "This version of the sample program prints payment details.\r\nYour",
                           DetailsMode::on},
                    Output{"the_notice_cut_at_its_line_end",
                           "This version of the sample program prints payment details.",
                           DetailsMode::on},
                    Output{"the_welcome", "Welcome to Purrvale Online.\n", DetailsMode::off},
                    Output{"nothing", "", std::nullopt}),
    [](const testing::TestParamInfo<Output>& output) { return std::string(output.param.name); });

TEST(DetailsAsTold, SaysSo) {
    EXPECT_EQ(details_as_told(DetailsMode::off).mode, DetailsMode::off);
    EXPECT_NE(details_as_told(DetailsMode::off).reason.find("--details"), std::string::npos);
}

}  // namespace
}  // namespace purrvale::check
