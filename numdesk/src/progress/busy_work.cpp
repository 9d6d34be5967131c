/*
 * Tracks named pieces of work in start order, each with its start time, and reports the oldest
 * with its elapsed whole seconds. SpentText formats such a duration.
 */
#include "progress/busy_work.hpp"

#include <algorithm>

namespace numdesk {

void BusyWork::Start(const QString& what, Clock::time_point now) {
  // A name already started keeps its first start time.
  if (std::ranges::find(started_, what, &decltype(started_)::value_type::first) != started_.end())
    return;
  started_.emplace_back(what, now);
}

void BusyWork::End(const QString& what) {
  std::erase_if(started_, [&](const auto& work) { return work.first == what; });
}

std::optional<BusyWork::Oldest> BusyWork::OldestAt(Clock::time_point now) const {
  if (started_.empty()) return std::nullopt;
  const auto& [what, since] = started_.front();
  // Clamped at zero when `now` is earlier than the start.
  return Oldest{what, std::max(std::chrono::seconds(0),
                               std::chrono::duration_cast<std::chrono::seconds>(now - since))};
}

QString SpentText(std::chrono::seconds spent) {
  const auto seconds = spent.count();
  // For example, 45 s gives "45 s", 75 s gives "1 min 15 s", and 3725 s gives "1 h 02 min", with
  // minutes and seconds padded to two digits.
  if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
  if (seconds < 3600)
    return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
  return QStringLiteral("%1 h %2 min")
      .arg(seconds / 3600)
      .arg(seconds % 3600 / 60, 2, 10, QChar(u'0'));
}

}  // namespace numdesk
