#include "dialogue/line_editor.h"

#include <algorithm>

#include "failure/failure.h"
#include "failure/failure_numbers.h"

namespace mero {
namespace {

// Typed characters already waiting are put into the line together, with one
// redraw, up to this many at a time.
constexpr std::size_t kGroupSize = 16;

}  // namespace

Text LineEditor::edit() {
  line_.clear();
  line_.end_insert();
  pending_.reset();
  none_waiting_ = false;
  drawn_.wipe();
  drawn_cursor_ = 0;
  drawn_insert_ = false;
  // The first draw puts the cursor, in its overwrite shape, where the line starts.
  view_.draw(drawn_, 0, false, 0, 0);
  for (;;) {
    const Key key = next_key();
    if (typed_count(key, line_) > 0) {
      type_group(key);
    } else if (handle(edit_for(key))) {
      return Text(line_.chars());
    }
  }
}

Key LineEditor::next_key() {
  if (pending_) {
    const Key key = *pending_;
    pending_.reset();
    none_waiting_ = false;
    return key;
  }
  // Keys already waiting are handled without showing the line in between,
  // so that a paste or keys typed ahead reach the terminal in one write.
  // A keyboard that has just had none is not asked again.
  if (!none_waiting_) {
    if (const std::optional<Key> waiting = keyboard_.poll_key()) return *waiting;
  }
  none_waiting_ = false;
  view_.flush();
  return keyboard_.wait_key();
}

std::size_t LineEditor::typed_count(Key key, const LineBuffer& line) {
  switch (edit_for(key)) {
    case Edit::Type:
      return 1;
    case Edit::Tab:
      return line.tab_blanks();
    case Edit::Right:
      return line.at_end() ? 1 : 0;
    default:
      return 0;
  }
}

void LineEditor::type_group(Key first) {
  // The group is typed into a draft, so that a group that does not fit can
  // be refused whole; later keys of the group see the line as the draft has it.
  draft_ = line_;
  LineBuffer& draft = draft_;
  bool fits = true;
  std::size_t count = 0;
  Key key = first;
  for (;;) {
    const std::size_t n = typed_count(key, draft);
    const Edit edit = edit_for(key);
    if (edit == Edit::Right) draft.end_insert();
    const unsigned char c = edit == Edit::Type ? key.code : ' ';
    for (std::size_t i = 0; i < n; ++i) fits = draft.type(c) && fits;
    count += n;
    if (count >= kGroupSize) break;
    std::optional<Key> next = keyboard_.poll_key();
    if (!next && first.paste != 0 && keyboard_.paste_goes_on(first.paste)) {
      // A paste is cut into groups from its start, however its bytes were
      // split on the way: which of it fits never depends on the timing.
      view_.flush();
      next = keyboard_.wait_key();
    }
    if (!next) {
      none_waiting_ = true;
      break;
    }
    const std::size_t next_count = typed_count(*next, draft);
    if (next_count == 0 || count + next_count > kGroupSize || next->paste != first.paste) {
      pending_ = next;
      break;
    }
    key = *next;
  }
  if (fits) {
    line_ = draft_;
  } else {
    // Right still switched insert mode off, even though its blank was refused.
    if (!draft.insert()) line_.end_insert();
    refuse_paste(first.paste);
    refuse_typing_behind();
    view_.bell();
  }
  // The draft's copy of the line goes: the line may be wiped next (Esc).
  draft_.clear();
  show();
}

// A paste marked by the terminal goes from the refused group to its end,
// whatever keys it holds, also those still on their way.
void LineEditor::refuse_paste(std::uint8_t paste) {
  if (paste == 0) return;
  keyboard_.refuse_paste(paste);
  if (pending_ && pending_->paste == paste) pending_.reset();
}

// A paste that does not fit must not lose a part from its middle: once a group
// is refused, the typed keys already waiting behind it go too, so the line
// keeps the start of the paste. The first other key is kept for later.
void LineEditor::refuse_typing_behind() {
  for (;;) {
    const std::optional<Key> next = pending_ ? pending_ : keyboard_.poll_key();
    pending_.reset();
    if (!next) return;
    if (typed_count(*next, line_) == 0) {
      pending_ = next;
      return;
    }
    if (edit_for(*next) == Edit::Right) line_.end_insert();
  }
}

bool LineEditor::handle(Edit edit) {
  if (ends_insert(edit)) line_.end_insert();
  switch (edit) {
    case Edit::Enter:
      line_.end();
      show();
      return true;
    case Edit::Break:
      line_.end();
      show();
      keyboard_.discard_keys();
      throw Break{};
    case Edit::EndOfInput:
      raise_failure(failure::kInputPastEndOfFile);
    case Edit::Backspace: line_.backspace(); break;
    case Edit::Delete: line_.delete_under_cursor(); break;
    case Edit::Left: line_.left(); break;
    case Edit::Right: line_.right(); break;
    case Edit::Home: line_.home(); break;
    case Edit::End: line_.end(); break;
    case Edit::WordLeft: line_.word_left(); break;
    case Edit::WordRight: line_.word_right(); break;
    case Edit::CutToEnd: line_.cut_to_end(); break;
    case Edit::Clear: line_.clear(); break;
    case Edit::ToggleInsert: line_.toggle_insert(); break;
    case Edit::ToggleLabels: view_.toggle_labels(); break;
    case Edit::Beep: view_.bell(); break;
    case Edit::Type:
    case Edit::Tab:
    case Edit::EndInsert:
    case Edit::Ignore:
      break;
  }
  show();
  return false;
}

void LineEditor::show() {
  const std::string_view chars = line_.chars();
  if (chars == drawn_ && line_.cursor() == drawn_cursor_ && line_.insert() == drawn_insert_) {
    return;
  }
  const std::size_t common = std::min(chars.size(), drawn_.size());
  const auto first_changed = static_cast<std::size_t>(
      std::mismatch(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(common),
                    drawn_.begin())
          .first -
      chars.begin());
  view_.draw(chars, line_.cursor(), line_.insert(), first_changed, drawn_.size());
  drawn_.assign_wiped(chars);
  drawn_cursor_ = line_.cursor();
  drawn_insert_ = line_.insert();
}

}  // namespace mero
