#include "recordjar/recordjar.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <istream>
#include <optional>
#include <ostream>

#include "text/fold.h"
#include "text/unicode.h"
#include "text/util.h"

namespace recordjar {
namespace {

// Reads 4096 bytes at a time, as every data file is read.
constexpr std::size_t readSize = 4096;

// Classes of bytes for the line scanner; everything at or above 0x80 is decoded instead.
enum ByteClass : unsigned char { plain, space, colon, multibyte };

constexpr std::array<ByteClass, 256> byteClasses = [] {
  std::array<ByteClass, 256> classes{};
  for (std::size_t c = 0; c < 256; ++c) {
    if (c >= 0x80) {
      classes[c] = multibyte;
    } else if (text::IsAsciiSpace(static_cast<unsigned char>(c))) {
      classes[c] = space;
    } else if (c == ':') {
      classes[c] = colon;
    }
  }
  return classes;
}();

inline ByteClass classOf(char c) {
  return byteClasses[static_cast<unsigned char>(c)];
}

// Position after the white space that starts at `pos`.
inline std::size_t skipSpace(std::string_view s, std::size_t pos) {
  while (pos < s.size()) {
    const ByteClass k = classOf(s[pos]);
    if (k == space) {
      ++pos;
      continue;
    }
    if (k != multibyte) break;
    const text::Decoded d = text::DecodeAt(s, pos);
    if (!d.valid || !text::IsSpace(d.rune)) break;
    pos += d.size;
  }
  return pos;
}

bool startsWithSpace(std::string_view s) {
  return !s.empty() && skipSpace(s, 0) > 0;
}

// Upper-cases `s` into `out`, reusing its storage: names are upper-cased on every line.
void upperInto(std::string& out, std::string_view s) {
  out.resize(s.size());
  char* to = out.data();
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      out = text::Upper(s);
      return;
    }
    to[i] = text::AsciiUpper(c);
  }
}

// `line` without its trailing white space; most lines end in plain ASCII.
std::string_view trimRight(std::string_view line) {
  while (!line.empty()) {
    const ByteClass k = classOf(line.back());
    if (k == multibyte) return text::TrimRightSpace(line);
    if (k != space) break;
    line.remove_suffix(1);
  }
  return line;
}

// The reading state of one call: the current record and the current field name C.
// Values grow in buffers that keep their capacity from record to record; a finished
// record is copied out once, at its exact size.
class Reader {
 public:
  explicit Reader(std::string_view freetext) : freetext_(text::Upper(freetext)) { endRecord(); }

  void Line(std::string_view raw) {
    const std::string_view line = trimRight(raw);
    const SplitLine split = Split(line);
    if (split.name.empty()) {
      if (!currentIsFree_ && split.data.size() >= 2 && split.data[0] == '/' &&
          split.data[1] == '/') {
        return;  // a comment
      }
      if (split.data == rSeparator && (!currentIsFree_ || !startsWithSpace(line))) {
        endRecord();
        return;
      }
    }
    if (!split.name.empty() && !currentIsFree_) setCurrent(split.name);
    if (split.name.empty() && split.data.empty() && !currentIsFree_) {
      if (current_.empty()) hasFree_ = true;  // the free text starts, empty
      setCurrentFreeText();
      return;
    }
    if (!currentIsFree_ && !current_.empty()) {
      if (hasField_) value_->push_back(' ');
      hasField_ = true;
      value_->append(split.data);
      return;
    }
    if (hasFree_) free_.push_back('\n');
    hasFree_ = true;
    free_.append(line);
    setCurrentFreeText();
  }

  // Makes room for the records of about `bytes` of input at once: a jar that grows by
  // doubling copies itself and faults in fresh pages at every step. Records take a few
  // hundred bytes each; room that goes unused is never touched, so it costs no memory.
  void ExpectBytes(std::size_t bytes) { jar_.reserve(bytes / 128); }

  Jar Finish() {
    endRecord();
    return std::move(jar_);
  }

 private:
  void setCurrent(std::string_view name) {
    upperInto(current_, name);
    currentIsFree_ = current_ == freetext_;
    if (currentIsFree_) return;
    value_ = &record_.Open(current_, hasField_);
  }

  void setCurrentFreeText() {
    if (!currentIsFree_) current_ = freetext_;
    currentIsFree_ = true;
  }

  void endRecord() {
    if (hasFree_) {
      bool existed = false;
      std::swap(record_.Open(freetext_, existed), free_);
    }
    if (!record_.empty()) jar_.push_back(record_.Take());
    free_.clear();
    hasFree_ = false;
    current_.clear();
    currentIsFree_ = freetext_.empty();
  }

  // Constant after construction.
  const std::string freetext_;  // F, upper-cased

  Jar jar_;
  RecordBuilder record_;
  std::string current_;         // C, upper-cased
  bool currentIsFree_ = false;  // C == F
  // The value of the field named C while C is neither empty nor F, and whether it already
  // holds something that the next line joins with a space.
  std::string* value_ = nullptr;
  bool hasField_ = false;
  // The free text of the current record so far, and whether the record has one.
  std::string free_;
  bool hasFree_ = false;
};

// Feeds every line of `data` to `reader`, looking for line feeds from `searchFrom` on (the
// bytes before it are known to hold none); returns the position after the last line feed.
std::size_t feedLines(Reader& reader, std::string_view data, std::size_t searchFrom = 0) {
  std::size_t start = 0;
  for (;;) {
    const void* nl = std::memchr(data.data() + searchFrom, '\n', data.size() - searchFrom);
    if (nl == nullptr) return start;
    const auto end = static_cast<std::size_t>(static_cast<const char*>(nl) - data.data());
    reader.Line(data.substr(start, end - start));
    start = end + 1;
    searchFrom = start;
  }
}

}  // namespace

SplitLine Split(std::string_view line) {
  const std::size_t nameStart = skipSpace(line, 0);
  std::size_t pos = nameStart;
  while (pos < line.size()) {
    const ByteClass k = classOf(line[pos]);
    if (k == plain) {
      ++pos;
      continue;
    }
    if (k != multibyte) break;
    const text::Decoded d = text::DecodeAt(line, pos);
    if (d.valid && text::IsSpace(d.rune)) break;
    pos += d.size;
  }
  if (pos > nameStart && pos < line.size() && line[pos] == ':') {
    return {line.substr(nameStart, pos - nameStart), line.substr(skipSpace(line, pos + 1))};
  }
  return {{}, line.substr(nameStart)};
}

Jar Read(std::string_view in, std::string_view freetext) {
  Reader reader(freetext);
  reader.ExpectBytes(in.size());
  const std::size_t rest = feedLines(reader, in);
  if (rest < in.size()) reader.Line(in.substr(rest));
  return reader.Finish();
}

Jar Read(std::istream& in, std::string_view freetext) {
  Reader reader(freetext);
  std::streambuf* source = in.rdbuf();
  try {
    // Files and memory buffers know how much is left to read.
    const std::streamsize avail = source == nullptr ? 0 : source->in_avail();
    if (avail > 0) reader.ExpectBytes(static_cast<std::size_t>(avail));
  } catch (...) {
    // no hint, then
  }
  // The unfinished last line, then what is read after it. A line of any length grows the
  // buffer; only the bytes not yet searched are searched for its end.
  std::string buffer;
  for (;;) {
    const std::size_t kept = buffer.size();
    buffer.resize(kept + readSize);
    std::streamsize got = 0;
    try {
      got = source == nullptr ? 0 : source->sgetn(buffer.data() + kept, readSize);
    } catch (...) {
      got = 0;  // a failing stream ends the jar; what was read stands
    }
    buffer.resize(kept + static_cast<std::size_t>(std::max<std::streamsize>(got, 0)));
    if (got <= 0) break;
    const std::size_t used = feedLines(reader, buffer, kept);
    buffer.erase(0, used);
  }
  if (!buffer.empty()) reader.Line(buffer);
  return reader.Finish();
}

namespace {

// SERVER.HOST becomes Server.host, REF becomes Ref.
std::string normaliseName(std::string_view name) {
  return text::TitleFirst(text::Lower(name));
}

// `value` folded to `width` and split into lines with every carriage return removed.
std::vector<std::string_view> foldedLines(std::string& folded, std::string_view value,
                                          std::ptrdiff_t width) {
  // Hard spaces are the world builder's: a value written back keeps them.
  folded = text::FoldKeepingHardSpaces(value, width);
  std::erase(folded, '\r');
  std::vector<std::string_view> lines;
  std::string_view rest = folded;
  for (;;) {
    const auto nl = rest.find('\n');
    lines.push_back(rest.substr(0, nl));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return lines;
}

void writeRecord(std::string& out, const Record& record, const std::string& freeName) {
  struct Field {
    std::string name;
    std::string_view value;
  };
  std::vector<Field> fields;
  fields.reserve(record.size());
  std::optional<std::string_view> freeValue;
  std::size_t width = 0;
  for (const auto [name, value] : record) {
    if (name.empty()) continue;
    std::string normal = normaliseName(name);
    if (normal == freeName) {
      freeValue = value;
      continue;
    }
    width = std::max(width, normal.size());
    fields.push_back({std::move(normal), value});
  }
  if (fields.empty() && !freeValue) return;
  std::sort(fields.begin(), fields.end(),
            [](const Field& a, const Field& b) { return a.name < b.name; });

  std::string folded;
  const auto foldWidth = static_cast<std::ptrdiff_t>(maxLineWidth) -
                         static_cast<std::ptrdiff_t>(width) -
                         static_cast<std::ptrdiff_t>(fSeparator.size());
  for (const Field& field : fields) {
    const std::vector<std::string_view> lines = foldedLines(folded, field.value, foldWidth);
    out.append(width - field.name.size(), ' ');
    out.append(field.name);
    out.push_back(':');
    if (!lines.front().empty()) {
      out.push_back(' ');
      out.append(lines.front());
    }
    out.push_back('\n');
    for (std::size_t i = 1; i < lines.size(); ++i) {
      // List entries ("\n: ") put their colon under the field's colon.
      const bool entry = lines[i].starts_with(fSeparator);
      out.append(entry ? width : width + fSeparator.size(), ' ');
      out.append(lines[i]);
      out.push_back('\n');
    }
  }
  if (freeValue) {
    if (!fields.empty()) out.push_back('\n');
    foldedLines(folded, *freeValue, static_cast<std::ptrdiff_t>(maxLineWidth));
    out.append(folded);
    out.push_back('\n');
  }
  out.append(rSeparator);
  out.push_back('\n');
}

}  // namespace

void Write(const Jar& jar, std::ostream& out, std::string_view freetext) {
  const std::string freeName = normaliseName(freetext);
  std::string buffer;
  for (const Record& record : jar) {
    buffer.clear();
    writeRecord(buffer, record, freeName);
    if (buffer.empty()) continue;
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  }
}

}  // namespace recordjar
