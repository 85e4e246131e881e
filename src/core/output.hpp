// The output layer: every line the program shows or logs passes through it.
//
// A line is a sequence of items followed by carriage return and line feed,
// on both destinations, whatever the host's own convention. It is formed in
// memory and shown on the screen (standard output) in one write, before
// anything the program does next; its log copy joins the run's pending
// block, which the log channel writes out whole (see log_channel.hpp), so
// the screen copy always comes first. Failed writes are skipped without a
// word (the error policy): no failure here stops the run or changes its
// exit code.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/log_channel.hpp"
#include "kernel/files.hpp"
#include "kernel/process.hpp"
#include "support/short_text.hpp"

namespace tavrel {

// A text from outside the program (the command tail, a switch's text) as an
// item of a line: written with its control characters shown as "?", so that
// it can never end the line early.
struct OutsideText {
  std::string_view text;
};

// One item of a line: a text written byte for byte, an outside text, or a
// number written as FormatNumber writes it.
class OutputItem {
 public:
  OutputItem(std::string_view text) : text_(text) {}  // NOLINT: implicit
  OutputItem(OutsideText text)                        // NOLINT: implicit
      : text_(text.text), is_outside_(true) {}
  OutputItem(const char* text) : text_(text) {}         // NOLINT: implicit
  OutputItem(const std::string& text) : text_(text) {}  // NOLINT: implicit
  template <typename Integer,
            std::enable_if_t<std::is_integral_v<Integer>, int> = 0>
  OutputItem(Integer number)  // NOLINT: implicit
      : is_number_(true), number_(static_cast<std::int64_t>(number)) {}

  void AppendTo(ShortText& line) const;

 private:
  std::string_view text_;
  bool is_outside_ = false;
  bool is_number_ = false;
  std::int64_t number_ = 0;
};

using Items = std::initializer_list<OutputItem>;

// The two destinations of a run: the screen (standard output of `files`)
// and the log channel; `process` tells of the user's stop and ends the run.
// A long directory search tells it of its progress, so that lines waiting
// for the log still go out when they are due.
class Output final : public SearchProgress {
 public:
  Output(Files& files, Process& process, LogChannel& log)
      : files_(files), process_(process), log_(log) {}

  // The items and the end of line to the screen alone.
  void ShowLine(Items items);
  // The items and the end of line to the log alone.
  void LogLine(Items items);
  // ShowLine, then LogLine with the same items.
  void ReportLine(Items items);
  // Lines formed in place, such as a listing: `first` is formed into the
  // log's pending block and, when the memory holds it, `form` is given
  // that block to form more whole lines (each ending in CR LF) straight
  // after it, and the lines are shown on the screen from there in writes
  // of whole lines. When the memory refuses `first`, it is reported as
  // ReportLine reports it and `form` is not called. Then `after` reports
  // what follows the lines (through ReportLine and the like), and only
  // then may the log write the block out early: the lines it joins go in
  // the same write as the lines before them. A search that `form` makes
  // may write the lines formed so far out before that, when they are due
  // (EntriesFound): on the screen first, then in the log.
  template <typename Form, typename After>
  void ReportLinesInPlace(Items first, Form&& form, After&& after) {
    if (StartLinesInPlace(first)) {
      form(log_.pending());
      ShowFormedLines();
    }
    after();
    log_.LinesAdded();
  }
  // The lines waiting for the log go out when they are due; lines formed
  // in place are shown on the screen first.
  void EntriesFound() override;
  // Opens the run's log (see LogChannel::OpenLog).
  void OpenLog(std::string_view name) { log_.OpenLog(name); }
  // Writes the log's pending lines out now: before a child starts, so the
  // lines up to it are in the log even when it never comes back.
  void FlushLog() { log_.Flush(); }
  // After a child: the log's end is looked at again where the child could
  // write to it (see LogChannel::ChildEnded).
  void ChildEnded() { log_.ChildEnded(); }

 private:
  // A formed line (line end included) to the screen, then to the log.
  void Report(std::string_view line);
  // Forms `first` into the pending block, where the lines formed in place
  // follow it; false, once it is reported, when the memory refuses it.
  bool StartLinesInPlace(Items first);
  // Shows the lines formed in place that the screen has not shown yet.
  void ShowFormedLines();
  // After every line: when the user asked to stop the run (Ctrl-C,
  // Ctrl-Break), the lines formed so far go to the log, whole, the log is
  // closed and the process ends with kStoppedExitCode.
  void EndRunIfStopped();

  Files& files_;
  Process& process_;
  LogChannel& log_;
  // While lines are formed in place: where those not yet shown begin in
  // the pending block.
  std::optional<std::uint32_t> unshown_;
};

// The exit code of a run the user stopped: what a host's shell reports for
// a program that Ctrl-C ended (SIGINT), and what the run logs for a child
// stopped so.
inline constexpr std::uint8_t kStoppedExitCode = 130;

// The text of a line: the items one after another, then CR LF.
std::string FormLine(Items items);
// The items one after another, without a line end: the start of a line
// that someone else ends.
std::string FormLineStart(Items items);
// The items one after another, then CR LF when `line_end`, after what
// `line` holds.
void FormInto(Items items, bool line_end, ShortText& line);

// The process's exit status for an exit level: its low 8 bits.
std::uint8_t EndRun(std::int16_t level);

}  // namespace tavrel
