/*
 * Packs named values into one string per record: a field count, a table of sizes and offsets, then
 * the name and value bytes. Lookups binary-search the table, so fields must be in byte order of
 * their names when fromSorted lays them out. Set keeps that order by inserting at the right place
 * and rebuilding the whole string, while the builder gathers fields in arrival order and sorts
 * once in Take.
 */
#include "recordjar/record.h"

#include <algorithm>
#include <cstring>

namespace recordjar {
namespace {

// Past this many fields a record being read is searched through a hash index.
constexpr std::size_t indexThreshold = 16;

// Bounds the name and value bytes together, without the table, so that each size and offset fits
// its 32-bit slot entry.
constexpr std::size_t maxRecordBytes = UINT32_MAX;

}  // namespace

namespace {

constexpr std::size_t countSize = sizeof(std::uint32_t);
constexpr std::size_t slotSize = 3 * sizeof(std::uint32_t);

// Copied out with memcpy, in the native byte order that fromSorted writes, so `at` needs no
// alignment.
std::uint32_t readU32(const std::string& data, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, data.data() + at, sizeof v);
  return v;
}

}  // namespace

Record::Record(std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  for (const auto& [name, value] : fields) Set(name, value);
}

std::size_t Record::size() const {
  return data_.empty() ? 0 : readU32(data_, 0);
}

// Requires i < size(). With A=x and BC=yz the table ends at 28; field 1 has its slot at 16 and
// offset 2, so its name starts at 30 and its value at 32. The views point into data_.
Record::Field Record::fieldAt(std::size_t i) const {
  const std::size_t slot = countSize + i * slotSize;
  const std::size_t base = countSize + size() * slotSize;
  const std::size_t nameSize = readU32(data_, slot);
  const std::size_t valueSize = readU32(data_, slot + 4);
  const std::size_t at = base + readU32(data_, slot + 8);
  const std::string_view bytes(data_);
  return {bytes.substr(at, nameSize), bytes.substr(at + nameSize, valueSize)};
}

std::optional<std::string_view> Record::Get(std::string_view name) const {
  std::size_t low = 0, high = size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const Field f = fieldAt(mid);
    if (f.name == name) return f.value;
    if (f.name < name) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return std::nullopt;
}

std::string_view Record::Value(std::string_view name) const {
  return Get(name).value_or("");
}

// Gives an empty record both for no fields and for too many bytes. Neither order nor duplicates
// are checked here.
Record Record::fromSorted(const std::vector<Field>& fields) {
  std::size_t bytes = 0;
  for (const Field& f : fields) bytes += f.name.size() + f.value.size();
  Record record;
  if (fields.empty() || bytes > maxRecordBytes) return record;
  const std::size_t table = countSize + fields.size() * slotSize;
  record.data_.resize(table + bytes);
  char* out = record.data_.data();
  const auto put = [&out](std::size_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    std::memcpy(out, &u, sizeof u);
    out += sizeof u;
  };
  put(fields.size());
  std::size_t at = 0;
  for (const Field& f : fields) {
    put(f.name.size());
    put(f.value.size());
    put(at);
    at += f.name.size() + f.value.size();
  }
  for (const Field& f : fields) {
    std::memcpy(out, f.name.data(), f.name.size());
    out += f.name.size();
    std::memcpy(out, f.value.data(), f.value.size());
    out += f.value.size();
  }
  return record;
}

void Record::Set(std::string_view name, std::string_view value) {
  std::vector<Field> fields(begin(), end());
  const auto it = std::lower_bound(fields.begin(), fields.end(), name,
                                   [](const Field& f, std::string_view n) { return f.name < n; });
  if (it != fields.end() && it->name == name) {
    it->value = value;
  } else {
    fields.insert(it, Field{name, value});
  }
  // The views point into data_ (and maybe `name` and `value` too) until it is replaced.
  Record rebuilt = fromSorted(fields);
  // At least one field was passed, so empty means the size limit was exceeded; the record then
  // stays as it was.
  if (!rebuilt.empty()) data_ = std::move(rebuilt.data_);
}

std::size_t RecordBuilder::indexOf(std::string_view name) const {
  if (!index_.empty()) {
    const auto it = index_.find(std::string(name));
    return it == index_.end() ? used_ : it->second;
  }
  for (std::size_t i = 0; i < used_; ++i) {
    const std::string& n = pending_[i].name;
    // Most names differ in length or first letter; only the rest needs a memcmp.
    if (n.size() == name.size() && (n.empty() || n[0] == name[0]) && n == name) return i;
  }
  return used_;
}

// An existing value comes back with its content, a new one empty. Slots left over from an earlier
// record are reused.
std::string& RecordBuilder::Open(std::string_view name, bool& existed) {
  const std::size_t i = indexOf(name);
  existed = i < used_;
  if (existed) return pending_[i].value;
  if (used_ == pending_.size()) pending_.emplace_back();
  Pending& p = pending_[used_];
  p.name.assign(name);
  p.value.clear();
  ++used_;
  if (used_ > indexThreshold) {
    if (index_.empty()) {
      // The 17th field indexes all 17 names at once; later ones add only themselves.
      for (std::size_t j = 0; j < used_; ++j) index_.emplace(pending_[j].name, j);
    } else {
      index_.emplace(p.name, used_ - 1);
    }
  }
  return p.value;
}

Record RecordBuilder::Take() {
  std::vector<Record::Field>& fields = sorted_;
  fields.clear();
  std::size_t room = maxRecordBytes;
  for (std::size_t i = 0; i < used_; ++i) {
    const Pending& p = pending_[i];
    // A record past 4 GiB keeps what fits; such a file is damaged or hostile anyway.
    if (p.name.size() > room) break;
    // Cutting the value to the remaining room keeps the total within what fromSorted accepts.
    const std::string_view value =
        std::string_view(p.value).substr(0, std::min(p.value.size(), room - p.name.size()));
    room -= p.name.size() + value.size();
    fields.push_back({p.name, value});
  }
  std::sort(fields.begin(), fields.end(), [](const Record::Field& a, const Record::Field& b) {
    // Names mostly differ in their first letter; decide those without a memcmp.
    if (!a.name.empty() && !b.name.empty() && a.name[0] != b.name[0]) {
      // Compared as unsigned, as string_view does; signed char would put non-ASCII names where
      // Get's search misses them.
      return static_cast<unsigned char>(a.name[0]) < static_cast<unsigned char>(b.name[0]);
    }
    return a.name < b.name;
  });
  Record record = Record::fromSorted(fields);
  Clear();
  return record;
}

void RecordBuilder::Clear() {
  used_ = 0;
  index_.clear();
}

}  // namespace recordjar
