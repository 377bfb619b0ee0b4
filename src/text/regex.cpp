/*
 * Wraps PCRE2's compiled patterns and match blocks in owners that free their handle on destruction
 * and leave null behind when moved from. Compile makes a Regex, a MatchData is sized from it, and
 * Find fills that block and notes the subject. Start, End, Matched and Group then read the
 * offsets, all bounded by the group count Find stored, so after a failed search they report no
 * match.
 */
#include "text/regex.h"

#include <fmt/format.h>

#include <new>
#include <stdexcept>
#include <utility>

namespace text {
namespace {

std::string errorText(int code) {
  PCRE2_UCHAR buf[256];
  const int n = pcre2_get_error_message(code, buf, sizeof buf);
  // A negative result means an unknown code or a message too long for the buffer; the bare number
  // is reported instead.
  if (n < 0) return fmt::format("PCRE2 error {}", code);
  return std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

// PCRE2 rejects a null subject even when it is empty, which an empty string_view may be.
PCRE2_SPTR subjectPtr(std::string_view s) {
  static constexpr char empty[] = "";
  return reinterpret_cast<PCRE2_SPTR>(s.data() != nullptr ? s.data() : empty);
}

}  // namespace

// MatchData

MatchData::MatchData(const Regex& regex)
    : data_(pcre2_match_data_create_from_pattern(regex.code_, nullptr)) {
  if (data_ == nullptr) throw std::bad_alloc();
}

MatchData::~MatchData() {
  pcre2_match_data_free(data_);
}

// With the count zeroed, a moved-from object answers npos for every group and never touches its
// null block.
MatchData::MatchData(MatchData&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      subject_(other.subject_),
      groups_(std::exchange(other.groups_, 0)) {}

MatchData& MatchData::operator=(MatchData&& other) noexcept {
  if (this == &other) return *this;
  pcre2_match_data_free(data_);
  data_ = std::exchange(other.data_, nullptr);
  subject_ = other.subject_;
  groups_ = std::exchange(other.groups_, 0);
  return *this;
}

// Offsets lie in pairs, so group 2 starts at slot 4 and ends at slot 5. With (a)|(b), matching "b"
// leaves group 1 unset, while matching "a" gives a count of 2, so group 2 is already out of range;
// both cases return npos.
std::size_t MatchData::Start(std::size_t group) const {
  if (group >= groups_) return std::string_view::npos;
  const PCRE2_SIZE start = pcre2_get_ovector_pointer(data_)[2 * group];
  return start == PCRE2_UNSET ? std::string_view::npos : start;
}

std::size_t MatchData::End(std::size_t group) const {
  if (group >= groups_) return std::string_view::npos;
  const PCRE2_SIZE end = pcre2_get_ovector_pointer(data_)[2 * group + 1];
  return end == PCRE2_UNSET ? std::string_view::npos : end;
}

bool MatchData::Matched(std::size_t group) const {
  return Start(group) != std::string_view::npos;
}

std::string_view MatchData::Group(std::size_t group) const {
  const std::size_t start = Start(group);
  if (start == std::string_view::npos) return {};
  const std::size_t end = End(group);
  // \K in a lookahead can put a match's end before its start; give nothing rather than
  // something out of range.
  if (end < start) return {};
  return subject_.substr(start, end - start);
}

// Regex

std::optional<Regex> Regex::Compile(std::string_view pattern, std::uint32_t options,
                                    std::string* error) {
  // In UTF mode, invalid bytes in a subject then simply fail to match instead of making the whole
  // search an error. The pattern itself must still be valid UTF-8.
  if ((options & PCRE2_UTF) != 0) options |= PCRE2_MATCH_INVALID_UTF;
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* compiled =
      pcre2_compile(subjectPtr(pattern), pattern.size(), options, &code, &offset, nullptr);
  if (compiled == nullptr) {
    if (error != nullptr) *error = fmt::format("{} at offset {}", errorText(code), offset);
    return std::nullopt;
  }
  // Without JIT support (or memory for it) the interpreter gives the same matches, slower.
  pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
  return Regex(compiled);
}

Regex Regex::MustCompile(std::string_view pattern, std::uint32_t options) {
  std::string error;
  std::optional<Regex> regex = Compile(pattern, options, &error);
  if (!regex) throw std::invalid_argument(fmt::format("bad pattern {}: {}", pattern, error));
  return std::move(*regex);
}

Regex::~Regex() {
  pcre2_code_free(code_);
}

Regex::Regex(Regex&& other) noexcept : code_(std::exchange(other.code_, nullptr)) {}

Regex& Regex::operator=(Regex&& other) noexcept {
  if (this == &other) return *this;
  pcre2_code_free(code_);
  code_ = std::exchange(other.code_, nullptr);
  return *this;
}

// PCRE2 counts only the capturing groups; the whole match is group 0, so "(a)(b)" gives 3.
std::size_t Regex::Groups() const {
  std::uint32_t captures = 0;
  pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &captures);
  return captures + 1;
}

bool Regex::Find(std::string_view subject, MatchData& match, std::size_t start,
                 std::uint32_t options, std::string* error) const {
  // Cleared before anything can fail, so a reused MatchData never shows groups of an earlier
  // search.
  match.groups_ = 0;
  // A start equal to the size is allowed, since an empty match can still be found at the end.
  if (start > subject.size()) return false;
  const int rc =
      pcre2_match(code_, subjectPtr(subject), subject.size(), start, options, match.data_, nullptr);
  if (rc < 0) {
    // No match is an ordinary false and leaves `error` untouched; only a real failure writes to
    // it.
    if (rc != PCRE2_ERROR_NOMATCH && error != nullptr) *error = errorText(rc);
    return false;
  }
  // Only a view is kept: the subject's bytes must outlive every later call to Group.
  match.subject_ = subject;
  // rc 0 means the ovector was too small, which cannot happen with data sized from the
  // pattern; take what fits.
  match.groups_ = rc == 0 ? pcre2_get_ovector_count(match.data_) : static_cast<std::size_t>(rc);
  return true;
}

// A matching error also comes back as false here, because no error string is passed on.
bool Regex::Matches(std::string_view subject) const {
  MatchData match(*this);
  return Find(subject, match);
}

std::string Regex::ReplaceAll(std::string_view subject, std::string_view replacement,
                              std::string* error) const {
  // The literal flag inserts the replacement as it stands, so "$1" is no group reference. The
  // overflow flag makes a too-small buffer yield the length needed.
  const std::uint32_t options =
      PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_SUBSTITUTE_LITERAL;
  // Room for the result and PCRE2's terminating zero; a bigger result reports its size and
  // is done again.
  std::string out(subject.size() + 1, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    PCRE2_SIZE size = out.size();
    const int rc = pcre2_substitute(code_, subjectPtr(subject), subject.size(), 0, options, nullptr,
                                    nullptr, subjectPtr(replacement), replacement.size(),
                                    reinterpret_cast<PCRE2_UCHAR*>(out.data()), &size);
    if (rc >= 0) {
      // On success the size leaves out the terminating zero; after an overflow it includes it.
      // Replacing "a" with "xyz" in "aa" starts with 3 bytes, is told 7, and the second attempt
      // returns 6.
      out.resize(size);
      return out;
    }
    if (rc != PCRE2_ERROR_NOMEMORY) {
      if (error != nullptr) *error = errorText(rc);
      // The unchanged subject is also what a search without matches returns, so only `error` tells
      // the two apart.
      return std::string(subject);
    }
    out.resize(size);
  }
  if (error != nullptr) *error = errorText(PCRE2_ERROR_NOMEMORY);
  return std::string(subject);
}

}  // namespace text
