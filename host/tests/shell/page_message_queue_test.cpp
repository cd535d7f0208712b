#include "shell/page_message_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/json.hpp"

namespace murvex::shell {
namespace {

// Every message of every batch taken until the queue runs dry, in order.
std::vector<Json> drain(PageMessageQueue& q, const std::string& label, int* batches = nullptr) {
  std::vector<Json> out;
  while (auto batch = q.take(label)) {
    Json a = Json::parse(*batch);
    EXPECT_TRUE(a.is_array() && !a.empty()) << *batch;
    for (auto& m : a) out.push_back(m);
    if (batches) ++*batches;
  }
  return out;
}

TEST(PageMessageQueue, OneDeliveryInFlightPerWindowAndEverythingArrivesInOrder) {
  PageMessageQueue q;
  EXPECT_TRUE(q.push("console", R"({"n":1})"));  // idle: the caller starts a delivery
  EXPECT_FALSE(q.push("console", R"({"n":2})"));
  EXPECT_TRUE(q.push("login", R"({"n":9})"));  // windows are independent
  EXPECT_FALSE(q.push("console", R"({"n":3,"m":"a,b]"})"));

  EXPECT_EQ(q.take("console"), R"([{"n":1},{"n":2},{"n":3,"m":"a,b]"}])");
  EXPECT_FALSE(q.push("console", R"({"n":4})"));  // still delivering until take finds nothing
  EXPECT_EQ(q.take("console"), R"([{"n":4}])");
  EXPECT_EQ(q.take("console"), std::nullopt);
  EXPECT_TRUE(q.push("console", R"({"n":5})"));  // idle again
  EXPECT_EQ(q.take("login"), R"([{"n":9}])");
  EXPECT_EQ(q.take("nobody"), std::nullopt);
}

TEST(PageMessageQueue, BatchesAreBoundedAndAWaitingMessageCostsItsText) {
  PageMessageQueue q(1000);
  const std::string payload(90, 'x');
  for (int i = 0; i < 1000; ++i) q.push("console", Json{{"i", i}, {"m", payload}}.dump());
  const std::size_t one = Json{{"i", 999}, {"m", payload}}.dump().size();
  EXPECT_GT(q.pending_bytes("console"), 1000 * (one - 4));
  EXPECT_LE(q.pending_bytes("console"), 1000 * (one + 1));

  // A message larger than a batch still goes, alone.
  q.push("console", Json{{"i", 1000}, {"m", std::string(5000, 'y')}}.dump());
  int batches = 0;
  auto got = drain(q, "console", &batches);
  ASSERT_EQ(got.size(), 1001u);
  for (int i = 0; i <= 1000; ++i) EXPECT_EQ(got[i]["i"], i);
  EXPECT_EQ(got[1000]["m"].get<std::string>().size(), 5000u);
  EXPECT_GE(batches, 100);  // about 9 messages of ~110 bytes per 1000-byte batch
  EXPECT_EQ(q.pending_bytes("console"), 0u);
}

TEST(PageMessageQueue, ForgetDropsWhatWaitsButTheDeliveryInFlightStillEndsWithTake) {
  PageMessageQueue q;
  EXPECT_TRUE(q.push("console", "1"));
  q.push("console", "2");
  q.forget("console");
  EXPECT_EQ(q.pending_bytes("console"), 0u);
  EXPECT_FALSE(q.push("console", "3"));  // the old delivery is still in flight
  EXPECT_EQ(q.take("console"), "[3]");
  EXPECT_EQ(q.take("console"), std::nullopt);
  EXPECT_TRUE(q.push("console", "4"));
}

TEST(PageMessageQueue, PushesFromManyThreadsStartOneDeliveryAtATimeAndKeepEachThreadsOrder) {
  PageMessageQueue q(4096);
  constexpr int kThreads = 4, kEach = 20000;
  std::atomic<int> starts{0}, producers_done{0};
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        if (q.push("console", Json{{"t", t}, {"i", i}}.dump())) starts.fetch_add(1);
      producers_done.fetch_add(1);
    });

  // The consumer plays the backend: it delivers only after a push said to start, and until take
  // finds nothing; a second start while one is in flight would be a fault.
  std::vector<int> next(kThreads, 0);
  int taken = 0, started = 0;
  while (taken < kThreads * kEach) {
    if (starts.load() == started) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(starts.load(), started + 1) << "two deliveries in flight";
    ++started;
    for (const auto& m : drain(q, "console")) {
      int t = m["t"], i = m["i"];
      ASSERT_EQ(i, next[t]) << "thread " << t;
      ++next[t];
      ++taken;
    }
  }
  for (auto& p : producers) p.join();
  EXPECT_EQ(q.take("console"), std::nullopt);
}

}  // namespace
}  // namespace murvex::shell
