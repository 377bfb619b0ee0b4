#pragma once
// The record jar, the line-oriented format of every data file: records separated by "%%"
// lines, each a set of "Name: value" fields and an optional free-text section after the
// first blank line. Values are kept raw; the codecs of recordjar/decode and
// recordjar/encode give them meaning.
//
// Read and Write work on their own arguments only and may run on any thread; a Jar must not
// be changed by another thread while it is written.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "recordjar/record.h"

namespace recordjar {

// Records in file order; each maps field names (upper-cased by the reader) to raw values.
using Jar = std::vector<Record>;

inline constexpr std::size_t maxLineWidth = 78;
inline constexpr std::string_view comment = "//";
inline constexpr std::string_view rSeparator = "%%";
inline constexpr std::string_view fSeparator = ": ";

// Reads the whole of `in`. Free-text sections are stored under `freetext`, upper-cased.
// Never fails: a read error ends the jar early; records that never had a field are dropped.
// Bytes that are not valid UTF-8 pass through unchanged.
Jar Read(std::istream& in, std::string_view freetext);
Jar Read(std::string_view in, std::string_view freetext);

// Writes every record of `jar` to `out`, one write per record, with `freetext` as the field
// written as the free-text section. Write errors are not reported: callers that must know
// check the stream.
void Write(const Jar& jar, std::ostream& out, std::string_view freetext);

// How a line divides into name and data, written for people; text::Uncomment makes it the
// compact pattern ^(?:\s*([^\s:]+):)?\s*(.*)$ (UTF-8 and Unicode white space). Split is the
// hand-written scanner that the reader runs on every line; tests hold it to this pattern.
inline constexpr std::string_view linePattern = R"(
  ^(?:            # a name, when the line has one:
    \s*           #   white space,
    ([^\s:]+)     #   characters that are neither white space nor a colon,
    :             #   and the colon
  )?
  \s*             # white space before the data
  (.*)$           # the data: the rest of the line
)";

// One line split into its name (not yet upper-cased, possibly empty) and its data.
struct SplitLine {
  std::string_view name;
  std::string_view data;
};
// Splits `line` as the reader does: optional white space, a name of characters that are
// neither white space nor ":", a ":" (all of this only when it matches), white space, data.
SplitLine Split(std::string_view line);

}  // namespace recordjar
