#pragma once
// A log-linear histogram of durations in nanoseconds, in the manner of HdrHistogram: exact
// below 2048 ns, above that 1024 buckets for every power of two, so a value is known to within
// 1/1024 of itself (a microsecond at a millisecond). Recording is an index computation and an
// increment into buckets allocated once; each thread keeps its own and they are merged at the
// end.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace loadgen {

class Histogram {
 public:
  static constexpr int linearBits = 11;
  // Values of 2^40 ns (about 18 minutes) and more share the top bucket.
  static constexpr int topExponent = 39;
  static constexpr std::uint64_t linear = std::uint64_t{1} << linearBits;
  static constexpr std::uint64_t half = linear / 2;
  static constexpr std::size_t bucketCount = linear + (topExponent - linearBits + 1) * half;

  Histogram() : counts_(bucketCount, 0) {}

  static std::size_t Index(std::uint64_t value) {
    if (value < linear) return static_cast<std::size_t>(value);
    const int exponent = std::bit_width(value) - 1;
    if (exponent > topExponent) return bucketCount - 1;
    const int shift = exponent - linearBits + 1;
    return static_cast<std::size_t>(linear + static_cast<std::uint64_t>(shift - 1) * half +
                                    ((value >> shift) - half));
  }

  // The smallest value of bucket `index`, and how many values it holds.
  static std::uint64_t Lowest(std::size_t index) {
    if (index < linear) return index;
    const std::uint64_t k = index - linear;
    const std::uint64_t shift = k / half + 1;
    return (k % half + half) << shift;
  }
  static std::uint64_t Width(std::size_t index) {
    if (index < linear) return 1;
    return std::uint64_t{1} << ((index - linear) / half + 1);
  }

  void Record(std::uint64_t value) {
    ++counts_[Index(value)];
    ++count_;
    sum_ += value;
    max_ = std::max(max_, value);
    min_ = std::min(min_, value);
  }

  void Merge(const Histogram& other) {
    for (std::size_t i = 0; i < bucketCount; ++i) counts_[i] += other.counts_[i];
    count_ += other.count_;
    sum_ += other.sum_;
    max_ = std::max(max_, other.max_);
    min_ = std::min(min_, other.min_);
  }

  std::uint64_t Count() const { return count_; }
  std::uint64_t Max() const { return count_ == 0 ? 0 : max_; }
  std::uint64_t Min() const { return count_ == 0 ? 0 : min_; }
  double Mean() const {
    return count_ == 0 ? 0.0 : static_cast<double>(sum_) / static_cast<double>(count_);
  }

  // The value below which the fraction `q` of the recorded values lie: the middle of the
  // bucket that holds the ceil(q * count)-th smallest value, kept within the minimum and
  // maximum seen. 0 when nothing was recorded.
  std::uint64_t Quantile(double q) const {
    if (count_ == 0) return 0;
    const double wanted = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(count_));
    const std::uint64_t rank = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(wanted));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < bucketCount; ++i) {
      seen += counts_[i];
      if (seen >= rank) return std::clamp(Lowest(i) + Width(i) / 2, Min(), Max());
    }
    return Max();
  }

 private:
  std::vector<std::uint64_t> counts_;
  std::uint64_t count_ = 0;
  std::uint64_t sum_ = 0;
  std::uint64_t max_ = 0;
  std::uint64_t min_ = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace loadgen
