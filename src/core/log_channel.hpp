// The log file of a run: opened once for appending, closed once at the end.
//
// What the log promises, with any number of runs appending to it at once:
// - Whole entries. A run's lines go in blocks, each one write under one
//   hold of the log's lock: from the separator up to and including an
//   "Execute File" line (written out before the child starts), then from
//   the child's end up to the next child or the end of the entry. A block
//   open for more than a second, or nearing 1 MiB, is written out early
//   (also while a search runs), so a run that is stopped leaves its lines
//   up to then; a block is at most 1 MiB of whole lines (a longer one goes
//   in pieces, each a block of its own: another run's block may come
//   between them).
// - No cut by a signal. The host's signals are held from the moment a
//   block's lock is taken to the end of its write, its take-back and (for
//   the last one) the close, so a stop, a hangup or a timer ends the run
//   between two blocks, never in one; the wait for the lock before it is
//   not held, so such a signal still ends a run that waits.
// - Whole lines. A write the disk takes only in part is taken back (the
//   file is cut to where it began), and the run's later log copies are
//   skipped; an entry never glues onto a line someone left unfinished.
// - No run waits without limit: the lock is tried for a few seconds at
//   most, then the run writes without it for the rest of its entry where
//   the log's appends are atomic (a local disk); on a network share the
//   rest of the entry is not written (the screen still shows it).
//   The lock is one byte far past any real end of the file, not the data,
//   so a run that writes without it is never blocked by one that holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/clock.hpp"
#include "kernel/dos_types.hpp"
#include "kernel/files.hpp"
#include "kernel/kernel_roles.hpp"
#include "kernel/locks.hpp"
#include "kernel/log_trouble_reporter.hpp"
#include "services/service_layer.hpp"
#include "support/line_block.hpp"

namespace tavrel {

// The longest a run waits for the log's lock, in milliseconds.
inline constexpr std::uint32_t kLogLockWaitMilliseconds = 3000;
// The byte range the runs sharing a log lock: far past any real end of a
// log, the same on every host.
inline constexpr std::uint64_t kLogLockOffset = 0xFFFFFFF0;
inline constexpr std::uint64_t kLogLockLength = 1;

// The channel takes the kernel's files, locks and clock, its memory blocks
// for the pending lines, and its process for the critical-error guard and
// the user's stop; it tells the user of trouble through `reporter`.
class LogChannel {
 public:
  LogChannel(const KernelRoles& kernel, LogTroubleReporter& reporter)
      : files_(kernel.files),
        locks_(kernel.locks),
        clock_(kernel.clock),
        reporter_(reporter),
        log_name_limit_(kernel.limits.log_name),
        reopened_after_child_(kernel.limits.log_reopened_after_child),
        guard_layer_(kernel.process),
        pending_(kernel.memory, kernel.files, kernel.process) {}
  LogChannel(const LogChannel&) = delete;
  LogChannel& operator=(const LogChannel&) = delete;

  // Opens `name` (cut to the kernel's log-name limit) for appending,
  // creating it as an empty ordinary file when it does not exist. Every
  // write goes to the end of the file. Before the first block is written
  // the Ctrl-Z bytes that end the file are removed, so the first new byte
  // lands where they began. A log the user may write but not read is
  // opened for writing only, and so is a device or a pipe (a FIFO with no
  // reader cannot be opened); neither has Ctrl-Z bytes cut, and a device
  // is not locked. A failed open (a critical error included) leaves the
  // channel closed and tells the user through the reporter.
  void OpenLog(std::string_view name);
  // Writes out the pending lines and closes the channel; nothing else is
  // written on closing. A closed channel stays closed.
  void CloseLog();

  // Adds one line (its bytes, line end included) to the pending block,
  // and writes the block out when it is due (Due). Memory refused for the
  // block sends the block and then the line out at once.
  void Append(std::string_view line);
  // Writes the pending lines out now, in blocks of at most 1 MiB of whole
  // lines, each one write under one hold of the lock (before a child
  // starts, or when the run must end).
  void Flush();
  // A child program has run. Where the kernel closed the log meanwhile and
  // opened it again (KernelLimits::log_reopened_after_child), the child may
  // have written to it: the next block looks at the end again, as the
  // first one does, so the entry goes on after a Ctrl-Z tail the child left
  // and on a line of its own after a line it left unfinished.
  void ChildEnded();
  // Whether the pending lines are due to be written out: nearly 1 MiB of
  // them (three quarters), or the first has waited for more than a
  // second.
  bool Due();

  // The pending lines, for the output layer's lines formed in place
  // (Output::ReportLinesInPlace), which calls LinesAdded() when done.
  LineBlock& pending();
  void LinesAdded();

  // Whether the channel is open. A run never asks (a closed channel takes
  // nothing); tests do, to tell a log never opened from one that took
  // nothing.
  bool is_open() const { return state_ != State::kClosed; }

 private:
  // The channel's state; only Move changes it.
  //
  //   kClosed      no handle: not opened yet, the open failed, or closed
  //   kOpen        open; its first block looks at the end of the file
  //                first (the Ctrl-Z cut, a line break before the entry)
  //   kEndSeen     open; the end looked at, or nothing to look at (a log
  //                that cannot be read); nothing of the entry written yet
  //   kEntryBegun  open; a block of the entry is in the log
  //   kReopened    open; a block of the entry is in the log, and the
  //                kernel opened the log again after a child: the next
  //                block looks at the end first
  //   kFailed      open, but taking nothing more: a block was cut short,
  //                met a critical error before or in its write, or could
  //                not go without the lock; the user was told (the screen
  //                still shows every line)
  //
  //   from         event          when                            to
  //   kClosed      kOpened        OpenLog: a file it can read     kOpen
  //   kClosed      kOpenedAsIs    OpenLog: a device, a pipe, a    kEndSeen
  //                               file it may write but not read
  //   kClosed      -              OpenLog fails                   kClosed
  //   kOpen        kEndLookedAt   the first block, before writing kEndSeen
  //   kReopened    kEndLookedAt   the next block, before writing  kEntryBegun
  //   kEndSeen,    kBlockWritten  a block written whole, or the   kEntryBegun
  //   kEntryBegun                 part of one cut short that
  //                               stays (a pipe, a device)
  //   kEntryBegun  kChildEnded    ChildEnded, a log that can be   kReopened
  //                               read and that the kernel opened
  //                               again after the child
  //   kOpen,       kBlockLost     a block cut short or met by a   kFailed
  //   kEndSeen,                   critical error up to its write;
  //   kEntryBegun,                the lock held past the bound on
  //   kReopened                   a share; a close that fails
  //                               (then kClosed at once)
  //   any but      kClosed        CloseLog                        kClosed
  //   kClosed
  //
  // The lock policy, beside the state:
  //   kLocked    from OpenLog, a file or a pipe: each block takes the lock
  //   kNone      from OpenLog, a device (runs that log to a terminal or
  //              /dev/null never wait for each other); or from kLocked
  //              when the system answers that it has no locks
  //   kUnlocked  from kLocked when another run held the lock past the
  //              bound: the rest of the entry goes without it where
  //              WriteBlock finds that safe
  // kNone and kUnlocked never ask for the lock again.
  enum class State : std::uint8_t {
    kClosed,
    kOpen,
    kEndSeen,
    kEntryBegun,
    kReopened,
    kFailed,
  };
  enum class Event : std::uint8_t {
    kOpened,
    kOpenedAsIs,
    kEndLookedAt,
    kBlockWritten,
    kChildEnded,
    kBlockLost,
    kClosed,
  };
  enum class LockPolicy : std::uint8_t { kLocked, kUnlocked, kNone };
  enum class LockAnswer : std::uint8_t {
    kHeld,
    kUnsupported,
    kBusy,
    kNotTried
  };

  // What a block's write came to: the bytes the disk took, and why it
  // took no more when it is cut short.
  struct Written {
    std::size_t bytes = 0;
    bool complete = true;
    DosError error = DosError::kNone;
  };
  // Where a block begins, when it is known (so that a write cut short can
  // be taken back), and whether it begins with a line break (the file
  // ends in an unfinished line).
  struct BlockStart {
    std::optional<std::uint64_t> begin;
    bool line_break = false;
  };
  // The end of the file: its size, and the byte before the end when the
  // size is not 0.
  struct FileEnd {
    std::uint64_t size = 0;
    char last = 0;

    bool unfinished_line() const { return size > 0 && last != '\n'; }
  };
  // How the log was opened: the handle, or why not, and what it is.
  struct Opened {
    DosResult<Handle> handle;
    bool readable = false;
    bool device = false;
  };

  // The one place the state changes (the table above).
  void Move(Event event);
  // Whether a block may be written: open and not failed.
  bool writable() const {
    return state_ != State::kClosed && state_ != State::kFailed;
  }
  // Whether a block of the entry is in the log already.
  bool entry_begun() const {
    return state_ == State::kEntryBegun || state_ == State::kReopened;
  }

  // Opens a name that names a device or a pipe: written, never read,
  // sized or cut.
  Opened OpenWriteOnly(std::string_view name, bool pipe);
  // Opens a name that names a file or nothing (`kind`: what GetFileKind
  // answered), creating it when it does not exist.
  Opened OpenFile(std::string_view name, DosError kind);

  // What a write of `size` bytes that answered `result` came to.
  static Written Outcome(const DosResult<std::size_t>& result,
                         std::size_t size);
  // Tells the user, once per run, that the entry (or its rest) does not
  // reach the log: the one place a lost log copy is reported from.
  void ReportTrouble(LogTrouble::Kind kind, DosError reason,
                     bool appends_not_atomic = false);
  // Tells the user the entry, or its rest, is lost, and takes no more.
  void LoseEntry(DosError reason, bool appends_not_atomic = false);

  // Takes the lock for a block as the lock policy says, and follows the
  // policy to the answer.
  LockAnswer LockForBlock();
  // Takes the log's lock, trying again while another run holds it, for at
  // most kLogLockWaitMilliseconds.
  LockAnswer TakeLock();
  // Where the block begins. The first block of a log that can be read,
  // and the first after the kernel opened it again, looks at the end first
  // (PrepareEnd), cutting the Ctrl-Z bytes when it holds the lock or the
  // system has none.
  BlockStart StartBlock(LockAnswer lock);
  // Looks at the end of the file before the first block (and again after
  // a reopen): cuts the trailing Ctrl-Z bytes when `may_cut`, and tells
  // whether the file ends in an unfinished line. Gives the end of the file
  // after the cut when it is sure of it (under the lock).
  BlockStart PrepareEnd(bool may_cut);
  // The end of the file as it stands; nullopt when it cannot be read.
  std::optional<FileEnd> ReadEnd();
  // The end of a file that holds something, in one seek and a one-byte
  // read; false when that does not give it (an empty file).
  bool ReadLastByte(FileEnd& end);
  // The run of Ctrl-Z bytes that ends a file of `size` bytes: where it
  // begins, and the byte before it. Read in pieces from the last.
  std::optional<FileEnd> FindCtrlZRun(std::uint64_t size);
  // Cuts the file to `keep`, where the Ctrl-Z run found up to
  // `scanned_end` begins, only when the end is still that run.
  bool CutCtrlZRun(std::uint64_t keep, std::uint64_t scanned_end);
  // Just before a cut to `keep`: true when the file still reaches at
  // least `keep` and everything past `scanned_end` (where the scan began)
  // is Ctrl-Z too, so the cut takes nothing another program appended.
  bool EndStillCtrlZ(std::uint64_t keep, std::uint64_t scanned_end);
  // Writes one block, the pending lines from `block_from_` to `block_end_`
  // when `line` is null and else `*line` alone (a line the block had no
  // memory for): locked where the log is, taken back when cut short, with
  // the signals held. One function for both, not a template, so that the
  // 16-bit program holds its body once.
  void WriteBlock(const std::string_view* line);
  // The lock taken (or not needed): the block's write and its take-back.
  void WriteHeldBlock(LockAnswer lock, const std::string_view* line);
  // The bytes of that block, after `prefix`.
  Written WriteBlockBytes(std::string_view prefix,
                          const std::string_view* line);
  // Cuts a block of which the disk took only `bytes` back to `begin`,
  // but only when the file ends where the write left it; false when
  // bytes stay (a pipe, a device, a file another wrote to meanwhile).
  bool TakeBack(std::optional<std::uint64_t> begin, std::size_t bytes);

  Files& files_;
  Locks& locks_;
  Clock& clock_;
  LogTroubleReporter& reporter_;
  std::size_t log_name_limit_;  // the longest name the log is opened by
  bool reopened_after_child_;   // the kernel opens the log again after a child
  // The log's open, writes (with the Ctrl-Z step) and close run under the
  // services' guard, with a signal of their own: a drive that is not ready
  // or a write-protected diskette never brings up the system's question,
  // and a log that met a critical error is one that cannot be written.
  GuardedLayer guard_layer_;
  LineBlock pending_;
  // MonotonicMilliseconds of its first line, or of the last write when
  // lines were formed in the block straight after it.
  std::uint32_t pending_since_ = 0;
  // The pending bytes of the block being written.
  std::uint32_t block_from_ = 0;
  std::uint32_t block_end_ = 0;
  bool closing_ = false;  // the last block's hold of signals lasts to the close
  State state_ = State::kClosed;
  LockPolicy lock_ = LockPolicy::kLocked;
  // Plain facts beside the state: what the open found, and whether the
  // user was told of a lost entry (once per run, in any state).
  Handle handle_ = 0;
  std::string name_;       // as opened, for the word to the user
  bool created_ = false;   // this run created the log: it is most likely empty
  bool readable_ = false;  // a file whose end can be looked at
  bool pipe_ = false;      // a FIFO: its writes are atomic wherever it lies
  // The user heard of a lost entry: once per run, whatever the state.
  bool trouble_reported_ = false;
};

}  // namespace tavrel
