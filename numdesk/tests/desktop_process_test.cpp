// The program itself as a user starts it: five engines once the window is up, none left
// once it has gone; and run.sh, which starts it from the caller's folder.
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "numerel_test/temp_dir.hpp"
#include "platform/pipe_name.hpp"
#include "settings/file_bytes.hpp"
#include "settings/settings_file_path.hpp"
#include "shell_fixture.hpp"

namespace numdesk {
namespace {

using testing::WaitFor;

// The children of `pid` that run the engine program.
QStringList EngineChildren(qint64 pid) {
  QStringList engines;
  for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(task));
    if (!children.open(QIODevice::ReadOnly)) continue;
    for (const QString& child :
         QString::fromLatin1(children.readAll()).split(u' ', Qt::SkipEmptyParts)) {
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

// Whether every engine of the program has connected: each one's socket file is gone.
bool EnginesConnected() {
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(*platform::private_runtime_folder(), error))
    if (entry.path().filename().string().starts_with("Numerel-")) return false;
  return true;
}

// An engine stopped by the user (SIGSTOP) neither keeps the program from ending within the
// silence bound nor outlives it: the program kills and reaps it on its way out.
TEST(DesktopProcess, AStoppedEngineEndsWithTheProgram) {
  testing::ForgetShellValues();
  QProcess desktop;
  desktop.start(QStringLiteral(NUMEREL_DESKTOP_EXE), {});
  ASSERT_TRUE(desktop.waitForStarted());
  ASSERT_TRUE(
      WaitFor([&] { return EngineChildren(desktop.processId()).size() == 5 && EnginesConnected(); },
              30000));
  const QString stopped = EngineChildren(desktop.processId()).front();
  ASSERT_GT(stopped.toInt(), 0);
  ASSERT_EQ(::kill(stopped.toInt(), SIGSTOP), 0);

  ::kill(static_cast<pid_t>(desktop.processId()), SIGTERM);
  const bool ended = desktop.waitForFinished(10000);
  if (!ended) desktop.kill();
  EXPECT_TRUE(ended) << "the program waited for the stopped engine";
  const bool left = Running(stopped);
  // Nothing is left behind, whatever the outcome.
  if (left) ::kill(stopped.toInt(), SIGKILL);
  EXPECT_FALSE(left) << "the stopped engine outlived the program";
  desktop.waitForFinished(10000);
}

// A signal to end closes the program as File > Exit does: the state that a hand-over
// restored is saved, the instance socket is removed and the engines end.
TEST(DesktopProcess, SignalsToEndCloseInOrder) {
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    testing::ForgetShellValues();
    QFile::remove(GetSettingsFilePath());
    const std::filesystem::path socket = *platform::private_runtime_folder() / "Numerel.KVL";
    numerel_test::TempDir work;
    QProcess desktop;
    desktop.start(QStringLiteral(NUMEREL_DESKTOP_EXE), {});
    ASSERT_TRUE(desktop.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return EngineChildren(desktop.processId()).size() == 5; }, 30000));
    const QStringList engines = EngineChildren(desktop.processId());

    QProcess second;
    second.setWorkingDirectory(QString::fromStdString(work.path().string()));
    second.start(QStringLiteral(NUMEREL_DESKTOP_EXE), {"/stamp", "/pagecount", "1", "report.pdf"});
    ASSERT_TRUE(second.waitForFinished(30000));
    ASSERT_EQ(second.exitCode(), 0);
    // The task is taken, and carried out in the same turn of the first's event loop.
    ASSERT_TRUE(WaitFor([] { return !PeekHandedOverTask(GetRegistry()); }, 30000));

    ::kill(static_cast<pid_t>(desktop.processId()), number);
    ASSERT_TRUE(desktop.waitForFinished(30000));
    EXPECT_EQ(desktop.exitStatus(), QProcess::NormalExit);
    // What the program said on its way out tells a failed exit's cause.
    EXPECT_EQ(desktop.exitCode(), 0) << desktop.readAllStandardError().right(8000).toStdString();
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the instance socket is removed";
    const std::string saved = ReadFileBytes(GetSettingsFilePath());
    EXPECT_NE(saved.find((work.path() / "report.pdf").string()), std::string::npos) << saved;
    EXPECT_TRUE(WaitFor([&] { return std::ranges::none_of(engines, Running); }, 10000));
  }
}

// Asked for its usage, the program prints it and ends with 0: no window (there is no display
// to open one on), no engine, no task handed over to a running instance.
TEST(DesktopProcess, HelpPrintsTheUsageAndEndsWithoutAWindow) {
  testing::ForgetShellValues();
  const numerel_test::TempDir home;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.path().string()));
  environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  for (const QStringList& arguments :
       {QStringList{"--help"}, QStringList{"/stamp", "report.pdf", "-H"}, QStringList{"/?"}}) {
    SCOPED_TRACE(arguments.join(u' ').toStdString());
    QProcess desktop;
    desktop.setProcessEnvironment(environment);
    desktop.start(QStringLiteral(NUMEREL_DESKTOP_EXE), arguments);
    ASSERT_TRUE(desktop.waitForFinished(30000));
    EXPECT_EQ(desktop.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(desktop.exitCode(), 0) << desktop.readAllStandardError().toStdString();
    const QString usage = QString::fromUtf8(desktop.readAllStandardOutput());
    EXPECT_TRUE(
        usage.startsWith(QStringLiteral("Usage: Numerel [FILE] [/stamp | /undo] "
                                        "[/pagecount N]\n")))
        << usage.toStdString();
    for (const char* flag : {"\n  /stamp ", "\n  /undo ", "\n  /pagecount N ", "\n  --help "})
      EXPECT_TRUE(usage.contains(QLatin1String(flag))) << flag;
    EXPECT_TRUE(desktop.readAllStandardError().isEmpty());
  }
  EXPECT_FALSE(std::filesystem::exists(home.path() / ".config/Tallowmere/Numerel.conf"))
      << "nothing was handed over";
}

// The permission bits of `path`, not following a link.
unsigned ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Runs the program in `home` (no XDG_CONFIG_HOME: its settings go to home/.config) under the
// common umask 022, hands it a stamp so that its state is restored and saved, and ends it.
void StartHandOverAndEnd(const std::filesystem::path& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
  environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
  const mode_t umask_before = ::umask(022);
  QProcess desktop;
  desktop.setProcessEnvironment(environment);
  desktop.start(QStringLiteral(NUMEREL_DESKTOP_EXE), {});
  ASSERT_TRUE(desktop.waitForStarted());
  ASSERT_TRUE(WaitFor([&] { return EngineChildren(desktop.processId()).size() == 5; }, 30000));
  QProcess second;
  second.setProcessEnvironment(environment);
  second.setWorkingDirectory(QString::fromStdString(home.string()));
  second.start(QStringLiteral(NUMEREL_DESKTOP_EXE), {"/stamp", "/pagecount", "1", "report.pdf"});
  ::umask(umask_before);
  ASSERT_TRUE(second.waitForFinished(30000));
  ASSERT_EQ(second.exitCode(), 0);
  // Taken once the first has carried it out: the record is gone from the settings key.
  const QString key = QString::fromStdString((home / ".config/Tallowmere/Numerel.conf").string());
  ASSERT_TRUE(WaitFor(
      [&] {
        QFile file(key);
        return file.open(QIODevice::ReadOnly) && !file.readAll().contains("handover");
      },
      30000));
  ::kill(static_cast<pid_t>(desktop.processId()), SIGTERM);
  ASSERT_TRUE(desktop.waitForFinished(30000));
  EXPECT_EQ(desktop.exitCode(), 0) << desktop.readAllStandardError().right(8000).toStdString();
}

// Other users read nothing of the user's settings: the folders the program makes are 0700,
// its files 0600, and those an older start left broader are narrowed when written again.
TEST(DesktopProcess, TheSettingsAreTheUsersAlone) {
  testing::ForgetShellValues();
  numerel_test::TempDir home;
  const std::filesystem::path config = home.path() / ".config";
  const std::filesystem::path folder = config / "Tallowmere";
  const std::filesystem::path key = folder / "Numerel.conf";
  const std::filesystem::path state = config / "Numerel4.settings";

  StartHandOverAndEnd(home.path());
  EXPECT_EQ(ModeOf(config), 0700u) << "made by the program";
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(ModeOf(key), 0600u);
  EXPECT_EQ(ModeOf(state), 0600u);

  // As an older start left them; ~/.config is the user's own and stays as it is.
  for (const auto& path : {config, folder}) ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  for (const auto& path : {key, state}) ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  StartHandOverAndEnd(home.path());
  EXPECT_EQ(ModeOf(config), 0755u);
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(ModeOf(key), 0600u);
  EXPECT_EQ(ModeOf(state), 0600u);
  EXPECT_NE(ReadFileBytes(QString::fromStdString(state.string())).find("report.pdf"),
            std::string::npos)
      << "the state was written";
}

// A shell script at `path` that runs `body`.
void WriteScript(const std::filesystem::path& path, const std::string& body) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// run.sh in a copy of the repository whose installer, cmake and program are stand-ins that
// note the folder they run in: the build runs in the repository, the program in the caller's
// folder, so a relative "a.pdf" names the caller's file even when the repository holds one.
TEST(RunScript, RelativeArgumentsNameFilesInTheCallersFolder) {
  const char* source = std::getenv("NUMEREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  numerel_test::TempDir repo_dir, case_dir, tools_dir;
  const std::filesystem::path repo = std::filesystem::canonical(repo_dir.path());
  const std::filesystem::path folder = std::filesystem::canonical(case_dir.path());
  const std::filesystem::path tools = std::filesystem::canonical(tools_dir.path());
  std::filesystem::copy_file(std::filesystem::path(source) / "run.sh", repo / "run.sh");
  WriteScript(repo / "scripts/install-deps.sh", R"(pwd -P >> "$RUN_LOG/install")");
  WriteScript(tools / "bin/cmake", R"(pwd -P >> "$RUN_LOG/cmake")");
  WriteScript(repo / "build/release/numerengine/Numerel",
              R"(pwd -P > "$RUN_LOG/program"; printf '%s\n' "$@" >> "$RUN_LOG/program")");
  repo_dir.write("a.pdf", "the repository's");
  case_dir.write("a.pdf", "the caller's");

  QProcess run;
  run.setWorkingDirectory(QString::fromStdString(folder.string()));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("RUN_LOG"), QString::fromStdString(tools.string()));
  environment.insert(QStringLiteral("PATH"), QString::fromStdString((tools / "bin").string()) +
                                                 u':' + environment.value(QStringLiteral("PATH")));
  run.setProcessEnvironment(environment);
  run.start(QString::fromStdString((repo / "run.sh").string()), {"/stamp", "a.pdf"});
  ASSERT_TRUE(run.waitForFinished(30000));
  ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

  EXPECT_EQ(FileText(tools / "program"), folder.string() + "\n/stamp\na.pdf\n");
  EXPECT_EQ(FileText(tools / "install"), repo.string() + "\n");
  EXPECT_EQ(FileText(tools / "cmake"), repo.string() + "\n" + repo.string() + "\n");
}

// A start after a run that did not end (its log on disk has no end, as a killed desktop leaves
// it) says so: the Run page's log, saved with the state, holds that run's log and the document
// it had not reported, and the run's log is marked told.
TEST(DesktopProcess, AStartTellsOfARunThatDidNotEnd) {
  testing::ForgetShellValues();
  numerel_test::TempDir home;
  const std::filesystem::path runs = home.path() / ".local/share/TallowmereSoftware/Numerel/runs";
  std::filesystem::create_directories(runs);
  const std::filesystem::path journal = runs / "run-20261215-204002-0000abcd.log";
  std::ofstream(journal) << R"({"run":"stamp","started":"2026-12-15 20:40:02",)"
                         << R"("documents":["/d/a.pdf","/d/b.pdf"]})" << '\n'
                         << R"({"log":"000001-000001  /d/a.pdf"})" << '\n'
                         << R"({"reported":"/d/a.pdf"})" << '\n';
  ASSERT_EQ(::chmod(journal.c_str(), 0600), 0);

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.path().string()));
  environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
  environment.remove(QStringLiteral("XDG_DATA_HOME"));
  QProcess desktop;
  desktop.setProcessEnvironment(environment);
  desktop.start(QStringLiteral(NUMEREL_DESKTOP_EXE), {});
  ASSERT_TRUE(desktop.waitForStarted());
  EXPECT_TRUE(WaitFor(
      [&] {
        return ReadFileBytes(QString::fromStdString(journal.string())).find("ended") !=
               std::string::npos;
      },
      30000))
      << "the run is told once";
  ::kill(static_cast<pid_t>(desktop.processId()), SIGTERM);
  ASSERT_TRUE(desktop.waitForFinished(30000));
  const std::string state =
      ReadFileBytes(QString::fromStdString((home.path() / ".config/Numerel4.settings").string()));
  EXPECT_NE(state.find("The stamp run of 2 documents started 2026-12-15 20:40:02 did not end"),
            std::string::npos)
      << state;
  EXPECT_NE(state.find("000001-000001  /d/a.pdf"), std::string::npos) << state;
  EXPECT_NE(state.find("undo them):\\r\\n/d/b.pdf\\r\\n"), std::string::npos) << state;
}

}  // namespace
}  // namespace numdesk
