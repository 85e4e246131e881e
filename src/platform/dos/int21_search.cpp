// The DOS kernel's directory search: find first and next (4Eh/4Fh) with
// the DOS find-data record as the disk transfer area (1Ah).
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/dos/int21_kernel.hpp"
#include "platform/dos/runtime/int21.hpp"

namespace tavrel {
namespace {

using dos::Int21;
using dos::Offset;
using dos::Registers;

// The DOS find-data record, kept with the search: DOS keeps where the
// search stands in its first 21 bytes.
class Int21SearchState : public SearchState {
 public:
  unsigned char dta[43] = {};
};

std::uint16_t Word(const unsigned char* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

void SetTransferArea(Int21SearchState& state) {
  Registers in;
  in.ax = 0x1A00;
  in.dx = Offset(state.dta);
  Int21(in);
}

// Fills the record from the find-data record DOS has just written.
void FillRecord(const Int21SearchState& state, SearchRecord& record) {
  const unsigned char* dta = state.dta;
  record.attribute = dta[0x15];
  record.time = Word(dta + 0x16);
  record.date = Word(dta + 0x18);
  // The size is DOS's 32-bit field, read as signed.
  record.size = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(Word(dta + 0x1A)) |
      static_cast<std::uint32_t>(Word(dta + 0x1C)) << 16);
  const char* name = reinterpret_cast<const char*>(dta + 0x1E);
  record.name.assign(name, std::find(name, name + 13, '\0'));
  record.host_year.reset();
}

DosError Find(Registers in, Int21SearchState& state, SearchRecord& record) {
  SetTransferArea(state);
  const Registers out = Int21(in);
  if (out.carry) return static_cast<DosError>(out.ax);
  FillRecord(state, record);
  return DosError::kNone;
}

}  // namespace

DosError Int21Kernel::FindFirstEntry(std::string_view spec,
                                     std::uint8_t attributes,
                                     SearchRecord& record) {
  const DosPath path(spec);
  if (!path.fits()) return DosError::kPathNotFound;
  ClaimDriveOf(spec);
  auto state = std::make_unique<Int21SearchState>();
  Int21SearchState& dta = *state;
  record.state = std::move(state);
  Registers in;
  in.ax = 0x4E00;
  in.cx = attributes;
  in.dx = Offset(path.text());
  return Find(in, dta, record);
}

DosError Int21Kernel::FindNextEntry(SearchRecord& record) {
  auto* state = static_cast<Int21SearchState*>(record.state.get());
  if (state == nullptr) return DosError::kNoMoreFiles;
  Registers in;
  in.ax = 0x4F00;
  return Find(in, *state, record);
}

}  // namespace tavrel
