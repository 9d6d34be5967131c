#include "shell/command_line_task.hpp"

#include "settings/registry.hpp"
#include "shell/command_line_parser.hpp"

namespace numdesk {

CommandLineTask::Waiting CommandLineTask::Peek() {
  if (registry_.GetPath(QStringLiteral("nextfile")).isEmpty()) return Waiting::kNone;
  return registry_.GetDWORD(QStringLiteral("todo"), 0) != 0 ? Waiting::kReplacesList
                                                           : Waiting::kKeepsList;
}

void CommandLineTask::Run(const QString& open_list) {
  // A task replaces the list and the log, which a running job still reports to; it stays in
  // the key until the run has ended.
  if (steps_.RunIsBusy()) return;
  const QString path = registry_.GetPath(QStringLiteral("nextfile"));
  registry_.SetString(QStringLiteral("nextfile"), QString());
  if (path.isEmpty() || path == open_list) return;
  switch (registry_.GetDWORD(QStringLiteral("todo"), 0)) {
    case CommandLineParser::kOpenList:
      steps_.OpenListFile(path);
      break;
    case CommandLineParser::kStamp:
      if (!steps_.MayReplaceList()) break;
      steps_.ReplaceListWith(path, registry_.GetDWORD(QStringLiteral("pagecount"), 1));
      steps_.PrepareStamp();
      break;
    case CommandLineParser::kUndo:
      if (!steps_.MayReplaceList()) break;
      steps_.ReplaceListWith(path, registry_.GetDWORD(QStringLiteral("pagecount"), 1));
      steps_.StartUndo();
      break;
    default:
      break;
  }
}

}  // namespace numdesk
