#include "message/buffer.h"

#include <utility>
#include <vector>

namespace message {

bool Buffer::OmitLF(bool value) {
  return std::exchange(omitLF_, value);
}

bool Buffer::Silent(bool value) {
  return std::exchange(silentMode_, value);
}

void Buffer::Reset() {
  clear();
  omitLF_ = false;
  silentMode_ = false;
}

void Buffer::sendColor(std::string_view color, std::initializer_list<std::string_view> parts) {
  if (silentMode_) return;
  if (count_ > 0 || !omitLF_) buf_ += '\n';
  buf_ += color;
  for (std::string_view part : parts) buf_ += part;
  ++count_;
}

void Buffer::append(std::initializer_list<std::string_view> parts) {
  if (silentMode_) return;
  if (count_ > 0 && !buf_.empty() && buf_.back() != '\n') buf_ += ' ';
  if (count_ == 0) {
    if (!omitLF_) buf_ += '\n';
    ++count_;
  }
  for (std::string_view part : parts) buf_ += part;
}

void Buffer::SendAt(const Mark& mark, std::string_view color, std::string_view text) {
  if (mark.silent || mark.offset > buf_.size()) return;
  std::string message;
  message.reserve(color.size() + text.size() + 2);
  if (mark.count > 0 || !omitLF_) message += '\n';
  message += color;
  message += text;
  // A first message sent after the mark began without a line feed, as the buffer's first;
  // now that it is the second, it needs one.
  if (mark.count == 0 && omitLF_ && mark.offset < buf_.size()) message += '\n';
  buf_.insert(mark.offset, message);
  ++count_;
}

bool Buffer::prepareDelivery() {
  if (count_ == 0 && !omitLF_) {
    clear();
    return false;
  }
  // Text that opens with its own colour needs no reset; anything else would otherwise show in
  // whatever colour the previous output (a prompt, another task's message) left behind.
  std::string_view text = buf_;
  bool colored = text.starts_with('\033') || text.starts_with("\n\033");
  if (!text.empty() && !colored) buf_.insert(0, colorReset);
  if (count_ > 0 || !omitLF_) buf_ += '\n';
  return true;
}

void Buffer::clear() {
  buf_.clear();  // keeps the capacity, which is the point of recycling buffers
  count_ = 0;
}

}  // namespace message
