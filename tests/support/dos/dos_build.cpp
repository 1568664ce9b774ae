// Where the DOS programs are looked for.
#include "support/dos/dos_build.h"

#include <cstdlib>

#include "support/host_files.h"

namespace kvasdorn::testing_support {

std::string DosBuildDirectory() {
  const char* chosen = std::getenv("KVASDORN_DOS_BUILD");
  return chosen && *chosen ? chosen : KVASDORN_DOS_BUILD_DIR;
}

std::string MissingDosProgram(std::span<const std::string_view> programs) {
  for (const std::string_view program : programs) {
    const std::string path = DosBuildDirectory() + "/" + std::string(program);
    if (!FileExists(path)) {
      return "no " + path + " (build it with: cmake --preset dos && cmake --build --preset dos)";
    }
  }
  return "";
}

}  // namespace kvasdorn::testing_support
