// The environment the command interpreter is started with where the program builds it
// (DOS): the caller's, with COPYCMD=/Y in place of each COPYCMD entry, or after the last
// entry where there is none, so that no COPY stops to ask before it overwrites the door
// file. Every other entry stays as it is, in its place.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "dos/dos.h"

namespace kvasdorn {

inline constexpr std::string_view kUnaskedCopyEntry = "COPYCMD=/Y";

// The copy's size in bytes, the empty entry that ends it included. An entry that the
// caller's block cuts off before its zero byte is no entry and is left out.
std::size_t UnaskedEnvironmentSize(dos::Dos& dos);

// Builds the copy in a block of the program's own and returns the block's segment, or
// nothing where the copy would be larger than DOS takes or the block is refused: the
// interpreter then gets the caller's environment.
std::optional<std::uint16_t> BuildUnaskedEnvironment(dos::Dos& dos);

}  // namespace kvasdorn
