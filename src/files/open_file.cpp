#include "files/open_file.h"

#include <algorithm>
#include <new>
#include <span>

#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "files/refusals.h"
#include "files/save_place.h"
#include "files/save_rules.h"

namespace mero::files {
namespace {
constexpr unsigned char kEndOfFileMark = 0x1A;
}  // namespace

OpenFile::OpenFile(FileSystem& file_system, const std::string& path, Mode mode)
    : file_system_(file_system), mode_(mode) {
  try {
    buffer_.resize(kBlockSize);
  } catch (const std::bad_alloc&) {
    raise_failure(failure::kOutOfMemory);
  }
  handle_ = mode == Mode::Read ? open_to_read(path) : open_to_write(path);
  holds_handle_ = true;
  if (file_system_.is_character_device(handle_)) {
    // The host passes a device's bytes untranslated: it needs no switch to
    // raw transfer, only a transfer of one byte at a time.
    is_device_ = true;
    capacity_ = 1;
  }
}

OpenFile::~OpenFile() { abandon(); }

namespace {

// A terminal takes a text's bytes as its commands (a title, the clipboard, a
// reset, a request to report): a result saved there would act on it. Read,
// its bytes are the keyboard's own, and no key could end the read.
void refuse_a_terminal(FileSystem& file_system, FileSystem::Handle handle) {
  if (!file_system.is_terminal(handle)) return;
  file_system.close(handle);  // nothing was transferred; the refusal is the news
  raise_failure(failure::kDeviceUnavailable);
}

}  // namespace

FileSystem::Handle OpenFile::open_to_read(const std::string& path) {
  FileSystem::Handle handle = -1;
  const Refusal refusal = file_system_.open_for_reading(path, handle);
  if (refusal != Refusal::None) raise_failure(failure_for(Operation::OpenToRead, refusal));
  refuse_a_terminal(file_system_, handle);
  return handle;
}

// Saved as a new file that takes the old one's place only once it is whole,
// so that a failed save leaves the old file as it was, wherever the new one
// can be made exactly as the old one is; else the old file is written in
// place (see choose_save). Opening the old file first keeps the refusals of
// a file that may not be written (in use, a read-only medium).
FileSystem::Handle OpenFile::open_to_write(const std::string& path) {
  SavePlace place;
  if (const Refusal refusal = find_save_place(file_system_, path, place);
      refusal != Refusal::None) {
    raise_failure(failure_for(Operation::OpenToWrite, refusal));
  }
  folder_ = place.folder;
  target_ = place.name;
  const ProcessFacts process = file_system_.process();
  const SaveChoice choice = choose_save(place.entry, place.folder_facts, process);
  const auto refuse = [this](Refusal refusal) {
    close_folder();
    raise_failure(failure_for(Operation::OpenToWrite, refusal));
  };
  if (choice.way == SaveWay::Refuse) refuse(choice.refusal);
  if (place.entry.kind == EntryKind::Missing) return open_replacement(-1, place.entry, process);
  FileSystem::Handle old = -1;
  if (const Refusal refusal = file_system_.open_for_writing(folder_, target_, old);
      refusal != Refusal::None) {
    refuse(refusal);
  }
  EntryFacts opened;
  const Refusal described = file_system_.describe(old, opened);
  // What was opened must be what the rules were applied to, not an entry
  // put in its place meanwhile.
  const bool same = place.entry.leads_to_object ||
                    (opened.device == place.entry.device && opened.inode == place.entry.inode);
  if (described != Refusal::None || !same) {
    file_system_.close(old);  // nothing went through it
    refuse(described != Refusal::None ? described : Refusal::AccessDenied);
  }
  if (file_system_.is_terminal(old)) close_folder();
  refuse_a_terminal(file_system_, old);
  if (choice.way == SaveWay::Replace) {
    const FileSystem::Handle made = open_replacement(old, opened, process);
    if (made >= 0) return made;
  }
  // Written in place: the folder is no longer needed.
  close_folder();
  in_place_ = opened.kind == EntryKind::Regular;
  return old;
}

// The new file, readable by the process user alone until it is whole. A
// folder that takes no new file leaves a file there to be written in place
// (-1 then); without one, the refusal is raised.
FileSystem::Handle OpenFile::open_replacement(FileSystem::Handle old,
                                              const EntryFacts& old_facts,
                                              const ProcessFacts& process) {
  FileSystem::Handle handle = -1;
  std::string name;
  const Refusal refusal = file_system_.create_hidden(folder_, handle, name);
  if (refusal == Refusal::AccessDenied && old >= 0) return -1;
  if (old >= 0) file_system_.close(old);  // nothing went through it: no byte to lose
  if (refusal != Refusal::None) {
    close_folder();
    raise_failure(failure_for(Operation::Create, refusal));
  }
  replacement_ = name;
  final_mode_ = saved_file_mode(old_facts, process);
  if (old >= 0) {
    final_owner_ = old_facts.owner;
    final_group_ = old_facts.group;
  }
  return handle;
}

void OpenFile::write_line(std::string_view text) {
  if (in_place_ && !reserved_) {
    // A full disk must fail before the first old byte is written over.
    const Refusal refusal = file_system_.reserve(handle_, written_ + position_ + text.size() + 2);
    if (refusal != Refusal::None) raise_failure(failure_for(Operation::Write, refusal));
    reserved_ = true;
  }
  for (char c : text) put_byte(static_cast<unsigned char>(c));
  put_byte('\r');
  put_byte('\n');
  if (is_device_) flush_buffer();
}

void OpenFile::put_byte(unsigned char byte) {
  if (is_device_ && byte == kEndOfFileMark) return;
  if (position_ == capacity_) flush_buffer();
  buffer_[position_++] = byte;
}

void OpenFile::flush_buffer() {
  if (position_ == 0) return;
  std::size_t written = 0;
  const Refusal refusal =
      file_system_.write(handle_, std::span(buffer_.data(), position_), written);
  if (refusal != Refusal::None) {
    raise_failure(failure_for(Operation::Write, refusal, is_device_));
  }
  written_ += written;
  if (written < position_) {
    // Keep only what is still unwritten, so that a later flush adds no copy.
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(written),
              buffer_.begin() + static_cast<std::ptrdiff_t>(position_), buffer_.begin());
    position_ -= written;
    raise_failure(is_device_ ? failure::kDeviceIoError : failure::kDiskFull);
  }
  position_ = 0;
}

std::optional<unsigned char> OpenFile::next_byte() {
  if (!has_more_) return std::nullopt;
  if (position_ == filled_) {
    std::size_t count = 0;
    const Refusal refusal = file_system_.read(handle_, std::span(buffer_.data(), capacity_), count);
    if (refusal != Refusal::None) {
      raise_failure(failure_for(Operation::Read, refusal, is_device_));
    }
    if (count == 0) {
      has_more_ = false;
      return std::nullopt;
    }
    filled_ = count;
    position_ = 0;
  }
  const unsigned char byte = buffer_[position_++];
  if (byte == kEndOfFileMark && !is_device_) {
    --position_;
    has_more_ = false;
    return std::nullopt;
  }
  return byte;
}

void OpenFile::unread_byte() {
  if (position_ > 0) --position_;
}

void OpenFile::close() {
  if (!holds_handle_) return;
  if (mode_ == Mode::Write && !is_device_) flush_buffer();
  const auto raise_refused = [this](Refusal refusal) {
    if (refusal != Refusal::None) raise_failure(failure_for(Operation::Write, refusal, is_device_));
  };
  if (replacement_) {
    // Its own bits, owner and group only now that it holds the whole result.
    raise_refused(file_system_.give_attributes(handle_, final_mode_, final_owner_, final_group_));
    raise_refused(file_system_.sync(handle_));
  }
  if (in_place_) raise_refused(file_system_.cut(handle_, written_));
  holds_handle_ = false;
  raise_refused(file_system_.close(handle_));
  if (replacement_) put_in_place();
  close_folder();
}

// Once the new file has its name the old one is gone: a folder that is not
// written through is reported, but there is nothing left to take back.
void OpenFile::put_in_place() {
  if (const Refusal refusal = file_system_.rename_in(folder_, *replacement_, target_);
      refusal != Refusal::None) {
    raise_failure(failure_for(Operation::Write, refusal));
  }
  replacement_.reset();
  if (const Refusal refusal = file_system_.sync_folder(folder_); refusal != Refusal::None) {
    raise_failure(failure_for(Operation::Write, refusal));
  }
}

void OpenFile::close_quietly() noexcept {
  if (!holds_handle_) return abandon();
  if (mode_ == Mode::Write && !is_device_ && !replacement_) {
    try {
      flush_buffer();
      // Only a file whose writing began has an old tail to lose.
      if (in_place_ && reserved_) file_system_.cut(handle_, written_);
    } catch (const Failure&) {
      // The run is ending with its own report; this one would hide it.
    }
  }
  abandon();
}

void OpenFile::abandon() noexcept {
  if (holds_handle_) {
    holds_handle_ = false;
    file_system_.close(handle_);
  }
  if (replacement_) {
    file_system_.remove_in(folder_, *replacement_);
    replacement_.reset();
  }
  close_folder();
}

void OpenFile::close_folder() noexcept {
  if (folder_ < 0) return;
  file_system_.close(folder_);
  folder_ = -1;
}

}  // namespace mero::files
