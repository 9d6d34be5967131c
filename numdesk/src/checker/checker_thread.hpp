#pragma once
// The document checker's worker: it searches dropped folders, counts every file's pages
// through the engine pool and pairs each document with its count, under a progress dialog.
#include <QStringList>

#include "checker/checked_documents.hpp"
#include "progress/progress_thread.hpp"

namespace numdesk {

class EnginePool;

class CCheckerThread : public CProgressThread {
 public:
  // `canceled` and `result` belong to the caller, which reads them once the dialog has ended;
  // `canceled` is written last.
  CCheckerThread(EnginePool& pool, QStringList input, bool expand_folders, bool* canceled,
                 CheckedDocuments* result)
      : pool_(pool),
        input_(std::move(input)),
        expand_folders_(expand_folders),
        canceled_(canceled),
        result_(result) {}

 protected:
  int Run() override;

 private:
  EnginePool& pool_;
  const QStringList input_;
  const bool expand_folders_;
  bool* canceled_;
  CheckedDocuments* result_;
};

}  // namespace numdesk
