// Reading and writing a generated 50 MB zone-like record jar, beside the plain cost of
// splitting the same bytes into lines, so the reader's overhead shows as a ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>

#include "recordjar/recordjar.h"

namespace {

// Reads straight from memory, so the benchmark measures the reader, not a copy.
class MemoryBuf : public std::streambuf {
 public:
  explicit MemoryBuf(const std::string& s) {
    // The string is not copied, so it must outlive this buffer and stay unchanged while it is
    // read.
    char* p = const_cast<char*>(s.data());  // NOLINT: the get area is only read
    // The whole string is the get area from the start. Once it is used up, the inherited underflow
    // reports end of file, so one MemoryBuf serves one pass and each iteration builds its own.
    setg(p, p, p + s.size());
  }
};

// Counts and discards what is written.
class NullBuf : public std::streambuf {
 public:
  std::size_t written = 0;

 protected:
  // Claiming all n characters keeps the ostream from seeing a short write and setting its bad bit.
  std::streamsize xsputn(const char*, std::streamsize n) override {
    written += static_cast<std::size_t>(n);
    return n;
  }
  // No put area is ever set, so characters put one at a time arrive here and are counted singly.
  // Returning c tells the stream the put succeeded.
  int_type overflow(int_type c) override {
    ++written;
    return c;
  }
};

// The moduli in zoneLikeJar repeat the lengths of these three arrays: 7, 7 and 5. Change them
// together, or the index runs past the end or misses entries.
const char* const adjectives[] = {"dusty", "narrow", "bright", "cold", "quiet", "old", "wide"};
const char* const nouns[] = {"passage", "hall", "cellar", "garden", "stair", "tavern", "yard"};
const char* const sentences[] = {
    "Cobwebs hang from the low beams and the air smells of damp stone and old smoke.",
    "A [YELLOW]lantern[RESET] sways gently on its hook, throwing shadows across the floor.",
    "Somewhere to the north water drips steadily into a pool you cannot see.",
    "The walls are lined with shelves of cracked jars, most of them long since empty.",
    "Footprints in the dust lead east, then stop abruptly as if their maker vanished.",
};

// Each round adds three records, a location and its two objects, and is always finished, so the
// result is a little longer than asked for. The text depends on n alone, which makes every run
// measure the same input. The 4096 spare bytes hold that last round without the string growing
// again.
std::string zoneLikeJar(std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 4096);
  for (std::size_t n = 0; out.size() < bytes; ++n) {
    const char* adj = adjectives[n % 7];
    // The noun moves on once the adjectives have gone round: n = 6 gives "wide passage", n = 7
    // "dusty hall". Pairs repeat after 49 locations.
    const char* noun = nouns[(n / 7) % 7];
    out += "      Ref: L" + std::to_string(n) + "\n";
    out += "     Name: The " + std::string(adj) + " " + noun + "\n";
    out += "  Aliases: " + std::string(noun) + " " + adj + "\n";
    // South and west stop at L0, since n is unsigned and would wrap below zero. For n = 250 the
    // exits are L251, L350, L150 and L249; for n = 0 both S and W lead to L0.
    out += "    Exits: E\u2192L" + std::to_string(n + 1) + " N\u2192L" + std::to_string(n + 100) +
           " S\u2192L" + std::to_string(n > 100 ? n - 100 : 0) + " W\u2192L" +
           std::to_string(n > 0 ? n - 1 : 0) + "\n";
    out += "Inventory: O" + std::to_string(n) + "A O" + std::to_string(n) + "B\n\n";
    // Between 3 and 6 lines of text, starting at a different sentence each time. For n = 3 there
    // are six, so the last repeats the first.
    for (std::size_t s = 0; s < 3 + n % 4; ++s) out += std::string(sentences[(n + s) % 5]) + "\n";
    out += "%%\n";
    for (const char* suffix : {"A", "B"}) {
      out += "      Ref: O" + std::to_string(n) + suffix + "\n";
      out += "     Name: a small brass lantern\n";
      out += "  Aliases: LANTERN BRASS +SMALL\n";
      out += "    Reset: AFTER\u21925m JITTER\u21921m\n";
      out += "  Cleanup: AFTER\u219210m JITTER\u21922m\n";
      out += " Onaction: AFTER\u21921m JITTER\u219230s\n";
      out += "   Action: The lantern flickers.\n         : The lantern hisses softly.\n\n";
      out += std::string(sentences[n % 5]) + "\n%%\n";
    }
  }
  return out;
}

// Built on the first call and kept until exit. The benchmarks call this before their loops, so
// generating the 52,428,800 bytes is not timed.
const std::string& input() {
  static const std::string jar = zoneLikeJar(50u << 20);
  return jar;
}

// The baseline: finding every line of the buffer and touching its length.
std::size_t splitLines(const std::string& s) {
  std::size_t lines = 0, sum = 0, start = 0;
  while (start < s.size()) {
    const void* nl = std::memchr(s.data() + start, '\n', s.size() - start);
    // A last line with no newline runs to the end of the buffer.
    const std::size_t end = nl == nullptr
                                ? s.size()
                                : static_cast<std::size_t>(static_cast<const char*>(nl) - s.data());
    std::string_view line(s.data() + start, end - start);
    benchmark::DoNotOptimize(line);
    sum += line.size();
    ++lines;
    // Steps over the newline. For "a\nb" start goes 0, 2, 4 and two lines are counted; a closing
    // newline adds no empty line.
    start = end + 1;
  }
  benchmark::DoNotOptimize(sum);
  return lines;
}

void BM_SplitLines(benchmark::State& state) {
  const std::string& in = input();
  for (auto _ : state) benchmark::DoNotOptimize(splitLines(in));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_ReadStream(benchmark::State& state) {
  const std::string& in = input();
  std::size_t records = 0;
  for (auto _ : state) {
    MemoryBuf buf(in);
    std::istream stream(&buf);
    // The jar dies at the end of each iteration, so this benchmark's time includes freeing the
    // records.
    const recordjar::Jar jar = recordjar::Read(stream, "description");
    records = jar.size();
    benchmark::DoNotOptimize(jar.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
  state.counters["records"] = static_cast<double>(records);
}

// Read and split timed side by side in each iteration; "ratio" is read time / split time.
void BM_ReadVersusSplit(benchmark::State& state) {
  const std::string& in = input();
  double readSeconds = 0, splitSeconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(splitLines(in));
    const auto t1 = std::chrono::steady_clock::now();
    MemoryBuf buf(in);
    std::istream stream(&buf);
    {
      const recordjar::Jar jar = recordjar::Read(stream, "description");
      benchmark::DoNotOptimize(jar.data());
      // Taken while the jar is still alive, so freeing it falls outside both measured intervals,
      // unlike in BM_ReadStream.
      const auto t2 = std::chrono::steady_clock::now();
      readSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    splitSeconds += std::chrono::duration<double>(t1 - t0).count();
  }
  // A ratio of the summed times, not a mean of ratios: 1.5 s of reading against 0.25 s of
  // splitting gives 6.
  state.counters["ratio"] = readSeconds / splitSeconds;
  state.counters["read_MBps"] =
      static_cast<double>(in.size()) * static_cast<double>(state.iterations()) / readSeconds / 1e6;
}

void BM_Write(benchmark::State& state) {
  const std::string& in = input();
  // Parsed once outside the loop, so only writing is timed.
  const recordjar::Jar jar = recordjar::Read(in, "description");
  std::size_t bytes = 0;
  for (auto _ : state) {
    NullBuf buf;
    std::ostream out(&buf);
    recordjar::Write(jar, out, "description");
    // Each iteration has a fresh NullBuf, so this is the size of one written jar. The rate uses it
    // because the output need not be as long as the input.
    bytes = buf.written;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace

BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStream)->Unit(benchmark::kMillisecond);
// Five iterations are fixed because the figures of interest are the counters, which the function
// times itself.
BENCHMARK(BM_ReadVersusSplit)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
