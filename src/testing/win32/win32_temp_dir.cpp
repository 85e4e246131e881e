// TempDir on a Windows host: a new directory under the user's temporary
// folder; its paths have "\" between names.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "testing/temp_dir.hpp"

namespace tavrel {
namespace {

void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = entry.cFileName;
      if (name == "." || name == "..") continue;
      const std::string child = path + "\\" + name;
      // A test may have made it read-only.
      SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveTree(child);
      } else {
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

}  // namespace

TempDir::TempDir() {
  char base[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof base, base);
  if (length == 0 || length > MAX_PATH) std::abort();
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = std::string(base) + "tavrel-test-" +
                                  std::to_string(GetCurrentProcessId()) + "-" +
                                  std::to_string(++counter) + "-" +
                                  std::to_string(GetTickCount());
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      char full[MAX_PATH + 1];
      const DWORD full_length =
          GetFullPathNameA(candidate.c_str(), sizeof full, full, nullptr);
      if (full_length == 0 || full_length > MAX_PATH) std::abort();
      path_ = full;
      return;
    }
  }
  std::abort();
}

TempDir::~TempDir() { RemoveTree(path_); }

std::string TempDir::Path(std::string_view name) const {
  return path_ + "\\" + std::string(name);
}

std::string TempDir::WriteFile(std::string_view name,
                               std::string_view content) const {
  const std::string path = Path(name);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::abort();
  DWORD written = 0;
  if (!::WriteFile(file, content.data(), static_cast<DWORD>(content.size()),
                   &written, nullptr) ||
      written != content.size()) {
    std::abort();
  }
  CloseHandle(file);
  return path;
}

std::string TempDir::ReadFile(std::string_view name) const {
  return ReadHostFile(Path(name));
}

void TempDir::MakeDirectory(std::string_view name) const {
  CreateDirectoryA(Path(name).c_str(), nullptr);
}

std::string ReadHostFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string content;
  char buffer[65536];
  DWORD count = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &count, nullptr) &&
         count > 0) {
    content.append(buffer, count);
  }
  CloseHandle(file);
  return content;
}

}  // namespace tavrel
