// jarfmt: reads one record-jar file and writes it back in the server's own layout, or shows
// what the reader made of it as JSON, so a world builder can see how a file is understood.
//
//   jarfmt [--freetext NAME] [--json] [FILE]
//
// FILE defaults to standard input; NAME, the field that holds the free text, to
// "description". Exit status 0, or 2 when FILE cannot be read or the arguments are wrong.

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "recordjar/recordjar.h"
#include "text/unicode.h"

namespace {

constexpr std::string_view usage = "usage: jarfmt [--freetext NAME] [--json] [FILE]\n";

// A JSON string literal; bytes that are not valid UTF-8 become \u00XX of the byte value.
void appendJsonString(std::string& out, std::string_view s) {
  out.push_back('"');
  for (std::size_t i = 0; i < s.size();) {
    const text::Decoded d = text::DecodeAt(s, i);
    const std::string_view raw = s.substr(i, d.size);
    i += d.size;
    if (d.valid && d.rune >= 0x20) {
      if (d.rune == '"' || d.rune == '\\') out.push_back('\\');
      out.append(raw);
      continue;
    }
    if (d.valid && d.rune == '\n') {
      out.append("\\n");
    } else if (d.valid && d.rune == '\t') {
      out.append("\\t");
    } else if (d.valid && d.rune == '\r') {
      out.append("\\r");
    } else {
      fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(d.rune));
    }
  }
  out.push_back('"');
}

std::string toJson(const recordjar::Jar& jar) {
  std::string out = "[";
  for (std::size_t r = 0; r < jar.size(); ++r) {
    out.append(r == 0 ? "\n  {" : ",\n  {");
    bool first = true;
    for (const auto& [name, value] : jar[r]) {
      out.append(first ? "\n    " : ",\n    ");
      first = false;
      appendJsonString(out, name);
      out.append(": ");
      appendJsonString(out, value);
    }
    out.append(first ? "}" : "\n  }");
  }
  out.append(jar.empty() ? "]\n" : "\n]\n");
  return out;
}

struct Options {
  std::string freetext = "description";
  bool json = false;
  std::optional<std::string> file;
};

std::optional<Options> parseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--freetext" && i + 1 < argc) {
      options.freetext = argv[++i];
    } else if (arg.starts_with("--freetext=")) {
      options.freetext = arg.substr(std::string_view("--freetext=").size());
    } else if ((arg.starts_with("-") && arg != "-") || options.file) {
      return std::nullopt;
    } else {
      options.file = std::string(arg);
    }
  }
  if (options.file == "-") options.file.reset();
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parseArguments(argc, argv);
  if (!options) {
    std::cerr << usage;
    return 2;
  }
  recordjar::Jar jar;
  if (options->file) {
    const std::string& path = *options->file;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      std::cerr << "jarfmt: cannot read " << path << ": " << std::strerror(EISDIR) << "\n";
      return 2;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
      std::cerr << "jarfmt: cannot read " << path << ": " << std::strerror(errno) << "\n";
      return 2;
    }
    jar = recordjar::Read(in, options->freetext);
  } else {
    jar = recordjar::Read(std::cin, options->freetext);
  }
  if (options->json) {
    std::cout << toJson(jar);
  } else {
    recordjar::Write(jar, std::cout, options->freetext);
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
