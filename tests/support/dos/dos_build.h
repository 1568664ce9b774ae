// The DOS build's programs as the DOS suites and the DOS benchmark find them.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kvasdorn::testing_support {

// $KVASDORN_DOS_BUILD, else the directory the build was set up with.
std::string DosBuildDirectory();
// The first of `programs` the DOS build lacks, and how to build it; empty when all are
// there.
std::string MissingDosProgram(std::span<const std::string_view> programs);

}  // namespace kvasdorn::testing_support
