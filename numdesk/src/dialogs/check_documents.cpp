#include "dialogs/check_documents.hpp"

#include <QPointer>

#include <stdexcept>

#include "checker/checker_thread.hpp"
#include "checker/reuse_listed_counts.hpp"
#include "pool/engine_pipeline.hpp"
#include "pool/engine_pool.hpp"
#include "pool/pool_exceptions.hpp"
#include "resources/resource_format.hpp"
#include "dialogs/progress_dlg.hpp"

namespace numdesk {
namespace {

constexpr int kEnginesCannotStartText = 135;  // "The engines cannot start, so no pages ..."

}  // namespace

bool CheckDocuments(const ListedDocuments& list, const QStringList& paths, QWidget* parent,
                    bool expand_folders, EnginePool& pool, CheckedDocuments& result) {
  CheckedDocuments found;
  if (!ReuseListedCounts(list, paths, found)) {
    // Engines lost earlier, or never started, get another chance with every new count.
    pool.startMissing();
    bool canceled = false;
    std::exception_ptr engines_failed;
    // The thread deletes itself once it has ended.
    auto* thread =
        new CCheckerThread(pool, paths, expand_folders, &canceled, &engines_failed, &found);
    const QPointer<CCheckerThread> running(thread);
    CProgressDlg dialog(parent, thread);
    dialog.DoModal();
    // Nothing was counted: that is no empty result.
    if (dialog.WorkerFailedToStart())
      throw std::runtime_error("No thread could be started to count the pages.");
    // The dialog ends on the worker's last report; its last steps still use this frame.
    if (running) running->wait();
    if (canceled) return false;
    if (engines_failed) {
      // Said once, for every path: no document is at fault. The user learns where the engine
      // was looked for and what to do, as when none is found.
      WithFailure(engines_failed, [&pool](const std::exception& error) {
        const auto* none_left = dynamic_cast<const NoEngineException*>(&error);
        const std::string why = none_left != nullptr && !none_left->reason().empty()
                                    ? pool.cannotStartText(none_left->reason())
                                    : std::string(error.what());
        throw NoEngineException(FormatResourceString(kEnginesCannotStartText, {why}).toStdString());
      });
    }
  }
  KeepFirstOfEachDocument(found);
  result.insert(result.end(), found.begin(), found.end());
  return true;
}

}  // namespace numdesk
