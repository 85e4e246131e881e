#include <string>
#include <vector>

#include "kernel/ascii_case.hpp"
#include "platform/host/argument_text.hpp"
#include "platform/win32/win32_kernel.hpp"
#include "platform/win32/win32_system.hpp"
#include "support/blanks.hpp"

namespace tavrel {
namespace {

// While a child runs, Ctrl-C and Ctrl-Break are the child's affair: this
// process stays to log how the child ended. A handler routine, unlike the
// "ignore" flag, is not inherited by the child.
BOOL WINAPI KeepRunningOnBreak(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

class BreaksGoToChild {
 public:
  BreaksGoToChild() { SetConsoleCtrlHandler(&KeepRunningOnBreak, TRUE); }
  ~BreaksGoToChild() { SetConsoleCtrlHandler(&KeepRunningOnBreak, FALSE); }
  BreaksGoToChild(const BreaksGoToChild&) = delete;
  BreaksGoToChild& operator=(const BreaksGoToChild&) = delete;
};

// The DOS code of a start that failed with `error`, as the table of start
// failures has it: a name too long for the system is a path not found.
DosError StartError(DWORD error) {
  const DosError dos = DosErrorFromWin32(error);
  return dos == DosError::kNameTooLong ? DosError::kPathNotFound : dos;
}

}  // namespace

std::string_view CommandTailAfterProgramName(std::string_view command_line) {
  std::size_t position = 0;
  bool quoted = false;
  for (; position < command_line.size(); ++position) {
    const char c = command_line[position];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && IsBlank(c)) {
      break;
    }
  }
  return TrimLeadingBlanks(command_line.substr(position));
}

std::wstring ChildCommandLine(std::wstring_view program_name,
                              std::wstring_view argument_text) {
  std::wstring line;
  const bool quote = program_name.empty() ||
                     program_name.find_first_of(L" \t") != std::wstring::npos;
  if (quote) line.push_back(L'"');
  line.append(program_name);
  if (quote) line.push_back(L'"');
  line.push_back(L' ');
  line.append(argument_text);
  return line;
}

bool IsBatchFileName(std::string_view program_name) {
  // The system drops trailing dots and blanks of a file name, so "job.bat."
  // names job.bat.
  while (!program_name.empty() &&
         (program_name.back() == '.' || program_name.back() == ' ')) {
    program_name.remove_suffix(1);
  }
  const std::size_t dot = program_name.find_last_of(".\\/:");
  if (dot == std::string_view::npos || program_name[dot] != '.') return false;
  std::string extension;
  for (char c : program_name.substr(dot + 1)) {
    extension.push_back(AsciiUpper(c));
  }
  return extension == "BAT" || extension == "CMD";
}

DosResult<std::int64_t> Win32Kernel::Exec(std::string_view program_name,
                                          std::string_view argument_text,
                                          std::string_view) {
  // A name with a blank (under "C:\Program Files") is typed in double
  // quotes: the command, whole again, names its program up to the closing
  // one, and the arguments follow it.
  std::string command;
  if (!program_name.empty() && program_name.front() == '"') {
    command.assign(program_name);
    if (!argument_text.empty()) {
      command += ' ';
      command += argument_text;
    }
    const HostCommand split = SplitHostCommand(command);
    program_name = split.program_name;
    argument_text = split.argument_text;
  }
  if (program_name.empty()) return {DosError::kFileNotFound, 0};
  // A name with a character the code page lacks names no file: its
  // look-alike is never run.
  if (program_name.find(kUnmappedCharacter) != std::string_view::npos) {
    return {DosError::kFileNotFound, 0};
  }
  const std::wstring name = WideFromAnsi(program_name);
  // The file itself must be there: the system would find some names along
  // other ways, and would hand a batch file to the command interpreter.
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return {StartError(GetLastError()), 0};
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {DosError::kAccessDenied, 0};
  }
  if (IsBatchFileName(program_name)) return {DosError::kBadFormat, 0};
  std::wstring command_line =
      ChildCommandLine(name, WideArgumentText(argument_text));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  BreaksGoToChild breaks_go_to_child;
  if (!CreateProcessW(name.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                      0, nullptr, nullptr, &startup, &process)) {
    return {StartError(GetLastError()), 0};
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  const bool known = GetExitCodeProcess(process.hProcess, &exit_code);
  const DWORD error = GetLastError();
  CloseHandle(process.hProcess);
  if (!known) return {DosErrorFromWin32(error), 0};
  return {DosError::kNone, static_cast<std::int64_t>(exit_code)};
}

std::string Win32Kernel::ProcessCommandTail() {
  std::vector<std::size_t> starts;
  const std::wstring_view line = GetCommandLineW();
  const std::string ansi_line = AnsiFromWide(line, &starts);
  const std::string_view tail = CommandTailAfterProgramName(ansi_line);
  // The tail starts after a blank or a tab (or at the end): at a character.
  const std::size_t from = ansi_line.size() - tail.size();
  ansi_tail_.assign(tail);
  wide_tail_.assign(line.substr(starts[from]));
  tail_starts_.assign(starts.begin() + static_cast<std::ptrdiff_t>(from),
                      starts.end());
  for (std::size_t& start : tail_starts_) {
    if (start != std::wstring_view::npos) start -= starts[from];
  }
  return ansi_tail_;
}

std::wstring Win32Kernel::WideArgumentText(
    std::string_view argument_text) const {
  // The argument text of /R and /N is the end of the command tail (when
  // the kernel read one).
  if (argument_text.size() <= ansi_tail_.size() && !tail_starts_.empty()) {
    const std::size_t from = ansi_tail_.size() - argument_text.size();
    if (std::string_view(ansi_tail_).substr(from) == argument_text &&
        tail_starts_[from] != std::wstring_view::npos) {
      return wide_tail_.substr(tail_starts_[from]);
    }
  }
  return WideFromAnsi(argument_text);
}

}  // namespace tavrel
