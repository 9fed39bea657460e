#pragma once

#include <cstddef>
#include <functional>
#include <list>

namespace velmora {

// How many connections the server holds at once and which one goes when it is full. A
// connection takes a seat for as long as it lives; while it is still waiting for a whole
// request it also stands in a line, oldest first. When every seat is taken, a newcomer gets
// the seat of the connection at the head of that line, which is closed: a crowd of clients
// that never finish a request then pushes out only its own oldest members, never a
// connection that is being answered or waits for the screen. Only the serving thread uses it.
class ConnectionRoster final {
 public:
  class Seat;

  explicit ConnectionRoster(size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}
  ConnectionRoster(const ConnectionRoster&) = delete;
  ConnectionRoster& operator=(const ConnectionRoster&) = delete;

  size_t capacity() const { return capacity_; }
  size_t seated() const { return seated_; }

  // True when a newcomer may take a seat: one is free, or the longest waiter was shed to free
  // one. False when every seat belongs to a connection that is past its request.
  bool makeRoom();
  // Sheds the longest waiter, if any, to give its descriptor back; true when one went.
  bool shedOldest();

 private:
  size_t capacity_;
  size_t seated_ = 0;
  std::list<Seat*> line_;
};

// One connection's seat. `shed` closes the connection; it is called at most once, from
// makeRoom() or shedOldest(), and the seat is free from that moment.
class ConnectionRoster::Seat final {
 public:
  Seat(ConnectionRoster& roster, std::function<void()> shed);
  ~Seat();
  Seat(const Seat&) = delete;
  Seat& operator=(const Seat&) = delete;

  // Joins the back of the line while a request is awaited; leaves it once the request is
  // whole. Repeating either changes nothing.
  void awaitRequest();
  void requestArrived();

 private:
  friend class ConnectionRoster;

  ConnectionRoster& roster_;
  std::function<void()> shed_;
  std::list<Seat*>::iterator place_;
  bool inLine_ = false;
  bool seated_ = true;
};

// The seats a descriptor limit allows: all but a reserve for what else velmora opens (the
// store's files, an SSH session, the listening socket), and at most kMaxConnections, which
// bounds the memory that held connections take.
inline constexpr size_t kMaxConnections = 32768;
size_t connectionCapacity(size_t descriptorLimit);

}  // namespace velmora
