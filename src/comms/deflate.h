#pragma once
// Compression of what a connection sends (MCCP2): one zlib stream, made only when a client
// asks for it, with a small window so that a compressed connection costs tens of kilobytes
// rather than the quarter megabyte of zlib's defaults. Every piece is flushed whole, so that
// compression never holds back a prompt.
//
// Thread-compatible: a connection's writer alone uses its Deflate.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct z_stream_s;

namespace comms {

class Deflate {
 public:
  // zlib's window (2^windowBits bytes) and hash sizes: small, since what a game sends is
  // short lines that repeat within a screen or two.
  static constexpr int windowBits = 12;
  static constexpr int memLevel = 5;

  Deflate();
  ~Deflate();
  Deflate(const Deflate&) = delete;
  Deflate& operator=(const Deflate&) = delete;

  // Starts a stream; false when zlib has no memory for it.
  bool Start();
  bool Active() const { return stream_ != nullptr; }
  // Appends `in`, compressed and flushed to a byte boundary, to `out`.
  bool Pack(std::string_view in, std::string& out);
  // Appends the end of the stream to `out` and lets the stream go; nothing without one.
  bool Finish(std::string& out);
  // The bytes zlib holds for the stream now.
  std::size_t Memory() const { return memory_; }

 private:
  static void* alloc(void* self, unsigned items, unsigned size);
  static void release(void* self, void* address);
  bool run(std::string_view in, std::string& out, int flush);
  void end();

  std::unique_ptr<z_stream_s> stream_;
  std::size_t memory_ = 0;
};

}  // namespace comms
