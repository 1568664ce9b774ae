// The built programs where another user can run them. The build tree may lie below a
// directory that only its owner enters (a clone under `mktemp -d` or in /root), so a
// program started as another user runs from a copy in a directory open to everyone.
#pragma once

#include <string>

namespace kvasdorn::e2e {

// `text` itself, unless it is the path of one of the built programs: then the path of
// its copy, made on first use and removed when the tests end. The copy keeps the
// program's file name.
std::string ReachableByOthers(const std::string& text);

}  // namespace kvasdorn::e2e
