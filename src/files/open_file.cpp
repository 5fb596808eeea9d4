#include "files/open_file.h"

#include <algorithm>
#include <new>
#include <span>

#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "files/refusals.h"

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
  } else {
    cut_pending_ = mode == Mode::Write && !replacement_;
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

// A regular file with one link, or none yet, is saved as a new file that
// takes the old one's place only once it is whole, so that a failed save
// leaves the old file as it was. Opening the old file first keeps the
// refusals of a file that may not be written (read-only, in use, a folder).
// A file with other links, a device or a FIFO is written in place.
FileSystem::Handle OpenFile::open_to_write(const std::string& path) {
  std::string target;
  Refusal refusal = file_system_.resolve_save_target(path, target);
  if (refusal != Refusal::None) raise_failure(failure_for(Operation::OpenToWrite, refusal));
  FileSystem::Handle old = -1;
  refusal = file_system_.open_for_writing(target, old);
  if (refusal == Refusal::FileMissing) return open_replacement(target, -1);
  if (refusal != Refusal::None) raise_failure(failure_for(Operation::OpenToWrite, refusal));
  refuse_a_terminal(file_system_, old);
  if (!file_system_.is_replaceable(old)) return old;
  return open_replacement(target, old);
}

// The old file's handle, if any, only lends the new file its attributes and
// is closed here.
FileSystem::Handle OpenFile::open_replacement(const std::string& target, FileSystem::Handle old) {
  FileSystem::Handle handle = -1;
  std::string path;
  const Refusal refusal = file_system_.create_replacement(target, old, handle, path);
  if (old >= 0) file_system_.close(old);  // nothing went through it: no byte to lose
  if (refusal != Refusal::None) raise_failure(failure_for(Operation::Create, refusal));
  replacement_ = path;
  target_ = target;
  return handle;
}

void OpenFile::write_line(std::string_view text) {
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
  if (cut_pending_) {
    const Refusal refusal = file_system_.cut(handle_);
    if (refusal != Refusal::None) raise_failure(failure_for(Operation::Write, refusal));
    cut_pending_ = false;
  }
  if (position_ == 0) return;
  std::size_t written = 0;
  const Refusal refusal =
      file_system_.write(handle_, std::span(buffer_.data(), position_), written);
  if (refusal != Refusal::None) {
    raise_failure(failure_for(Operation::Write, refusal, is_device_));
  }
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
  if (replacement_) {
    if (const Refusal refusal = file_system_.sync(handle_); refusal != Refusal::None) {
      raise_failure(failure_for(Operation::Write, refusal));
    }
  }
  holds_handle_ = false;
  const Refusal refusal = file_system_.close(handle_);
  if (refusal != Refusal::None) {
    raise_failure(failure_for(Operation::Write, refusal, is_device_));
  }
  if (replacement_) put_in_place();
}

// Once the new file has its name the old one is gone: a folder that is not
// written through is reported, but there is nothing left to take back.
void OpenFile::put_in_place() {
  if (const Refusal refusal = file_system_.replace(*replacement_, target_);
      refusal != Refusal::None) {
    raise_failure(failure_for(Operation::Write, refusal));
  }
  replacement_.reset();
  if (const Refusal refusal = file_system_.sync_folder(target_); refusal != Refusal::None) {
    raise_failure(failure_for(Operation::Write, refusal));
  }
}

void OpenFile::close_quietly() noexcept {
  if (!holds_handle_) return abandon();
  if (mode_ == Mode::Write && !is_device_ && !replacement_) {
    try {
      flush_buffer();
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
    file_system_.remove(*replacement_);
    replacement_.reset();
  }
}

}  // namespace mero::files
