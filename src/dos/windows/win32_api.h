// The Win32 API as the Windows host uses it: the ANSI functions, without the macros
// that would rename members of the DOS interface.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// Dos::CreateFile is DOS's function 3Ch and Dos::GetDiskFreeSpace its 36h, never the
// Win32 macros.
#undef CreateFile
#undef GetDiskFreeSpace
