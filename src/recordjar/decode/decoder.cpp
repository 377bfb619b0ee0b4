#include "recordjar/decode/decoder.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <optional>

#include "log/log.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"
#include "text/unicode.h"

namespace recordjar::decode {
namespace {

using namespace std::chrono_literals;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Calls `f` with every run of characters between runs of white space.
template <typename F>
void forEachWord(std::string_view data, F f) {
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < data.size();) {
    const text::Decoded d = text::DecodeAt(data, i);
    const bool space = d.valid && text::IsSpace(d.rune);
    if (space && start != std::string_view::npos) {
      f(data.substr(start, i - start));
      start = std::string_view::npos;
    }
    if (!space && start == std::string_view::npos) start = i;
    i += d.size;
  }
  if (start != std::string_view::npos) f(data.substr(start));
}

// Calls `f` with every part of `data` between the list separators ":".
template <typename F>
void forEachEntry(std::string_view data, F f) {
  for (;;) {
    const auto colon = data.find(':');
    f(data.substr(0, colon));
    if (colon == std::string_view::npos) return;
    data.remove_prefix(colon + 1);
  }
}

// --- Durations ---

constexpr std::uint64_t durationLimit = std::uint64_t{1} << 63;  // magnitude of the minimum

std::optional<std::uint64_t> durationUnit(std::string_view unit) {
  if (unit == "ns") return 1;
  if (unit == "us" || unit == "\u00b5s" || unit == "\u03bcs") return 1'000;
  if (unit == "ms") return 1'000'000;
  if (unit == "s") return 1'000'000'000;
  if (unit == "m") return 60'000'000'000;
  if (unit == "h") return 3'600'000'000'000;
  return std::nullopt;
}

// An optional sign, then groups of a decimal number with an optional fraction and a unit
// ("1h30m", "1.5h", "-90s"), or "0" alone. Anything that does not fit into int64
// nanoseconds is refused.
std::optional<std::int64_t> parseDuration(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s == "0") return 0;
  if (s.empty()) return std::nullopt;
  std::uint64_t total = 0;
  while (!s.empty()) {
    if (s[0] != '.' && !isDigit(s[0])) return std::nullopt;
    std::uint64_t whole = 0;
    std::size_t i = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
      if (whole > durationLimit / 10) return std::nullopt;
      whole = whole * 10 + static_cast<std::uint64_t>(s[i] - '0');
      if (whole > durationLimit) return std::nullopt;
    }
    const bool hasWhole = i > 0;
    s.remove_prefix(i);

    // Digits of the fraction beyond what 63 bits hold are read but add nothing.
    std::uint64_t fraction = 0;
    double scale = 1;
    bool hasFraction = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      bool full = false;
      for (i = 0; i < s.size() && isDigit(s[i]); ++i) {
        if (full) continue;
        const std::uint64_t next = fraction * 10 + static_cast<std::uint64_t>(s[i] - '0');
        if (fraction > (durationLimit - 1) / 10 || next > durationLimit) {
          full = true;
          continue;
        }
        fraction = next;
        scale *= 10;
      }
      hasFraction = i > 0;
      s.remove_prefix(i);
    }
    if (!hasWhole && !hasFraction) return std::nullopt;

    for (i = 0; i < s.size() && s[i] != '.' && !isDigit(s[i]); ++i) {
    }
    if (i == 0) return std::nullopt;
    const auto unit = durationUnit(s.substr(0, i));
    if (!unit) return std::nullopt;
    s.remove_prefix(i);

    if (whole > durationLimit / *unit) return std::nullopt;
    whole *= *unit;
    if (fraction > 0) {
      // fraction / scale < 1, so this adds less than one unit (at most an hour).
      whole += static_cast<std::uint64_t>(static_cast<double>(fraction) *
                                          (static_cast<double>(*unit) / scale));
      if (whole > durationLimit) return std::nullopt;
    }
    if (whole > durationLimit - total) return std::nullopt;
    total += whole;
  }
  if (negative) return static_cast<std::int64_t>(0 - total);
  if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(total);
}

// --- Date-times ---

constexpr std::array<std::string_view, 7> weekdayNames = {"Sun", "Mon", "Tue", "Wed",
                                                          "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> monthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Fields {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

std::string_view skipSpaces(std::string_view v) {
  while (!v.empty() && v[0] == ' ') v.remove_prefix(1);
  return v;
}

// A literal of the layout; a space in it stands for one or more spaces.
bool literal(std::string_view& v, std::string_view expected) {
  while (!expected.empty()) {
    if (expected[0] == ' ') {
      if (v.empty() || v[0] != ' ') return false;
      expected = skipSpaces(expected);
      v = skipSpaces(v);
      continue;
    }
    if (v.empty() || v[0] != expected[0]) return false;
    expected.remove_prefix(1);
    v.remove_prefix(1);
  }
  return true;
}

// One of three-letter names, without regard to ASCII case; its index.
template <std::size_t N>
std::optional<unsigned> name(std::string_view& v, const std::array<std::string_view, N>& names) {
  if (v.size() < 3) return std::nullopt;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (unsigned i = 0; i < N; ++i) {
    bool same = true;
    for (std::size_t j = 0; j < 3; ++j) same = same && lower(v[j]) == lower(names[i][j]);
    if (!same) continue;
    v.remove_prefix(3);
    return i;
  }
  return std::nullopt;
}

// Two digits, or one digit when `fixed` is false and no second digit follows.
std::optional<int> number(std::string_view& v, bool fixed) {
  if (v.empty() || !isDigit(v[0])) return std::nullopt;
  if (v.size() < 2 || !isDigit(v[1])) {
    if (fixed) return std::nullopt;
    const int n = v[0] - '0';
    v.remove_prefix(1);
    return n;
  }
  const int n = (v[0] - '0') * 10 + (v[1] - '0');
  v.remove_prefix(2);
  return n;
}

// "Mon, 02 Jan 2006 15:04:05", a fraction of the second allowed (and later dropped).
std::optional<Fields> parseDateAndTime(std::string_view& v) {
  Fields f;
  if (!name(v, weekdayNames)) return std::nullopt;  // read, but not checked against the date
  if (!literal(v, ", ")) return std::nullopt;
  const auto day = number(v, true);
  if (!day || !literal(v, " ")) return std::nullopt;
  const auto month = name(v, monthNames);
  if (!month || !literal(v, " ")) return std::nullopt;
  if (v.size() < 4 || !std::all_of(v.begin(), v.begin() + 4, isDigit)) return std::nullopt;
  f.year = (v[0] - '0') * 1000 + (v[1] - '0') * 100 + (v[2] - '0') * 10 + (v[3] - '0');
  v.remove_prefix(4);
  if (!literal(v, " ")) return std::nullopt;
  const auto hour = number(v, false);
  if (!hour || *hour > 23 || !literal(v, ":")) return std::nullopt;
  const auto minute = number(v, true);
  if (!minute || *minute > 59 || !literal(v, ":")) return std::nullopt;
  const auto second = number(v, true);
  if (!second || *second > 59) return std::nullopt;
  if (v.size() >= 2 && (v[0] == '.' || v[0] == ',') && isDigit(v[1])) {
    v.remove_prefix(1);
    while (!v.empty() && isDigit(v[0])) v.remove_prefix(1);
  }
  f.month = *month + 1;
  f.day = static_cast<unsigned>(*day);
  f.hour = *hour;
  f.minute = *minute;
  f.second = *second;
  // A day the month does not have is refused rather than carried into the next month.
  const std::chrono::year_month_day ymd{std::chrono::year{f.year}, std::chrono::month{f.month},
                                        std::chrono::day{f.day}};
  if (!ymd.ok()) return std::nullopt;
  return f;
}

std::int64_t secondsAsUtc(const Fields& f) {
  using namespace std::chrono;
  const sys_days date = year_month_day{year{f.year}, month{f.month}, day{f.day}};
  return static_cast<std::int64_t>(date.time_since_epoch().count()) * 86400 + f.hour * 3600 +
         f.minute * 60 + f.second;
}

// "+hhmm" or "-hhmm", in seconds east of UTC.
std::optional<int> numericZone(std::string_view& v) {
  if (v.size() < 5 || (v[0] != '+' && v[0] != '-')) return std::nullopt;
  std::string_view hh = v.substr(1, 2);
  std::string_view mm = v.substr(3, 2);
  const auto hours = number(hh, true);
  const auto minutes = number(mm, true);
  if (!hours || !minutes || *hours > 24 || *minutes > 60) return std::nullopt;
  const int offset = (*hours * 60 + *minutes) * 60;
  const bool west = v[0] == '-';
  v.remove_prefix(5);
  return west ? -offset : offset;
}

// A "+h" or "-hh" offset (hours up to 23) at the start of `v`: its length (0 if there is
// none) and its hours east of UTC.
std::pair<std::size_t, int> signedOffset(std::string_view v) {
  if (v.empty() || (v[0] != '+' && v[0] != '-')) return {0, 0};
  std::size_t n = 1;
  int hours = 0;
  for (; n < v.size() && isDigit(v[n]); ++n) {
    hours = hours * 10 + (v[n] - '0');
    if (hours > 23) return {0, 0};
  }
  if (n == 1) return {0, 0};
  return {n, v[0] == '-' ? -hours : hours};
}

// Length of what looks like a zone abbreviation at the start of `v` ("MST", "CEST", "GMT+1",
// "+03"), or 0.
std::size_t zoneNameLength(std::string_view v) {
  if (v.size() < 3) return 0;
  if (v.substr(0, 4) == "ChST" || v.substr(0, 4) == "MeST") return 4;
  if (v.substr(0, 3) == "GMT") return 3 + signedOffset(v.substr(3)).first;
  if (v[0] == '+' || v[0] == '-') return signedOffset(v).first;
  std::size_t upper = 0;
  while (upper < 6 && upper < v.size() && v[upper] >= 'A' && v[upper] <= 'Z') ++upper;
  switch (upper) {
    case 3:
      return 3;
    case 4:
      return v[3] == 'T' || v.substr(0, 4) == "WITA" ? 4 : 0;
    case 5:
      return v[4] == 'T' ? 5 : 0;
    default:
      return 0;
  }
}

// The offset of a local zone abbreviation at the moment `f` (read as local time), in seconds
// east of UTC.
std::optional<int> localZoneOffset(std::string_view zone, const Fields& f) {
  ::tzset();
  for (int dst = 0; dst < 2; ++dst) {
    if (::tzname[dst] == nullptr || zone != ::tzname[dst]) continue;
    std::tm tm{};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = static_cast<int>(f.month) - 1;
    tm.tm_mday = static_cast<int>(f.day);
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    tm.tm_isdst = dst;
    tm.tm_wday = -1;  // mktime sets it on success; -1 alone is a valid result
    const std::time_t local = std::mktime(&tm);
    if (tm.tm_wday < 0) return std::nullopt;
    return static_cast<int>(secondsAsUtc(f) - static_cast<std::int64_t>(local));
  }
  return std::nullopt;
}

// The offset named by a zone abbreviation: UTC, one of the local zone's, "GMT+h", or zero
// for any other, whose offset is unknown.
int zoneOffset(std::string_view zone, const Fields& f) {
  if (zone == "UTC") return 0;
  if (const auto local = localZoneOffset(zone, f)) return *local;
  if (zone.substr(0, 3) == "GMT") return signedOffset(zone.substr(3)).second * 3600;
  return 0;
}

// RFC 1123 with a numeric zone, else with a zone abbreviation; seconds since the epoch.
std::optional<std::int64_t> parseDateTime(std::string_view s) {
  std::string_view v = s;
  const auto fields = parseDateAndTime(v);
  if (!fields || !literal(v, " ")) return std::nullopt;
  std::string_view numeric = v;
  if (const auto offset = numericZone(numeric); offset && numeric.empty()) {
    return secondsAsUtc(*fields) - *offset;
  }
  const std::size_t n = v.substr(0, 3) == "UTC" ? 3 : zoneNameLength(v);
  if (n == 0 || n != v.size()) return std::nullopt;
  return secondsAsUtc(*fields) - zoneOffset(v, *fields);
}

// The way a moment is shown in the log: "2026-12-22 04:34:42 +0000 UTC".
std::string logTime(std::chrono::sys_seconds t) {
  using namespace std::chrono;
  const auto day = floor<days>(t);
  const year_month_day ymd(day);
  const hh_mm_ss<seconds> time(t - day);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} +0000 UTC", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count());
}

}  // namespace

std::string Keyword(std::string_view data) {
  return encode::Keyword(data);
}

std::vector<std::string> KeywordList(std::string_view data) {
  std::vector<std::string> list;
  forEachWord(data, [&](std::string_view word) { list.push_back(Keyword(word)); });
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

std::map<std::string, std::string> PairList(std::string_view data) {
  std::map<std::string, std::string> pairs;
  forEachWord(data, [&](std::string_view item) {
    // "!" opens a key rather than separating one, as in "!X→Y".
    const std::size_t from = item[0] == '!' ? 1 : 0;
    const auto [at, size] = indexSeparator(item.substr(from));
    std::string key = Keyword(item.substr(0, from + at));
    if (key.empty() || pairs.contains(key)) return;
    pairs.emplace(std::move(key), Keyword(item.substr(from + at + size)));
  });
  return pairs;
}

std::vector<std::string> StringList(std::string_view data) {
  std::vector<std::string> list;
  forEachEntry(data, [&](std::string_view entry) {
    entry = text::TrimSpace(entry);
    if (!entry.empty()) list.emplace_back(entry);
  });
  return list;
}

std::map<std::string, std::string> KeyedStringList(std::string_view data) {
  std::map<std::string, std::string> pairs;
  forEachEntry(data, [&](std::string_view entry) {
    const auto [at, size] = indexSeparator(entry);
    std::string key = Keyword(entry.substr(0, at));
    if (key.empty() || pairs.contains(key)) return;
    // Broken UTF-8 around white space can join into a separator once the white space is
    // gone; such a key could not be written back and read as itself.
    if (indexSeparator(key).second != 0) return;
    pairs.emplace(std::move(key), text::TrimSpace(entry.substr(at + size)));
  });
  return pairs;
}

std::string Bytes(std::string_view data) {
  return encode::Bytes(data);
}

std::chrono::nanoseconds Duration(std::string_view data) {
  std::string compact;
  compact.reserve(data.size());
  for (std::size_t i = 0; i < data.size();) {
    const text::Decoded d = text::DecodeAt(data, i);
    if (!d.valid) {
      compact.append(data.substr(i, d.size));
    } else if (!text::IsSpace(d.rune)) {
      text::AppendRune(compact, text::ToLower(d.rune));
    }
    i += d.size;
  }
  const auto parsed = parseDuration(compact);
  if (!parsed) {
    logging::Printf("Duration field has invalid value {}, using default: {}", text::Quote(data),
                    encode::DurationText(0ns));
    return 0ns;
  }
  return encode::RoundToSeconds(std::chrono::nanoseconds(*parsed));
}

std::chrono::sys_seconds DateTime(std::string_view data) {
  using namespace std::chrono;
  // Only moments that a system_clock::time_point can hold, so that callers may convert
  // the result freely (years 1678 to 2261).
  constexpr auto earliest = ceil<seconds>(system_clock::time_point::min());
  constexpr auto latest = floor<seconds>(system_clock::time_point::max());
  const auto parsed = parseDateTime(text::TrimSpace(data));
  if (parsed && *parsed >= earliest.time_since_epoch().count() &&
      *parsed <= latest.time_since_epoch().count()) {
    return sys_seconds(seconds(*parsed));
  }
  const auto now = floor<seconds>(system_clock::now());
  logging::Printf("DateTime field has invalid value {}, using default: {}", text::Quote(data),
                  logTime(now));
  return now;
}

bool Boolean(std::string_view data) {
  static constexpr std::array<std::string_view, 6> trueWords = {"1",    "t",    "T",
                                                                "TRUE", "true", "True"};
  static constexpr std::array<std::string_view, 6> falseWords = {"0",     "f",     "F",
                                                                 "FALSE", "false", "False"};
  const std::string_view value = text::TrimSpace(data);
  if (value.empty()) return true;
  if (std::find(trueWords.begin(), trueWords.end(), value) != trueWords.end()) return true;
  if (std::find(falseWords.begin(), falseWords.end(), value) != falseWords.end()) return false;
  logging::Printf("Boolean field has invalid value {}, using default: {}", text::Quote(value),
                  false);
  return false;
}

std::int64_t Integer(std::string_view data) {
  std::string_view digits = data;
  const bool negative = !digits.empty() && digits[0] == '-';
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit)) {
    logging::Printf("Integer field has invalid value {}, using default: {}", text::Quote(data), 0);
    return 0;
  }
  const std::uint64_t limit =
      negative ? durationLimit
               : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t value = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (limit - digit) / 10) {
      const std::int64_t bound = negative ? std::numeric_limits<std::int64_t>::min()
                                          : std::numeric_limits<std::int64_t>::max();
      logging::Printf("Integer field has invalid value {}, using default: {}", text::Quote(data),
                      bound);
      return bound;
    }
    value = value * 10 + digit;
  }
  return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
}

bool IsSeparator(char32_t c) {
  return !text::IsLetter(c) && !text::IsDecimalDigit(c) && !text::IsSpace(c) && c != '-' &&
         c != '_';
}

std::pair<std::size_t, std::size_t> indexSeparator(std::string_view data) {
  for (std::size_t i = 0; i < data.size();) {
    const text::Decoded d = text::DecodeAt(data, i);
    // A byte of broken UTF-8 is damaged text, not punctuation: it stays in its word.
    if (d.valid && IsSeparator(d.rune)) return {i, d.size};
    i += d.size;
  }
  return {data.size(), 0};
}

}  // namespace recordjar::decode
