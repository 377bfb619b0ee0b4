#pragma once
// Decoders of record-jar field values: the raw bytes of one field in, a value out.
// They never fail: the four that can meet an invalid value (Duration, DateTime, Boolean,
// Integer) log it once and return their fallback; list and map decoders skip empty and
// repeated keys. All are pure apart from that log line, and thread-safe.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace recordjar::decode {

// Every white-space character removed, every other character upper-cased. Bytes that are
// not valid UTF-8 stay as they are; where dropping white space joins stray bytes into a
// whole character, that character is dropped or upper-cased like any other, so a keyword
// never holds white space and Keyword(Keyword(x)) == Keyword(x).
std::string Keyword(std::string_view data);
// Words turned into keywords, repeats dropped (the first stays), sorted by byte value.
std::vector<std::string> KeywordList(std::string_view data);
// Space-separated items key, separator, value ("E→L3 SE→L4 !X→Y Z").
std::map<std::string, std::string> PairList(std::string_view data);
// Entries separated by ":", trimmed, empty ones dropped, order kept.
std::vector<std::string> StringList(std::string_view data);
// Entries separated by ":", each key, separator, text. A key that would itself hold a
// separator (only broken UTF-8 can produce one) is skipped, since it could not be read back.
std::map<std::string, std::string> KeyedStringList(std::string_view data);
// A copy with white space stripped from both ends, up to a line feed on either side.
std::string Bytes(std::string_view data);
// "1h30m", "90s", "1.5h", "10 M": rounded to whole seconds; invalid gives zero.
std::chrono::nanoseconds Duration(std::string_view data);
// RFC 1123 with a numeric zone or a zone abbreviation, in UTC, whole seconds; invalid
// gives the current time. A moment that std::chrono::system_clock::time_point cannot hold
// (before 1678 or after 2261) counts as invalid, so the result always converts safely.
// Reads the local zone (tzset) to resolve its abbreviations.
std::chrono::sys_seconds DateTime(std::string_view data);
// Empty, "1", "t", "T", "TRUE", "true", "True" are true; "0", "f", ... are false; anything
// else is false with a log line.
bool Boolean(std::string_view data);
// A decimal with an optional sign and no white space; malformed gives 0, out of range the
// largest or smallest value.
std::int64_t Integer(std::string_view data);

// Whether `c` separates a key from its value: not a letter, not a decimal digit, not white
// space, and not "-" or "_".
bool IsSeparator(char32_t c);
// The byte position of the first separator character of `data` and its length in bytes,
// or {data.size(), 0} when there is none. Bytes that are not valid UTF-8 are never
// separators: they stay in the key or value they belong to.
std::pair<std::size_t, std::size_t> indexSeparator(std::string_view data);

}  // namespace recordjar::decode
