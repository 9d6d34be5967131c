#pragma once
// The command-line tasks that later starts hand to the running instance, queued in the
// settings key. Each task is one value ("handover" and a sequence number) that holds the file,
// what to do with it and its page count, written and read whole: a task never mixes with one
// that arrives while it waits, and none overwrites another. Tasks are taken oldest first.
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>

namespace numdesk {

class CVORegistry;

struct HandedOverTask {
  QString file;
  std::int32_t todo = 0;                   // CommandLineParser::Todo
  std::optional<std::int32_t> page_count;  // none when the command line gave none

  bool operator==(const HandedOverTask&) const = default;
};

// Queues `task` behind those waiting. Starting instances write in turn, under the single-
// instance lock, so each gets a number of its own.
bool QueueHandedOverTask(CVORegistry& registry, const HandedOverTask& task);
// The oldest waiting task, left where it is.
std::optional<HandedOverTask> PeekHandedOverTask(CVORegistry& registry);
// Takes the oldest waiting task out of the queue; a value that is no task is dropped on the
// way. A task whose record cannot be deleted (the settings file cannot be written) is not
// handed out as taken, since it would be found again: it is the error.
std::expected<std::optional<HandedOverTask>, HandedOverTask> TakeHandedOverTask(
    CVORegistry& registry);
// Drops every waiting task.
void ForgetHandedOverTasks(CVORegistry& registry);

}  // namespace numdesk
