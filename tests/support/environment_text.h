// A host's whole environment block as text, read the way the program reads it: in small
// pieces from where the host keeps it, up to the empty entry that ends it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dos/dos.h"

namespace kvasdorn::testing_support {

inline std::string WholeEnvironment(dos::Dos& host) {
  std::string block;
  std::array<std::uint8_t, 7> piece{};
  while (block.size() < 2 || block.compare(block.size() - 2, 2, std::string(2, '\0')) != 0) {
    const std::size_t got = host.ReadEnvironment(block.size(), piece);
    if (got == 0) break;
    block.append(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    if (block == std::string(1, '\0')) break;  // the block of no entries
  }
  return block;
}

}  // namespace kvasdorn::testing_support
