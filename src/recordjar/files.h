#pragma once
// Record-jar files on disk: the ones a data folder holds, and reading one whole.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace recordjar {

// The record-jar files of `dir` (regular files whose names end in ".kvz") in the order of
// their names; none when the directory cannot be read.
std::vector<std::filesystem::path> JarFiles(const std::filesystem::path& dir);

// A file read whole, or why it was not. A file larger than the limit is not read on
// ("file too large"). Closing is checked, as a failed close can mean that what was read is
// not what is on disk: `closing` says the failure was there.
struct WholeFile {
  bool ok = false;
  bool closing = false;
  std::string bytes;
  std::string error;
};
WholeFile ReadWhole(const std::filesystem::path& path, std::size_t limit);

}  // namespace recordjar
