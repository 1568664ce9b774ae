// A fresh directory for one test, made the current directory while the test runs and
// removed with everything in it afterwards.
#pragma once

#include <string>
#include <string_view>

namespace kvasdorn::dos::windows {

class ScratchDirectory {
 public:
  ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory();

  // The directory as a Windows path, with its drive and a trailing backslash.
  const std::string& Path() const { return path_; }
  // The names in the directory as Windows spells them, sorted.
  std::string Listing() const;

 private:
  std::string path_;
  std::string previous_directory_;
};

// Whole-file helpers on Windows paths.
void WriteWholeFile(const std::string& path, std::string_view bytes);
std::string ReadWholeFile(const std::string& path);

}  // namespace kvasdorn::dos::windows
