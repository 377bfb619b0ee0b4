/*
 * Gathers waits in one table keyed by the kind of wait and its call stack, and turns that table
 * into a text report. The function record is installed as threads::blockRecorder; it captures the
 * stack of the thread it runs on and adds the wait to the shared samples object. WaitsReport
 * copies the table under its lock and does the slow work, sorting, naming addresses and
 * formatting, on the copy. Stopping only lowers a flag, so the samples stay until the next start
 * empties them.
 */
#include "cmd/diagnostics/blockprof.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "threads/blocking.h"
#include "threads/mutex.h"

namespace cmd::diagnostics {

namespace {

// Deep enough to reach the command that waited; kept small, as recording runs on the thread
// that has just waited.
constexpr int maxFrames = 24;
// Call stacks are few (one for each way into a wait); past this many something is off, and
// further ones are only counted.
constexpr std::size_t maxEntries = 4096;

// Two waits share an entry only when the site text and every return address are equal; the
// defaulted comparison gives the map both its order and that equality. The site is a view, not a
// copy, so the characters it points to must outlive the table.
struct key {
  std::string_view site;
  std::vector<void*> frames;
  auto operator<=>(const key&) const = default;
};

struct waits {
  std::uint64_t count = 0;
  std::chrono::nanoseconds total{0};
  std::chrono::nanoseconds longest{0};
};

class samples {
 public:
  void Reset() {
    const threads::MutexLock lock(mu_);
    entries_.clear();
    discarded_ = 0;
    started_ = std::chrono::steady_clock::now();
  }

  void Add(key k, std::chrono::nanoseconds waited) {
    const threads::MutexLock lock(mu_);
    auto it = entries_.find(k);
    if (it == entries_.end()) {
      // The limit holds back new stacks only. With 4096 entries filed, a wait from a known stack
      // still adds to its entry, while one from a new stack just raises discarded_.
      if (entries_.size() >= maxEntries) {
        ++discarded_;
        return;
      }
      it = entries_.emplace(std::move(k), waits{}).first;
    }
    ++it->second.count;
    it->second.total += waited;
    it->second.longest = std::max(it->second.longest, waited);
  }

  struct snapshot {
    std::vector<std::pair<key, waits>> entries;
    std::uint64_t discarded = 0;
    std::chrono::steady_clock::duration over{};
  };
  // Copies everything in one hold of the lock, so the entries, the discard count and the time span
  // belong together, and threads that record wait only for the copy.
  snapshot Take() {
    snapshot s;
    const threads::MutexLock lock(mu_);
    // The map's keys are const; the copied pairs are not, which lets WaitsReport sort them in
    // place.
    s.entries.assign(entries_.begin(), entries_.end());
    s.discarded = discarded_;
    s.over = std::chrono::steady_clock::now() - started_;
    return s;
  }

 private:
  threads::Mutex mu_;
  std::map<key, waits> entries_ GUARDED_BY(mu_);
  std::uint64_t discarded_ GUARDED_BY(mu_) = 0;
  std::chrono::steady_clock::time_point started_ GUARDED_BY(mu_){};
};

samples& recorded() {
  // Never destroyed: a thread may still finish a wait while the process exits.
  static auto* s = new samples;
  return *s;
}

void record(const char* site, std::chrono::nanoseconds waited) {
  void* frames[maxFrames + 1];
  // The array has one slot more than maxFrames because this function's own frame takes the first.
  // With 25 frames returned, frames 1 to 24 are kept; with none returned, std::min makes both ends
  // of the range equal, so the stack is empty instead of reversed.
  const int n = ::backtrace(frames, maxFrames + 1);
  // The first frame is this function.
  key k{site, std::vector<void*>(frames + std::min(n, 1), frames + n)};
  recorded().Add(std::move(k), waited);
}

// Names code addresses: functions of the program itself from its symbol table (which holds
// the static functions too), those of shared libraries from their exported symbols.
class symbolizer {
 public:
  symbolizer() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* self) {
          // The program itself comes first, with an empty name.
          static_cast<symbolizer*>(self)->bias_ = info->dlpi_addr;
          // A non-zero answer ends the iteration, so the objects after the first never overwrite
          // bias_.
          return 1;
        },
        this);
    // Must come after bias_ is set, as it is added to the address of each symbol read.
    readProgramSymbols();
  }

  // "function  (module+0xoffset)" for a return address.
  std::string Name(void* pc) const {
    // A return address may be the first byte after the call's function: name the call.
    const auto at = reinterpret_cast<std::uintptr_t>(pc) - 1;
    std::string where = "?";
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(at), &info) != 0 && info.dli_fname != nullptr) {
      const std::string_view file = info.dli_fname;
      // Without a slash find_last_of answers npos, and npos + 1 wraps to 0, so the whole name is
      // kept. The offset printed below adds back the 1 taken off for the look-up, so it belongs to
      // the return address itself.
      const std::string_view base = file.substr(file.find_last_of('/') + 1);
      where = fmt::format("{}+{:#x}", base.empty() ? program_ : std::string(base),
                          at + 1 - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
    }
    // The program's own table is asked first because dladdr knows exported symbols only; its
    // answer is the fallback, and the bare module and offset the last resort.
    std::string function = programFunction(at);
    if (function.empty() && info.dli_sname != nullptr) function = info.dli_sname;
    if (function.empty()) return where;
    return demangled(function) + "  (" + where + ")";
  }

 private:
  struct symbol {
    std::uintptr_t start;
    std::uintptr_t size;
    std::string name;
  };

  // Finds the first symbol that starts above the address and steps back one. With a function at
  // 0x100 of size 0x20 and the next at 0x200, 0x11f belongs to the first, while 0x130 falls in the
  // gap and gives an empty name.
  std::string programFunction(std::uintptr_t at) const {
    auto it = std::upper_bound(symbols_.begin(), symbols_.end(), at,
                               [](std::uintptr_t a, const symbol& s) { return a < s.start; });
    if (it == symbols_.begin()) return {};
    --it;
    return at < it->start + it->size ? it->name : std::string();
  }

  // The demangler allocates its answer with malloc, hence std::free as the deleter. A name it
  // cannot demangle comes back unchanged.
  static std::string demangled(const std::string& name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> plain(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && plain != nullptr ? std::string(plain.get()) : name;
  }

  // The function symbols of the running program's own file; none when it cannot be read.
  void readProgramSymbols() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    const auto readAt = [&in](std::uint64_t offset, void* to, std::size_t size) {
      in.seekg(static_cast<std::streamoff>(offset));
      in.read(static_cast<char*>(to), static_cast<std::streamsize>(size));
      return static_cast<bool>(in);
    };
    // Anything but a 64-bit ELF file with section headers of the expected size is left unread;
    // symbols_ is then empty and Name makes do with dladdr.
    Elf64_Ehdr header{};
    if (!readAt(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr)) {
      return;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readAt(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return;
    for (const Elf64_Shdr& table : sections) {
      // In a symbol table section sh_link is the index of the section holding its names, so it is
      // checked before it is used as an index.
      if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size()) continue;
      const Elf64_Shdr& strings = sections[table.sh_link];
      std::vector<Elf64_Sym> entries(table.sh_size / sizeof(Elf64_Sym));
      std::string names(strings.sh_size, '\0');
      if (!readAt(table.sh_offset, entries.data(), entries.size() * sizeof(Elf64_Sym)) ||
          !readAt(strings.sh_offset, names.data(), names.size())) {
        return;
      }
      for (const Elf64_Sym& e : entries) {
        // Symbols without an address, such as functions imported from libraries, are skipped. The
        // name offset must lie inside the string table, since a pointer is formed from it below.
        if (ELF64_ST_TYPE(e.st_info) != STT_FUNC || e.st_value == 0 || e.st_name >= names.size()) {
          continue;
        }
        // The file holds addresses as linked; adding the load bias gives the addresses that appear
        // in a call stack.
        symbols_.push_back({bias_ + e.st_value, e.st_size, std::string(names.c_str() + e.st_name)});
      }
    }
    // The binary search in programFunction relies on this order.
    std::sort(symbols_.begin(), symbols_.end(),
              [](const symbol& a, const symbol& b) { return a.start < b.start; });
    std::ifstream comm("/proc/self/comm");
    // The process name stands in for the module in Name when the dynamic linker gives an empty
    // file name.
    std::getline(comm, program_);
  }

  std::uintptr_t bias_ = 0;
  std::vector<symbol> symbols_;
  std::string program_ = "program";
};

// Rounds to microseconds for the reader: 4211093 ns becomes "0.004211s".
std::string seconds(std::chrono::nanoseconds d) {
  return fmt::format("{:.6f}s", std::chrono::duration<double>(d).count());
}

std::string processMaps() {
  std::ifstream maps("/proc/self/maps");
  std::ostringstream text;
  text << maps.rdbuf();
  return text.str();
}

}  // namespace

// The table is emptied and its clock restarted before the flag goes up, so a fresh recording
// starts from nothing.
void StartRecordingWaits() {
  recorded().Reset();
  threads::blockRecorder.store(&record, std::memory_order_release);
  threads::blockProfiling.store(true, std::memory_order_relaxed);
}

// The recorder pointer stays in place, so a thread that saw the flag just before still has a
// function to call.
void StopRecordingWaits() {
  threads::blockProfiling.store(false, std::memory_order_relaxed);
}

std::string WaitsReport() {
  samples::snapshot s = recorded().Take();
  std::sort(s.entries.begin(), s.entries.end(),
            [](const auto& a, const auto& b) { return a.second.total > b.second.total; });

  std::uint64_t count = 0;
  std::chrono::nanoseconds total{0};
  for (const auto& [k, w] : s.entries) {
    count += w.count;
    total += w.total;
  }
  const auto over = std::chrono::duration_cast<std::chrono::nanoseconds>(s.over);
  // One billion cycles a second makes a cycle one nanosecond, and a period of 1 says that every
  // wait counts as itself. The sample lines can therefore carry plain nanoseconds: "4211093 12 @"
  // is 4211093 ns over 12 waits.
  std::string out = "--- contention\ncycles/second = 1000000000\nsampling period = 1\n";
  out +=
      fmt::format("ms since reset = {}\ndiscarded samples = {}\n",
                  std::chrono::duration_cast<std::chrono::milliseconds>(over).count(), s.discarded);
  out += fmt::format("# Blocking profile: {} waits, {} waited in all, over {}.\n", count,
                     seconds(total), seconds(over));
  out +=
      "# Each entry: the kind of wait, how often and how long, the call stack innermost first;\n"
      "# then the same for pprof, as nanoseconds, waits, @ and the addresses.\n";
  // Built anew for each report, after Take has let the lock go, because it reads the symbol table
  // from disk.
  const symbolizer names;
  for (const auto& [k, w] : s.entries) {
    out += fmt::format("#\n# {}: {} waits, {} in all, longest {}\n", k.site, w.count,
                       seconds(w.total), seconds(w.longest));
    for (void* pc : k.frames) out += "#   " + names.Name(pc) + "\n";
    out += fmt::format("{} {} @", w.total.count(), w.count);
    for (void* pc : k.frames) out += fmt::format(" {}", pc);
    out += "\n";
  }
  // The memory map lets pprof tie the raw addresses to the files loaded there, as load addresses
  // can differ from run to run.
  out += processMaps();
  return out;
}

}  // namespace cmd::diagnostics
