// Capability lookups on Things, alone and from many threads at once, and the cost of making
// and freeing a Thing.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "attr/thing.h"

namespace {

// Running totals for the whole program, across all threads. Frees are not subtracted, so only the
// difference between two readings means anything. Relaxed order is enough, as no other data is
// published through them.
std::atomic<std::size_t> allocatedBytes{0};
std::atomic<std::size_t> allocations{0};

}  // namespace

// Counts what is allocated, so the bytes a Thing takes can be reported. The replaced
// operators pair malloc with free, which g++ cannot see through once it inlines them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Replaces the global operator for the whole program, the benchmark library included. Sizes are
// those requested, without malloc's own overhead. Over-aligned types use a different operator and
// are not counted.
void* operator new(std::size_t size) {
  allocatedBytes.fetch_add(size, std::memory_order_relaxed);
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be taken for exhausted memory, so a request for nothing
  // asks for one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
// The compiler may pick the sized or the unsized form, so both must hand the block back to free,
// matching malloc above.
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

// A kind for each capability the benchmark uses; only its capability matters.
template <has::Capability C>
class Probe : public virtual has::Attribute {
 public:
  static constexpr has::Capability capability = C;
};

template <has::Capability C>
class Plain final : public attr::Kind<Probe<C>> {
 public:
  explicit Plain(bool absent = false) : attr::Kind<Probe<C>>(absent) {}
  static Plain& Absent() {
    // One instance for each capability, made on first use, which is thread-safe even when several
    // benchmark threads arrive together. It is never deleted, so the reference holds until the
    // program ends.
    static auto* absent = new Plain(true);
    return *absent;
  }
  has::AttributePtr Copy() const override { return std::make_shared<Plain>(); }
  text::tree::Node* Dump(text::tree::Node* node) const override { return node; }
  has::MarshaledField Marshal() const override { return {}; }
  has::AttributePtr Unmarshal(std::string_view) const override { return nullptr; }
  std::string_view TypeName() const override { return "Plain"; }
};

using has::Capability;

// Ten attributes, as a well-furnished Thing has; Health is not among them.
attr::ThingPtr tenAttributes() {
  // The order matters to the hit benchmarks: Name is listed first and Writing last. Adding Health
  // here would turn BM_LookupMiss into a hit.
  return attr::Thing::New(
      {std::make_shared<Plain<Capability::Name>>(),
       std::make_shared<Plain<Capability::Description>>(),
       std::make_shared<Plain<Capability::Alias>>(),
       std::make_shared<Plain<Capability::Inventory>>(),
       std::make_shared<Plain<Capability::Locate>>(), std::make_shared<Plain<Capability::Exits>>(),
       std::make_shared<Plain<Capability::Reset>>(), std::make_shared<Plain<Capability::Body>>(),
       std::make_shared<Plain<Capability::Gender>>(),
       std::make_shared<Plain<Capability::Writing>>()});
}

void BM_LookupMiss(benchmark::State& state) {
  // The function runs once in each benchmark thread, so every thread looks in a Thing of its own;
  // the absent value is the object they share.
  const attr::ThingPtr thing = tenAttributes();
  auto& absent = Plain<Capability::Health>::Absent();
  for (auto _ : state)
    benchmark::DoNotOptimize(&thing->FindAttr<Probe<Capability::Health>>(absent));
}

void BM_LookupHitLast(benchmark::State& state) {
  const attr::ThingPtr thing = tenAttributes();
  auto& absent = Plain<Capability::Writing>::Absent();
  for (auto _ : state)
    benchmark::DoNotOptimize(&thing->FindAttr<Probe<Capability::Writing>>(absent));
}

// The machine's own scaling, for comparison: the same scan of ten capability words with no
// Thing and no lock around it.
void BM_ScanWithoutThing(benchmark::State& state) {
  const attr::ThingPtr thing = tenAttributes();
  std::vector<const attr::Attribute*> list;
  for (auto* a : thing->FindAttrs<Probe<Capability::Name>>()) benchmark::DoNotOptimize(a);
  // Ten words, to match the ten attributes of tenAttributes, held separately by each thread.
  std::vector<has::Capabilities> bits(10);
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = has::Bit(static_cast<Capability>(i));
  for (auto _ : state) {
    const has::Capabilities* found = nullptr;
    for (const auto& b : bits) {
      benchmark::DoNotOptimize(b);
      // There is no break on a match, so all ten words are visited whatever they hold.
      // DoNotOptimize on each word keeps the compiler from folding the scan away.
      if ((b & has::Bit(Capability::Health)) != 0) found = &b;
    }
    benchmark::DoNotOptimize(found);
  }
}

void BM_LookupHitFirst(benchmark::State& state) {
  const attr::ThingPtr thing = tenAttributes();
  auto& absent = Plain<Capability::Name>::Absent();
  for (auto _ : state) benchmark::DoNotOptimize(&thing->FindAttr<Probe<Capability::Name>>(absent));
}

// Times making and freeing together, and averages the allocations over the iterations. The figures
// cover the five attributes as well as the Thing: 9000 allocations in 1000 iterations would show
// as 9.
void BM_NewThingAndFree(benchmark::State& state) {
  // Read just before the loop, so that earlier allocations drop out of the difference.
  const std::size_t bytesBefore = allocatedBytes.load();
  const std::size_t allocsBefore = allocations.load();
  for (auto _ : state) {
    attr::ThingPtr thing = attr::Thing::New({std::make_shared<Plain<Capability::Name>>(),
                                             std::make_shared<Plain<Capability::Description>>(),
                                             std::make_shared<Plain<Capability::Alias>>(),
                                             std::make_shared<Plain<Capability::Inventory>>(),
                                             std::make_shared<Plain<Capability::Locate>>()});
    thing->Free();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["bytes_per_thing"] = static_cast<double>(allocatedBytes.load() - bytesBefore) / n;
  state.counters["allocs_per_thing"] = static_cast<double>(allocations.load() - allocsBefore) / n;
}

}  // namespace

// ThreadRange gives 1, 2, 4 and 8 threads, and Threads adds one run with the machine's own count,
// such as 16. Real time is used so that the figures show how throughput scales as threads are
// added.
BENCHMARK(BM_LookupMiss)
    ->ThreadRange(1, 8)
    ->Threads(static_cast<int>(std::thread::hardware_concurrency()))
    ->UseRealTime();
// Keep these thread counts the same as for the lookups, since this is the scaling they are
// compared with.
BENCHMARK(BM_ScanWithoutThing)
    ->ThreadRange(1, 8)
    ->Threads(static_cast<int>(std::thread::hardware_concurrency()))
    ->UseRealTime();
BENCHMARK(BM_LookupHitFirst);
BENCHMARK(BM_LookupHitLast)
    ->ThreadRange(1, 8)
    ->Threads(static_cast<int>(std::thread::hardware_concurrency()))
    ->UseRealTime();
// Left single-threaded: the allocation counters are shared by the program, so threads running side
// by side would count each other's allocations.
BENCHMARK(BM_NewThingAndFree);

BENCHMARK_MAIN();
