// The compressor of a connection's output: what it costs while it runs, nothing once it has
// ended, and a stream that zlib reads back whole.

#include "comms/deflate.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace comms {
namespace {

TEST(DeflateTest, AStreamCostsLittleAndOnlyWhileItRuns) {
  Deflate d;
  EXPECT_EQ(d.Memory(), 0U);
  ASSERT_TRUE(d.Start());
  const std::size_t running = d.Memory();
  EXPECT_GT(running, 0U);
  EXPECT_LT(running, 64U * 1024);
  RecordProperty("deflate_bytes", static_cast<int>(running));
  std::string out;
  ASSERT_TRUE(d.Pack(std::string(100000, 'a') + "end", out));
  ASSERT_TRUE(d.Finish(out));
  EXPECT_FALSE(d.Active());
  EXPECT_EQ(d.Memory(), 0U);
  std::string back(100003, '\0');
  uLongf size = back.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &size,
                       reinterpret_cast<const Bytef*>(out.data()), out.size()),
            Z_OK);
  EXPECT_EQ(back, std::string(100000, 'a') + "end");
}

}  // namespace
}  // namespace comms
