#include "web/connection_roster.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ConnectionCapacityTest, LeavesAReserveAndBoundsTheSeats) {
  const struct {
    size_t descriptorLimit;
    size_t seats;
  } cases[] = {
      {1024, 960}, {20000, 19936}, {128, 64},  // too few for the reserve: half of them
      {1, 1},      {0, 1},         {std::numeric_limits<size_t>::max(), kMaxConnections},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(connectionCapacity(c.descriptorLimit), c.seats) << c.descriptorLimit;
  }
}

// Seats named a, b, c... that record which of them were shed, in order.
struct Hall {
  explicit Hall(size_t capacity) : roster(capacity) {}

  ConnectionRoster::Seat& seat(const std::string& name) {
    seats.push_back(
        std::make_unique<ConnectionRoster::Seat>(roster, [this, name] { shed.push_back(name); }));
    return *seats.back();
  }

  ConnectionRoster roster;
  std::vector<std::string> shed;
  std::vector<std::unique_ptr<ConnectionRoster::Seat>> seats;
};

TEST(ConnectionRosterTest, AFullRosterShedsTheLongestWaiterAndNeverOneWithItsRequest) {
  using Names = std::vector<std::string>;
  Hall hall(3);
  hall.seat("a").awaitRequest();
  ConnectionRoster::Seat& tab = hall.seat("tab");
  tab.awaitRequest();
  hall.seat("c").awaitRequest();
  tab.requestArrived();
  EXPECT_TRUE(hall.roster.makeRoom());
  EXPECT_EQ(hall.shed, Names{"a"});
  EXPECT_EQ(hall.roster.seated(), 2u);

  hall.seat("d").awaitRequest();
  EXPECT_TRUE(hall.roster.makeRoom());
  EXPECT_EQ(hall.shed, (Names{"a", "c"}));
  EXPECT_TRUE(hall.roster.makeRoom());
  EXPECT_EQ(hall.shed, (Names{"a", "c"})) << "a seat was free";

  hall.seat("e");  // seated, not yet reading its request
  EXPECT_TRUE(hall.roster.makeRoom());
  EXPECT_EQ(hall.shed, (Names{"a", "c", "d"}));
  ConnectionRoster::Seat& answered = hall.seat("f");
  answered.awaitRequest();
  answered.requestArrived();
  EXPECT_EQ(hall.roster.seated(), 3u);
  EXPECT_FALSE(hall.roster.makeRoom()) << "no seat stands in the line";
  EXPECT_FALSE(hall.roster.shedOldest());
  EXPECT_EQ(hall.shed, (Names{"a", "c", "d"}));

  // Seats going, shed ones among them, free each seat once.
  hall.seats.clear();
  EXPECT_EQ(hall.roster.seated(), 0u);
}

TEST(ConnectionRosterTest, ASeatThatLeavesTheLineIsNotShedAndASeatMayEndWhileShed) {
  ConnectionRoster roster(1);
  std::unique_ptr<ConnectionRoster::Seat> seat;
  seat = std::make_unique<ConnectionRoster::Seat>(roster, [&seat] { seat.reset(); });
  seat->awaitRequest();
  seat->awaitRequest();
  EXPECT_TRUE(roster.shedOldest());
  EXPECT_EQ(seat, nullptr);
  EXPECT_EQ(roster.seated(), 0u);
  EXPECT_FALSE(roster.shedOldest()) << "a seat stands in the line once";

  ConnectionRoster::Seat gone(roster, [] { ADD_FAILURE() << "shed a seat that left the line"; });
  gone.awaitRequest();
  gone.requestArrived();
  EXPECT_FALSE(roster.makeRoom());
}

}  // namespace
}  // namespace velmora
