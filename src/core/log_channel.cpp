#include "core/log_channel.hpp"

#include <algorithm>
#include <optional>

namespace tavrel {
namespace {

constexpr char kCtrlZ = 26;
constexpr OpenMode kAppendMode{.write = true, .append = true};
constexpr OpenMode kWriteOnlyMode{
    .write = true, .append = true, .write_only = true};
constexpr OpenMode kSharedPipeMode{
    .write = true, .append = true, .write_only = true, .shared_pipe = true};

// A pending block is written out once it holds this much, or once its
// first line is this old.
constexpr std::uint32_t kBlockBytes = std::uint32_t{1} << 20;
constexpr std::uint32_t kBlockMilliseconds = 1000;

// The end of the log is read in pieces of this size: small, as they lie on
// the stack (DOS: one 64 KiB segment), and only a run of Ctrl-Z bytes takes
// more than one.
constexpr std::uint32_t kEndPiece = 256;

// The longest pause between two tries of the lock.
constexpr std::uint32_t kLongestPause = 16;

// Reads `size` bytes at `offset` whole; false when they cannot be had.
bool ReadAt(Files& files, Handle handle, std::uint64_t offset, char* out,
            std::size_t size) {
  if (!files.Seek(handle, static_cast<std::int64_t>(offset), SeekOrigin::kStart)
           .ok()) {
    return false;
  }
  while (size > 0) {
    const DosResult<std::size_t> read = files.Read(handle, out, size);
    if (!read.ok() || read.value == 0) return false;
    out += read.value;
    size -= read.value;
  }
  return true;
}

}  // namespace

LogChannel::Written LogChannel::Outcome(const DosResult<std::size_t>& result,
                                        std::size_t size) {
  Written written;
  written.bytes = result.value;
  written.complete = result.ok() && result.value == size;
  // A write that succeeds with fewer bytes found the disk full.
  if (!written.complete) {
    written.error = result.ok() ? DosError::kDiskFull : result.error;
  }
  return written;
}

void LogChannel::OpenLog(std::string_view name) {
  if (open_) return;
  const ServiceGuard guard(guard_layer_);
  name = name.substr(0, log_name_limit_);
  const DosResult<FileKind> kind = files_.GetFileKind(name);
  // Where only a handle tells (DOS), the name is opened as a file and its
  // handle asked; opening a device there never waits.
  const bool by_handle = kind.error == DosError::kInvalidFunction;
  bool device = kind.ok() && kind.value == FileKind::kDevice;
  const bool pipe = kind.ok() && kind.value == FileKind::kPipe;
  bool readable = false;
  created_ = false;
  DosResult<Handle> opened;
  if (device || pipe) {
    // A device or a pipe: written, never read, sized or cut. A pipe opened
    // for reading too would be its own reader.
    opened = files_.Open(name, pipe ? kSharedPipeMode : kWriteOnlyMode);
  } else {
    // A name that names nothing is created at once.
    opened = kind.error == DosError::kFileNotFound
                 ? DosResult<Handle>{DosError::kFileNotFound, 0}
                 : files_.Open(name, kAppendMode);
    readable = true;
    if (opened.error == DosError::kFileNotFound) {
      opened = files_.CreateNew(name, kAppendMode);
      created_ = opened.ok();
      // Another run may have created the log in between: use theirs.
      if (opened.error == DosError::kFileExists) {
        opened = files_.Open(name, kAppendMode);
      }
    } else if (opened.error == DosError::kAccessDenied) {
      // A log the user may write but not read.
      opened = files_.Open(name, kWriteOnlyMode);
      readable = false;
    }
  }
  name_.assign(name);
  if (!opened.ok()) {
    ReportTrouble(LogTrouble::Kind::kNotOpened, opened.error);
    return;
  }
  if (guard_layer_.critical_error_signal) {
    // Opened although a critical error came (an ignored one): no log.
    files_.Close(opened.value);
    ReportTrouble(LogTrouble::Kind::kNotOpened, DosError::kFailOnCriticalError);
    return;
  }
  if (by_handle) {
    const DosResult<FileKind> opened_kind = files_.GetHandleKind(opened.value);
    if (opened_kind.ok() && opened_kind.value == FileKind::kDevice) {
      device = true;
      readable = false;
    }
  }
  handle_ = opened.value;
  open_ = true;
  // Runs that share a pipe keep apart by the lock as on a file; runs that
  // log to a device (a terminal, /dev/null) never wait for each other.
  use_lock_ = !device;
  pipe_ = pipe;
  // A log that cannot be read has no end to look at: no Ctrl-Z cut, no
  // line break in front of the entry.
  end_prepared_ = !readable;
}

void LogChannel::ReportTrouble(LogTrouble::Kind kind, DosError reason,
                               bool appends_not_atomic) {
  if (trouble_reported_) return;
  trouble_reported_ = true;
  LogTrouble trouble;
  trouble.kind = kind;
  trouble.log_name = name_;
  trouble.reason = reason;
  trouble.appends_not_atomic = appends_not_atomic;
  reporter_.ReportLogTrouble(trouble);
}

LogChannel::LockAnswer LogChannel::TakeLock() {
  DosError error = locks_.LockRange(handle_, kLogLockOffset, kLogLockLength);
  if (error == DosError::kLockViolation) {
    // Another run holds it: a system that can wait on it wakes this run
    // the moment it is free.
    error = locks_.LockRangeWaiting(handle_, kLogLockOffset, kLogLockLength,
                                    kLogLockWaitMilliseconds);
    if (error == DosError::kLockViolation) return LockAnswer::kBusy;
    if (error == DosError::kInvalidFunction) error = DosError::kLockViolation;
  }
  const std::uint32_t start = clock_.MonotonicMilliseconds();
  std::uint32_t pause = 1;
  for (;;) {
    if (error == DosError::kNone) return LockAnswer::kHeld;
    if (error != DosError::kLockViolation) return LockAnswer::kUnsupported;
    if (clock_.MonotonicMilliseconds() - start >= kLogLockWaitMilliseconds) {
      return LockAnswer::kBusy;
    }
    clock_.Pause(pause);
    pause = std::min(pause * 2, kLongestPause);
    error = locks_.LockRange(handle_, kLogLockOffset, kLogLockLength);
  }
}

bool LogChannel::EndStillCtrlZ(std::uint64_t keep, std::uint64_t scanned_end) {
  const DosResult<std::uint64_t> end =
      files_.Seek(handle_, 0, SeekOrigin::kEnd);
  if (!end.ok() || end.value < keep) return false;
  char piece[kEndPiece];
  for (std::uint64_t at = scanned_end; at < end.value;) {
    const std::size_t size = static_cast<std::size_t>(
        std::min<std::uint64_t>(kEndPiece, end.value - at));
    if (!ReadAt(files_, handle_, at, piece, size)) return false;
    if (std::any_of(piece, piece + size, [](char c) { return c != kCtrlZ; })) {
      return false;
    }
    at += size;
  }
  return true;
}

std::optional<std::uint64_t> LogChannel::PrepareEnd(bool may_cut) {
  // The end and the byte before it: for a log that holds something, as
  // nearly every one does, one seek and a one-byte read. A log this run
  // created is most likely still empty: its end is asked for first.
  DosResult<std::uint64_t> end;
  char last = 0;
  bool last_read = false;
  if (!created_) {
    end = files_.Seek(handle_, -1, SeekOrigin::kEnd);
    const DosResult<std::size_t> read =
        end.ok() ? files_.Read(handle_, &last, 1) : DosResult<std::size_t>{};
    last_read = read.ok() && read.value == 1;
    ++end.value;
  }
  if (!last_read) {
    end = files_.Seek(handle_, 0, SeekOrigin::kEnd);
    if (!end.ok()) return std::nullopt;
    if (end.value == 0) return end.value;
    if (!ReadAt(files_, handle_, end.value - 1, &last, 1)) return std::nullopt;
  }
  if (last != kCtrlZ || !may_cut) {
    // Nothing to cut (the entry goes after any Ctrl-Z bytes it may not
    // cut): on a line of its own unless the file ends one.
    line_break_due_ = last != '\n';
    return may_cut ? std::optional<std::uint64_t>(end.value) : std::nullopt;
  }
  // Read the end in pieces, from the last, until a byte that is not a
  // Ctrl-Z: the cut goes just after it.
  char piece[kEndPiece];
  std::uint64_t keep = 0;
  for (std::uint64_t at = end.value; at > 0;) {
    const std::size_t size =
        static_cast<std::size_t>(std::min<std::uint64_t>(kEndPiece, at));
    at -= size;
    if (!ReadAt(files_, handle_, at, piece, size)) return std::nullopt;
    const char* found = std::find_if(std::make_reverse_iterator(piece + size),
                                     std::make_reverse_iterator(piece),
                                     [](char c) { return c != kCtrlZ; })
                            .base();
    if (found != piece) {
      keep = at + static_cast<std::uint64_t>(found - piece);
      last = found[-1];
      break;
    }
  }
  // Another program may have appended while the end was read: cut only
  // what is still Ctrl-Z. This narrows the race with a writer that takes
  // no lock to the two calls below; nothing on these systems closes it.
  if (keep < end.value) {
    if (!EndStillCtrlZ(keep, end.value) ||
        files_.Truncate(handle_, keep) != DosError::kNone) {
      // The file ends in something else now: start on a line of our own
      // unless it ends a line.
      const DosResult<std::uint64_t> now =
          files_.Seek(handle_, 0, SeekOrigin::kEnd);
      char byte = 0;
      line_break_due_ = !now.ok() || now.value == 0 ||
                        !ReadAt(files_, handle_, now.value - 1, &byte, 1) ||
                        byte != '\n';
      return std::nullopt;
    }
  }
  line_break_due_ = keep > 0 && last != '\n';
  return keep;
}

void LogChannel::WriteBlock(const std::string_view* line) {
  const ServiceGuard guard(guard_layer_);
  LockAnswer lock = LockAnswer::kNotTried;
  if (use_lock_) {
    lock = TakeLock();
    // A lock refused as unsupported, or one that another run held past
    // the bound, is not asked for again in this entry.
    if (lock != LockAnswer::kHeld) use_lock_ = false;
    if (lock == LockAnswer::kUnsupported) no_locks_ = true;
  }
  // Another run held the lock past the bound. Writing without it is safe
  // only where the system appends each write whole at the end of the file;
  // on a network share a write may land past a stale end, over or apart
  // from another machine's. There the rest of the entry is not written:
  // one entry lost, and said so, rather than everyone's corrupted.
  // (A pipe's pieces are atomic wherever its name lies.)
  if (lock == LockAnswer::kBusy && !pipe_ &&
      !locks_.AppendsAreAtomic(handle_)) {
    failed_ = true;
    ReportTrouble(entry_begun_ ? LogTrouble::Kind::kRestNotWritten
                               : LogTrouble::Kind::kNotWritten,
                  DosError::kLockViolation, true);
    return;
  }
  std::optional<std::uint64_t> prepared_end;
  if (!end_prepared_) {
    end_prepared_ = true;
    prepared_end = PrepareEnd(lock == LockAnswer::kHeld ||
                              lock == LockAnswer::kUnsupported);
  }
  // Where this write begins, so a write cut short can be taken back. Under
  // the lock no other run appends meanwhile. Without it (no locks on this
  // system, or another run held the lock past the bound) another writer
  // may append between the reading of the end and the write, or between
  // the write and the cut: the check of the end before the cut narrows
  // that to the two calls of the cut, as for the Ctrl-Z bytes. A device
  // has no end to read, and nothing to take back.
  std::optional<std::uint64_t> begin = prepared_end;
  if (!begin) {
    const DosResult<std::uint64_t> end =
        files_.Seek(handle_, 0, SeekOrigin::kEnd);
    if (end.ok()) begin = end.value;
  }
  const std::string_view prefix = line_break_due_ ? "\r\n" : "";
  line_break_due_ = false;
  const Written written = WriteBlockBytes(prefix, line);
  if (!written.complete) {
    failed_ = true;
    if (begin && written.bytes > 0) {
      // Cut back to where this write began, but only when the file ends
      // where this write left it.
      const DosResult<std::uint64_t> end =
          files_.Seek(handle_, 0, SeekOrigin::kEnd);
      if (end.ok() && end.value == *begin + written.bytes) {
        files_.Truncate(handle_, *begin);
      }
    }
    ReportTrouble(entry_begun_ ? LogTrouble::Kind::kRestNotWritten
                               : LogTrouble::Kind::kNotWritten,
                  written.error);
  } else {
    entry_begun_ = true;
  }
  if (lock == LockAnswer::kHeld) {
    locks_.UnlockRange(handle_, kLogLockOffset, kLogLockLength);
  }
  if (guard_layer_.critical_error_signal) failed_ = true;
}

LogChannel::Written LogChannel::WriteBlockBytes(std::string_view prefix,
                                                const std::string_view* line) {
  if (line == nullptr) {
    const std::size_t size = prefix.size() + pending_.size();
    return Outcome(pending_.WriteTo(handle_, prefix), size);
  }
  Written written;
  for (std::string_view part : {prefix, *line}) {
    if (part.empty()) continue;
    const Written piece = Outcome(files_.Write(handle_, part), part.size());
    written.bytes += piece.bytes;
    if (!piece.complete) {
      written.complete = false;
      written.error = piece.error;
      break;
    }
  }
  return written;
}

void LogChannel::Flush() {
  if (pending_.empty()) return;
  if (open_ && !failed_) {
    WriteBlock(nullptr);
  }
  pending_.Clear();
}

void LogChannel::LinesAdded() {
  if (pending_.empty()) return;
  // Lines formed in the block while the log is lost only served the screen.
  if (!open_ || failed_) {
    pending_.Clear();
    return;
  }
  if (pending_.size() > kBlockBytes ||
      clock_.MonotonicMilliseconds() - pending_since_ > kBlockMilliseconds) {
    Flush();
  }
}

LineBlock& LogChannel::pending() {
  if (pending_.empty()) pending_since_ = clock_.MonotonicMilliseconds();
  return pending_;
}

void LogChannel::Append(std::string_view line) {
  if (!open_ || failed_) return;
  if (pending().Append(line)) {
    LinesAdded();
    return;
  }
  // No memory for the block: what it holds goes out, then this line.
  Flush();
  if (!open_ || failed_) return;
  WriteBlock(&line);
}

void LogChannel::CloseLog() {
  Flush();
  if (!open_) return;
  const ServiceGuard guard(guard_layer_);
  files_.Close(handle_);
  open_ = false;
}

}  // namespace tavrel
