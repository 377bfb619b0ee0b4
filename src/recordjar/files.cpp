/*
 * Lists a folder's jar files in sorted order and reads a single file in chunks; a read that fails
 * returns an error text and no partial bytes.
 */
#include "recordjar/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace recordjar {
namespace {

struct fileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};

}  // namespace

std::vector<std::filesystem::path> JarFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::filesystem::path& path = it->path();
    if (!path.filename().string().ends_with(".kvz")) continue;
    // A failed type check skips only this entry, since the increment overwrites error before the
    // loop tests it.
    if (!it->is_regular_file(error)) continue;
    files.push_back(path);
  }
  // Directory iteration has no specified order.
  std::sort(files.begin(), files.end());
  return files;
}

WholeFile ReadWhole(const std::filesystem::path& path, std::size_t limit) {
  WholeFile read;
  std::unique_ptr<std::FILE, fileCloser> f(std::fopen(path.c_str(), "rb"));
  if (f == nullptr) {
    read.error = std::strerror(errno);
    return read;
  }
  char chunk[64 * 1024];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
    // Tested before appending, so bytes never outgrows the limit: with 100000, a first chunk of
    // 65536 fits, then 34464 more still passes and 34465 fails.
    if (read.bytes.size() + n > limit) {
      read.bytes = std::string();
      read.error = "file too large";
      return read;
    }
    read.bytes.append(chunk, n);
  }
  // fread returns 0 both at the end and on failure; only ferror tells them apart.
  if (std::ferror(f.get()) != 0) {
    read.bytes = std::string();
    read.error = std::strerror(errno);
    return read;
  }
  // release() gives up ownership first, so fileCloser cannot close the file twice.
  if (std::fclose(f.release()) != 0) {
    read.bytes = std::string();
    read.closing = true;
    read.error = std::strerror(errno);
    return read;
  }
  read.ok = true;
  return read;
}

}  // namespace recordjar
