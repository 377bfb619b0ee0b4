#pragma once
// Buffer: the text a player is about to see, collected message by message and written out
// with one write per writer, so that a player's output never interleaves with another task's.
//
// Messages are joined into lines: each message begins on a line of its own, and a buffer
// without omitLF (an observer's or a participant's) also puts a line feed before its first
// message, moving the reader's cursor off the prompt line. Coloured messages begin with their
// own colour code; on delivery a reset goes in front of text that does not begin with a colour,
// and a final line feed ends the text.
//
// Ownership: buffers are held by BufferPtr. AcquireBuffer hands out an empty one, from the
// process-wide free list when one is waiting there; ReleaseBuffer gives it back.
//
// Null handling: the members need a real buffer. The free functions of the same names take a
// Buffer* that may be null and then do nothing (Len answers 0, OmitLF and Silent false), so a
// caller holding a possibly absent buffer (Msg::Observer) never has to test it first.
//
// Thread-safety: a Buffer has no lock; it belongs to one command or one connection at a time,
// and its owner serialises every use. The free list behind AcquireBuffer and ReleaseBuffer is
// safe to use from any thread and never waits: each thread keeps a few buffers of its own,
// leased from the capacity, in front of a shared list split by processor (pool.cpp).

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <ranges>
#include <string>
#include <string_view>

namespace message {

// The colour codes the buffer writes.
inline constexpr std::string_view colorBad = "\033[31m";
inline constexpr std::string_view colorGood = "\033[32m";
inline constexpr std::string_view colorInfo = "\033[33m";
inline constexpr std::string_view colorReset = "\033[0m";
inline constexpr std::size_t resetLen = colorReset.size();

// Anything that takes one whole write of bytes: has::Writer, has::Player, a test's capture.
template <typename W>
concept ByteWriter = requires(W& w, std::string_view bytes) {
  w.Write(bytes);
};

// Pieces of a message: anything that reads as text.
template <typename... S>
concept Texts = (std::convertible_to<const S&, std::string_view> && ...);

class Buffer {
 public:
  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // A plain message: the strings joined with nothing between them, on a line of its own.
  template <typename... S>
  requires Texts<S...>
  void Send(const S&... s) { sendColor({}, {std::string_view(s)...}); }
  // A message in red (refusals, errors), green (the actor's success) or yellow (information).
  template <typename... S>
  requires Texts<S...>
  void SendBad(const S&... s) { sendColor(colorBad, {std::string_view(s)...}); }
  template <typename... S>
  requires Texts<S...>
  void SendGood(const S&... s) { sendColor(colorGood, {std::string_view(s)...}); }
  template <typename... S>
  requires Texts<S...>
  void SendInfo(const S&... s) { sendColor(colorInfo, {std::string_view(s)...}); }
  // Continues the last message on its line, after a space unless the text ends a line. On a
  // buffer without messages the text becomes the first message.
  template <typename... S>
  requires Texts<S...>
  void Append(const S&... s) { append({std::string_view(s)...}); }

  // A place among the messages, for one whose text is known only later (the outcome of work
  // done after a command's locks are let go). Taken while silent, it stays silent.
  struct Mark {
    std::size_t offset = 0;
    int count = 0;
    bool silent = false;
  };
  Mark Here() const { return {buf_.size(), count_, silentMode_}; }
  // Sends a message in `color` at `mark`, as if it had been sent when the mark was taken: the
  // messages sent since follow it. Marks taken later must be used first, since this moves
  // everything after `mark`.
  void SendAt(const Mark& mark, std::string_view color, std::string_view text);

  // The number of messages (not bytes).
  int Len() const { return count_; }
  // Set the flag and return its previous value. While silent, every Send and Append does
  // nothing at all.
  bool OmitLF(bool value);
  bool Silent(bool value);
  // The collected text as it stands (without the changes delivery makes).
  std::string_view Text() const { return buf_; }
  // The bytes the text's storage can hold without growing; kept when the buffer is emptied.
  std::size_t Capacity() const { return buf_.capacity(); }

  // Writes the text to each writer in turn, one write each, and empties the buffer; omitLF
  // and silent mode stay. A buffer without messages is written (as zero bytes) only when
  // omitLF is set. Write errors are ignored: the connection reports its own.
  template <ByteWriter... W>
  void Deliver(W&... writers) {
    if (!prepareDelivery()) return;
    (static_cast<void>(writers.Write(std::string_view(buf_))), ...);
    clear();
  }
  // As above, to every writer a range of pointers holds; null pointers are skipped.
  template <std::ranges::input_range R>
  requires ByteWriter<std::remove_pointer_t<std::ranges::range_value_t<R>>>
  void DeliverTo(const R& writers) {
    if (!prepareDelivery()) return;
    for (auto* w : writers) {
      if (w != nullptr) static_cast<void>(w->Write(std::string_view(buf_)));
    }
    clear();
  }

  // Makes the buffer as AcquireBuffer hands it out: no text (capacity kept), no messages,
  // both flags off.
  void Reset();

 private:
  void sendColor(std::string_view color, std::initializer_list<std::string_view> parts);
  void append(std::initializer_list<std::string_view> parts);
  // Finishes the text for writing; false when there is nothing to write (the buffer is then
  // already emptied).
  bool prepareDelivery();
  void clear();

  std::string buf_;
  bool omitLF_ = false;
  bool silentMode_ = false;
  int count_ = 0;
};

using BufferPtr = std::shared_ptr<Buffer>;

// An empty buffer (no text, no messages, both flags off), taken from the free list without
// waiting when one is there, else new.
BufferPtr AcquireBuffer();
// Gives `b` back to the free list; it is dropped when the list is full, and a null `b` is
// ignored. The caller must not use `b` afterwards. A buffer that is still shared with another
// holder is dropped rather than kept, so that a stray copy can never reach the buffer's next
// owner.
void ReleaseBuffer(BufferPtr&& b);

// Sizes the free list from Server.MaxPlayers and the processors this process may run on, and
// logs "Allocated pool for %d buffers". Start-up only, after the configuration has been read;
// until then the free list keeps nothing. Returns the capacity.
std::size_t InitPool();
// (maxPlayers / 128) * 4 * processors, never negative; saturates instead of overflowing.
std::size_t CapacityFor(long long maxPlayers, unsigned processors);
// The processors in this process's CPU affinity set (at least 1).
unsigned UsableProcessors();
// Sets the free list's capacity, dropping buffers beyond it. For start-up and tests.
void SetPoolCapacity(std::size_t capacity);
// The current capacity, and the number of buffers waiting in the shared list and in the calling
// thread's own cache, for tests and diagnostics.
std::size_t PoolCapacity();
std::size_t PoolSize();

// The same operations on a buffer that may be null; on null they do nothing.
template <typename... S>
requires Texts<S...>
void Send(Buffer* b, const S&... s) {
  if (b != nullptr) b->Send(s...);
}
template <typename... S>
requires Texts<S...>
void SendBad(Buffer* b, const S&... s) {
  if (b != nullptr) b->SendBad(s...);
}
template <typename... S>
requires Texts<S...>
void SendGood(Buffer* b, const S&... s) {
  if (b != nullptr) b->SendGood(s...);
}
template <typename... S>
requires Texts<S...>
void SendInfo(Buffer* b, const S&... s) {
  if (b != nullptr) b->SendInfo(s...);
}
template <typename... S>
requires Texts<S...>
void Append(Buffer* b, const S&... s) {
  if (b != nullptr) b->Append(s...);
}
inline int Len(const Buffer* b) {
  return b == nullptr ? 0 : b->Len();
}
inline bool OmitLF(Buffer* b, bool value) {
  return b == nullptr ? false : b->OmitLF(value);
}
inline bool Silent(Buffer* b, bool value) {
  return b == nullptr ? false : b->Silent(value);
}
template <ByteWriter... W>
void Deliver(Buffer* b, W&... writers) {
  if (b != nullptr) b->Deliver(writers...);
}

}  // namespace message
