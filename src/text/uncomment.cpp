#include "text/uncomment.h"

#include "text/regex.h"

namespace text {
namespace {

// Three kinds of text go: a comment with the white space before it, the white space that
// starts a line, and white space that ends a line together with its line feed.
//
// A comment is "#" followed by a white-space character and the rest of the line. The
// character after "#" must not be the line feed itself, or "#" at the end of a line would
// take the whole next line with it; a bare "#" at the end of a line is an empty comment.
constexpr std::string_view commentPattern = R"(\s*#(?:[^\S\n][^\n]*|(?=\n))|^\s*|\s*\n)";

const Regex& comments() {
  static const Regex regex =
      Regex::MustCompile(commentPattern, PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE);
  return regex;
}

}  // namespace

std::string Uncomment(std::string_view s) {
  return comments().ReplaceAll(s, "");
}

}  // namespace text
