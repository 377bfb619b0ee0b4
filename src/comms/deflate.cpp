/*
 * Compresses output as one zlib stream and counts the memory zlib holds for it. Start opens the
 * stream, Pack adds to it, and Finish ends and frees it, after which Start can open another.
 */
#include "comms/deflate.h"

#include <zlib.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace comms {
namespace {

// What each piece of zlib's memory is preceded by, so that freeing it can count it.
struct alignas(std::max_align_t) Header {
  std::size_t size;
};

}  // namespace

Deflate::Deflate() = default;

Deflate::~Deflate() {
  end();
}

void* Deflate::alloc(void* self, unsigned items, unsigned size) {
  const std::size_t bytes = static_cast<std::size_t>(items) * size;
  void* block = std::malloc(sizeof(Header) + bytes);
  if (block == nullptr) return Z_NULL;
  static_cast<Header*>(block)->size = bytes;
  static_cast<Deflate*>(self)->memory_ += bytes;
  // zlib gets the address just past the header; release steps back by one header to find the size.
  return static_cast<Header*>(block) + 1;
}

void Deflate::release(void* self, void* address) {
  if (address == nullptr) return;
  Header* h = static_cast<Header*>(address) - 1;
  static_cast<Deflate*>(self)->memory_ -= h->size;
  std::free(h);
}

bool Deflate::Start() {
  if (stream_ != nullptr) return true;
  auto s = std::unique_ptr<z_stream>(new (std::nothrow) z_stream{});
  if (s == nullptr) return false;
  s->zalloc = &Deflate::alloc;
  s->zfree = &Deflate::release;
  // The stream keeps this address for its allocations, so the object must not move while a stream
  // is open.
  s->opaque = this;
  if (deflateInit2(s.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, memLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  stream_ = std::move(s);
  return true;
}

bool Deflate::Pack(std::string_view in, std::string& out) {
  if (stream_ == nullptr) return false;
  if (in.empty()) return true;
  // A sync flush pushes out everything given so far, so the client can show it without waiting for
  // more.
  return run(in, out, Z_SYNC_FLUSH);
}

bool Deflate::Finish(std::string& out) {
  if (stream_ == nullptr) return true;
  const bool ok = run({}, out, Z_FINISH);
  end();
  return ok;
}

bool Deflate::run(std::string_view in, std::string& out, int flush) {
  z_stream& s = *stream_;
  // zlib does not write through next_in.
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  s.avail_in = static_cast<uInt>(in.size());
  for (;;) {
    const std::size_t room = deflateBound(&s, s.avail_in) + 16;
    const std::size_t at = out.size();
    out.resize(at + room);
    s.next_out = reinterpret_cast<Bytef*>(out.data() + at);
    s.avail_out = static_cast<uInt>(room);
    const int rc = deflate(&s, flush);
    // Cuts off the room not used: 100 bytes before, 50 added and 20 left over make 130.
    out.resize(at + room - s.avail_out);
    if (rc == Z_STREAM_END) return true;
    if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
    // Done once zlib left room unused and took all the input; Z_FINISH ends with STREAM_END.
    if (flush != Z_FINISH && s.avail_out != 0 && s.avail_in == 0) return true;
  }
}

void Deflate::end() {
  if (stream_ == nullptr) return;
  // Must come before the reset, since it returns zlib's inner memory through release.
  deflateEnd(stream_.get());
  stream_.reset();
}

}  // namespace comms
