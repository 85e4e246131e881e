// The slots of a file listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The width of an entry of a listing when the file fits the DOS columns.
inline constexpr std::size_t kMatchEntryWidth = 37;

// What each slot of a file listing holds before it is filled.
inline constexpr std::string_view kBlankSlot =
    "                                     ";
static_assert(kBlankSlot.size() == kMatchEntryWidth);

// A list of texts numbered from 0: element 0 the file specification, then
// the slots, which a listing fills with one entry each, from slot 1 on, one
// after another. A slot not yet written holds the text the list was made
// with. Written slots lie one after another in large blocks of text, with a
// 4-byte end offset each, so a list costs little more than its text however
// many slots it has, and reading the slots in order is cheap.
//
// A list never takes more memory than its budget (the text blocks and the
// offsets together). Make gives it no more slots than the budget holds at
// the DOS width, and a write that would go over the budget ends the list
// before that slot: the list then holds the entries that fitted, in order,
// and nothing after them. This is the listing's answer to memory running
// out (the build has no exceptions, so nothing waits for an allocation to
// fail); the default budget is far above any real directory.
class MatchList {
 public:
  static constexpr std::uint32_t kDefaultBudget = std::uint32_t{64} << 20;

  explicit MatchList(std::uint32_t budget = kDefaultBudget) : budget_(budget) {}

  // Element 0 becomes `spec`, followed by `count` slots (fewer when the
  // budget cannot hold them), each holding `slot_text`.
  void Make(std::string_view spec, std::uint32_t count,
            std::string_view slot_text = kBlankSlot);

  std::string_view Spec() const { return spec_; }
  std::uint32_t SlotCount() const { return slot_count_; }
  // The text of slot `slot`, 1 to SlotCount(); empty for any other number.
  std::string_view Slot(std::uint32_t slot) const;
  // The slots written so far; the next write goes to the slot after them.
  std::uint32_t WrittenCount() const {
    return static_cast<std::uint32_t>(ends_.size());
  }

  // Writes `entry` over the first kMatchEntryWidth characters of the next
  // slot; the characters after them stay after the entry, so a wider entry
  // widens that slot alone. False when there is no next slot, or when the
  // budget cannot take the text: the list then ends before that slot.
  bool WriteNext(std::string_view entry);

 private:
  bool AddBlock(std::size_t needed);

  std::uint32_t budget_;
  std::uint32_t charged_ = 0;  // bytes of blocks and offsets held
  std::string spec_;
  std::string slot_text_;
  std::uint32_t slot_count_ = 0;
  std::vector<std::string> blocks_;
  // The first written slot (from 0) in each block.
  std::vector<std::uint32_t> block_first_;
  // For each written slot, where its text ends in its block.
  std::vector<std::uint32_t> ends_;
};

}  // namespace tavrel
