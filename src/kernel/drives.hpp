// The drives role: the current drive, the current directory of each drive,
// and the free space of a drive.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/dos_types.hpp"

namespace tavrel {

class Drives {
 public:
  // The current drive (function 19h): 0 for A, 1 for B and so on.
  virtual std::uint8_t CurrentDriveIndex() = 0;
  // Selects the current drive (function 0Eh, 0 for A); a number that names
  // no drive leaves the current drive as it was. Reads no disk.
  virtual void SelectDrive(std::uint8_t drive) = 0;
  // The current directory of a drive (function 47h; 0 the current drive,
  // 1 for A): without drive and without leading "\", "" for the root. Fails
  // when the directory is gone or its name has no DOS form.
  virtual DosResult<std::string> GetCurrentDirectory(std::uint8_t drive) = 0;
  // Free space of a drive (function 36h; 0 the current drive, 1 for A).
  virtual DiskFreeSpace GetDiskFreeSpace(std::uint8_t drive) = 0;

 protected:
  ~Drives() = default;
};

}  // namespace tavrel
