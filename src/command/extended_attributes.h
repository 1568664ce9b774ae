// What a file carries beyond its bytes, mode and owner: its POSIX ACL and other extended
// attributes, kept when the file is replaced by a new one.
#pragma once

#include <string>

namespace kvasdorn::command {

// Copies the extended attributes of the file at `from` (a link there is not followed)
// onto the open file `to`, each one the user may read and set; those they may not are
// left out. Returns false only when `from` has a POSIX access ACL that `to` did not get:
// without it the users it lets in would be locked out.
bool CopyExtendedAttributes(const std::string& from, int to);

}  // namespace kvasdorn::command
