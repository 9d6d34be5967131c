/*
 * Stores each handed-over task as one byte value in the settings key, named by the prefix and a
 * number. Queueing, peeking and taking all start from WaitingNames, which lists those values in
 * numeric order. Encode and Decode fix the layout of a value. Peek leaves values in place, Take
 * deletes each one it reads, and Forget deletes them all.
 */
#include "shell/handed_over_tasks.hpp"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "settings/local_path.hpp"
#include "settings/registry.hpp"

namespace numdesk {
namespace {

const QString kPrefix = QStringLiteral("handover");

// Value names of the waiting tasks with their numbers, oldest first.
std::vector<std::pair<std::uint64_t, QString>> WaitingNames(CVORegistry& registry) {
  std::vector<std::pair<std::uint64_t, QString>> names;
  for (const QString& name : registry.ValueNames()) {
    if (!name.startsWith(kPrefix)) continue;
    bool is_number = false;
    // A name that is the bare prefix, or that has anything but a number after it, is skipped.
    const std::uint64_t number = name.mid(kPrefix.size()).toULongLong(&is_number);
    if (is_number) names.emplace_back(number, name);
  }
  // Pairs sort by number first, so handover10 comes after handover9 rather than before it as text
  // order would put it.
  std::ranges::sort(names);
  return names;
}

// "todo \n page count or nothing \n the path's bytes": a path keeps every byte it has.
QByteArray Encode(const HandedOverTask& task) {
  QByteArray bytes = QByteArray::number(task.todo) + '\n';
  if (task.page_count) bytes += QByteArray::number(*task.page_count);
  bytes += '\n';
  bytes += QByteArray::fromStdString(LocalPath(task.file).native());
  return bytes;
}

std::optional<HandedOverTask> Decode(const std::optional<QByteArray>& bytes) {
  if (!bytes) return std::nullopt;
  const qsizetype first = bytes->indexOf('\n');
  const qsizetype second = first < 0 ? -1 : bytes->indexOf('\n', first + 1);
  if (second < 0) return std::nullopt;
  HandedOverTask task;
  bool is_number = false;
  task.todo = bytes->left(first).toInt(&is_number);
  if (!is_number) return std::nullopt;
  const QByteArray count = bytes->mid(first + 1, second - first - 1);
  if (!count.isEmpty()) {
    task.page_count = count.toInt(&is_number);
    if (!is_number) return std::nullopt;
  }
  // Everything after the second line break is the path, so a path with line breaks of its own
  // comes back whole.
  task.file = PathText(std::filesystem::path(bytes->mid(second + 1).toStdString()));
  return task;
}

}  // namespace

bool QueueHandedOverTask(CVORegistry& registry, const HandedOverTask& task) {
  const auto waiting = WaitingNames(registry);
  // With tasks 3 and 7 waiting, the new one gets 8.
  const std::uint64_t number = waiting.empty() ? 1 : waiting.back().first + 1;
  return registry.SetBytes(kPrefix + QString::number(number), Encode(task));
}

std::optional<HandedOverTask> PeekHandedOverTask(CVORegistry& registry) {
  for (const auto& [number, name] : WaitingNames(registry))
    if (auto task = Decode(registry.GetBytes(name))) return task;
  return std::nullopt;
}

std::expected<std::optional<HandedOverTask>, HandedOverTask> TakeHandedOverTask(
    CVORegistry& registry) {
  for (const auto& [number, name] : WaitingNames(registry)) {
    std::optional<HandedOverTask> task = Decode(registry.GetBytes(name));
    // Taken before it is acted on: a task is carried out once.
    const bool deleted = registry.DeleteValue(name);
    if (!task) continue;
    if (!deleted) return std::unexpected(*task);
    return task;
  }
  return std::nullopt;
}

void ForgetHandedOverTasks(CVORegistry& registry) {
  for (const auto& [number, name] : WaitingNames(registry)) registry.DeleteValue(name);
}

}  // namespace numdesk
