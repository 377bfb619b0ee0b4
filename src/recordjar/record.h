#pragma once
// One record of a record jar: field names mapped to raw values.
//
// A Record keeps its names, values and a sorted table of its fields in one byte buffer, so
// that reading a large file costs one allocation a record rather than several a field. Lookups are
// by exact name (the reader upper-cases names); iteration is in ascending byte order of the names.
//
// A record holds at most 4 GiB of names and values; the reader cuts values short beyond
// that rather than fail. Not thread-safe for writing; concurrent reads of an unchanging Record are
// fine. Views returned by lookups and iteration are valid until the Record is next changed.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace recordjar {

class Record {
 public:
  struct Field {
    std::string_view name;
    std::string_view value;
  };

  Record() = default;
  // Fields in any order; a name given twice keeps its last value.
  Record(std::initializer_list<std::pair<std::string_view, std::string_view>> fields);

  bool empty() const { return size() == 0; }
  std::size_t size() const;

  bool contains(std::string_view name) const { return Get(name).has_value(); }
  // The value of `name`, or nothing when the record has no such field.
  std::optional<std::string_view> Get(std::string_view name) const;
  // The value of `name`, or the empty string when the record has no such field.
  std::string_view Value(std::string_view name) const;

  // Sets `name` to `value`, replacing any value it had. Costs a copy of the record: meant
  // for building records to write, not for changing large ones field by field.
  void Set(std::string_view name, std::string_view value);

  class Iterator {
   public:
    using value_type = Field;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Field operator*() const { return record_->fieldAt(index_); }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++index_;
      return old;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    friend class Record;
    Iterator(const Record* record, std::size_t index) : record_(record), index_(index) {}
    const Record* record_ = nullptr;
    std::size_t index_ = 0;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

  // Empties the record and gives its storage back. Assigning an empty record keeps the old
  // buffer (a short string is copied into it), which for a loaded world is tens of MiB.
  void Release() noexcept { std::string().swap(data_); }

  // Same names with the same values.
  bool operator==(const Record& other) const { return data_ == other.data_; }

 private:
  friend class RecordBuilder;

  // Builds the record from fields sorted by name with distinct names.
  static Record fromSorted(const std::vector<Field>& fields);
  Field fieldAt(std::size_t i) const;

  // One allocation holds the whole record: the field count, then a table of (name size,
  // value size, offset) per field sorted by name, then every name and value back to back
  // in the same order. The layout is canonical, so equal records have equal bytes. Sizes
  // are 32 bits wide, which limits a record to 4 GiB.
  std::string data_;
};

// Collects the fields of one record while it is read, then hands it over in one piece.
// Its buffers keep their capacity from record to record, so reading allocates nothing
// per line once it is warm.
class RecordBuilder {
 public:
  // The value of field `name`, created empty when the record has no such field yet;
  // `existed` tells which. The reference stays valid until the next call of Open,
  // Take or Clear.
  std::string& Open(std::string_view name, bool& existed);
  bool empty() const { return used_ == 0; }
  // The finished record; the builder is empty afterwards.
  Record Take();
  void Clear();

 private:
  struct Pending {
    std::string name;
    std::string value;
  };
  // Index of `name` among the used entries, or used_.
  std::size_t indexOf(std::string_view name) const;

  std::vector<Pending> pending_;  // the first used_ entries belong to the record
  std::size_t used_ = 0;
  // Only records with very many fields get an index, so that a hostile file cannot make
  // the search quadratic.
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<Record::Field> sorted_;  // scratch of Take
};

}  // namespace recordjar
