// What the DOSBox tests' DOS tools share: the file named first in their command tail,
// and writing a few bytes into it for the build machine to read back.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "dos/native/native_host.h"
#include "dos/native/native_layout.h"

namespace kvasdorn::dosbox_tools {

inline constexpr std::size_t kLongestName = 80;
using FileName = std::array<char, kLongestName + 1>;

// The first word of the command tail, ended by a zero byte.
inline FileName FileNameFromTail() {
  const auto* tail = reinterpret_cast<const char*>(std::uintptr_t{dos::native::kPspCommandTail});
  FileName name{};
  std::size_t at = 0;
  while (*tail == ' ') ++tail;
  while (at < kLongestName && *tail != ' ' && *tail != '\r') name[at++] = *tail++;
  return name;
}

// Creates or empties the file and writes the bytes; false when DOS refused any of it.
inline bool WriteWholeFile(const FileName& name, std::span<const std::uint8_t> bytes) {
  using dos::native::NearOffset;
  using dos::native::OwnRegisters;
  using dos::native::Registers;
  Registers create = OwnRegisters(0x3C00);
  create.edx = NearOffset(name.data());
  kvasdorn_int21(&create);
  if (create.carry) return false;
  Registers write = OwnRegisters(0x4000);
  write.ebx = create.eax & 0xFFFF;
  write.ecx = bytes.size();
  write.edx = NearOffset(bytes.data());
  kvasdorn_int21(&write);
  Registers close = OwnRegisters(0x3E00);
  close.ebx = create.eax & 0xFFFF;
  kvasdorn_int21(&close);
  return !write.carry && (write.eax & 0xFFFF) == bytes.size();
}

// The handlers of the divide-error and overflow traps, as DOS function 35h gives them:
// offset, then segment, of vector 0 and of vector 4.
inline std::array<std::uint16_t, 4> TrapVectors() {
  std::array<std::uint16_t, 4> vectors{};
  for (std::size_t slot = 0; slot < 2; ++slot) {
    dos::native::Registers get = dos::native::OwnRegisters(0x3500 | (slot * 4));
    kvasdorn_int21(&get);
    vectors[slot * 2] = static_cast<std::uint16_t>(get.ebx);
    vectors[slot * 2 + 1] = get.es;
  }
  return vectors;
}

inline std::span<const std::uint8_t> AsBytes(const std::array<std::uint16_t, 4>& vectors) {
  return {reinterpret_cast<const std::uint8_t*>(vectors.data()), sizeof vectors};
}

}  // namespace kvasdorn::dosbox_tools
