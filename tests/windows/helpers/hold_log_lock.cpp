// Test helper: holds the log's lock (one byte far past its end, as every
// run locks it) while it runs a program, and writes how long the program
// took, in milliseconds, to a file.
//
//   hold_log_lock.exe LOG TIME_FILE PROGRAM [ARGUMENT...]
//
// The arguments are joined by single blanks into the program's command
// line. Exit code: the program's, or 100 and up when something failed.
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  if (argc < 4) return 100;
  HANDLE log = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return 101;
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFF0u;
  if (!LockFileEx(log, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                  1, 0, &at)) {
    return 102;
  }
  std::string command_line;
  for (int i = 3; i < argc; ++i) {
    if (i > 3) command_line += ' ';
    command_line += argv[i];
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const ULONGLONG start = GetTickCount64();
  if (!CreateProcessA(argv[3], command_line.data(), nullptr, nullptr, TRUE, 0,
                      nullptr, nullptr, &startup, &process)) {
    return 103;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  const std::string took = std::to_string(GetTickCount64() - start);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  HANDLE out = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (out == INVALID_HANDLE_VALUE ||
      !WriteFile(out, took.data(), static_cast<DWORD>(took.size()), &written,
                 nullptr)) {
    return 104;
  }
  CloseHandle(out);
  return static_cast<int>(code);
}
