/*
 * Exit statuses the modes return: all checks agree, some differ, or the run could not go ahead.
 */
#pragma once

namespace purrvale::check {

constexpr int all_agree = 0;
constexpr int some_differ = 1;
constexpr int could_not_run = 2;

}  // namespace purrvale::check
