// Feeds one input to the record-jar field decoders and checks that what each one decodes is
// written back by its encoder as text that decodes to the same value.
//
// The first byte picks the decoder: '0' Keyword, '1' KeywordList, '2' PairList,
// '3' StringList, '4' KeyedStringList, '5' Bytes, '6' Duration, '7' DateTime, '8' Boolean,
// '9' Integer, ':' indexSeparator (taken modulo 16); any other byte runs all of them.

#include <fmt/format.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "log/log.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/unicode.h"

namespace {

namespace decode = recordjar::decode;
namespace encode = recordjar::encode;
using namespace std::chrono_literals;

// Holds one helper per decoder, each of which decodes the input, tests what must be true of the
// value and passes every failure to check, which traps so that the fuzzer stops on that input. The
// entry point removes the selector byte and hands the rest to one helper or to all of them. The
// helpers share no state, so none depends on another having run first.
void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Steps by whole decoded characters, so multi-byte white space is found too; bytes that do not
// decode never count as white space.
bool hasWhiteSpace(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const text::Decoded d = text::DecodeAt(s, i);
    if (d.valid && text::IsSpace(d.rune)) return true;
    i += d.size;
  }
  return false;
}

void keyword(std::string_view in) {
  const std::string k = decode::Keyword(in);
  check(!hasWhiteSpace(k));
  check(decode::Keyword(k) == k);
  check(encode::Keyword(k) == k);
}

void keywordList(std::string_view in) {
  const auto list = decode::KeywordList(in);
  for (std::size_t i = 0; i < list.size(); ++i) {
    check(!list[i].empty() && !hasWhiteSpace(list[i]));
    // Strictly ascending means sorted and free of duplicates: A, B passes, while A, A fails.
    check(i == 0 || list[i - 1] < list[i]);
  }
  check(decode::KeywordList(encode::KeywordList(list)) == list);
}

void pairList(std::string_view in) {
  const auto pairs = decode::PairList(in);
  check(decode::PairList(encode::PairList(pairs, encode::arrow)) == pairs);
  // The decoder is not told which separator was used, so both forms must read back as the same
  // pairs.
  check(decode::PairList(encode::PairList(pairs, U'|')) == pairs);
}

void stringList(std::string_view in) {
  const auto list = decode::StringList(in);
  check(decode::StringList(encode::StringList(list)) == list);
}

void keyedStringList(std::string_view in) {
  const auto pairs = decode::KeyedStringList(in);
  check(decode::KeyedStringList(encode::KeyedStringList(pairs, encode::arrow)) == pairs);
}

void bytes(std::string_view in) {
  const std::string b = decode::Bytes(in);
  check(b.size() <= in.size());
  check(decode::Bytes(b) == b);
  check(encode::Bytes(b) == b);
}

void duration(std::string_view in) {
  const auto d = decode::Duration(in);
  check(d % 1s == 0ns);
  check(decode::Duration(encode::Duration(d)) == d);
  // The input's first eight bytes as a count of nanoseconds: the text form must read back
  // as that count, rounded.
  if (in.size() < 8) return;
  std::int64_t count = 0;
  // Copied rather than cast, since `in` starts one byte into the data and may not be aligned for a
  // 64-bit read. Any bit pattern is a valid count, so negative and extreme values are reached as
  // well.
  std::memcpy(&count, in.data(), sizeof count);
  const std::chrono::nanoseconds raw(count);
  const auto rounded = encode::RoundToSeconds(raw);
  check(rounded % 1s == 0ns);
  check(decode::Duration(encode::DurationText(raw)) == rounded);
  check(decode::Duration(encode::Duration(raw)) == rounded);
}

void dateTime(std::string_view in) {
  const auto t = decode::DateTime(in);
  check(decode::DateTime(encode::DateTime(t)) == t);
}

void integer(std::string_view in) {
  const std::int64_t i = decode::Integer(in);
  // Formatted with fmt as plain decimal, sign included, instead of through an encoder.
  check(decode::Integer(fmt::format("{}", i)) == i);
}

void separator(std::string_view in) {
  const auto [at, size] = decode::indexSeparator(in);
  // The first test guards the second: with 5 bytes and `at` 6, the unsigned 5 - 6 would wrap to a
  // huge number and let any size pass.
  check(at <= in.size() && size <= in.size() - at);
  // Size 0 means no separator was found, and the index must then be the end of the input.
  if (size == 0) {
    check(at == in.size());
    return;
  }
  const text::Decoded d = text::DecodeAt(in, at);
  check(d.valid && d.size == size && decode::IsSeparator(d.rune));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  logging::SetSink([](std::string_view, std::size_t) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Only the remainder counts: '0' is 48 and gives 0, ':' is 58 and gives 10, but 'A' is 65 and
  // also picks keywordList. Remainders 11 to 15 run everything.
  switch (data[0] % 16) {
    case 0:
      keyword(in);
      break;
    case 1:
      keywordList(in);
      break;
    case 2:
      pairList(in);
      break;
    case 3:
      stringList(in);
      break;
    case 4:
      keyedStringList(in);
      break;
    case 5:
      bytes(in);
      break;
    case 6:
      duration(in);
      break;
    case 7:
      dateTime(in);
      break;
    case 8:
      // The result is dropped, so this only shows that decoding returns.
      decode::Boolean(in);
      break;
    case 9:
      integer(in);
      break;
    case 10:
      separator(in);
      break;
    default:
      keyword(in);
      keywordList(in);
      pairList(in);
      stringList(in);
      keyedStringList(in);
      bytes(in);
      duration(in);
      dateTime(in);
      decode::Boolean(in);
      integer(in);
      separator(in);
      break;
  }
  return 0;
}
