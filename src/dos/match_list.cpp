#include "dos/match_list.hpp"

#include <algorithm>

namespace tavrel {
namespace {

// The usual size of a block of slot text: large enough that the blocks'
// own bookkeeping is lost in the text, small enough that the last one
// wastes little and that a block fits a 16-bit segment.
constexpr std::uint32_t kBlockBytes = std::uint32_t{32} << 10;

}  // namespace

void MatchList::Make(std::string_view spec, std::uint32_t count,
                     std::string_view slot_text) {
  spec_.assign(spec);
  slot_text_.assign(slot_text);
  blocks_.clear();
  block_first_.clear();
  ends_.clear();
  ends_.shrink_to_fit();
  // A slot written at the DOS width takes its offset and its text.
  const std::uint32_t per_slot = static_cast<std::uint32_t>(
      sizeof(std::uint32_t) + std::max(slot_text.size(), kMatchEntryWidth));
  slot_count_ = std::min(count, budget_ / per_slot);
  ends_.reserve(slot_count_);
  charged_ =
      static_cast<std::uint32_t>(ends_.capacity() * sizeof(std::uint32_t));
}

std::string_view MatchList::Slot(std::uint32_t slot) const {
  if (slot == 0 || slot > slot_count_) return {};
  if (slot > WrittenCount()) return slot_text_;
  const std::uint32_t index = slot - 1;
  const std::size_t block =
      static_cast<std::size_t>(
          std::upper_bound(block_first_.begin(), block_first_.end(), index) -
          block_first_.begin()) -
      1;
  const std::uint32_t begin =
      index == block_first_[block] ? 0 : ends_[index - 1];
  return std::string_view(blocks_[block]).substr(begin, ends_[index] - begin);
}

bool MatchList::AddBlock(std::size_t needed) {
  // Room for the slots still to come at the DOS width, up to the usual
  // block size, and never less than this one text.
  const std::uint32_t width =
      static_cast<std::uint32_t>(std::max(slot_text_.size(), kMatchEntryWidth));
  const std::uint32_t remaining = slot_count_ - WrittenCount();
  std::size_t size = std::min(remaining, kBlockBytes / width) * width;
  size = std::max(size, needed);
  const std::size_t room = budget_ > charged_ ? budget_ - charged_ : 0;
  if (size > room) size = needed;
  if (size > room) return false;
  blocks_.emplace_back();
  blocks_.back().reserve(size);
  block_first_.push_back(WrittenCount());
  charged_ += static_cast<std::uint32_t>(blocks_.back().capacity());
  return true;
}

bool MatchList::WriteNext(std::string_view entry) {
  if (WrittenCount() >= slot_count_) return false;
  const std::string_view rest =
      std::string_view(slot_text_)
          .substr(std::min(slot_text_.size(), kMatchEntryWidth));
  const std::size_t needed = entry.size() + rest.size();
  if (blocks_.empty() ||
      blocks_.back().capacity() - blocks_.back().size() < needed) {
    if (!AddBlock(needed)) {
      slot_count_ = WrittenCount();
      return false;
    }
  }
  std::string& block = blocks_.back();
  block.append(entry);
  block.append(rest);
  ends_.push_back(static_cast<std::uint32_t>(block.size()));
  return true;
}

}  // namespace tavrel
