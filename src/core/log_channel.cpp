#include "core/log_channel.hpp"

namespace tavrel {
namespace {

constexpr char kCtrlZ = 26;
// Runs of the program keep apart by locking one byte far past any real end
// of the log, never the log's own bytes.
constexpr std::uint64_t kLockOffset = 0xFFFFFFF0;
constexpr std::uint64_t kLockLength = 1;
// The longest a run waits for another run's hold on the log, in
// milliseconds; then it goes on without the lock.
constexpr std::uint32_t kLockWaitMilliseconds = 3000;
constexpr OpenMode kAppendMode{.write = true, .append = true};

}  // namespace

void LogChannel::OpenLog(std::string_view name) {
  if (open_) return;
  name = name.substr(0, kernel_.Limits().log_name);
  DosResult<Handle> opened = kernel_.Open(name, kAppendMode);
  if (opened.error == DosError::kFileNotFound) {
    opened = kernel_.CreateNew(name, kAppendMode);
    // Another run may have created the log in between: use theirs.
    if (opened.error == DosError::kFileExists) {
      opened = kernel_.Open(name, kAppendMode);
    }
  }
  if (!opened.ok()) return;
  handle_ = opened.value;
  open_ = true;
  RemoveTrailingCtrlZ();
}

bool LogChannel::TakeLock() {
  const std::uint32_t start = kernel_.MonotonicMilliseconds();
  std::uint32_t pause = 1;
  for (;;) {
    const DosError error = kernel_.LockRange(handle_, kLockOffset, kLockLength);
    if (error != DosError::kLockViolation) return error == DosError::kNone;
    if (kernel_.MonotonicMilliseconds() - start >= kLockWaitMilliseconds) {
      return false;
    }
    kernel_.Pause(pause);
    pause = pause < 16 ? pause * 2 : pause;
  }
}

void LogChannel::RemoveTrailingCtrlZ() {
  auto last_byte_is_ctrl_z = [this](std::uint64_t end) {
    char byte = 0;
    return end > 0 &&
           kernel_
               .Seek(handle_, static_cast<std::int64_t>(end - 1),
                     SeekOrigin::kStart)
               .ok() &&
           kernel_.Read(handle_, &byte, 1).value == 1 && byte == kCtrlZ;
  };
  DosResult<std::uint64_t> end = kernel_.Seek(handle_, 0, SeekOrigin::kEnd);
  if (!end.ok() || !last_byte_is_ctrl_z(end.value)) return;
  // Other runs may be appending to the same log: cut the Ctrl-Z bytes only
  // while holding the file, and look at the end again once it is held, so
  // that no line another run has written since is cut away.
  if (!TakeLock()) return;
  end = kernel_.Seek(handle_, 0, SeekOrigin::kEnd);
  if (end.ok()) {
    std::uint64_t keep = end.value;
    while (last_byte_is_ctrl_z(keep)) --keep;
    if (keep != end.value) kernel_.Truncate(handle_, keep);
  }
  kernel_.UnlockRange(handle_, kLockOffset, kLockLength);
}

void LogChannel::CloseLog() {
  if (!open_) return;
  kernel_.Close(handle_);
  open_ = false;
}

void LogChannel::Write(std::string_view bytes) {
  if (!open_) return;
  // A run that opens the same log meanwhile cuts the Ctrl-Z bytes off its
  // end while it holds the file: append only while holding it too, or the
  // cut could take this line away with them. Where the system cannot lock,
  // the line is still written.
  const bool held = TakeLock();
  kernel_.Write(handle_, bytes);
  if (held) kernel_.UnlockRange(handle_, kLockOffset, kLockLength);
}

}  // namespace tavrel
