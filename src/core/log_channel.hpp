// The log file of a run: opened once for appending, closed once at the end.
#pragma once

#include <string_view>

#include "platform/dos_kernel.hpp"

namespace tavrel {

class LogChannel {
 public:
  explicit LogChannel(DosKernel& kernel) : kernel_(kernel) {}
  LogChannel(const LogChannel&) = delete;
  LogChannel& operator=(const LogChannel&) = delete;

  // Opens `name` (cut to the kernel's log-name limit) for appending, creating
  // it as an empty ordinary file when it does not exist, and removes the
  // Ctrl-Z bytes that end it, so the first new byte lands where they began.
  // Every later write goes to the end of the file, so runs that share a log
  // never overwrite each other's lines. A failed open leaves the channel
  // closed and says nothing.
  void OpenLog(std::string_view name);
  // Closes the channel; nothing is written on closing. A closed channel
  // stays closed.
  void CloseLog();
  // Hands the bytes to the log in one write, holding the file meanwhile so
  // that no other run's cutting of Ctrl-Z bytes can take them away. Nothing
  // happens while the channel is closed; a write that the disk takes only
  // in part counts as done.
  void Write(std::string_view bytes);

  bool is_open() const { return open_; }

 private:
  void RemoveTrailingCtrlZ();
  // Takes the log's lock, trying again while another run holds it, for a
  // bounded time; false when it was not had.
  bool TakeLock();

  DosKernel& kernel_;
  Handle handle_ = 0;
  bool open_ = false;
};

}  // namespace tavrel
