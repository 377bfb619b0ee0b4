#include "recordjar/encode/encoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "text/unicode.h"

namespace recordjar::encode {
namespace {

constexpr std::uint64_t nanosPerSecond = 1'000'000'000;

bool isContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Dropping white space can bring together stray bytes of broken UTF-8 that were apart in
// the input, so that the end of `out` now holds a whole character. That character is
// treated as if it had been there from the start: dropped when it is white space, upper-cased
// otherwise. Without this a keyword could hold white space, or change when it is made a
// keyword again on the next save and load. Called after a stray continuation byte has been
// appended: only such a byte can complete a character at the end.
void rejoin(std::string& out) {
  std::size_t start = out.size() - 1;
  while (start > 0 && out.size() - start < 4 &&
         isContinuation(static_cast<unsigned char>(out[start]))) {
    --start;
  }
  const text::Decoded d = text::DecodeAt(out, start);
  if (!d.valid || start + d.size != out.size()) return;
  out.resize(start);
  if (!text::IsSpace(d.rune)) text::AppendRune(out, text::ToUpper(d.rune));
}

void appendJoined(std::string& out, const std::vector<std::string>& parts,
                  std::string_view separator) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(parts[i]);
  }
}

// `v` / 10^digits as a decimal, the fraction without trailing zeros (and without a point
// when it is zero).
void appendFraction(std::string& out, std::uint64_t v, int digits) {
  std::uint64_t scale = 1;
  for (int i = 0; i < digits; ++i) scale *= 10;
  fmt::format_to(std::back_inserter(out), "{}", v / scale);
  std::uint64_t fraction = v % scale;
  if (fraction == 0) return;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  fmt::format_to(std::back_inserter(out), ".{:0{}}", fraction, digits);
}

// Shortens the first occurrence of `unitZero` ("m0s") to its first character ("m").
void dropFirstZero(std::string& s, std::string_view unitZero) {
  const auto at = s.find(unitZero);
  if (at != std::string::npos) s.erase(at + 1, unitZero.size() - 1);
}

}  // namespace

std::string Keyword(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (!text::IsAsciiSpace(c)) out.push_back(static_cast<char>(text::ToUpper(c)));
      ++i;
      continue;
    }
    const text::Decoded d = text::DecodeAt(s, i);
    i += d.size;
    if (d.valid) {
      if (!text::IsSpace(d.rune)) text::AppendRune(out, text::ToUpper(d.rune));
      continue;
    }
    out.push_back(static_cast<char>(c));
    if (isContinuation(c)) rejoin(out);
  }
  return out;
}

std::string KeywordList(const std::vector<std::string>& list) {
  std::vector<std::string> keywords;
  keywords.reserve(list.size());
  for (const auto& s : list) {
    std::string k = Keyword(s);
    if (!k.empty()) keywords.push_back(std::move(k));
  }
  std::sort(keywords.begin(), keywords.end());
  keywords.erase(std::unique(keywords.begin(), keywords.end()), keywords.end());
  std::string out;
  appendJoined(out, keywords, " ");
  return out;
}

std::string PairList(const std::map<std::string, std::string>& pairs, char32_t separator) {
  std::vector<std::string> items;
  items.reserve(pairs.size());
  for (const auto& [key, value] : pairs) {
    std::string item = Keyword(key);
    if (item.empty()) continue;
    const std::string v = Keyword(value);
    if (!v.empty()) {
      text::AppendRune(item, separator);
      item.append(v);
    }
    items.push_back(std::move(item));
  }
  std::sort(items.begin(), items.end());
  std::string out;
  appendJoined(out, items, " ");
  return out;
}

std::string StringList(const std::vector<std::string>& list) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out.append("\n: ");
    out.append(text::TrimSpace(list[i]));
  }
  return out;
}

std::string KeyedStringList(const std::map<std::string, std::string>& pairs, char32_t separator) {
  std::vector<std::string> entries;
  entries.reserve(pairs.size());
  for (const auto& [key, value] : pairs) {
    std::string entry = Keyword(key);
    if (entry.empty()) continue;
    const std::string_view v = text::TrimSpace(value);
    if (!v.empty()) {
      text::AppendRune(entry, separator);
      entry.append(v);
    }
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end());
  std::string out;
  appendJoined(out, entries, "\n: ");
  return out;
}

std::string Bytes(std::string_view data) {
  // A line feed at either end is kept: in free text it is part of the layout.
  const auto strippable = [](const text::Decoded& d) {
    return d.valid && d.rune != '\n' && text::IsSpace(d.rune);
  };
  std::size_t begin = 0;
  while (begin < data.size()) {
    const text::Decoded d = text::DecodeAt(data, begin);
    if (!strippable(d)) break;
    begin += d.size;
  }
  const std::string_view rest = data.substr(begin);
  std::size_t end = rest.size();
  while (end > 0) {
    const text::Decoded d = text::DecodeBefore(rest, end);
    if (!strippable(d)) break;
    end -= d.size;
  }
  return std::string(rest.substr(0, end));
}

std::chrono::nanoseconds RoundToSeconds(std::chrono::nanoseconds d) {
  constexpr std::int64_t second = nanosPerSecond;
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max() / second;
  constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min() / second;
  std::int64_t whole = d.count() / second;
  const std::int64_t rest = d.count() % second;
  if (rest >= second / 2 && whole < most) ++whole;
  if (rest <= -second / 2 && whole > least) --whole;
  return std::chrono::nanoseconds(whole * second);
}

std::string Duration(std::chrono::nanoseconds d) {
  std::string out = DurationText(RoundToSeconds(d));
  dropFirstZero(out, "m0s");
  dropFirstZero(out, "h0m");
  return out;
}

std::string DateTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  static constexpr std::array<std::string_view, 7> weekdays = {"Sun", "Mon", "Tue", "Wed",
                                                               "Thu", "Fri", "Sat"};
  static constexpr std::array<std::string_view, 12> months = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto secs = floor<seconds>(t);
  const auto day = floor<days>(secs);
  const year_month_day ymd(day);
  const hh_mm_ss<seconds> time(secs - day);
  return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} +0000",
                     weekdays[weekday(day).c_encoding()], static_cast<unsigned>(ymd.day()),
                     months[static_cast<unsigned>(ymd.month()) - 1], static_cast<int>(ymd.year()),
                     time.hours().count(), time.minutes().count(), time.seconds().count());
}

std::string DurationText(std::chrono::nanoseconds d) {
  const std::int64_t n = d.count();
  if (n == 0) return "0s";
  // The magnitude in unsigned arithmetic, where the smallest int64 has one too.
  const std::uint64_t u = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  std::string out;
  if (n < 0) out.push_back('-');
  if (u < 1'000) {
    fmt::format_to(std::back_inserter(out), "{}ns", u);
    return out;
  }
  if (u < 1'000'000) {
    appendFraction(out, u, 3);
    out.append("\u00b5s");
    return out;
  }
  if (u < nanosPerSecond) {
    appendFraction(out, u, 6);
    out.append("ms");
    return out;
  }
  const std::uint64_t seconds = u / nanosPerSecond;
  const std::uint64_t hours = seconds / 3600;
  const std::uint64_t minutes = seconds / 60 % 60;
  if (hours > 0) fmt::format_to(std::back_inserter(out), "{}h", hours);
  if (hours > 0 || minutes > 0) fmt::format_to(std::back_inserter(out), "{}m", minutes);
  appendFraction(out, u % (60 * nanosPerSecond), 9);
  out.push_back('s');
  return out;
}

}  // namespace recordjar::encode
