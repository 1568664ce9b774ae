// Extended attributes by the raw calls: the access ACL is one of them, stored by the
// kernel in a format it reads back as it wrote it, so no ACL library is needed.
#include "command/extended_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace kvasdorn::command {

namespace {

constexpr std::string_view kAccessAcl = "system.posix_acl_access";

// What a call that may be asked how much room it needs fills in, grown while the answer
// outgrows it (the file may change between the two calls); nothing where it fails.
template <typename Call>
std::vector<char> ReadGrowing(Call call) {
  std::vector<char> bytes;
  for (;;) {
    const ssize_t needed = call(nullptr, 0);
    if (needed <= 0) return {};
    bytes.resize(static_cast<std::size_t>(needed));
    const ssize_t got = call(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return bytes;
    }
    if (errno != ERANGE) return {};
  }
}

// The names, each ended by a NUL as the kernel lists them.
std::vector<char> NamesOf(const std::string& path) {
  return ReadGrowing(
      [&](char* into, std::size_t room) { return llistxattr(path.c_str(), into, room); });
}

// An empty value is a value too; only a failed read leaves the attribute out.
bool ValueOf(const std::string& path, const char* name, std::vector<char>& value) {
  const ssize_t needed = lgetxattr(path.c_str(), name, nullptr, 0);
  if (needed < 0) return false;
  value = ReadGrowing(
      [&](char* into, std::size_t room) { return lgetxattr(path.c_str(), name, into, room); });
  return needed == 0 || !value.empty();
}

}  // namespace

bool CopyExtendedAttributes(const std::string& from, int to) {
  const std::vector<char> names = NamesOf(from);
  bool acl_kept = true;
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    const std::string_view name_text(name);
    at += name_text.size() + 1;
    const bool copied =
        ValueOf(from, name, value) && fsetxattr(to, name, value.data(), value.size(), 0) == 0;
    if (!copied && name_text == kAccessAcl) acl_kept = false;
  }
  return acl_kept;
}

}  // namespace kvasdorn::command
