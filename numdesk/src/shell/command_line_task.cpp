#include "shell/command_line_task.hpp"

#include <utility>

#include "settings/registry.hpp"
#include "shell/command_line_parser.hpp"
#include "shell/handed_over_tasks.hpp"

namespace numdesk {

CommandLineTask::Waiting CommandLineTask::Peek() {
  const std::optional<HandedOverTask> task = PeekHandedOverTask(registry_);
  if (!task) return Waiting::kNone;
  return task->todo != CommandLineParser::kOpenList ? Waiting::kReplacesList : Waiting::kKeepsList;
}

bool CommandLineTask::Run(const QString& open_list) {
  // A task replaces the list and the log, which a running job still reports to, and which a
  // count or a command waiting on a question goes on with once it is answered; the task stays
  // in the key until they have ended.
  if (steps_.IsBusy()) return false;
  const auto taken = TakeHandedOverTask(registry_);
  if (!taken) {
    if (!std::exchange(told_not_taken_, true))
      steps_.TellTaskNotTaken(taken.error().file, registry_.FileName());
    return false;
  }
  const std::optional<HandedOverTask>& task = *taken;
  if (!task) return false;
  if (!task->file.isEmpty() && task->file != open_list) {
    switch (task->todo) {
      case CommandLineParser::kOpenList: steps_.OpenListFile(task->file); break;
      case CommandLineParser::kStamp:
        if (!steps_.MayReplaceList()) break;
        steps_.ReplaceListWith(task->file, task->page_count, true);
        steps_.PrepareStamp();
        break;
      case CommandLineParser::kUndo:
        if (!steps_.MayReplaceList()) break;
        // An undo needs no count: it starts at once, without waiting for the engines.
        steps_.ReplaceListWith(task->file, task->page_count, false);
        steps_.StartUndo();
        break;
      default: break;
    }
  }
  return PeekHandedOverTask(registry_).has_value();
}

}  // namespace numdesk
