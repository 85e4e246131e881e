// The DOS terms the kernel's roles speak: error codes and results, handles
// and open modes, the find-data record, the critical-error vector, the
// system's limits. Every layer reads them; no OS header may be included
// here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace tavrel {

// DOS error codes, as the system reports why a call failed.
enum class DosError : std::uint16_t {
  kNone = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotEnoughMemory = 8,
  kBadEnvironment = 10,
  kBadFormat = 11,
  kInvalidAccess = 12,
  kInvalidData = 13,
  kInvalidDrive = 15,
  kNoMoreFiles = 18,
  kWriteProtected = 19,
  kNotReady = 21,
  kGeneralFailure = 31,
  kLockViolation = 33,
  kDiskFull = 39,  // an extended error: the disk took only part of a write
  kFileExists = 80,
  kFailOnCriticalError = 83,
  // Extended errors of the hosts, numbered as Windows numbers them.
  kBrokenPipe = 109,   // a pipe's reader has gone
  kTimedOut = 121,     // a write took nothing for its whole bound
  kNameTooLong = 206,  // a name or path longer than the system takes
};

// The outcome of a call that yields a value: `value` is meaningful only when
// `error` is kNone.
template <typename T>
struct DosResult {
  DosError error = DosError::kNone;
  T value{};

  bool ok() const { return error == DosError::kNone; }
};

// A file handle as DOS numbers them.
using Handle = int;
inline constexpr Handle kStandardOutput = 1;

// How a file is opened.
struct OpenMode {
  bool write = false;   // read and write rather than read only
  bool append = false;  // every write goes to the current end of the file
  // With `write`: for writing alone, never read (a file the user may write
  // but not read; a device or a pipe).
  bool write_only = false;
  // With `write_only`: a FIFO that other processes write to as well. Each
  // write goes in pieces of whole lines that the pipe takes at once, never
  // mixed with another writer's (a line longer than that goes whole).
  bool shared_pipe = false;
};

// What a name stands for, as far as opening it for appending goes.
enum class FileKind : std::uint8_t {
  kRegular,  // an ordinary file (a link to one counts as one)
  kDevice,   // a character device or a socket: no size, no seeking
  kPipe,     // a FIFO: no size, no seeking; it may take the log's lock
  kDirectory,
};

// A block of memory the kernel handed out (on DOS it lies outside the
// program's own segment, so it is reached only through the kernel's copy
// calls); kNoBlock is none.
using MemoryBlock = std::uintptr_t;
inline constexpr MemoryBlock kNoBlock = 0;

enum class SeekOrigin { kStart, kCurrent, kEnd };

// Date and time of day as the system clock gives them (local time).
struct DateTime {
  std::uint16_t year = 1980;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
};

// The answer of disk-free-space (function 36h), in clusters. A host whose
// file systems do not fit 16-bit cluster counts gives `available_bytes`
// instead, the true byte count available to the caller.
struct DiskFreeSpace {
  std::uint16_t sectors_per_cluster = 0xFFFF;  // FFFFh: the drive is invalid
  std::uint16_t available_clusters = 0;
  std::uint16_t bytes_per_sector = 0;
  std::uint16_t total_clusters = 0;
  std::optional<std::uint64_t> available_bytes;
};

// Directory-entry attribute bits.
inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolumeLabel = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

// The search rule every kernel's find first / find next keeps: ordinary
// files are always found; a hidden, system or directory entry only when its
// bit is in the mask; the volume label only when the mask asks for the label
// alone.
constexpr bool SearchFinds(std::uint8_t attribute, std::uint8_t mask) {
  if ((attribute & kAttrVolumeLabel) != 0) return mask == kAttrVolumeLabel;
  constexpr std::uint8_t kFoundOnRequest =
      kAttrHidden | kAttrSystem | kAttrDirectory;
  return (attribute & kFoundOnRequest & ~mask) == 0;
}

// Where a running directory search stands; each kernel keeps its own kind
// (DOS keeps it in the reserved bytes of the find-data record).
class SearchState {
 public:
  virtual ~SearchState() = default;
};

// The find-data record that find first / find next fill for each entry.
struct SearchRecord {
  std::unique_ptr<SearchState> state;  // owned by the kernel's search
  std::uint8_t attribute = 0;
  std::uint16_t time = 0;  // hour bits 15-11, minute 10-5, seconds/2 4-0
  std::uint16_t date = 0;  // year-1980 bits 15-9, month 8-5, day 4-0
  std::int64_t size = 0;   // a DOS kernel sign-extends its 32-bit field
  std::string name;        // whole, as the system names the entry
  // The calendar year when the date word cannot hold it (a host file dated
  // before 1980 or after 2107); the year bits of `date` are then 0.
  std::optional<std::uint16_t> host_year;
  // Set by the caller before find first when it only counts the entries:
  // a kernel may then leave the size, date, time and read-only bit as they
  // are where finding them costs more (a host needs no status call for an
  // entry whose kind the directory read already gives). Which entries are
  // found never depends on it.
  bool count_only = false;
};

// What a critical-error handler answers the system.
enum class CriticalErrorAnswer : std::uint8_t {
  kIgnore = 0,
  kRetry = 1,
  kAbort = 2,
  kFail = 3,
};

// The critical-error vector (interrupt 24h): the handler that a device error
// (drive not ready, no medium, unreadable disk) calls. A null `handler` means
// the system's own handling, which asks the user.
struct CriticalErrorVector {
  CriticalErrorAnswer (*handler)(void* context) = nullptr;
  void* context = nullptr;
};

// Sizes of the system's buffers, and how its file system reads names. A host
// without such a limit says kNoLimit. The defaults are DOS's.
struct KernelLimits {
  static constexpr std::size_t kNoLimit =
      std::numeric_limits<std::size_t>::max();

  std::size_t path_text = 64;      // a path handed to a directory service
  std::size_t log_name = 79;       // the name the log is opened by
  std::size_t program_name = 64;   // a child program's file name
  std::size_t argument_text = 79;  // a child program's argument text
  std::size_t word_list = 40;      // words of the command tail kept
  // Letter case tells two names apart ("SUB" is not "sub"), though searches
  // still match without regard to it.
  bool names_keep_case = false;
  // A ":" other than the one after a drive letter is part of a name; where
  // it is not, such a path names no ordinary file.
  bool colon_in_names = false;
  // A control character (codes 1 to 31) may be part of a name; where it may
  // not, a path that holds one names no file.
  bool control_characters_in_names = false;
  // Every absolute path begins with "/" (POSIX). The command line then
  // holds paths that begin as a switch does, so a word is a switch there
  // only as "/X:" and its text or as "/X" alone; DOS and Windows write
  // paths with a drive letter or a backslash and take any word that holds
  // a "/" by its first two characters.
  bool paths_begin_with_slash = false;
  // The log is closed while a child runs and opened again after it (DOS,
  // where without SHARE each open keeps its own end of the file), so the
  // channel looks at its end again after a child.
  bool log_reopened_after_child = false;
  // The most bytes of memory blocks (AllocateBlock) held at once: what can
  // grow with the disk's contents, such as a listing, gets no more.
  std::size_t memory_budget = kNoLimit;
};

}  // namespace tavrel
