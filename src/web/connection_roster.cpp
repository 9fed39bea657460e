#include "web/connection_roster.h"

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

constexpr size_t kDescriptorReserve = 64;

}  // namespace

size_t connectionCapacity(size_t descriptorLimit) {
  const size_t seats = descriptorLimit > 2 * kDescriptorReserve
                           ? descriptorLimit - kDescriptorReserve
                           : descriptorLimit / 2;
  return std::clamp<size_t>(seats, 1, kMaxConnections);
}

bool ConnectionRoster::makeRoom() {
  return seated_ < capacity_ || shedOldest();
}

bool ConnectionRoster::shedOldest() {
  if (line_.empty()) return false;
  Seat* const oldest = line_.front();
  line_.pop_front();
  oldest->inLine_ = false;
  oldest->seated_ = false;
  --seated_;
  // Moved out first: closing may end the connection and with it the seat.
  const auto shed = std::move(oldest->shed_);
  shed();
  return true;
}

ConnectionRoster::Seat::Seat(ConnectionRoster& roster, std::function<void()> shed)
    : roster_(roster), shed_(std::move(shed)) {
  ++roster_.seated_;
}

ConnectionRoster::Seat::~Seat() {
  requestArrived();
  if (seated_) --roster_.seated_;
}

void ConnectionRoster::Seat::awaitRequest() {
  if (inLine_ || !seated_) return;
  place_ = roster_.line_.insert(roster_.line_.end(), this);
  inLine_ = true;
}

void ConnectionRoster::Seat::requestArrived() {
  if (!inLine_) return;
  roster_.line_.erase(place_);
  inLine_ = false;
}

}  // namespace velmora
