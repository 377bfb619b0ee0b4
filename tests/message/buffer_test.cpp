/*
 * Checks the exact bytes a message buffer produces and the process-wide pool that recycles
 * buffers. Messages go in through Send, its coloured forms, Append and SendAt, and Deliver writes
 * the joined text to each writer and empties the buffer. FakeWriter keeps each write as a string
 * of its own, so the tests can tell one write from two and an empty write from none. The pool
 * tests follow buffers with weak pointers to see which were kept and which destroyed, and their
 * fixture empties the pool around each test because its state is shared.
 */
#include "message/buffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "attr/player.h"
#include "config/config.h"
#include "config/testing.h"
#include "message/fake_writer.h"
#include "support/log_capture.h"

namespace message {
namespace {

using fakes::FakeWriter;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One way of filling a buffer and what must come out. An empty `written` string and nullopt are
// different results: an actor with nothing to read still gets a write of zero bytes, which is what
// brings the prompt, while an observer gets no write.
struct DeliverCase {
  std::string label;
  bool omitLF;  // the actor's buffer has it, an observer's not
  std::function<void(Buffer&)> write;
  // Counts messages, not bytes or calls: an Append that continues a line adds nothing to it.
  int count;                           // Len() before delivery
  std::optional<std::string> written;  // nullopt: nothing is written at all
};

class DeliverTest : public ::testing::TestWithParam<DeliverCase> {};

TEST_P(DeliverTest, WritesExactBytes) {
  const DeliverCase& c = GetParam();
  Buffer b;
  // Set before anything is written, because an observer's leading line feed is already part of
  // Text() ahead of delivery.
  b.OmitLF(c.omitLF);
  c.write(b);
  EXPECT_EQ(b.Len(), c.count);
  FakeWriter w;
  b.Deliver(w);
  if (c.written.has_value()) {
    EXPECT_THAT(w.writes, ElementsAre(*c.written));
  } else {
    EXPECT_THAT(w.writes, IsEmpty());
  }
  // Delivery empties the buffer even when nothing was written.
  EXPECT_EQ(b.Len(), 0);
  EXPECT_EQ(b.Text(), "");
}

// Messages are parted by line feeds and delivery adds the closing one. Delivery also puts a reset
// code in front when the text does not open with a colour, looking past an observer's leading line
// feed. So a plain "T" is "\nT" in an observer's buffer and goes out as "\033[0m\nT\n", while an
// info message needs no reset.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeliverTest,
    ::testing::Values(
        DeliverCase{"ActorGood", true, [](Buffer& b) { b.SendGood("T"); }, 1, "\033[32mT\n"},
        DeliverCase{"ActorBad", true, [](Buffer& b) { b.SendBad("T"); }, 1, "\033[31mT\n"},
        DeliverCase{"ActorPlainThenInfo", true,
                    [](Buffer& b) {
                      b.Send("T1");
                      b.SendInfo("T2");
                    },
                    2, "\033[0mT1\n\033[33mT2\n"},
        DeliverCase{"ObserverInfo", false, [](Buffer& b) { b.SendInfo("T"); }, 1, "\n\033[33mT\n"},
        DeliverCase{"ObserverGood", false, [](Buffer& b) { b.SendGood("T"); }, 1, "\n\033[32mT\n"},
        // A line feed followed by plain text is not a colour at the start.
        DeliverCase{"ObserverPlain", false, [](Buffer& b) { b.Send("T"); }, 1, "\033[0m\nT\n"},
        DeliverCase{"ObserverInfoThenPlain", false,
                    [](Buffer& b) {
                      // The reset is only for the start of the text. The plain B after a coloured
                      // A gets no code of its own, so it stays in A's colour.
                      b.SendInfo("A");
                      b.Send("B");
                    },
                    2, "\n\033[33mA\nB\n"},
        DeliverCase{"PiecesJoinedWithNothing", true,
                    [](Buffer& b) { b.Send("a", std::string("b"), std::string_view("c")); }, 1,
                    "\033[0mabc\n"},
        DeliverCase{"ActorEmptyIsZeroBytes", true, [](Buffer&) {}, 0, ""},
        DeliverCase{"ObserverEmptyNotWritten", false, [](Buffer&) {}, 0, std::nullopt},
        // An empty message still counts and still ends a line.
        DeliverCase{"ActorEmptyMessage", true, [](Buffer& b) { b.Send(""); }, 1, "\n"},
        DeliverCase{"AppendToEmptyObserver", false, [](Buffer& b) { b.Append("x"); }, 1,
                    "\033[0m\nx\n"},
        DeliverCase{"AppendToEmptyActor", true, [](Buffer& b) { b.Append("x"); }, 1, "\033[0mx\n"},
        DeliverCase{"AppendContinuesLine", true,
                    [](Buffer& b) {
                      // Append puts one space between the line and its own text, but joins its
                      // pieces with nothing: "You see", then " ", then "a " and "lamp".
                      b.SendInfo("You see");
                      b.Append("a ", "lamp");
                    },
                    1, "\033[33mYou see a lamp\n"},
        DeliverCase{"AppendAfterLineFeedNoSpace", true,
                    [](Buffer& b) {
                      // The text already ends in a line feed, so no space is added, and the count
                      // stays at 1.
                      b.Send("line\n");
                      b.Append("more");
                    },
                    1, "\033[0mline\nmore\n"},
        DeliverCase{"AppendThenSendNewLine", false,
                    [](Buffer& b) {
                      // The first Append finds an empty buffer and starts a message, the second
                      // continues it, and SendBad starts another, which makes two messages from
                      // three calls.
                      b.Append("a");
                      b.Append("b");
                      b.SendBad("c");
                    },
                    2, "\033[0m\na b\n\033[31mc\n"},
        DeliverCase{"SilentObserverNotWritten", false,
                    [](Buffer& b) {
                      // Silence drops all forms of writing, so the buffer stays empty and the
                      // observer is not written to.
                      b.Silent(true);
                      b.SendInfo("x");
                      b.Append("y");
                      b.Send("z");
                    },
                    0, std::nullopt},
        DeliverCase{"SilentActorStillPrompts", true,
                    [](Buffer& b) {
                      b.Silent(true);
                      b.SendGood("x");
                    },
                    0, ""},
        DeliverCase{"SilentForAWhile", true,
                    [](Buffer& b) {
                      // B and C leave no trace, not even a space or a line feed, so D continues
                      // A's line as "A D".
                      b.Send("A");
                      b.Silent(true);
                      b.SendBad("B");
                      b.Append("C");
                      b.Silent(false);
                      b.Append("D");
                    },
                    1, "\033[0mA D\n"}),
    [](const ::testing::TestParamInfo<DeliverCase>& p) { return p.param.label; });

// Each setter returns the value it replaced, so a caller can put it back. Setting true twice gives
// false and then true, which tells the old value apart from a report that something changed.
TEST(BufferTest, FlagsReturnPreviousValue) {
  Buffer b;
  EXPECT_FALSE(b.OmitLF(true));
  EXPECT_TRUE(b.OmitLF(true));
  EXPECT_TRUE(b.OmitLF(false));
  EXPECT_FALSE(b.Silent(true));
  EXPECT_TRUE(b.Silent(false));
  EXPECT_FALSE(b.Silent(false));
}

TEST(BufferTest, DeliverWritesWholeTextOnceToEachWriterAndEmpties) {
  Buffer b;
  b.OmitLF(true);
  b.SendInfo(std::string(500, 'x'));
  b.Send("second");
  // Taken before delivery, to check that emptying the buffer does not give up its storage.
  std::size_t capacity = b.Capacity();
  std::string expected = "\033[33m" + std::string(500, 'x') + "\nsecond\n";

  FakeWriter first;
  // Placed in the middle so that the writer after it shows whether a failure ends the round. It
  // records the attempted text before failing, so its writes can be compared too.
  FakeWriter broken(/*fail=*/true);
  FakeWriter last;
  b.Deliver(first, broken, last);
  EXPECT_THAT(first.writes, ElementsAre(expected));
  EXPECT_THAT(broken.writes, ElementsAre(expected));
  EXPECT_THAT(last.writes, ElementsAre(expected));  // an earlier failure stops nobody

  EXPECT_EQ(b.Len(), 0);
  EXPECT_EQ(b.Text(), "");
  EXPECT_GE(b.Capacity(), capacity);
  // omitLF stayed: the next command's prompt still comes even with nothing to say.
  b.Deliver(first);
  EXPECT_THAT(first.writes, ElementsAre(expected, ""));
  // The next message starts the text afresh, not after the delivered one.
  b.SendGood("again");
  b.Deliver(first);
  EXPECT_EQ(first.writes.back(), "\033[32magain\n");
}

// Going silent affects later messages only, and delivery does not end it. The second delivery
// finds an observer's empty buffer and writes nothing, which is why one write is expected from two
// deliveries.
TEST(BufferTest, SilentModeSurvivesDelivery) {
  Buffer b;
  b.SendInfo("before");
  b.Silent(true);
  FakeWriter w;
  b.Deliver(w);  // what was written before going silent still goes out
  b.SendInfo("muted");
  b.Deliver(w);
  EXPECT_THAT(w.writes, ElementsAre("\n\033[33mbefore\n"));
  EXPECT_TRUE(b.Silent(false));
}

TEST(BufferTest, DeliverToRangeSkipsNull) {
  Buffer b;
  b.SendInfo("hi");
  FakeWriter a;
  FakeWriter c;
  // A null entry in the range is skipped, and the writer after it still gets the same bytes as the
  // one before it.
  std::vector<has::Writer*> writers{&a, nullptr, &c};
  b.DeliverTo(writers);
  EXPECT_THAT(a.writes, ElementsAre("\n\033[33mhi\n"));
  EXPECT_THAT(c.writes, ElementsAre("\n\033[33mhi\n"));
  EXPECT_EQ(b.Len(), 0);
}

TEST(BufferTest, DeliversToPlayerWithItsPrompt) {
  const auto w = std::make_shared<FakeWriter>();
  attr::Player player(w);
  Buffer b;
  b.OmitLF(true);
  b.SendGood("Done.");
  b.Deliver(player);
  // One write shows that the message and the prompt go out together. Only the start is compared,
  // because what follows is the player's prompt.
  ASSERT_EQ(w->writes.size(), 1u);
  EXPECT_TRUE(w->writes[0].starts_with("\033[32mDone.\n")) << w->writes[0];
}

// The free functions accept a null buffer: writing does nothing, Len is 0, the flags read as
// false, and Deliver does not touch the writer.
TEST(BufferTest, FreeFormsIgnoreNull) {
  Buffer* none = nullptr;
  Send(none, "a");
  SendBad(none, "a");
  SendGood(none, "a");
  SendInfo(none, "a");
  Append(none, "a");
  EXPECT_EQ(Len(none), 0);
  EXPECT_FALSE(OmitLF(none, true));
  EXPECT_FALSE(Silent(none, true));
  FakeWriter w;
  Deliver(none, w);
  EXPECT_THAT(w.writes, IsEmpty());

  // On a real buffer they act like the members: "a" and "b" join into one message and Append adds
  // " c".
  Buffer b;
  SendInfo(&b, "a", "b");
  Append(&b, "c");
  EXPECT_EQ(Len(&b), 1);
  Deliver(&b, w);
  EXPECT_THAT(w.writes, ElementsAre("\n\033[33mab c\n"));
}

// A message sent at a mark reads as if it had been sent when the mark was taken.
TEST(BufferTest, SendAtPutsTheMessageWhereTheMarkWasTaken) {
  // `text` is compared with Text() before delivery, so it has neither the closing line feed nor a
  // leading reset code.
  struct sendAt {
    std::string label;
    bool omitLF;
    std::function<void(Buffer&)> write;
    std::string text;
    int count;
  };
  // Sends "S" in the good colour at the given mark; the cases differ in when the mark was taken
  // and in what happened after that.
  const auto saved = [](Buffer& b, const Buffer::Mark& m) { b.SendAt(m, colorGood, "S"); };
  for (const sendAt& c : {
           sendAt{"alone", true, [&](Buffer& b) { saved(b, b.Here()); }, "\033[32mS", 1},
           sendAt{"first of two", true,
                  [&](Buffer& b) {
                    // A mark on an empty buffer puts S ahead of A, and the line feed that parts
                    // them goes after S.
                    const Buffer::Mark m = b.Here();
                    b.Send("A");
                    saved(b, m);
                  },
                  "\033[32mS\nA", 2},
           sendAt{"between", true,
                  [&](Buffer& b) {
                    // The mark stands after B, so S lands between the two and each message keeps
                    // its own line and colour.
                    b.Send("B");
                    const Buffer::Mark m = b.Here();
                    b.SendInfo("A");
                    saved(b, m);
                  },
                  "B\n\033[32mS\n\033[33mA", 3},
           sendAt{"last", true,
                  [&](Buffer& b) {
                    b.Send("B");
                    saved(b, b.Here());
                  },
                  "B\n\033[32mS", 2},
           sendAt{"an observer's first", false,
                  [&](Buffer& b) {
                    // The observer's leading line feed stays at the very front, so S goes in after
                    // it and the text does not start with two.
                    const Buffer::Mark m = b.Here();
                    b.Send("A");
                    saved(b, m);
                  },
                  "\n\033[32mS\nA", 2},
           sendAt{"an observer's last", false,
                  [&](Buffer& b) {
                    b.Send("B");
                    saved(b, b.Here());
                  },
                  "\nB\n\033[32mS", 2},
           sendAt{"two marks, the later first", true,
                  [&](Buffer& b) {
                    b.Send("A");
                    const Buffer::Mark first = b.Here();
                    b.Send("B");
                    const Buffer::Mark second = b.Here();
                    b.Send("C");
                    // Inserting at the later mark leaves the text before it in place, so the
                    // earlier mark still points to the end of A when X goes in.
                    b.SendAt(second, colorBad, "Y");
                    b.SendAt(first, colorGood, "X");
                  },
                  "A\n\033[32mX\nB\n\033[31mY\nC", 5},
           sendAt{"taken while silent", true,
                  [&](Buffer& b) {
                    b.Send("A");
                    b.Silent(true);
                    // The mark remembers that the buffer was silent when it was taken, so S is
                    // dropped although the buffer is no longer silent by then.
                    const Buffer::Mark m = b.Here();
                    b.Silent(false);
                    saved(b, m);
                  },
                  "A", 1},
           // The silence of a nested command is over by the time the report is known.
           sendAt{"silent since", true,
                  [&](Buffer& b) {
                    const Buffer::Mark m = b.Here();
                    // The reverse of the case above: what counts is the state at the mark, so S
                    // goes in even though the buffer is silent now.
                    b.Silent(true);
                    saved(b, m);
                  },
                  "\033[32mS", 1},
           sendAt{"taken before a delivery", true,
                  [&](Buffer& b) {
                    b.Send("A");
                    // Delivery takes away the text the mark pointed into. A message sent at such a
                    // mark is dropped and does not start a new text.
                    const Buffer::Mark m = b.Here();
                    FakeWriter w;
                    b.Deliver(w);
                    saved(b, m);
                  },
                  "", 0},
       }) {
    Buffer b;
    b.OmitLF(c.omitLF);
    c.write(b);
    EXPECT_EQ(b.Text(), c.text) << c.label;
    EXPECT_EQ(b.Len(), c.count) << c.label;
  }
}

// The free list is process-wide: each test starts and ends with it empty.
class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPoolCapacity(0); }
  void TearDown() override {
    SetPoolCapacity(0);
    // Needed for the test that changes MaxPlayers.
    config::ResetDefaults();
  }
};

// The table fits four buffers for each full 128 players, times the processors: 256 players on 3
// processors give 2 * 4 * 3 = 24. Part steps are dropped, so 255 counts as 128 and 127 as nothing,
// and zero or negative input gives 0.
TEST_F(PoolTest, CapacityFormula) {
  struct Case {
    long long maxPlayers;
    unsigned processors;
    std::size_t capacity;
  } cases[] = {
      {1024, 1, 32}, {1024, 8, 256}, {128, 1, 4},   {255, 1, 4},  {256, 3, 24},
      {127, 16, 0},  {0, 4, 0},      {-1024, 4, 0}, {1024, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CapacityFor(c.maxPlayers, c.processors), c.capacity)
        << c.maxPlayers << " players, " << c.processors << " processors";
  }
  // The product would not fit in the result type, so the capacity stops at the largest value
  // instead of wrapping round to a small one.
  EXPECT_EQ(CapacityFor(std::numeric_limits<long long>::max(), 1u << 20),
            std::numeric_limits<std::size_t>::max());
}

TEST_F(PoolTest, InitLogsCapacityFromSettings) {
  // Read from the machine, since the expected capacity depends on it; 32 for each processor is
  // what the table above gives for 1024 players.
  unsigned processors = UsableProcessors();
  EXPECT_GE(processors, 1u);
  {
    testing_support::LogCapture log;
    EXPECT_EQ(InitPool(), 32u * processors);
    EXPECT_LOG(log, "Allocated pool for " + std::to_string(32u * processors) + " buffers");
    EXPECT_EQ(PoolCapacity(), 32u * processors);
  }
  {
    // Fewer than 128 players give 0 on any number of processors. That is a valid setting, and it
    // is logged like any other.
    config::Server.MaxPlayers = 100;
    testing_support::LogCapture log;
    EXPECT_EQ(InitPool(), 0u);
    EXPECT_LOG(log, "Allocated pool for 0 buffers");
    EXPECT_EQ(PoolCapacity(), 0u);
  }
}

TEST_F(PoolTest, AcquiredBufferIsAlwaysEmpty) {
  SetPoolCapacity(4);
  BufferPtr b = AcquireBuffer();
  // Changes both flags and the text, so that a piece of state the pool forgets to reset shows up
  // in the checks below.
  b->OmitLF(true);
  b->SendInfo(std::string(1000, 'x'));
  b->Silent(true);
  Buffer* raw = b.get();
  std::size_t capacity = b->Capacity();
  ReleaseBuffer(std::move(b));
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(PoolSize(), 1u);

  BufferPtr again = AcquireBuffer();
  // The addresses must match, or the checks that follow would only look at a new buffer.
  ASSERT_EQ(again.get(), raw);  // recycled, with its storage
  EXPECT_EQ(again->Len(), 0);
  EXPECT_EQ(again->Text(), "");
  EXPECT_GE(again->Capacity(), capacity);
  // Each call returns the value from before it, so false here means the flag was cleared on the
  // way through the pool.
  EXPECT_FALSE(again->OmitLF(false));
  EXPECT_FALSE(again->Silent(false));
  EXPECT_EQ(PoolSize(), 0u);
}

TEST_F(PoolTest, ZeroCapacityDropsEveryRelease) {
  // The fixture has set the capacity to 0, so nothing can be kept, and the weak pointer shows that
  // the release destroyed the buffer.
  BufferPtr b = AcquireBuffer();
  std::weak_ptr<Buffer> watch = b;
  ReleaseBuffer(std::move(b));
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(PoolSize(), 0u);
  // An empty pool is no obstacle to acquiring: a new buffer is made.
  BufferPtr fresh = AcquireBuffer();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Len(), 0);
}

TEST_F(PoolTest, FullPoolDropsAndShrinkingDropsSurplus) {
  SetPoolCapacity(2);
  std::vector<std::weak_ptr<Buffer>> watch;
  // Each round gives its buffer back before the next one asks, so the same buffer is reused and
  // the pool does not grow to 2.
  for (int i = 0; i < 3; ++i) {
    BufferPtr b = AcquireBuffer();
    watch.push_back(b);
    ReleaseBuffer(std::move(b));
  }
  EXPECT_EQ(PoolSize(), 1u);  // one buffer went round three times

  // Holding three at once takes the one free buffer and two new ones. Releasing them into a pool
  // of two destroys one.
  std::vector<BufferPtr> held{AcquireBuffer(), AcquireBuffer(), AcquireBuffer()};
  std::vector<std::weak_ptr<Buffer>> kept(held.begin(), held.end());
  for (BufferPtr& b : held) ReleaseBuffer(std::move(b));
  EXPECT_EQ(PoolSize(), 2u);
  EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](auto& w) { return w.expired(); }), 1);

  // Lowering the capacity takes effect at once on buffers already free: one of the two goes, which
  // makes two expired in all.
  SetPoolCapacity(1);
  EXPECT_EQ(PoolSize(), 1u);
  EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](auto& w) { return w.expired(); }), 2);
}

TEST_F(PoolTest, ReleaseIgnoresNullAndStillSharedBuffers) {
  SetPoolCapacity(4);
  ReleaseBuffer(nullptr);
  EXPECT_EQ(PoolSize(), 0u);

  BufferPtr b = AcquireBuffer();
  BufferPtr stray = b;  // e.g. a filtered map kept past the end of its command
  b->SendInfo("mine");
  // Another owner remains, so the release gives up only its own reference. Pooling the buffer
  // would empty it and hand it to someone else while `stray` still uses it.
  ReleaseBuffer(std::move(b));
  EXPECT_EQ(PoolSize(), 0u);
  EXPECT_EQ(stray->Text(), "\n\033[33mmine");  // not emptied under its holder's feet
  BufferPtr other = AcquireBuffer();
  EXPECT_NE(other, stray);
}

TEST_F(PoolTest, ConcurrentAcquireAndRelease) {
  SetPoolCapacity(6);  // fewer than the threads hold at once: both drop and reuse happen
  constexpr int threads = 8;
  constexpr int rounds = 5000;
  // Workers only count what they find wrong; the test checks the sum once they have all been
  // joined.
  std::atomic<int> dirty{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([t, &dirty] {
      std::string mine = "thread " + std::to_string(t);
      for (int i = 0; i < rounds; ++i) {
        BufferPtr a = AcquireBuffer();
        BufferPtr b = AcquireBuffer();
        if (a->Len() != 0 || !a->Text().empty() || b->Len() != 0 || !b->Text().empty()) {
          ++dirty;
        }
        // Without this the text would begin with an observer's line feed and would not equal
        // `mine`.
        a->OmitLF(true);
        a->Send(mine);
        // A silence left over from an earlier round would make a later Send drop its text, and the
        // comparison below would notice.
        b->Silent(true);
        // Another thread holding the same buffer would show in the text (and to TSan).
        if (a->Text() != mine) ++dirty;
        ReleaseBuffer(std::move(b));
        ReleaseBuffer(std::move(a));
      }
    });
  }
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(dirty.load(), 0);
  // The eight threads held up to 16 buffers at once, but no more than the capacity may remain
  // free.
  EXPECT_LE(PoolSize(), 6u);
}

TEST_F(PoolTest, ThreadCachesCountAgainstTheCapacityAndReturnAtThreadEnd) {
  SetPoolCapacity(8);  // this thread leases four slots; four are left for the rest
  std::vector<std::weak_ptr<Buffer>> watch;
  std::thread worker([&] {
    // All six are held together before the first release, so they are six different buffers.
    std::vector<BufferPtr> held(6);
    for (BufferPtr& b : held) b = AcquireBuffer();
    // Weak pointers do not count as owners, so the releases below still see each buffer as
    // unshared.
    watch.assign(held.begin(), held.end());
    for (BufferPtr& b : held) ReleaseBuffer(std::move(b));
  });
  // The thread has to end before the checks: its cache is given back only then, and `watch` can be
  // read here without a race.
  worker.join();
  // The worker's cache took four and the shared list had no room left for the other two;
  // when the worker ended its lease went back, and its four buffers with it.
  EXPECT_EQ(std::count_if(watch.begin(), watch.end(), [](auto& w) { return w.expired(); }), 2);
  EXPECT_EQ(PoolSize(), 4u);
  // Taking four brings the pool to 0, so the buffers the worker left behind can be used by this
  // thread.
  std::vector<BufferPtr> again{AcquireBuffer(), AcquireBuffer(), AcquireBuffer(), AcquireBuffer()};
  EXPECT_EQ(PoolSize(), 0u);
}

}  // namespace
}  // namespace message
