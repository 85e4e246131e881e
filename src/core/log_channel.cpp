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

// The most bytes a block holds; a pending block is written out once it
// nears that (a listing, looked at every 256 entries, still goes in one
// block then), or once its first line is this old.
constexpr std::uint32_t kBlockBytes = std::uint32_t{1} << 20;
constexpr std::uint32_t kDueBytes = kBlockBytes - kBlockBytes / 4;
constexpr std::uint32_t kBlockMilliseconds = 1000;

// The end of the log is read in pieces of this size: small, as they lie on
// the stack (DOS: one 64 KiB segment), and only a run of Ctrl-Z bytes takes
// more than one.
constexpr std::uint32_t kEndPiece = 256;

// The longest pause between two tries of the lock.
constexpr std::uint32_t kLongestPause = 16;

bool IsKind(const DosResult<FileKind>& kind, FileKind which) {
  return kind.ok() && kind.value == which;
}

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

void LogChannel::Move(Event event) {
  switch (event) {
    case Event::kOpened:
      state_ = State::kOpen;
      break;
    case Event::kOpenedAsIs:
      state_ = State::kEndSeen;
      break;
    case Event::kEndLookedAt:
      state_ =
          state_ == State::kReopened ? State::kEntryBegun : State::kEndSeen;
      break;
    case Event::kBlockWritten:
      state_ = State::kEntryBegun;
      break;
    case Event::kChildEnded:
      state_ = State::kReopened;
      break;
    case Event::kBlockLost:
      state_ = State::kFailed;
      break;
    case Event::kClosed:
      state_ = State::kClosed;
      break;
  }
}

void LogChannel::OpenLog(std::string_view name) {
  if (state_ != State::kClosed) return;
  const ServiceGuard guard(guard_layer_);
  name = name.substr(0, log_name_limit_);
  const DosResult<FileKind> kind = files_.GetFileKind(name);
  const bool pipe = IsKind(kind, FileKind::kPipe);
  created_ = false;
  Opened opened = pipe || IsKind(kind, FileKind::kDevice)
                      ? OpenWriteOnly(name, pipe)
                      : OpenFile(name, kind.error);
  name_.assign(name);
  if (!opened.handle.ok()) {
    ReportTrouble(LogTrouble::Kind::kNotOpened, opened.handle.error);
    return;
  }
  if (guard_layer_.critical_error_signal) {
    // Opened although a critical error came (an ignored one): no log.
    files_.Close(opened.handle.value);
    ReportTrouble(LogTrouble::Kind::kNotOpened, DosError::kFailOnCriticalError);
    return;
  }
  // Where only a handle tells (DOS), the name was opened as a file and its
  // handle is asked; opening a device there never waits.
  if (kind.error == DosError::kInvalidFunction &&
      IsKind(files_.GetHandleKind(opened.handle.value), FileKind::kDevice)) {
    opened.device = true;
    opened.readable = false;
  }
  handle_ = opened.handle.value;
  pipe_ = pipe;
  // Runs that share a pipe keep apart by the lock as on a file.
  lock_ = opened.device ? LockPolicy::kNone : LockPolicy::kLocked;
  readable_ = opened.readable;
  Move(opened.readable ? Event::kOpened : Event::kOpenedAsIs);
}

LogChannel::Opened LogChannel::OpenWriteOnly(std::string_view name, bool pipe) {
  // A pipe opened for reading too would be its own reader.
  Opened opened;
  opened.handle = files_.Open(name, pipe ? kSharedPipeMode : kWriteOnlyMode);
  opened.device = !pipe;
  return opened;
}

LogChannel::Opened LogChannel::OpenFile(std::string_view name, DosError kind) {
  Opened opened;
  opened.readable = true;
  // A name that names nothing is created at once.
  opened.handle = kind == DosError::kFileNotFound
                      ? DosResult<Handle>{DosError::kFileNotFound, 0}
                      : files_.Open(name, kAppendMode);
  if (opened.handle.error == DosError::kFileNotFound) {
    opened.handle = files_.CreateNew(name, kAppendMode);
    created_ = opened.handle.ok();
    // Another run may have created the log in between: use theirs.
    if (opened.handle.error == DosError::kFileExists) {
      opened.handle = files_.Open(name, kAppendMode);
    }
  } else if (opened.handle.error == DosError::kAccessDenied) {
    // A log the user may write but not read.
    opened.handle = files_.Open(name, kWriteOnlyMode);
    opened.readable = false;
  }
  return opened;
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

void LogChannel::LoseEntry(DosError reason, bool appends_not_atomic) {
  ReportTrouble(entry_begun() ? LogTrouble::Kind::kRestNotWritten
                              : LogTrouble::Kind::kNotWritten,
                reason, appends_not_atomic);
  Move(Event::kBlockLost);
}

LogChannel::LockAnswer LogChannel::LockForBlock() {
  if (lock_ != LockPolicy::kLocked) return LockAnswer::kNotTried;
  const LockAnswer answer = TakeLock();
  if (answer == LockAnswer::kUnsupported) lock_ = LockPolicy::kNone;
  if (answer == LockAnswer::kBusy) lock_ = LockPolicy::kUnlocked;
  return answer;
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

bool LogChannel::CutCtrlZRun(std::uint64_t keep, std::uint64_t scanned_end) {
  // Another program may have appended, or cut the file, while its end was
  // read: cut only what is still Ctrl-Z. This narrows the race with a
  // writer that takes no lock to the two calls below; nothing on these
  // systems closes it.
  if (!EndStillCtrlZ(keep, scanned_end)) return false;
  return files_.Truncate(handle_, keep) == DosError::kNone;
}

LogChannel::BlockStart LogChannel::PrepareEnd(bool may_cut) {
  const std::optional<FileEnd> end = ReadEnd();
  if (!end) return {};
  if (end->size == 0) return {end->size, false};
  if (end->last != kCtrlZ || !may_cut) {
    // Nothing to cut (the entry goes after any Ctrl-Z bytes it may not
    // cut): on a line of its own unless the file ends one.
    return {may_cut ? std::optional<std::uint64_t>(end->size) : std::nullopt,
            end->unfinished_line()};
  }
  const std::optional<FileEnd> run = FindCtrlZRun(end->size);
  if (!run || !CutCtrlZRun(run->size, end->size)) {
    // The file ends in something else now (or was cut, so the run could
    // not be read whole): start on a line of our own unless it is empty
    // or ends a line.
    const std::optional<FileEnd> now = ReadEnd();
    return {std::nullopt, !now || now->unfinished_line()};
  }
  return {run->size, run->unfinished_line()};
}

std::optional<LogChannel::FileEnd> LogChannel::ReadEnd() {
  // For a log that holds something, as nearly every one does: one seek and
  // a one-byte read. A log this run created is most likely still empty:
  // its end is asked for first.
  FileEnd end;
  if (!created_ && ReadLastByte(end)) return end;
  const DosResult<std::uint64_t> size =
      files_.Seek(handle_, 0, SeekOrigin::kEnd);
  if (!size.ok()) return std::nullopt;
  end.size = size.value;
  end.last = 0;
  if (end.size > 0 && !ReadAt(files_, handle_, end.size - 1, &end.last, 1)) {
    return std::nullopt;
  }
  return end;
}

bool LogChannel::ReadLastByte(FileEnd& end) {
  const DosResult<std::uint64_t> before =
      files_.Seek(handle_, -1, SeekOrigin::kEnd);
  if (!before.ok()) return false;
  const DosResult<std::size_t> read = files_.Read(handle_, &end.last, 1);
  end.size = before.value + 1;
  return read.ok() && read.value == 1;
}

std::optional<LogChannel::FileEnd> LogChannel::FindCtrlZRun(
    std::uint64_t size) {
  // The cut goes just after the last byte that is not a Ctrl-Z; a file of
  // Ctrl-Z bytes alone is cut to nothing.
  FileEnd run;
  run.last = kCtrlZ;
  char piece[kEndPiece];
  for (std::uint64_t at = size; at > 0;) {
    const std::size_t piece_size =
        static_cast<std::size_t>(std::min<std::uint64_t>(kEndPiece, at));
    at -= piece_size;
    if (!ReadAt(files_, handle_, at, piece, piece_size)) return std::nullopt;
    const char* found =
        std::find_if(std::make_reverse_iterator(piece + piece_size),
                     std::make_reverse_iterator(piece),
                     [](char c) { return c != kCtrlZ; })
            .base();
    if (found != piece) {
      run.size = at + static_cast<std::uint64_t>(found - piece);
      run.last = found[-1];
      break;
    }
  }
  return run;
}

void LogChannel::WriteBlock(const std::string_view* line) {
  const ServiceGuard guard(guard_layer_);
  const LockAnswer lock = LockForBlock();
  // Another run held the lock past the bound. Writing without it is safe
  // only where the system appends each write whole at the end of the file;
  // on a network share a write may land past a stale end, over or apart
  // from another machine's. There the rest of the entry is not written:
  // one entry lost, and said so, rather than everyone's corrupted.
  // (A pipe's pieces are atomic wherever its name lies.)
  if (lock == LockAnswer::kBusy && !pipe_ &&
      !locks_.AppendsAreAtomic(handle_)) {
    LoseEntry(DosError::kLockViolation, true);
    return;
  }
  // From here to the unlock a signal waits, so the log never keeps a line
  // cut by one. The last block's hold lasts through the close.
  guard_layer_.process.HoldSignals(true);
  WriteHeldBlock(lock, line);
  if (lock == LockAnswer::kHeld) {
    locks_.UnlockRange(handle_, kLogLockOffset, kLogLockLength);
  }
  if (!closing_ || block_end_ < pending_.size()) {
    guard_layer_.process.HoldSignals(false);
  }
}

void LogChannel::WriteHeldBlock(LockAnswer lock, const std::string_view* line) {
  const BlockStart start = StartBlock(lock);
  // A critical error on the way (the lock, the look at the end) is a disk
  // that fails: the block is not written. One in the write counts as a
  // write cut short, whatever it answered (an ignored error leaves it
  // looking whole).
  Written written;
  if (!guard_layer_.critical_error_signal) {
    written = WriteBlockBytes(start.line_break ? "\r\n" : "", line);
  }
  if (guard_layer_.critical_error_signal) {
    written.complete = false;
    written.error = DosError::kFailOnCriticalError;
  }
  if (written.complete) {
    Move(Event::kBlockWritten);
  } else {
    // What a pipe or a device took, or a file whose end moved on, stays:
    // the entry has begun in the log.
    if (!TakeBack(start.begin, written.bytes)) Move(Event::kBlockWritten);
    LoseEntry(written.error);
  }
}

LogChannel::BlockStart LogChannel::StartBlock(LockAnswer lock) {
  BlockStart start;
  if (state_ == State::kOpen || state_ == State::kReopened) {
    Move(Event::kEndLookedAt);
    // The Ctrl-Z bytes are cut under the lock, or where the system has
    // none (its answer now, or at an earlier block).
    start = PrepareEnd(lock == LockAnswer::kHeld || lock_ == LockPolicy::kNone);
  }
  // Where this write begins, so a write cut short can be taken back. Under
  // the lock no other run appends meanwhile. Without it (no locks on this
  // system, or another run held the lock past the bound) another writer
  // may append between the reading of the end and the write, or between
  // the write and the cut: the check of the end before the cut narrows
  // that to the two calls of the cut, as for the Ctrl-Z bytes. A device
  // has no end to read, and nothing to take back.
  if (!start.begin) {
    const DosResult<std::uint64_t> end =
        files_.Seek(handle_, 0, SeekOrigin::kEnd);
    if (end.ok()) start.begin = end.value;
  }
  return start;
}

bool LogChannel::TakeBack(std::optional<std::uint64_t> begin,
                          std::size_t bytes) {
  if (!begin || bytes == 0) return bytes == 0;
  const DosResult<std::uint64_t> end =
      files_.Seek(handle_, 0, SeekOrigin::kEnd);
  return end.ok() && end.value == *begin + bytes &&
         files_.Truncate(handle_, *begin) == DosError::kNone;
}

LogChannel::Written LogChannel::WriteBlockBytes(std::string_view prefix,
                                                const std::string_view* line) {
  if (line == nullptr) {
    const std::size_t size = prefix.size() + (block_end_ - block_from_);
    return Outcome(pending_.WriteTo(handle_, prefix, block_from_, block_end_),
                   size);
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
  // A block of more than 1 MiB goes in blocks of whole lines of at most
  // that, each under a hold of the lock of its own.
  for (std::uint32_t from = 0; from < pending_.size() && writable();
       from = block_end_) {
    block_from_ = from;
    block_end_ = pending_.LinesEnd(from, kBlockBytes);
    WriteBlock(nullptr);
  }
  pending_.Clear();
  // Lines that join the block from now on (a listing formed in it) count
  // from here.
  pending_since_ = clock_.MonotonicMilliseconds();
}

bool LogChannel::Due() {
  return pending_.size() > kDueBytes ||
         (!pending_.empty() &&
          clock_.MonotonicMilliseconds() - pending_since_ > kBlockMilliseconds);
}

void LogChannel::ChildEnded() {
  if (reopened_after_child_ && readable_ && state_ == State::kEntryBegun) {
    Move(Event::kChildEnded);
  }
}

void LogChannel::LinesAdded() {
  // Lines formed in the block while the log is lost only served the screen.
  if (!writable() || Due()) Flush();
}

LineBlock& LogChannel::pending() {
  if (pending_.empty()) pending_since_ = clock_.MonotonicMilliseconds();
  return pending_;
}

void LogChannel::Append(std::string_view line) {
  if (!writable()) return;
  if (pending().Append(line)) {
    LinesAdded();
    return;
  }
  // No memory for the block: what it holds goes out, then this line.
  Flush();
  if (!writable()) return;
  WriteBlock(&line);
}

void LogChannel::CloseLog() {
  closing_ = true;
  Flush();
  if (state_ != State::kClosed) {
    const ServiceGuard guard(guard_layer_);
    guard_layer_.process.HoldSignals(true);
    // A file system may report a write error only now (a share's quota):
    // the lines are lost as those of a write that failed.
    const DosError closed = files_.Close(handle_);
    if (closed != DosError::kNone && writable()) LoseEntry(closed);
    Move(Event::kClosed);
  }
  guard_layer_.process.HoldSignals(false);
  closing_ = false;
}

}  // namespace tavrel
