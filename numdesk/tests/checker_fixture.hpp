#pragma once
// The document checker with real engines under the real progress dialog: a list to check
// against, and a user who answers the dialog's questions with clicks and keys.
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

#include "checker/checked_documents.hpp"
#include "pool_fixture.hpp"

namespace numdesk {
class CProgressDlg;
}

namespace numdesk::testing {

// A document list held as (path, Pages text) rows.
class FakeList : public ListedDocuments {
 public:
  std::vector<std::pair<QString, QString>> rows;

  int GetCount() const override { return static_cast<int>(rows.size()); }
  QString GetPath(int row) const override { return rows[static_cast<std::size_t>(row)].first; }
  QString GetPagesText(int row) const override {
    return rows[static_cast<std::size_t>(row)].second;
  }
};

// Continue and Cancel by a click and Escape; Enter as the keyboard's answer.
enum class Answer { kContinue, kCancel, kEnter };

class CheckerTest : public PoolTest {
 protected:
  struct Outcome {
    bool added = false;
    CheckedDocuments documents;
  };

  void SetUp() override;
  // The program of the pool's engines: the real engine.
  virtual std::filesystem::path EngineProgram() const;

  // CheckDocuments over `list`; the user answers every question with `answer`.
  Outcome Check(const QStringList& paths, bool expand_folders, Answer answer = Answer::kContinue);
  // Runs `action`, during which the user answers every question with `answer`.
  void AsUser(const std::function<void()>& action, Answer answer = Answer::kContinue);

  // Waits until every engine of the pool has connected and is idle.
  void WaitForIdleEngines();

  static QString PathOf(const std::filesystem::path& path);

  // Called on every look at the progress dialog while it is shown.
  std::function<void(CProgressDlg&)> on_tick;
  FakeList list;
  bool dialog_seen = false;  // whether a progress dialog was shown during AsUser
  QStringList questions;     // the dialog's text at each question

 private:
  void Drive(Answer answer);
  QTimer user_;
};

}  // namespace numdesk::testing
