// A temporary directory for tests that touch the host's file system,
// removed with everything in it when the object goes.
#pragma once

#include <string>
#include <string_view>

namespace tavrel {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's absolute path, without a trailing "/".
  const std::string& path() const { return path_; }
  // `name` below the directory.
  std::string Path(std::string_view name) const;

  // Writes a file (parents must exist); returns its path.
  std::string WriteFile(std::string_view name, std::string_view content) const;
  // The file's bytes, or "<missing>" when it cannot be read.
  std::string ReadFile(std::string_view name) const;
  void MakeDirectory(std::string_view name) const;

 private:
  std::string path_;
};

// The whole content of a host file, or "<missing>".
std::string ReadHostFile(const std::string& path);

// Sets a host file's modification (and access) time to a local date and
// time of day, as the host's clock in the process's time zone reads it.
// Returns false when the system refuses.
bool SetLocalModificationTime(const std::string& path, int year, int month,
                              int day, int hour, int minute, int second = 0);

}  // namespace tavrel
