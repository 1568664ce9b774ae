// The fixed location of each request the main procedure makes of the services; fatal
// reports show the one that was being served.
#pragma once

#include "process/request_location.h"

namespace kvasdorn::locations {

inline constexpr RequestLocation kStartUp{0x0010};
inline constexpr RequestLocation kShowUsage{0x0024};
inline constexpr RequestLocation kStopAfterUsage{0x002A};
inline constexpr RequestLocation kOpenDoorIn{0x0040};
inline constexpr RequestLocation kOpenDoorOut{0x0046};
inline constexpr RequestLocation kReadFirstLines{0x0058};
inline constexpr RequestLocation kShowEndReached{0x0066};
inline constexpr RequestLocation kShowNewerVersion{0x006C};
inline constexpr RequestLocation kCloseShortDoorIn{0x0072};
inline constexpr RequestLocation kStopShort{0x0078};
inline constexpr RequestLocation kWriteFirstLines{0x0090};
inline constexpr RequestLocation kReadRemainingLines{0x00A0};
inline constexpr RequestLocation kWriteRemainingLines{0x00A8};
inline constexpr RequestLocation kCloseDoorIn{0x00B4};
inline constexpr RequestLocation kCloseDoorOut{0x00BA};
inline constexpr RequestLocation kCheckCopyRoom{0x00C2};
inline constexpr RequestLocation kRunCopy{0x00C8};
inline constexpr RequestLocation kStopAtEnd{0x00E0};
// The door file's check; its opens, reads and closes are those of a run.
inline constexpr RequestLocation kShowCheck{0x0100};
inline constexpr RequestLocation kStopAfterCheck{0x0108};

}  // namespace kvasdorn::locations
