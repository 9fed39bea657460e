#pragma once

namespace velmora {

// Turns SIGINT and SIGTERM into a request to stop that a thread polls, for as long as it
// lives; the former handlers come back when it goes. One at a time.
class StopSignal final {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  bool requested() const;

 private:
  using Handler = void (*)(int);
  Handler formerInterrupt_;
  Handler formerTerminate_;
};

}  // namespace velmora
