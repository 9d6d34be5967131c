// The program itself as a user starts it: five engines once the window is up, none left
// once it has gone.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace numdesk {
namespace {

using testing::WaitFor;

// The children of `pid` that run the engine program.
QStringList EngineChildren(qint64 pid) {
  QStringList engines;
  for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(task));
    if (!children.open(QIODevice::ReadOnly)) continue;
    for (const QString& child : QString::fromLatin1(children.readAll()).split(u' ', Qt::SkipEmptyParts)) {
      QFile name(QStringLiteral("/proc/%1/comm").arg(child));
      if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "numerengine")
        engines.push_back(child);
    }
  }
  return engines;
}

bool Running(const QString& pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  const qsizetype after_name = text.lastIndexOf(')');
  return after_name >= 0 && after_name + 2 < text.size() && text[after_name + 2] != 'Z';
}

TEST(DesktopProcess, FiveEnginesStartOnceTheWindowIsUpAndNoneOutliveTheProgram) {
  testing::ForgetShellValues();
  QProcess desktop;
  desktop.start(QStringLiteral(NUMEREL_DESKTOP_EXE), {});
  ASSERT_TRUE(desktop.waitForStarted());
  ASSERT_TRUE(WaitFor([&] { return EngineChildren(desktop.processId()).size() == 5; }, 30000))
      << EngineChildren(desktop.processId()).size() << " engines";
  const QStringList engines = EngineChildren(desktop.processId());

  ::kill(static_cast<pid_t>(desktop.processId()), SIGTERM);
  ASSERT_TRUE(desktop.waitForFinished(10000));
  EXPECT_TRUE(WaitFor([&] { return std::ranges::none_of(engines, Running); }, 10000))
      << "the engines end when the program's sockets close";
}

}  // namespace
}  // namespace numdesk
