// A fresh directory for one test, made the current directory while the test runs and
// removed with everything in it afterwards.
#include "scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <iterator>
#include <vector>

#include "dos/windows/win32_api.h"

namespace kvasdorn::dos::windows {
namespace {

std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((directory + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string_view name = found.cFileName;
    if (name != "." && name != "..") names.emplace_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveTree(const std::string& directory) {
  for (const std::string& name : Names(directory)) {
    const std::string path = directory + name;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      RemoveTree(path + "\\");
    } else {
      DeleteFileA(path.c_str());
    }
  }
  RemoveDirectoryA(directory.c_str());
}

std::string CurrentDirectory() {
  std::array<char, MAX_PATH + 1> directory{};
  GetCurrentDirectoryA(static_cast<DWORD>(directory.size()), directory.data());
  return directory.data();
}

}  // namespace

ScratchDirectory::ScratchDirectory() : previous_directory_(CurrentDirectory()) {
  static std::atomic<unsigned> serial{0};
  std::array<char, MAX_PATH + 1> temp{};
  GetTempPathA(static_cast<DWORD>(temp.size()), temp.data());
  path_ = std::string(temp.data()) + "kvw" + std::to_string(GetCurrentProcessId()) + "_" +
          std::to_string(serial++) + "\\";
  RemoveTree(path_);
  EXPECT_TRUE(CreateDirectoryA(path_.c_str(), nullptr)) << path_;
  EXPECT_TRUE(SetCurrentDirectoryA(path_.c_str())) << path_;
}

ScratchDirectory::~ScratchDirectory() {
  SetCurrentDirectoryA(previous_directory_.c_str());
  RemoveTree(path_);
}

std::string ScratchDirectory::Listing() const {
  std::string listing;
  for (const std::string& name : Names(path_)) listing += (listing.empty() ? "" : " ") + name;
  return listing;
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(file.good()) << path;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace kvasdorn::dos::windows
