// The temporary file of a replace, beside the file it replaces, and the removal of those
// that a killed copy left behind.
#pragma once

#include <string>

namespace kvasdorn::command {

// Removed again unless it was renamed into place. Where the host can, the file is made
// without a name and named only once its bytes are on the disk, just before the rename;
// a copy killed in that instant, or one made where the host has no unnamed files, leaves
// a file that RemoveStaleTemporaries recognises.
class TemporaryFile {
 public:
  // Whether the file may start without a name.
  enum class Kind { MaybeUnnamed, Named };

  explicit TemporaryFile(const std::string& directory, Kind kind = Kind::MaybeUnnamed);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool created() const { return error_ == 0; }
  int error() const { return error_; }
  int descriptor() const { return descriptor_; }
  const std::string& path() const { return path_; }
  // Gives an unnamed file its name beside the destination; returns errno or 0.
  int Name();
  // Whether Name found no way to name the unnamed file: the copy must start again in a
  // file of Kind::Named.
  bool unnameable() const { return unnameable_; }
  // Closes the file, reporting what the close reports (a late full disk, for one).
  int Close();
  void MarkRenamed() { renamed_ = true; }

 private:
  // How the unnamed file gets its name: found out by the first link that is asked for.
  enum class Naming { Unknown, ByDescriptor, ThroughProcess };

  bool OpenUnnamed();
  int LinkUnnamed(const std::string& path);
  std::string ProcessPath() const;

  std::string directory_;
  std::string path_;  // empty while the file has no name
  int descriptor_ = -1;
  int error_ = 0;
  bool renamed_ = false;
  bool unnameable_ = false;
  Naming naming_ = Naming::Unknown;
};

// Removes from `directory` the temporary files of copies that died before their rename:
// regular files named as TemporaryFile names them, owned by this process's user and
// untouched for long enough that no live copy can still be writing or renaming them.
// Whatever it cannot remove it leaves. Reads the open `directory` from where it stands;
// the caller closes it.
void RemoveStaleTemporaries(int directory);

}  // namespace kvasdorn::command
