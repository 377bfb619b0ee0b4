#pragma once
// Regular expressions: PCRE2 (8-bit code units) behind move-only owners of its compiled code
// and match data. Patterns are written in PCRE2 syntax and compiled with PCRE2 option bits,
// hence the PCRE2 header below for its PCRE2_* constants.

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

class Regex;

// Room for the groups of one match of a given Regex, reused from match to match so that
// matching allocates nothing. Belongs to one thread at a time. The views it hands out point
// into the subject of the last successful Find, which must outlive them.
class MatchData {
 public:
  // Sized for every group of `regex`. Throws std::bad_alloc when PCRE2 has no memory.
  explicit MatchData(const Regex& regex);
  ~MatchData();
  MatchData(MatchData&& other) noexcept;
  MatchData& operator=(MatchData&& other) noexcept;
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;

  // Group 0 is the whole match. A group beyond the pattern's, or one that took no part in
  // the last match, is not Matched and its text is empty.
  bool Matched(std::size_t group) const;
  std::string_view Group(std::size_t group) const;
  // Byte offsets of a matched group in the subject (npos when not Matched).
  std::size_t Start(std::size_t group) const;
  std::size_t End(std::size_t group) const;

 private:
  friend class Regex;

  pcre2_match_data* data_;
  std::string_view subject_;
  std::size_t groups_ = 0;  // groups set by the last successful Find; 0 after a failed one
};

// A compiled pattern. Constant after construction: one Regex may be shared by any number of
// threads, each matching with its own MatchData.
//
// With PCRE2_UTF, PCRE2_MATCH_INVALID_UTF is always added, so a subject that is not valid
// UTF-8 is safe to match: its damaged bytes simply match no part of the pattern (not even
// "." or "\S"). Without PCRE2_UTF the pattern works on bytes.
class Regex {
 public:
  // Compiles `pattern` with the PCRE2 compile options `options` (PCRE2_UTF, PCRE2_UCP,
  // PCRE2_MULTILINE, PCRE2_CASELESS, ...), JIT-compiled where the platform allows. On
  // failure gives nothing and, when `error` is not null, sets it to PCRE2's message and the
  // offset in the pattern, for example "missing closing parenthesis at offset 3".
  static std::optional<Regex> Compile(std::string_view pattern, std::uint32_t options,
                                      std::string* error = nullptr);
  // For the server's own fixed patterns, where failure is a fault in the program: throws
  // std::invalid_argument with the error text.
  static Regex MustCompile(std::string_view pattern, std::uint32_t options);

  ~Regex();
  Regex(Regex&& other) noexcept;
  Regex& operator=(Regex&& other) noexcept;
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // The number of groups a match reports, the whole match included.
  std::size_t Groups() const;

  // Looks for the first match in `subject` that starts at or after byte `start`, with the
  // PCRE2 match options `options` (PCRE2_ANCHORED, PCRE2_NOTBOL, ...). True with `match`
  // filled when one is found. False when there is none, when `start` is past the end, or
  // when matching fails (a match limit hit by a pathological subject); in the last case
  // `error`, when not null, is set to the reason and otherwise left alone.
  bool Find(std::string_view subject, MatchData& match, std::size_t start = 0,
            std::uint32_t options = 0, std::string* error = nullptr) const;
  // Whether `subject` holds a match anywhere (a failure to match counts as none).
  bool Matches(std::string_view subject) const;

  // `subject` with every non-overlapping match replaced by `replacement`, taken literally
  // ("$" has no special meaning). When matching fails, gives `subject` unchanged and sets
  // `error` when it is not null.
  std::string ReplaceAll(std::string_view subject, std::string_view replacement,
                         std::string* error = nullptr) const;

 private:
  friend class MatchData;
  explicit Regex(pcre2_code* code) noexcept : code_(code) {}

  pcre2_code* code_;  // never null except in a moved-from Regex
};

}  // namespace text
