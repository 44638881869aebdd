// The write failures every file writer must survive: each arms a fake file system so that
// saving fails at one step. A writer that meets any of them keeps the old file byte for byte and
// reports the failure.
#pragma once
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/fake/file_system_fake.h"

namespace qmtest {

struct TFileFault {
  const char* Name;
  int Errno;  // what the failing step reports
  std::function<void(sysfiles::TFakeFileSystem&)> Arm;
};

inline const std::vector<TFileFault>& WriteFaults() {
  static const std::vector<TFileFault> faults = {
      {"disk full before the first byte", ENOSPC, [](sysfiles::TFakeFileSystem& f) { f.NoSpaceAfter = 0; }},
      {"disk full after three bytes", ENOSPC, [](sysfiles::TFakeFileSystem& f) { f.NoSpaceAfter = 3; }},
      {"disk full after three bytes of short writes", ENOSPC,
       [](sysfiles::TFakeFileSystem& f) {
         f.ShortWrites = 1;
         f.NoSpaceAfter = 3;
       }},
      {"flush to disk fails", EIO, [](sysfiles::TFakeFileSystem& f) { f.SyncError = EIO; }},
      {"close reports an error", EIO, [](sysfiles::TFakeFileSystem& f) { f.CloseError = EIO; }},
      {"rename fails", EXDEV, [](sysfiles::TFakeFileSystem& f) { f.RenameError = EXDEV; }},
      {"permission denied", EACCES, [](sysfiles::TFakeFileSystem& f) { f.DenyCreate = true; }},
  };
  return faults;
}

}  // namespace qmtest
