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
  // A terminal takes a text's bytes as its commands (a title, the clipboard,
  // a reset, a request to report): a result saved there would act on it.
  // Reading a source file from a terminal is harmless and stays allowed.
  if (mode == Mode::Write && file_system_.is_terminal(handle_)) {
    holds_handle_ = false;
    file_system_.close(handle_);  // nothing was written; the refusal is the news
    raise_failure(failure::kDeviceUnavailable);
  }
  if (file_system_.is_character_device(handle_)) {
    // The host passes a device's bytes untranslated: it needs no switch to
    // raw transfer, only a transfer of one byte at a time.
    is_device_ = true;
    capacity_ = 1;
  } else {
    cut_pending_ = mode == Mode::Write;
  }
}

OpenFile::~OpenFile() {
  if (holds_handle_) file_system_.close(handle_);
}

FileSystem::Handle OpenFile::open_to_read(const std::string& path) {
  FileSystem::Handle handle = -1;
  const Refusal refusal = file_system_.open_for_reading(path, handle);
  if (refusal != Refusal::None) raise_failure(failure_for(Operation::OpenToRead, refusal));
  return handle;
}

// A missing file is made empty, then opened again; an existing one keeps its
// contents until the first flush cuts them.
FileSystem::Handle OpenFile::open_to_write(const std::string& path) {
  FileSystem::Handle handle = -1;
  Refusal refusal = file_system_.open_for_writing(path, handle);
  if (refusal == Refusal::FileMissing) {
    const Refusal made = file_system_.create_empty(path);
    if (made != Refusal::None) raise_failure(failure_for(Operation::Create, made));
    refusal = file_system_.open_for_writing(path, handle);
  }
  if (refusal != Refusal::None) raise_failure(failure_for(Operation::OpenToWrite, refusal));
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
  holds_handle_ = false;
  const Refusal refusal = file_system_.close(handle_);
  if (refusal != Refusal::None) {
    raise_failure(failure_for(Operation::Write, refusal, is_device_));
  }
}

void OpenFile::close_quietly() noexcept {
  if (!holds_handle_) return;
  if (mode_ == Mode::Write && !is_device_) {
    try {
      flush_buffer();
    } catch (const Failure&) {
      // The run is ending with its own report; this one would hide it.
    }
  }
  holds_handle_ = false;
  file_system_.close(handle_);
}

}  // namespace mero::files
