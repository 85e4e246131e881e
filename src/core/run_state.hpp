// The program-wide record of one run, and what the parts of a run share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/output.hpp"
#include "kernel/dos_types.hpp"
#include "kernel/kernel_roles.hpp"
#include "kernel/log_trouble_reporter.hpp"
#include "services/service_layer.hpp"

namespace tavrel {

// One word of the command tail, where it starts in the tail (1-based), and
// whether it starts inside a quoted span: such a word is text, never a switch.
struct Argument {
  std::string text;
  std::size_t start = 0;
  bool quoted = false;
};

// The words of the command tail, numbered from 1 as the switches count them.
struct ArgumentList {
  std::vector<Argument> slots;

  const std::string& Word(int index) const { return slots[index - 1].text; }
  const Argument& at(int index) const { return slots[index - 1]; }
  Argument& at(int index) { return slots[index - 1]; }
};

// The parts, flags and check results of an /O switch.
struct LogLocation {
  std::string Drive;
  std::string Dir;  // no drive, no trailing "\"; "": the root, or none yet
  std::string File;
  bool DriveGiven = false;  // Drive is known: the word's or the current one
  bool DirGiven = false;    // Dir is settled: no current directory asked
  bool DriveOk = false;     // the drive exists
  std::int16_t DirOk = 0;   // the directory's check: 0 when it failed
};

struct RunState {
  std::string LogFileName = "tavrel.log";
  tavrel::ArgumentList ArgumentList;
  int ArgCount = 0;
  // The most words the list keeps: the system's word-list limit.
  std::size_t MaxArgs = KernelLimits::kNoLimit;
  tavrel::LogLocation LogLocation;
  std::int16_t ExitLevel = 0;
  // A view of the tail the run was given, which outlives the run.
  std::string_view CommandTail;
  // The release's version, from the latest entry of debian/changelog
  // (the build defines it).
  static constexpr std::string_view Version = TAVREL_VERSION;
};

// What every step of a run works with: the system, the word to the user of
// a log's trouble, the two destinations of lines, the service layer and the
// run's state.
struct RunContext {
  const KernelRoles& kernel;
  LogTroubleReporter& reporter;
  Output& output;
  ServiceLayer& services;
  RunState& state;
};

}  // namespace tavrel
