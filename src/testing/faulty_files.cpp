#include "testing/faulty_files.hpp"

#include <algorithm>
#include <string>

namespace tavrel {

std::string_view FileCallName(FileCall call) {
  switch (call) {
    case FileCall::kOpen:
      return "Open";
    case FileCall::kCreateNew:
      return "CreateNew";
    case FileCall::kClose:
      return "Close";
    case FileCall::kRead:
      return "Read";
    case FileCall::kWrite:
      return "Write";
    case FileCall::kWriteFromBlock:
      return "WriteFromBlock";
    case FileCall::kSeek:
      return "Seek";
    case FileCall::kTruncate:
      return "Truncate";
    case FileCall::kGetFileKind:
      return "GetFileKind";
    case FileCall::kGetHandleKind:
      return "GetHandleKind";
    case FileCall::kLockRange:
      return "LockRange";
    case FileCall::kUnlockRange:
      return "UnlockRange";
    case FileCall::kLockRangeWaiting:
      return "LockRangeWaiting";
    case FileCall::kAppendsAreAtomic:
      return "AppendsAreAtomic";
  }
  return "?";
}

std::string_view FaultKindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::kError:
      return "error";
    case FaultKind::kShortWrite:
      return "short write";
    case FaultKind::kCriticalError:
      return "critical error";
    case FaultKind::kInterruption:
      return "interruption";
    case FaultKind::kIoErrorBeneath:
      return "I/O error beneath";
    case FaultKind::kDiskFullBeneath:
      return "disk full beneath";
    case FaultKind::kStalledBeneath:
      return "stall beneath";
    case FaultKind::kLateWriteErrorBeneath:
      return "late write error beneath";
  }
  return "?";
}

DosError ErrorFor(FileCall call) {
  switch (call) {
    case FileCall::kOpen:
      // No handle left. (Access denied would make a log that the user
      // may write but not read, a scenario of its own.)
      return DosError::kTooManyOpenFiles;
    case FileCall::kCreateNew:
    case FileCall::kTruncate:
      return DosError::kAccessDenied;
    case FileCall::kSeek:
      return DosError::kInvalidFunction;
    case FileCall::kGetFileKind:
      // Nothing by that name (yet, or any more): the log is created, and
      // found made by another run meanwhile.
      return DosError::kFileNotFound;
    case FileCall::kGetHandleKind:
      return DosError::kInvalidHandle;
    case FileCall::kLockRange:
    case FileCall::kLockRangeWaiting:
      // Another run holds the lock (for the wait: past its bound).
      return DosError::kLockViolation;
    case FileCall::kClose:
    case FileCall::kRead:
    case FileCall::kWrite:
    case FileCall::kWriteFromBlock:
    case FileCall::kUnlockRange:
    case FileCall::kAppendsAreAtomic:
      break;
  }
  return DosError::kGeneralFailure;
}

FaultyFiles::FaultyFiles(const KernelRoles& inner, Fault fault,
                         SystemFaults* system)
    : inner_(inner), fault_(fault), system_(system) {}

KernelRoles FaultyFiles::Roles() {
  return KernelRoles{.files = *this,
                     .locks = *this,
                     .clock = inner_.clock,
                     .memory = inner_.memory,
                     .drives = inner_.drives,
                     .search = inner_.search,
                     .process = inner_.process,
                     .host_paths = inner_.host_paths,
                     .limits = inner_.limits};
}

bool FaultyFiles::Applies(FaultKind kind, const SystemFaults* system) {
  switch (kind) {
    case FaultKind::kError:
    case FaultKind::kShortWrite:
    case FaultKind::kCriticalError:
      return true;
    case FaultKind::kInterruption:
    case FaultKind::kIoErrorBeneath:
    case FaultKind::kDiskFullBeneath:
    case FaultKind::kStalledBeneath:
    case FaultKind::kLateWriteErrorBeneath:
      break;
  }
  return system != nullptr;
}

bool FaultyFiles::Hits(FileCall call, Handle handle, std::size_t bytes) const {
  const bool write =
      call == FileCall::kWrite || call == FileCall::kWriteFromBlock;
  switch (fault_.kind) {
    case FaultKind::kError:
      return true;
    case FaultKind::kShortWrite:
    case FaultKind::kDiskFullBeneath:
    case FaultKind::kStalledBeneath:
      return write && bytes > 0;
    case FaultKind::kLateWriteErrorBeneath:
      return (write && bytes > 0) || call == FileCall::kClose;
    case FaultKind::kCriticalError:
      return call != FileCall::kAppendsAreAtomic &&
             !(write && handle == kStandardOutput);
    case FaultKind::kInterruption:
    case FaultKind::kIoErrorBeneath:
      return true;
  }
  return false;
}

FaultyFiles::Decision FaultyFiles::Next(FileCall call, Handle handle,
                                        std::size_t bytes) {
  if (!Hits(call, handle, bytes) || ++calls_ != fault_.at) return {};
  hit_ = call;
  hit_handle_ = handle;
  switch (fault_.kind) {
    case FaultKind::kError:
      return {Action::kFail, ErrorFor(call)};
    case FaultKind::kShortWrite:
      return {Action::kShort, DosError::kNone};
    case FaultKind::kCriticalError:
      return {Action::kFail, RaiseCriticalError()};
    case FaultKind::kInterruption:
      return {Action::kBeneath, DosError::kNone, SystemFault::kInterruption};
    case FaultKind::kIoErrorBeneath:
      return {Action::kBeneath, DosError::kNone, SystemFault::kIoError};
    case FaultKind::kDiskFullBeneath:
      return {Action::kBeneath, DosError::kNone, SystemFault::kDiskFull};
    case FaultKind::kStalledBeneath:
      return {Action::kBeneath, DosError::kNone, SystemFault::kStalled};
    case FaultKind::kLateWriteErrorBeneath:
      return {Action::kBeneath, DosError::kNone, SystemFault::kLateWriteError};
  }
  return {};
}

DosError FaultyFiles::RaiseCriticalError() {
  const CriticalErrorVector vector = inner_.process.GetCriticalErrorVector();
  if (vector.handler == nullptr) {
    ++unguarded_;
  } else {
    // Whatever it answers, the call fails, as DOS 3 and later fail it
    // where the answer is Fail or the call allows no Ignore.
    vector.handler(vector.context);
  }
  return DosError::kFailOnCriticalError;
}

template <typename Call>
auto FaultyFiles::Inner(const Decision& decision, Call&& call) {
  if (decision.action != Action::kBeneath) return call();
  system_->FailNextCall(decision.beneath);
  auto result = call();
  system_->CancelFailure();
  return result;
}

std::size_t FaultyFiles::ShortSize(Handle handle,
                                   std::string_view bytes) const {
  const std::string_view half = bytes.substr(0, bytes.size() / 2);
  if (std::find(shared_pipes_.begin(), shared_pipes_.end(), handle) ==
      shared_pipes_.end()) {
    return half.size();
  }
  const std::size_t line_end = half.rfind('\n');
  return line_end == std::string_view::npos ? 0 : line_end + 1;
}

DosResult<Handle> FaultyFiles::Open(std::string_view path, OpenMode mode) {
  const Decision decision = Next(FileCall::kOpen);
  if (decision.action == Action::kFail) return {decision.error, 0};
  const DosResult<Handle> opened =
      Inner(decision, [&] { return inner_.files.Open(path, mode); });
  if (opened.ok() && mode.shared_pipe) shared_pipes_.push_back(opened.value);
  return opened;
}

DosResult<Handle> FaultyFiles::CreateNew(std::string_view path, OpenMode mode) {
  const Decision decision = Next(FileCall::kCreateNew);
  if (decision.action == Action::kFail) return {decision.error, 0};
  return Inner(decision, [&] { return inner_.files.CreateNew(path, mode); });
}

DosError FaultyFiles::Close(Handle handle) {
  // The handle is gone even when the close fails.
  const Decision decision = Next(FileCall::kClose, handle);
  shared_pipes_.erase(
      std::remove(shared_pipes_.begin(), shared_pipes_.end(), handle),
      shared_pipes_.end());
  const DosError closed =
      Inner(decision, [&] { return inner_.files.Close(handle); });
  return decision.action == Action::kFail ? decision.error : closed;
}

DosResult<std::size_t> FaultyFiles::Read(Handle handle, char* buffer,
                                         std::size_t size) {
  const Decision decision = Next(FileCall::kRead, handle);
  if (decision.action == Action::kFail) return {decision.error, 0};
  return Inner(decision,
               [&] { return inner_.files.Read(handle, buffer, size); });
}

DosResult<std::size_t> FaultyFiles::Write(Handle handle,
                                          std::string_view bytes) {
  const Decision decision = Next(FileCall::kWrite, handle, bytes.size());
  if (decision.action == Action::kFail) return {decision.error, 0};
  if (decision.action == Action::kShort) {
    bytes = bytes.substr(0, ShortSize(handle, bytes));
  }
  return Inner(decision, [&] { return inner_.files.Write(handle, bytes); });
}

DosResult<std::size_t> FaultyFiles::WriteFromBlock(Handle handle,
                                                   MemoryBlock block,
                                                   std::uint32_t offset,
                                                   std::uint32_t size) {
  const Decision decision = Next(FileCall::kWriteFromBlock, handle, size);
  if (decision.action == Action::kFail) return {decision.error, 0};
  if (decision.action == Action::kShort) {
    std::string bytes(size, '\0');
    inner_.memory.CopyFromBlock(block, offset, bytes.data(), size);
    size = static_cast<std::uint32_t>(ShortSize(handle, bytes));
  }
  return Inner(decision, [&] {
    return inner_.files.WriteFromBlock(handle, block, offset, size);
  });
}

DosResult<std::uint64_t> FaultyFiles::Seek(Handle handle, std::int64_t offset,
                                           SeekOrigin origin) {
  const Decision decision = Next(FileCall::kSeek, handle);
  if (decision.action == Action::kFail) return {decision.error, 0};
  return Inner(decision,
               [&] { return inner_.files.Seek(handle, offset, origin); });
}

DosError FaultyFiles::Truncate(Handle handle, std::uint64_t size) {
  const Decision decision = Next(FileCall::kTruncate, handle);
  if (decision.action == Action::kFail) return decision.error;
  return Inner(decision, [&] { return inner_.files.Truncate(handle, size); });
}

DosResult<FileKind> FaultyFiles::GetFileKind(std::string_view path) {
  const Decision decision = Next(FileCall::kGetFileKind);
  if (decision.action == Action::kFail) {
    return {decision.error, FileKind::kRegular};
  }
  return Inner(decision, [&] { return inner_.files.GetFileKind(path); });
}

DosResult<FileKind> FaultyFiles::GetHandleKind(Handle handle) {
  const Decision decision = Next(FileCall::kGetHandleKind, handle);
  if (decision.action == Action::kFail) {
    return {decision.error, FileKind::kRegular};
  }
  return Inner(decision, [&] { return inner_.files.GetHandleKind(handle); });
}

DosError FaultyFiles::LockRange(Handle handle, std::uint64_t offset,
                                std::uint64_t length) {
  const Decision decision = Next(FileCall::kLockRange, handle);
  if (decision.action == Action::kFail) return decision.error;
  return Inner(decision,
               [&] { return inner_.locks.LockRange(handle, offset, length); });
}

DosError FaultyFiles::UnlockRange(Handle handle, std::uint64_t offset,
                                  std::uint64_t length) {
  const Decision decision = Next(FileCall::kUnlockRange, handle);
  if (decision.action == Action::kFail) return decision.error;
  return Inner(decision, [&] {
    return inner_.locks.UnlockRange(handle, offset, length);
  });
}

DosError FaultyFiles::LockRangeWaiting(Handle handle, std::uint64_t offset,
                                       std::uint64_t length,
                                       std::uint32_t milliseconds) {
  const Decision decision = Next(FileCall::kLockRangeWaiting, handle);
  if (decision.action == Action::kFail) return decision.error;
  return Inner(decision, [&] {
    return inner_.locks.LockRangeWaiting(handle, offset, length, milliseconds);
  });
}

bool FaultyFiles::AppendsAreAtomic(Handle handle) {
  // A system that cannot tell answers no.
  const Decision decision = Next(FileCall::kAppendsAreAtomic, handle);
  if (decision.action == Action::kFail) return false;
  return Inner(decision, [&] { return inner_.locks.AppendsAreAtomic(handle); });
}

}  // namespace tavrel
