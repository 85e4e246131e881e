#include "testing/fake_kernel.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "kernel/ascii_case.hpp"
#include "kernel/dos_path.hpp"

namespace tavrel {

struct FakeKernel::Node {
  std::string name;
  std::uint8_t attributes = kAttrArchive;
  std::uint16_t date = FatDate(1991, 6, 14);
  std::uint16_t time = FatTime(12, 0, 0);
  std::string content;
  std::optional<std::int64_t> size;
  bool device = false;
  bool pipe = false;
  bool readable = true;
  std::vector<std::unique_ptr<Node>> children;

  bool is_directory() const { return (attributes & kAttrDirectory) != 0; }
  std::int64_t Size() const {
    return size ? *size : static_cast<std::int64_t>(content.size());
  }
};

struct FakeKernel::Drive {
  bool present = false;
  bool no_medium = false;
  Node root;
  std::vector<std::string> current_directory;
  DiskFreeSpace free_space{4, 0, 512, 0xFFFE, std::nullopt};
  std::optional<std::uint64_t> bytes_left;
};

struct FakeKernel::OpenFile {
  Handle handle = 0;
  Node* node = nullptr;
  int drive = 0;
  std::uint64_t position = 0;
  OpenMode mode;
};

// A path taken apart: its drive (-1 when it names no drive) and the names
// from the root, the last one possibly empty (a trailing separator).
struct FakeKernel::Resolved {
  int drive = -1;
  std::vector<std::string> names;
};

struct FakeKernel::HeldRange {
  Handle handle;
  const Node* node;
  std::uint64_t offset;
  std::uint64_t length;
};

struct FakeKernel::RegisteredProgram {
  std::string path;  // canonical
  Program program;
  DosError error = DosError::kNone;
};

namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiUpper(x) == AsciiUpper(y);
         });
}

// The 11-character directory form of a name: 8 for the name, 3 for the
// extension, blank-padded, upper case. "." and ".." keep their dots.
std::string FcbForm(std::string_view name) {
  std::string form(11, ' ');
  if (IsSelfOrParent(name)) {
    std::copy(name.begin(), name.end(), form.begin());
    return form;
  }
  const std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  for (std::size_t i = 0; i < base.size() && i < 8; ++i)
    form[i] = AsciiUpper(base[i]);
  for (std::size_t i = 0; i < ext.size() && i < 3; ++i)
    form[8 + i] = AsciiUpper(ext[i]);
  return form;
}

// The same form of a search pattern, a "*" filling its field with "?".
std::string FcbPattern(std::string_view pattern) {
  std::string form(11, ' ');
  const std::size_t dot = pattern.find('.');
  std::string_view base = pattern.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos
                             ? std::string_view()
                             : pattern.substr(dot + 1);
  auto fill = [&form](std::string_view part, std::size_t from,
                      std::size_t width) {
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        std::fill(form.begin() + from + i, form.begin() + from + width, '?');
        return;
      }
      form[from + i] = AsciiUpper(part[i]);
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return form;
}

bool FcbMatches(const std::string& pattern, const std::string& name) {
  for (std::size_t i = 0; i < 11; ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

class FakeSearch : public SearchState {
 public:
  std::vector<SearchRecord> entries;
  std::size_t next = 0;
};

void Fill(SearchRecord& record, const SearchRecord& entry) {
  record.attribute = entry.attribute;
  record.time = entry.time;
  record.date = entry.date;
  record.size = entry.size;
  record.name = entry.name;
  record.host_year.reset();
}

}  // namespace

FakeKernel::FakeKernel() {
  for (int i = 0; i < 26; ++i) {
    drives_.push_back(std::make_unique<Drive>());
    drives_.back()->root.attributes = kAttrDirectory;
  }
  AddDrive('A');
  SetNoMedium('A', true);
  AddDrive('C');
  AddDrive('D');
  current_drive_ = 2;
}

FakeKernel::~FakeKernel() = default;

void FakeKernel::AddDrive(char letter) {
  drives_[DriveIndexOfLetter(letter)]->present = true;
}

void FakeKernel::RemoveDrive(char letter) {
  drives_[DriveIndexOfLetter(letter)]->present = false;
}

void FakeKernel::SetNoMedium(char letter, bool no_medium) {
  drives_[DriveIndexOfLetter(letter)]->no_medium = no_medium;
}

FakeKernel::Resolved FakeKernel::Resolve(std::string_view path) const {
  Resolved resolved;
  int drive = current_drive_;
  if (StartsWithDrive(path)) {
    const std::optional<std::uint8_t> named = DriveIndexOf(path);
    drive = named ? *named : -1;
    path.remove_prefix(2);
  }
  if (drive < 0 || !drives_[drive]->present) return resolved;
  resolved.drive = drive;
  const bool absolute =
      !path.empty() && (path.front() == '\\' || path.front() == '/');
  if (!absolute) resolved.names = drives_[drive]->current_directory;
  if (absolute) path.remove_prefix(1);
  if (path.empty()) return resolved;
  std::size_t from = 0;
  while (true) {
    const std::size_t end = path.find_first_of("\\/", from);
    std::string_view name = path.substr(from, end - from);
    if (name == "..") {
      if (!resolved.names.empty()) resolved.names.pop_back();
    } else if (name != ".") {
      resolved.names.emplace_back(name);
    }
    if (end == std::string_view::npos) break;
    from = end + 1;
    if (from == path.size()) {
      resolved.names.emplace_back();  // a trailing separator
      break;
    }
  }
  return resolved;
}

FakeKernel::Node* FakeKernel::Parent(const Resolved& resolved) const {
  if (resolved.drive < 0) return nullptr;
  Node* node = &drives_[resolved.drive]->root;
  for (std::size_t i = 0; i + 1 < resolved.names.size(); ++i) {
    Node* next = nullptr;
    for (auto& child : node->children) {
      if (child->is_directory() && SameName(child->name, resolved.names[i])) {
        next = child.get();
      }
    }
    if (next == nullptr) return nullptr;
    node = next;
  }
  return node;
}

FakeKernel::Node* FakeKernel::Find(const Resolved& resolved) const {
  Node* parent = Parent(resolved);
  if (parent == nullptr) return nullptr;
  if (resolved.names.empty()) return parent;
  for (auto& child : parent->children) {
    if ((child->attributes & kAttrVolumeLabel) == 0 &&
        SameName(child->name, resolved.names.back())) {
      return child.get();
    }
  }
  return nullptr;
}

std::string FakeKernel::CanonicalPath(const Resolved& resolved) const {
  std::string path;
  path.push_back(static_cast<char>('A' + resolved.drive));
  path += ":\\";
  for (std::size_t i = 0; i < resolved.names.size(); ++i) {
    if (i != 0) path.push_back('\\');
    for (char c : resolved.names[i]) path.push_back(AsciiUpper(c));
  }
  return path;
}

FakeKernel::Node& FakeKernel::MakeDirectories(std::string_view path) {
  Resolved resolved = Resolve(path);
  Node* node = &drives_[resolved.drive]->root;
  for (const std::string& name : resolved.names) {
    if (name.empty()) break;
    Node* next = nullptr;
    for (auto& child : node->children) {
      if (SameName(child->name, name)) next = child.get();
    }
    if (next == nullptr) {
      node->children.push_back(std::make_unique<Node>());
      next = node->children.back().get();
      next->name = name;
      next->attributes = kAttrDirectory;
    }
    node = next;
  }
  return *node;
}

void FakeKernel::AddDirectory(std::string_view path) { MakeDirectories(path); }

void FakeKernel::AddFile(std::string_view path, std::string_view content,
                         const FileOptions& options) {
  Resolved resolved = Resolve(path);
  const std::size_t cut = path.find_last_of("\\/:");
  MakeDirectories(path.substr(0, cut == std::string_view::npos ? 0 : cut + 1));
  Node* node = Find(resolved);
  if (node == nullptr) {
    Node* parent = Parent(resolved);
    parent->children.push_back(std::make_unique<Node>());
    node = parent->children.back().get();
    node->name = resolved.names.back();
  }
  node->attributes = options.attributes;
  node->date = options.date;
  node->time = options.time;
  node->size = options.size;
  node->device = options.device;
  node->pipe = options.pipe;
  node->readable = options.readable;
  node->content.assign(content);
}

void FakeKernel::AddVolumeLabel(char letter, std::string_view label) {
  Node& root = drives_[DriveIndexOfLetter(letter)]->root;
  root.children.insert(root.children.begin(), std::make_unique<Node>());
  root.children.front()->name = label;
  root.children.front()->attributes = kAttrVolumeLabel;
}

void FakeKernel::SetAttributes(std::string_view path, std::uint8_t attributes) {
  if (Node* node = Find(Resolve(path))) node->attributes = attributes;
}

bool FakeKernel::Remove(std::string_view path) {
  Resolved resolved = Resolve(path);
  Node* parent = Parent(resolved);
  Node* node = Find(resolved);
  if (parent == nullptr || node == nullptr || node == parent) return false;
  auto& children = parent->children;
  children.erase(std::remove_if(children.begin(), children.end(),
                                [node](const std::unique_ptr<Node>& child) {
                                  return child.get() == node;
                                }),
                 children.end());
  return true;
}

void FakeKernel::SetCurrentDrive(char letter) {
  current_drive_ = DriveIndexOfLetter(letter);
}

void FakeKernel::SetCurrentDirectory(char letter, std::string_view directory) {
  std::string path(1, letter);
  path += ":\\";
  if (!directory.empty() && (directory[0] == '\\' || directory[0] == '/')) {
    directory.remove_prefix(1);
  }
  path += directory;
  MakeDirectories(path);
  Resolved resolved = Resolve(path);
  drives_[resolved.drive]->current_directory = resolved.names;
}

void FakeKernel::SetFreeSpace(char letter, std::uint16_t sectors_per_cluster,
                              std::uint16_t bytes_per_sector,
                              std::uint16_t available_clusters,
                              std::uint16_t total_clusters) {
  drives_[DriveIndexOfLetter(letter)]->free_space =
      DiskFreeSpace{sectors_per_cluster, available_clusters, bytes_per_sector,
                    total_clusters, std::nullopt};
}

void FakeKernel::SetFreeBytes(char letter, std::uint64_t bytes) {
  drives_[DriveIndexOfLetter(letter)]->free_space.available_bytes = bytes;
}

void FakeKernel::SetBytesLeft(char letter, std::optional<std::uint64_t> bytes) {
  drives_[DriveIndexOfLetter(letter)]->bytes_left = bytes;
}

void FakeKernel::RegisterProgram(std::string_view path, Program program) {
  if (!Exists(path)) AddFile(path, "MZ");
  programs_.push_back({CanonicalPath(Resolve(path)), std::move(program)});
}

void FakeKernel::SetExecError(std::string_view path, DosError error) {
  if (!Exists(path)) AddFile(path, "MZ");
  programs_.push_back({CanonicalPath(Resolve(path)), nullptr, error});
}

std::optional<std::string> FakeKernel::FileContent(
    std::string_view path) const {
  const Node* node = Find(Resolve(path));
  if (node == nullptr || node->is_directory()) return std::nullopt;
  return node->content;
}

bool FakeKernel::Exists(std::string_view path) const {
  return Find(Resolve(path)) != nullptr;
}

int FakeKernel::open_files() const { return static_cast<int>(open_.size()); }

bool FakeKernel::RaiseCriticalError() {
  const CriticalErrorVector& vector = installed_vector();
  if (vector.handler == nullptr) {
    ++system_prompts_;
    return false;
  }
  return vector.handler(vector.context) == CriticalErrorAnswer::kIgnore;
}

FakeKernel::OpenFile* FakeKernel::Lookup(Handle handle) {
  for (auto& file : open_) {
    if (file->handle == handle) return file.get();
  }
  return nullptr;
}

DosResult<Handle> FakeKernel::AddHandle(Node& node, int drive, OpenMode mode) {
  if (static_cast<int>(open_.size()) >= max_open_files_) {
    return {DosError::kTooManyOpenFiles, 0};
  }
  Handle handle = 5;
  while (Lookup(handle) != nullptr) ++handle;
  auto file = std::make_unique<OpenFile>();
  file->handle = handle;
  file->node = &node;
  file->drive = drive;
  file->mode = mode;
  open_.push_back(std::move(file));
  return {DosError::kNone, handle};
}

DosResult<std::size_t> FakeKernel::Write(Handle handle,
                                         std::string_view bytes) {
  if (handle == kStandardOutput) {
    if (stdout_fails_) return {DosError::kAccessDenied, 0};
    screen_ += bytes;
    writes_.push_back({"screen", std::string(bytes)});
    return {DosError::kNone, bytes.size()};
  }
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return {DosError::kInvalidHandle, 0};
  if (!file->mode.write) return {DosError::kAccessDenied, 0};
  if (!signals_held_) ++unheld_changes_;
  std::string& content = file->node->content;
  if (file->mode.append) file->position = content.size();
  std::size_t count = bytes.size();
  Drive& drive = *drives_[file->drive];
  if (drive.bytes_left) {
    const std::uint64_t growth =
        file->position + count > content.size()
            ? file->position + count -
                  std::max<std::uint64_t>(content.size(), file->position)
            : 0;
    if (growth > *drive.bytes_left) {
      count -= static_cast<std::size_t>(growth - *drive.bytes_left);
    }
  }
  if (content.size() < file->position + count) {
    content.resize(file->position + count, '\0');
  }
  content.replace(file->position, count, bytes.substr(0, count));
  if (drive.bytes_left) {
    // What the disk took of the growth is gone from the free space.
    std::uint64_t took = std::min<std::uint64_t>(*drive.bytes_left, count);
    *drive.bytes_left -= took;
  }
  file->position += count;
  writes_.push_back({file->node->name, std::string(bytes.substr(0, count))});
  return {DosError::kNone, count};
}

DosError FakeKernel::ResolveFileName(std::string_view path, Resolved& resolved,
                                     Node*& parent) {
  resolved = Resolve(path);
  if (resolved.drive < 0) return DosError::kPathNotFound;
  if (drives_[resolved.drive]->no_medium) {
    RaiseCriticalError();
    return DosError::kFailOnCriticalError;
  }
  parent = Parent(resolved);
  if (parent == nullptr || resolved.names.empty() ||
      resolved.names.back().empty()) {
    return DosError::kPathNotFound;
  }
  return DosError::kNone;
}

DosResult<Handle> FakeKernel::Open(std::string_view path, OpenMode mode) {
  Resolved resolved;
  Node* parent = nullptr;
  const DosError error = ResolveFileName(path, resolved, parent);
  if (error != DosError::kNone) return {error, 0};
  Node* node = Find(resolved);
  if (node == nullptr) return {DosError::kFileNotFound, 0};
  if (node->is_directory() || (node->attributes & kAttrVolumeLabel) != 0) {
    return {DosError::kAccessDenied, 0};
  }
  if (mode.write && (node->attributes & kAttrReadOnly) != 0) {
    return {DosError::kAccessDenied, 0};
  }
  if (!node->readable && !(mode.write && mode.write_only)) {
    return {DosError::kAccessDenied, 0};
  }
  return AddHandle(*node, resolved.drive, mode);
}

DosResult<Handle> FakeKernel::CreateNew(std::string_view path, OpenMode mode) {
  Resolved resolved;
  Node* parent = nullptr;
  const DosError error = ResolveFileName(path, resolved, parent);
  if (error != DosError::kNone) return {error, 0};
  if (Find(resolved) != nullptr) return {DosError::kFileExists, 0};
  if (static_cast<int>(open_.size()) >= max_open_files_) {
    return {DosError::kTooManyOpenFiles, 0};
  }
  parent->children.push_back(std::make_unique<Node>());
  Node& node = *parent->children.back();
  node.name = resolved.names.back();
  for (char& c : node.name) c = AsciiUpper(c);
  node.date = FatDate(clock_.year, clock_.month, clock_.day);
  node.time = FatTime(clock_.hour, clock_.minute, clock_.second);
  return AddHandle(node, resolved.drive, mode);
}

DosError FakeKernel::Close(Handle handle) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  if (file->mode.write && !signals_held_) ++unheld_changes_;
  // Closing a handle gives back the ranges it held, as DOS and the hosts
  // do.
  held_ranges_.erase(std::remove_if(held_ranges_.begin(), held_ranges_.end(),
                                    [handle](const HeldRange& range) {
                                      return range.handle == handle;
                                    }),
                     held_ranges_.end());
  open_.erase(std::remove_if(open_.begin(), open_.end(),
                             [file](const std::unique_ptr<OpenFile>& open) {
                               return open.get() == file;
                             }),
              open_.end());
  return DosError::kNone;
}

DosResult<std::size_t> FakeKernel::Read(Handle handle, char* buffer,
                                        std::size_t size) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return {DosError::kInvalidHandle, 0};
  if (file->mode.write && file->mode.write_only) {
    return {DosError::kAccessDenied, 0};
  }
  const std::string& content = file->node->content;
  if (file->position >= content.size()) return {DosError::kNone, 0};
  const std::size_t count = std::min<std::size_t>(
      size, content.size() - static_cast<std::size_t>(file->position));
  std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(file->position),
              count, buffer);
  file->position += count;
  if (read_hook_) read_hook_();
  return {DosError::kNone, count};
}

DosResult<std::uint64_t> FakeKernel::Seek(Handle handle, std::int64_t offset,
                                          SeekOrigin origin) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return {DosError::kInvalidHandle, 0};
  // A pipe has no position (ESPIPE).
  if (file->node->pipe) return {DosError::kInvalidFunction, 0};
  std::int64_t base = 0;
  if (origin == SeekOrigin::kCurrent) {
    base = static_cast<std::int64_t>(file->position);
  }
  if (origin == SeekOrigin::kEnd) {
    base = static_cast<std::int64_t>(file->node->content.size());
  }
  if (base + offset < 0) return {DosError::kInvalidFunction, 0};
  file->position = static_cast<std::uint64_t>(base + offset);
  return {DosError::kNone, file->position};
}

DosError FakeKernel::Truncate(Handle handle, std::uint64_t size) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  if (!file->mode.write) return DosError::kAccessDenied;
  if (file->node->pipe) return DosError::kInvalidFunction;
  if (!signals_held_) ++unheld_changes_;
  std::string& content = file->node->content;
  if (size < content.size()) {
    // The bytes cut off are free space again.
    std::optional<std::uint64_t>& left = drives_[file->drive]->bytes_left;
    if (left) *left += content.size() - size;
    content.resize(size);
  }
  return DosError::kNone;
}

DosError FakeKernel::LockRange(Handle handle, std::uint64_t offset,
                               std::uint64_t length) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  if (locks_unsupported_) return DosError::kInvalidFunction;
  for (const HeldRange& held : held_ranges_) {
    if (held.node == file->node && offset < held.offset + held.length &&
        held.offset < offset + length) {
      return DosError::kLockViolation;
    }
  }
  held_ranges_.push_back({handle, file->node, offset, length});
  return DosError::kNone;
}

bool FakeKernel::AppendsAreAtomic(Handle handle) {
  return Lookup(handle) != nullptr && appends_atomic_;
}

DosError FakeKernel::UnlockRange(Handle handle, std::uint64_t offset,
                                 std::uint64_t length) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  if (locks_unsupported_) return DosError::kInvalidFunction;
  const auto held = std::find_if(
      held_ranges_.begin(), held_ranges_.end(), [&](const HeldRange& range) {
        return range.handle == handle && range.offset == offset &&
               range.length == length;
      });
  if (held == held_ranges_.end()) return DosError::kLockViolation;
  held_ranges_.erase(held);
  return DosError::kNone;
}

DosResult<FileKind> FakeKernel::GetFileKind(std::string_view path) {
  if (kind_by_handle_) return {DosError::kInvalidFunction, FileKind::kRegular};
  Resolved resolved;
  Node* parent = nullptr;
  const DosError error = ResolveFileName(path, resolved, parent);
  if (error != DosError::kNone) return {error, FileKind::kRegular};
  const Node* node = Find(resolved);
  if (node == nullptr) return {DosError::kFileNotFound, FileKind::kRegular};
  if (node->is_directory()) return {DosError::kNone, FileKind::kDirectory};
  if (node->pipe) return {DosError::kNone, FileKind::kPipe};
  return {DosError::kNone,
          node->device ? FileKind::kDevice : FileKind::kRegular};
}

DosResult<FileKind> FakeKernel::GetHandleKind(Handle handle) {
  const OpenFile* file = Lookup(handle);
  if (file == nullptr) return {DosError::kInvalidHandle, FileKind::kRegular};
  if (file->node->pipe) return {DosError::kNone, FileKind::kPipe};
  return {DosError::kNone,
          file->node->device ? FileKind::kDevice : FileKind::kRegular};
}

void FakeKernel::EndProcess(std::uint8_t status) { std::_Exit(status); }

DateTime FakeKernel::ReadClock() {
  const DateTime reading = clock_;
  int seconds = clock_.second + clock_step_;
  int minutes = clock_.minute + seconds / 60;
  int hours = clock_.hour + minutes / 60;
  clock_.second = static_cast<std::uint8_t>(seconds % 60);
  clock_.minute = static_cast<std::uint8_t>(minutes % 60);
  clock_.hour = static_cast<std::uint8_t>(hours % 24);
  clock_.day = static_cast<std::uint8_t>(clock_.day + hours / 24);
  return reading;
}

void FakeKernel::SelectDrive(std::uint8_t drive) {
  if (drive < 26 && drives_[drive]->present) current_drive_ = drive;
}

DosResult<std::string> FakeKernel::GetCurrentDirectory(std::uint8_t drive) {
  const int index = drive == 0 ? current_drive_ : drive - 1;
  if (index >= 26 || !drives_[index]->present) {
    return {DosError::kInvalidDrive, {}};
  }
  if (drives_[index]->no_medium && !RaiseCriticalError()) {
    return {DosError::kFailOnCriticalError, {}};
  }
  // A directory removed while current (as a host lets happen) is gone.
  const Resolved current{index, drives_[index]->current_directory};
  if (Find(current) == nullptr) return {DosError::kPathNotFound, {}};
  std::string path;
  for (const std::string& name : drives_[index]->current_directory) {
    if (!path.empty()) path.push_back('\\');
    path += name;
  }
  return {DosError::kNone, path};
}

DiskFreeSpace FakeKernel::GetDiskFreeSpace(std::uint8_t drive) {
  const int index = drive == 0 ? current_drive_ : drive - 1;
  if (index >= 26 || !drives_[index]->present) return DiskFreeSpace{};
  if (drives_[index]->no_medium) {
    // An ignored error leaves whatever the registers held.
    if (RaiseCriticalError()) return DiskFreeSpace{8, 4321, 512, 9999, {}};
    return DiskFreeSpace{};
  }
  return drives_[index]->free_space;
}

DosError FakeKernel::FindFirst(std::string_view spec, std::uint8_t attributes,
                               SearchRecord& record) {
  if (find_first_hook_) find_first_hook_(++find_first_calls_);
  Resolved resolved = Resolve(spec);
  if (resolved.drive < 0) return DosError::kInvalidDrive;
  if (drives_[resolved.drive]->no_medium) {
    if (!RaiseCriticalError()) return DosError::kFailOnCriticalError;
    // An ignored error leaves a record that looks like a find.
    record.name = "GARBAGE.$$$";
    record.attribute = kAttrDirectory;
    return DosError::kNone;
  }
  Node* directory = Parent(resolved);
  if (directory == nullptr) return DosError::kPathNotFound;
  if (resolved.names.empty() || resolved.names.back().empty()) {
    return DosError::kNoMoreFiles;
  }
  const std::string pattern = FcbPattern(resolved.names.back());
  auto search = std::make_unique<FakeSearch>();
  auto consider = [&](std::string_view name, const Node& node) {
    if (!SearchFinds(node.attributes, attributes)) return;
    if (!FcbMatches(pattern, FcbForm(name))) return;
    SearchRecord entry;
    entry.attribute = node.attributes;
    entry.time = node.time;
    entry.date = node.date;
    entry.size = node.is_directory() ? 0 : node.Size();
    entry.name = std::string(name);
    search->entries.push_back(std::move(entry));
  };
  if (directory != &drives_[resolved.drive]->root) {
    consider(".", *directory);
    consider("..", *directory);
  }
  for (const auto& child : directory->children) consider(child->name, *child);
  if (search->entries.empty()) return DosError::kFileNotFound;
  record.state = std::move(search);
  return FindNext(record);
}

DosError FakeKernel::FindNext(SearchRecord& record) {
  if (find_next_hook_) find_next_hook_();
  auto* search = static_cast<FakeSearch*>(record.state.get());
  if (search == nullptr || search->next >= search->entries.size()) {
    return DosError::kNoMoreFiles;
  }
  Fill(record, search->entries[search->next++]);
  return DosError::kNone;
}

DosResult<std::int64_t> FakeKernel::Exec(std::string_view program_name,
                                         std::string_view argument_text,
                                         std::string_view end_line_start) {
  exec_calls_.push_back({std::string(program_name), std::string(argument_text),
                         std::string(end_line_start)});
  Resolved resolved = Resolve(program_name);
  if (program_name.empty()) return {DosError::kFileNotFound, 0};
  if (resolved.drive < 0) return {DosError::kInvalidDrive, 0};
  if (Parent(resolved) == nullptr) return {DosError::kPathNotFound, 0};
  Node* node = Find(resolved);
  if (node == nullptr || resolved.names.empty() ||
      resolved.names.back().empty()) {
    return {DosError::kFileNotFound, 0};
  }
  if (node->is_directory()) return {DosError::kAccessDenied, 0};
  const std::string path = CanonicalPath(resolved);
  for (const RegisteredProgram& registered : programs_) {
    if (registered.path != path) continue;
    if (registered.error != DosError::kNone) return {registered.error, 0};
    return {DosError::kNone, registered.program(*this, argument_text)};
  }
  return {DosError::kBadFormat, 0};
}

}  // namespace tavrel
