// Copies of the built programs that any user can run.
#include "e2e/reachable_programs.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "support/host_files.h"

namespace kvasdorn::e2e {

namespace {

constexpr mode_t kOpenToEveryone = 0755;

class ReachableCopies {
 public:
  std::string For(const std::string& program) {
    auto found = copies_.find(program);
    if (found != copies_.end()) return found->second;
    if (!directory_) Open();
    const std::string copy = *directory_ / std::filesystem::path(program).filename().string();
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
    if (chmod(copy.c_str(), kOpenToEveryone) != 0) {
      throw std::runtime_error("cannot open up " + copy);
    }
    return copies_.emplace(program, copy).first->second;
  }

 private:
  void Open() {
    directory_ = std::make_unique<testing_support::TempDir>();
    if (chmod(directory_->path().c_str(), kOpenToEveryone) != 0) {
      throw std::runtime_error("cannot open up " + directory_->path());
    }
  }

  std::unique_ptr<testing_support::TempDir> directory_;
  std::map<std::string, std::string> copies_;
};

bool IsBuiltProgram(const std::string& text) {
  return text == KVASDORN_BINARY || text == KVASDORN_COMMAND_BINARY;
}

}  // namespace

std::string ReachableByOthers(const std::string& text) {
  if (!IsBuiltProgram(text)) return text;
  // Made once for the whole test program, so that every run shares the same copies.
  static ReachableCopies copies;
  return copies.For(text);
}

}  // namespace kvasdorn::e2e
