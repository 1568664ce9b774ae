#include <gtest/gtest.h>
#include <iostream>
#include "sim/simulated_pc.h"
#include "sim/sim_interpreter.h"
namespace kvasdorn { namespace {
TEST(FaultSweepProbe, Dump) {
  for (int count : {33, 30, 200}) {
  for (bool existing : {false, true}) {
  sim::SimulatedPc pc;
  pc.SetEnvironment({"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM"});
  pc.InstallProgram("C:\\COMMAND.COM", sim::CommandInterpreter());
  pc.Disk().SetCurrentDirectory('C', "\\WORK");
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i == 20 ? std::string("19200") : "LINE" + std::to_string(i) + "    some text") + "\r\n";
  pc.Disk().AddFile("C:\\ZELK\\CHAIN.TXT", text);
  if (existing) pc.Disk().AddFile("C:\\WORK\\CHAIN.OUT", "old\r\n");
  pc.SetCommandTail(" \\ZELK\\");
  int st = pc.RunProgram();
  std::cout << "count " << count << " existing " << existing << " status " << st << " calls " << pc.Calls().size() << "\n";
  if (count == 200 || existing) continue;
  int k = 0;
  for (const auto& c : pc.Calls()) std::cout << ++k << " " << sim::ServiceName(c.service) << " h=" << c.handle << " p=" << c.path << " n=" << c.bytes.size() << " e=" << c.error << " a=" << c.argument << "\n";
  }}
}
}}
