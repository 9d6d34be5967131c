#pragma once
// What the shell's tests share: a clean slate of the shell's registry values, a main window
// on the offscreen screen, a stand-in for the pages' state files that records what the view
// asks of it, and waiting on the real event loop.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings/registry.hpp"
#include "shell/handed_over_tasks.hpp"
#include "shell/child_view.hpp"
#include "shell/main_frame.hpp"
#include "settings/page_state_files.hpp"
#include "modal_answer.hpp"
#include "wait_until.hpp"

namespace numdesk::testing {

inline void ForgetShellValues() {
  CVORegistry& registry = GetRegistry();
  ForgetHandedOverTasks(registry);
  for (const char* name :
       {"file", "frame_x", "frame_y", "frame_cx", "frame_cy", "advanced_renaming", "label_layout"})
    registry.DeleteValue(QString::fromLatin1(name));
  for (int i = 0; i < 6; ++i) registry.DeleteValue(QStringLiteral("recent%1").arg(i));
}

// Runs the event loop until `done` holds or five seconds pass; returns `done()`.
inline bool WaitFor(const std::function<bool()>& done, int timeout_ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < timeout_ms)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// The state files as the view uses them: each call is recorded; Write puts `text` into the
// file, Load fails for paths in `unreadable`.
class RecordingStateFiles : public PageStateFiles {
 public:
  struct Record {
    std::vector<std::pair<QString, bool>> loads;
    std::vector<QString> writes;
    std::string text = "{}";
    QString settings_path;
    std::vector<QString> unreadable;
  };
  explicit RecordingStateFiles(std::shared_ptr<Record> record) : record_(std::move(record)) {}

  QString SettingsFilePath() override { return record_->settings_path; }
  void Load(const QString& path, bool skip_list, bool /*must_exist*/) override {
    record_->loads.emplace_back(path, skip_list);
    if (std::ranges::find(record_->unreadable, path) != record_->unreadable.end())
      throw std::runtime_error("[json.exception.parse_error.101] unexpected end of input");
  }
  std::string Write(const QString& path) override {
    record_->writes.push_back(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write");
    file.write(record_->text.data(), static_cast<qint64>(record_->text.size()));
    return record_->text;
  }
  std::string Text() override { return record_->text; }

 private:
  std::shared_ptr<Record> record_;
};

// Answers each message box with `button` and keeps the last one's text, caption and icon.
class MessageBoxAnswer {
 public:
  explicit MessageBoxAnswer(QMessageBox::StandardButton button)
      : answer_([this, button](QMessageBox& box) {
          text_ = box.text();
          title_ = box.windowTitle();
          icon_ = box.icon();
          box.button(button)->click();
        }) {}
  const QString& text() const { return text_; }
  const QString& title() const { return title_; }
  QMessageBox::Icon icon() const { return icon_; }
  int shown() const { return answer_.shown(); }

 private:
  QString text_;
  QString title_;
  QMessageBox::Icon icon_ = QMessageBox::NoIcon;
  ModalAnswer<QMessageBox> answer_;  // last: it may answer once the rest is made
};

}  // namespace numdesk::testing
