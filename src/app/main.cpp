// The program's entry on every host: the host stands, the process state is built on it,
// and the main procedure runs until it ends the process.
#include "app/program.h"
#include "dos/host.h"
#include "process/process_state.h"

namespace {

void RunMainProcedure(kvasdorn::dos::Dos& host) {
  kvasdorn::ProcessState process(host);
  kvasdorn::RunProgram(process);
}

}  // namespace

int main(int argc, char** argv) { return kvasdorn::dos::RunOnHost(argc, argv, RunMainProcedure); }
