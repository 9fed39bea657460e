#include "device/lock_record.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(LockRecordTest, ARecordReadsBackAsWrittenAndAnythingElseIsNoRecord) {
  const LockHolder holder{"phone", 4321, 1766116420, "0123abcd"};
  const std::optional<LockHolder> read = parseLockRecord(formatLockRecord(holder));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->host, "phone");
  EXPECT_EQ(read->process, 4321);
  EXPECT_EQ(read->since, 1766116420);
  EXPECT_EQ(read->token, "0123abcd");
  EXPECT_EQ(describeLockHolder(read), "host phone, process 4321, since 2025-12-19 03:53:40 UTC");

  for (const char* text : {
           "",
           "velmora lock\n",
           "another lock\nhost phone\nprocess 1\nsince 1\ntoken t\n",
           "velmora lock\nhost phone\nprocess x1\nsince 1\ntoken t\n",
           "velmora lock\nhost phone\nsince 1\ntoken t\n",
           "velmora lock\nhost phone\nprocess 1\nsince 1\n",
           "velmora lock\nhostphone\nprocess 1\nsince 1\ntoken t\n",
       }) {
    EXPECT_FALSE(parseLockRecord(text)) << text;
  }
  EXPECT_EQ(describeLockHolder(std::nullopt), "a holder its lock file does not name");
}

bool gone(std::int64_t process) {
  return process == 666;
}

TEST(LockRecordTest, StaleWhenItsHolderHereIsGoneWhenItLapsedOrWhenItIsNoRecord) {
  const auto on = [](std::string host, std::int64_t process) {
    return std::optional<LockHolder>(LockHolder{std::move(host), process, 0, "t"});
  };
  const std::int64_t lapsed = kLockLease.count() + 1;
  const struct {
    std::optional<LockHolder> holder;
    std::int64_t age;
    LockStaleness expected;
  } cases[] = {
      {on("here", 42), 0, LockStaleness::kAlive},
      {on("here", 666), 0, LockStaleness::kHolderGone},
      // A process of another host is never looked up here, whatever its number.
      {on("there", 666), 0, LockStaleness::kAlive},
      {on("there", 666), kLockLease.count(), LockStaleness::kAlive},
      {on("there", 42), lapsed, LockStaleness::kNotRenewed},
      {on("here", 42), lapsed, LockStaleness::kNotRenewed},
      {std::nullopt, 0, LockStaleness::kUnreadable},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(judgeLock(c.holder, c.age, "here", gone), c.expected)
        << describeLockHolder(c.holder) << ", age " << c.age;
  }
}

}  // namespace
}  // namespace velmora
