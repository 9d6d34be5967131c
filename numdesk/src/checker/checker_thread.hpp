#pragma once
// The document checker's worker: it searches dropped folders, counts every file's pages
// through the engine pool and pairs each document with its count, under a progress dialog.
#include <QStringList>

#include <exception>

#include "checker/checked_documents.hpp"
#include "progress/progress_thread.hpp"

namespace numdesk {

class EnginePool;

class CCheckerThread : public CProgressThread {
 public:
  // `canceled`, `engines_failed` and `result` belong to the caller, which reads them once the
  // dialog has ended; `canceled` is written last. `engines_failed` gets the pool's failure
  // when no engine was left to count with; then nothing is added to `result`.
  CCheckerThread(EnginePool& pool, QStringList input, bool expand_folders, bool* canceled,
                 std::exception_ptr* engines_failed, CheckedDocuments* result)
      : pool_(pool),
        input_(std::move(input)),
        expand_folders_(expand_folders),
        canceled_(canceled),
        engines_failed_(engines_failed),
        result_(result) {}

 protected:
  int Run() override;

 private:
  EnginePool& pool_;
  const QStringList input_;
  const bool expand_folders_;
  bool* canceled_;
  std::exception_ptr* engines_failed_;
  CheckedDocuments* result_;
};

}  // namespace numdesk
