#pragma once
// The long pieces of work that a worker said it started and has not yet ended, so that a window
// can show that work goes on while its bar does not move: the oldest one's name and the time
// spent on it. Window thread only.
#include <QString>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace numdesk {

class BusyWork {
 public:
  using Clock = std::chrono::steady_clock;

  // A second start of the same work keeps the time of its first.
  void Start(const QString& what, Clock::time_point now);
  void End(const QString& what);
  void Clear() { started_.clear(); }
  bool busy() const { return !started_.empty(); }

  struct Oldest {
    QString what;
    std::chrono::seconds spent;
  };
  std::optional<Oldest> OldestAt(Clock::time_point now) const;

 private:
  std::vector<std::pair<QString, Clock::time_point>> started_;  // in the order they started
};

// A time spent as a person reads it: "42 s", "3 min 05 s", "2 h 07 min".
QString SpentText(std::chrono::seconds spent);

}  // namespace numdesk
