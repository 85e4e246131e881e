// Child program execution: runs a command text as a child program and
// reports how it ended.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/dos_types.hpp"
#include "kernel/process.hpp"

namespace tavrel {

// A command text taken apart the way DOS loads a program.
struct ChildCommand {
  // The text up to, not including, its first blank (all of it when it has
  // none). Only the blank separates: a tab belongs to the name.
  std::string ProgramName;
  // Everything after that first blank, unchanged, further blanks included;
  // empty when there is no blank or it is the last character.
  std::string ArgumentText;
};

// Takes `command_text` apart into ProgramName and ArgumentText.
ChildCommand SplitChildCommand(std::string_view command_text);

// Whether `command` fits the system's buffers: kNone, or the refusal for a
// name or an argument text that is too long. Nothing is ever cut short, so
// a program is run only with the name and arguments exactly as written. A
// name longer than the limit is refused as DOS refuses an over-long path
// (path not found, 3); an argument text longer than the limit as invalid
// data (13).
DosError CheckChildLimits(const ChildCommand& command,
                          const KernelLimits& limits);

// The result of RunProgram for an empty command text: nothing was run.
inline constexpr std::int64_t kNothingRun = -1;

// Runs the program that `command_text` names, with the rest of the text as
// its arguments, and waits for it. The program file is named exactly: no
// search along a PATH, no default extension, no command interpreter; a name
// without drive or directory is in the current directory. Gives the child's
// exit code (0 to 255 from a DOS child; a host may give wider codes, such as
// 128 + N for a POSIX child killed by signal N), kNothingRun for an empty
// text, or -256 + the DOS error code when the program cannot be started
// (-254 file not found, -253 path not found, ...). `limits` are the
// system's; `end_line_start` is the start of the line that will report the
// child's end, for the kernel that may have to write it itself (Exec).
std::int64_t RunProgram(Process& process, const KernelLimits& limits,
                        std::string_view command_text,
                        std::string_view end_line_start = {});

}  // namespace tavrel
