#pragma once
// The errno value closest to a Windows error code, for the functions that report their failures
// through errno on both systems.
#include <windows.h>

#include <cerrno>

inline int ErrnoOfWindowsError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

// Sets errno from the calling thread's last Windows error.
inline void SetErrnoFromLastError() { errno = ErrnoOfWindowsError(GetLastError()); }
