// The program's entry on a real host: build the host and the process state, then run.
#include <memory>

#include "app/program.h"
#include "dos/host.h"
#include "process/process_state.h"

int main(int argc, char** argv) {
  std::unique_ptr<kvasdorn::dos::Dos> host = kvasdorn::dos::MakeHost(argc, argv);
  kvasdorn::ProcessState process(*host);
  kvasdorn::RunProgram(process);
}
