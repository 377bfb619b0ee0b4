#pragma once
// Encoders of record-jar field values: the inverse of the decoders. Pure and thread-safe;
// the map-taking ones must not be given a map that another thread changes.

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace recordjar::encode {

// The separator the attributes write between keys and values: U+2192 "→".
inline constexpr char32_t arrow = U'\u2192';

// The same as the decoder's Keyword: white space dropped, the rest upper-cased.
std::string Keyword(std::string_view s);
std::string KeywordList(const std::vector<std::string>& list);
std::string PairList(const std::map<std::string, std::string>& pairs, char32_t separator);
// Entries joined with "\n: ", which the writer lays out one per line under the colon.
std::string StringList(const std::vector<std::string>& list);
std::string KeyedStringList(const std::map<std::string, std::string>& pairs, char32_t separator);
// The same as the decoder's Bytes: white space stripped from both ends, up to a line feed.
std::string Bytes(std::string_view data);
// Whole seconds in the short form: 1h, 2m, 1h30s, 1m1s, 0s.
std::string Duration(std::chrono::nanoseconds d);
// RFC 1123 with a numeric zone, in UTC: "Tue, 22 Dec 2026 04:34:42 +0000". A fraction of a
// second is dropped (towards the past).
std::string DateTime(std::chrono::system_clock::time_point t);

// The text form in which every duration is shown, in files and in log lines: 0s, 10s,
// 1m30s, 10m0s, 2h0m0s, 1.5s, 250ms, 3µs, 40ns, -1m0s.
std::string DurationText(std::chrono::nanoseconds d);

// `d` rounded to whole seconds, halves away from zero. Near the ends of the range, where
// rounding away from zero would overflow, it rounds towards zero, so the result is always a
// whole number of seconds. Shared with the duration decoder so that both round alike.
std::chrono::nanoseconds RoundToSeconds(std::chrono::nanoseconds d);

}  // namespace recordjar::encode
