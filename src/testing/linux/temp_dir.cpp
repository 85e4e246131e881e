#include "testing/temp_dir.hpp"

#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace tavrel {
namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  ::chmod(path, 0700);  // a test may have taken the rights away
  return ::remove(path);
}

}  // namespace

TempDir::TempDir() {
  const char* base = ::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr ? base : "/tmp") + "/tavrel-test-XXXXXX";
  char* made = ::mkdtemp(pattern.data());
  if (made == nullptr) ::abort();
  char* real = ::realpath(made, nullptr);
  path_ = real;
  ::free(real);
}

TempDir::~TempDir() {
  ::nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::Path(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

std::string TempDir::WriteFile(std::string_view name,
                               std::string_view content) const {
  const std::string path = Path(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) ::abort();
  if (::write(fd, content.data(), content.size()) !=
      static_cast<ssize_t>(content.size())) {
    ::abort();
  }
  ::close(fd);
  return path;
}

std::string TempDir::ReadFile(std::string_view name) const {
  return ReadHostFile(Path(name));
}

void TempDir::MakeDirectory(std::string_view name) const {
  ::mkdir(Path(name).c_str(), 0755);
}

std::string ReadHostFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return "<missing>";
  std::string content;
  char buffer[65536];
  ssize_t count;
  while ((count = ::read(fd, buffer, sizeof buffer)) > 0) {
    content.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return content;
}

bool SetLocalModificationTime(const std::string& path, int year, int month,
                              int day, int hour, int minute, int second) {
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;  // whatever the zone's rule is on that day
  const time_t when = ::mktime(&local);
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace tavrel
