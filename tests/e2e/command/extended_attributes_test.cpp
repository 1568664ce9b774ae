// A door file's ACL and other extended attributes, end to end: kept by a replace, by a
// node user the ACL lets in, and by the write in place where the new file cannot take them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "e2e/command/command_support.h"
#include "support/row_name.h"

namespace kvasdorn::e2e {
namespace {

using ::kvasdorn::testing_support::PrintTo;

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kUserAttribute = "user.zelk.board";
constexpr const char* kEmptyAttribute = "user.zelk.flag";  // set, with no value

// The kernel's form of the access ACL that "setfacl -m u:nobody:rw" gives a file of mode
// 0640: the owner rw, the user nobody rw, the owning group r, the mask rw, others none.
std::string NodeUserAcl() {
  struct Entry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
  };
  constexpr std::uint32_t kVersion = 2;
  constexpr std::uint32_t kNoId = 0xFFFFFFFF;
  constexpr Entry kEntries[] = {
      {0x01, 6, kNoId}, {0x02, 6, kNobody}, {0x04, 4, kNoId}, {0x10, 6, kNoId}, {0x20, 0, kNoId}};
  std::string bytes;
  const auto put = [&](std::uint32_t value, int size) {
    for (int at = 0; at < size; ++at) bytes.push_back(static_cast<char>(value >> (8 * at)));
  };
  put(kVersion, 4);
  for (const Entry& entry : kEntries) {
    put(entry.tag, 2);
    put(entry.permissions, 2);
    put(entry.id, 4);
  }
  return bytes;
}

// The attribute's value, or "(none)".
std::string Attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t got = lgetxattr(path.c_str(), name, value.data(), value.size());
  if (got < 0) return "(none)";
  value.resize(static_cast<std::size_t>(got));
  return value;
}

struct CarriedRow {
  const char* name;
  bool as_nobody;
  std::vector<std::string> injections;  // strace's, where the copy is to meet a refusal
  bool in_place;
};

class CarriedAttributes : public KvasdornCommand,
                          public ::testing::WithParamInterface<CarriedRow> {};

TEST_P(CarriedAttributes, SurviveTheCopy) {
  const CarriedRow& row = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "an ACL for another user and a run as them need root";
  const std::optional<std::string> strace = FindStrace();
  if (!row.injections.empty() && !strace) SKIP_WITHOUT_STRACE("strace is not installed");
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  MakeDirectory(dir_ / "ZELK", 0777);
  const std::string door = dir_ / "ZELK/CHAIN.TXT";
  WriteFile(door, "old");
  ASSERT_EQ(chmod(door.c_str(), 0640), 0);
  const std::string acl = NodeUserAcl();
  if (setxattr(door.c_str(), kAccessAcl, acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no ACL: " << std::strerror(errno);
  }
  ASSERT_EQ(setxattr(door.c_str(), kUserAttribute, "node 1", 6, 0), 0) << std::strerror(errno);
  ASSERT_EQ(setxattr(door.c_str(), kEmptyAttribute, "", 0, 0), 0) << std::strerror(errno);
  const mode_t mode = FileMode(door);
  ASSERT_EQ(mode, 0660u) << "the mask shows as the group's bits";
  const ino_t inode = EntryStatus(door).st_ino;
  WriteFile(dir_ / "CHAIN.OUT", AllBytes());
  RunOptions options = Options();
  if (!row.injections.empty()) {
    options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");  // LeakSanitizer refuses ptrace
    options.argv = {*strace, "-f", "-o", "/dev/null"};
    for (const std::string& injection : row.injections) {
      options.argv.insert(options.argv.end(), {"-e", injection});
    }
    options.argv.push_back(kCommand);
  }
  options.argv.insert(options.argv.end(), {"/C", "COPY CHAIN.OUT ZELK\\CHAIN.TXT"});
  if (row.as_nobody) options.user = options.group = kNobody;
  ExpectCopied(RunBinary(options));
  EXPECT_EQ(ReadFile(door), AllBytes());
  EXPECT_EQ(Attribute(door, kAccessAcl), acl);
  EXPECT_EQ(Attribute(door, kUserAttribute), "node 1");
  EXPECT_EQ(Attribute(door, kEmptyAttribute), "") << "an empty value is a value";
  EXPECT_EQ(FileMode(door), mode);
  EXPECT_EQ(EntryStatus(door).st_ino == inode, row.in_place);
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
}

const CarriedRow kCarriedRows[] = {
    {"ReplacedByTheSysop", false, {}, false},
    {"ReplacedByTheNodeUserTheAclLetsIn", true, {}, false},
    {"AclTheNewFileCannotTakeIsWrittenInPlace", false, {"inject=fsetxattr:error=EPERM"}, true},
    // A file system may refuse the rename as access denied where the new file was made.
    {"RenameRefusedAsAccessDeniedIsWrittenInPlace",
     false,
     {"inject=rename,renameat,renameat2:error=EACCES"},
     true},
};

INSTANTIATE_TEST_SUITE_P(Rows, CarriedAttributes, ::testing::ValuesIn(kCarriedRows),
                         ::kvasdorn::testing_support::RowName());

}  // namespace
}  // namespace kvasdorn::e2e
