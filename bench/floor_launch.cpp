// The benchmark's floor for a door launch: the least a launch can cost on this machine.
// One static process reads the door file and starts a second, separate static program,
// as the program starts its interpreter, and the second replaces the door file durably:
// a temporary file beside it written and flushed, renamed over it, the directory
// flushed. With OUTPUT_FILE, the first process also empties that file and writes it
// anew, as DOS's create does to a CHAIN.OUT left by the last door: the fair floor, which
// does every step a launch must.
//
//   floor_launch REPLACER DOOR_FILE [OUTPUT_FILE]
//   REPLACER --replace DOOR_FILE    (the second program: this source built once more)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// The size of the sample door file's CHAIN.OUT.
constexpr char kContents[213] = {'1', '\r', '\n'};

int ReplaceDurably(const std::string& door) {
  const std::string temporary = door + ".floor";
  const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) return 1;
  if (write(file, kContents, sizeof kContents) != static_cast<ssize_t>(sizeof kContents)) return 1;
  if (fsync(file) != 0 || close(file) != 0) return 1;
  if (rename(temporary.c_str(), door.c_str()) != 0) return 1;
  const std::size_t slash = door.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : door.substr(0, slash + 1);
  const int listing = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0 || fsync(listing) != 0) return 1;
  close(listing);
  return 0;
}

int ReadWhole(const char* door) {
  const int file = open(door, O_RDONLY | O_CLOEXEC);
  if (file < 0) return 1;
  char block[1024];
  ssize_t got;
  while ((got = read(file, block, sizeof block)) > 0) {
  }
  close(file);
  return got == 0 ? 0 : 1;
}

int EmptyAndWrite(const char* output) {
  const int file = open(output, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (file < 0) return 1;
  if (ftruncate(file, 0) != 0) return 1;
  if (write(file, kContents, sizeof kContents) != static_cast<ssize_t>(sizeof kContents)) return 1;
  return close(file) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--replace") == 0) return ReplaceDurably(argv[2]);
  if (argc != 3 && argc != 4) return 2;
  if (ReadWhole(argv[2]) != 0) return 1;
  if (argc == 4 && EmptyAndWrite(argv[3]) != 0) return 1;
  char replace[] = "--replace";
  char* child_argv[] = {argv[1], replace, argv[2], nullptr};
  const pid_t child = vfork();
  if (child == 0) {
    execv(argv[1], child_argv);
    _exit(127);
  }
  if (child < 0) return 1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
