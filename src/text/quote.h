#pragma once
// Quoting for log messages: a value shown as a double-quoted string literal, so that
// control characters, invalid UTF-8 and trailing spaces in hostile input stay visible and
// cannot forge log lines.

#include <string>
#include <string_view>

namespace text {

// `s` between double quotes with ", \ and unprintable characters escaped: \a \b \f \n \r
// \t \v, \xNN for other control bytes and bytes that are not valid UTF-8, \uNNNN or
// \UNNNNNNNN for other unprintable characters. Printable characters stay as they are.
std::string Quote(std::string_view s);

}  // namespace text
