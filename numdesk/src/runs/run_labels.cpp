// A label sheet written inside a run job, reporting through the job's reporter.
#include "progress/user_canceled_exception.hpp"
#include "runs/run_job.hpp"
#include "runs/shell_open.hpp"
#include "settings/local_path.hpp"
#include "vitrel/errors.hpp"
#include "runs/run_texts.hpp"

namespace numdesk {
namespace {

using namespace run_texts;

// Cancel is checked and the bar advanced once per 100 labels. E.g. 250 labels add 200 here, and
// the last 50 add nothing.
constexpr std::int64_t kLabelsPerStep = 100;

}  // namespace

// Checks for cancel before starting, every kLabelsPerStep labels and before saving. An output that
// cannot be opened, or any other error, is put to the user as a question; a refusal becomes
// UserCanceledException, and agreeing returns normally.
void RunJob::RunLabels() {
  const std::filesystem::path output = label_output_.path();
  const QString output_text = PathText(output);
  try {
    ThrowIfCanceled();
    reporter_->Say(kCreatingLabels);
    writer_->Begin();
    std::int64_t labels = 0;
    while (writer_->NextLabel()) {
      if (++labels % kLabelsPerStep == 0) {
        ThrowIfCanceled();
        reporter_->AddPos(kLabelsPerStep);
      }
    }
    reporter_->Say(kSavingLabels);
    ThrowIfCanceled();
    writer_->Save();
    reporter_->SetPos(static_cast<double>(progress_));
    reporter_->Say(kOpeningFile, {output_text});
    writer_.reset();
    // Ownership of the output passes out of label_output_ to OpenWithShell, after the writer is
    // destroyed.
    OpenWithShell(label_output_.release());
  } catch (const Cos::FileOpenFailedError&) {
    if (!reporter_->Ask(kCouldNotOpen, {output_text})) throw UserCanceledException();
  } catch (const std::exception& error) {
    if (!reporter_->Ask(kErrorMessage, {std::string(error.what())})) throw UserCanceledException();
  }
}

}  // namespace numdesk
