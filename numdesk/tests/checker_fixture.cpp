#include "checker_fixture.hpp"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "dialogs/check_documents.hpp"
#include "engine_client.hpp"
#include "dialogs/progress_dlg.hpp"
#include "settings/local_path.hpp"
#include "ui/control_id.hpp"
#include "wait_until.hpp"

namespace numdesk::testing {
namespace {

CProgressDlg* VisibleProgressDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<CProgressDlg*>(widget);
        dialog != nullptr && dialog->isVisible())
      return dialog;
  return nullptr;
}

// Notes every progress dialog that is shown, however briefly: the user's timer looks only every
// 20 ms, and a quick count may have come and gone between two looks.
class ShownDialogWatch : public QObject {
 public:
  explicit ShownDialogWatch(bool& seen) : seen_(seen) { qApp->installEventFilter(this); }
  ~ShownDialogWatch() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<CProgressDlg*>(watched) != nullptr)
      seen_ = true;
    return false;
  }

 private:
  bool& seen_;
};

}  // namespace

void CheckerTest::SetUp() { StartPool(EngineProgram(), EnginePool::kEngineCount); }

std::filesystem::path CheckerTest::EngineProgram() const { return et::engine_binary(); }

CheckerTest::Outcome CheckerTest::Check(const QStringList& paths, bool expand_folders,
                                        Answer answer) {
  Outcome outcome;
  AsUser(
      [&] {
        outcome.added =
            CheckDocuments(list, paths, nullptr, expand_folders, *pool, outcome.documents);
      },
      answer);
  return outcome;
}

void CheckerTest::AsUser(const std::function<void()>& action, Answer answer) {
  user_.setInterval(20);
  user_.callOnTimeout([this, answer] { Drive(answer); });
  user_.start();
  const ShownDialogWatch watch(dialog_seen);
  action();
  user_.stop();
  user_.disconnect();
  // The finished worker deletes itself from the event loop.
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(20));
}

// One look at the screen, as a user would: a question is answered, a cancelled dialog closed.
void CheckerTest::Drive(Answer answer) {
  CProgressDlg* dialog = VisibleProgressDialog();
  if (dialog == nullptr) return;
  if (on_tick) on_tick(*dialog);
  auto* continue_button = FindControlAs<QPushButton>(dialog, CProgressDlg::kContinueId);
  auto* cancel_button = FindControlAs<QPushButton>(dialog, CProgressDlg::kCancelId);
  const QString status =
      FindControlAs<QPlainTextEdit>(dialog, CProgressDlg::kStatusId)->toPlainText();
  if (continue_button->isEnabled()) {
    questions.push_back(status);
    if (answer == Answer::kContinue)
      QTest::mouseClick(continue_button, Qt::LeftButton);
    else if (answer == Answer::kEnter)
      QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);  // to whatever has the focus
    else
      QTest::keyClick(dialog, Qt::Key_Escape);
  } else if (status == "Canceled" && cancel_button->isEnabled()) {
    QTest::mouseClick(cancel_button, Qt::LeftButton);
  }
}

void CheckerTest::WaitForIdleEngines() {
  std::vector<std::uint64_t> lent;
  for (int i = 0; i < EnginePool::kEngineCount; ++i) lent.push_back(AcquireWithin());
  for (const std::uint64_t id : lent) pool->release(id);
}

QString CheckerTest::PathOf(const std::filesystem::path& path) { return PathText(path); }

}  // namespace numdesk::testing
