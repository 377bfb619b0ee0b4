// Throughput of Fold, which every block of client output goes through.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>

#include "text/fold.h"

namespace {

// About `size` bytes of the kind of text the server sends: sentences of words of varying
// length, some of them coloured, a line feed every few sentences.
std::string typicalText(std::size_t size, bool unicode) {
  std::mt19937 rng(42);
  const char* colours[] = {"\033[33m", "\033[36m", "\033[32m", "\033[31m"};
  std::string text;
  text.reserve(size + 64);
  int sentence = 0;
  while (text.size() < size) {
    const int words = 6 + static_cast<int>(rng() % 12);
    for (int w = 0; w < words; ++w) {
      const bool coloured = rng() % 16 == 0;
      if (coloured) text += colours[rng() % 4];
      const int letters = 1 + static_cast<int>(rng() % 10);
      for (int l = 0; l < letters; ++l) {
        if (unicode && rng() % 4 == 0) {
          text += (rng() % 2 == 0) ? "\u00e9" : "e\u0301";
        } else {
          text += static_cast<char>('a' + rng() % 26);
        }
      }
      if (coloured) text += "\033[0m";
      text += w + 1 < words ? " " : ".";
    }
    text += (++sentence % 3 == 0) ? "\n" : " ";
  }
  return text;
}

void foldText(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    std::string out = text::Fold(text, 80);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void BM_FoldTypical(benchmark::State& state) {
  static const std::string text = typicalText(1 << 20, false);
  foldText(state, text);
}
BENCHMARK(BM_FoldTypical);

// Accented letters, half of them with combining marks: the path through the decoder.
void BM_FoldUnicode(benchmark::State& state) {
  static const std::string text = typicalText(1 << 20, true);
  foldText(state, text);
}
BENCHMARK(BM_FoldUnicode);

// One line of a typical prompt or short message: shorter than the width, so not folded.
void BM_FoldShort(benchmark::State& state) {
  static const std::string text = "\033[33mYou see a small brass lamp.\033[0m\n";
  foldText(state, text);
}
BENCHMARK(BM_FoldShort);

// A typical message block just over the width, which takes the folding path.
void BM_FoldParagraph(benchmark::State& state) {
  static const std::string text = typicalText(400, false);
  foldText(state, text);
}
BENCHMARK(BM_FoldParagraph);

}  // namespace

BENCHMARK_MAIN();
