#include "runs/label_thread.hpp"

#include <fcntl.h>

#include <stdexcept>

#include "platform/utf8.hpp"
#include "progress/user_canceled_exception.hpp"
#include "progress/worker_messages.hpp"
#include "runs/shell_open.hpp"
#include "runs/temp_file_name.hpp"
#include "settings/local_path.hpp"
#include "settings/registry.hpp"
#include "resources/utf8_text.hpp"
#include "runs/run_inputs.hpp"
#include "runs/run_texts.hpp"

namespace numdesk {
namespace {

using namespace run_texts;

constexpr int kRangeEnd = 110;
constexpr int kLastStep = 109;

// Every LF, CR or CR LF as one CR LF.
QString NormalizeLineEnds(const QString& text) {
  QString normal;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      normal += QStringLiteral("\r\n");
    } else if (text[i] == u'\n') {
      normal += QStringLiteral("\r\n");
    } else {
      normal += text[i];
    }
  }
  return normal;
}

// A paper index outside the table is the first paper.
const LabelPaperLayout& PaperLayout(int paper_index) {
  if (paper_index < 0 || paper_index >= static_cast<int>(kLabelPaperCount)) paper_index = 0;
  return LabelPapers()[static_cast<std::size_t>(paper_index)].layout;
}

}  // namespace

LabelThread::LabelThread(std::unique_ptr<LabelSheetWriter> writer, std::filesystem::path output,
                         platform::OwnedFile owner)
    : writer_(std::move(writer)), output_(std::move(output)), owner_(std::move(owner)) {}

// Each text a line of its own in the Run page's log; a progress dialog shows it as its status.
void LabelThread::Post(int text_id, std::initializer_list<FormatArgument> arguments) {
  PostAppMessage(Window(), WM_WORKER_LOG_TEXT, 0, 0,
                 std::make_unique<LogTextPayload>(FormatResourceString(text_id, arguments) +
                                                  QStringLiteral("\r\n")));
}

int LabelThread::Run() {
  const QString output_text = PathText(output_);
  try {
    Work();
  } catch (const UserCanceledException&) {
    Post(kInterrupted);
  } catch (const std::exception& error) {
    Post(kProcessingError, {output_text, NormalizeLineEnds(TextFromUtf8(error.what()))});
  }
  // An unfinished sheet is of no use to anyone: closed, then removed.
  writer_.reset();
  const platform::OwnedFile unfinished = std::move(owner_);
  return 0;
}

LabelThread::~LabelThread() { wait(); }

void LabelThread::Start() {
  if (!StartOwned()) throw std::runtime_error("no thread could be started for the label sheet");
}

void LabelThread::Starting() {
  // Called by the window when the user cancels, at once when that has happened already.
  if (QObject* window = Window())
    SendAppMessage(window, WM_WORKER_ADD_CANCEL_CALLBACK, 0, 0,
                   std::make_unique<CancelCallbackPayload>(cancel_));
}

void LabelThread::Work() {
  QObject* window = Window();
  writer_->Begin();
  const double step_size = static_cast<double>(writer_->TotalLabels()) / 100;
  double threshold = step_size;
  int steps_taken = 0;
  PostAppMessage(window, WM_WORKER_SET_RANGE, 0, kRangeEnd);
  Post(kCreatingLabels);
  for (std::int64_t label = 1; writer_->NextLabel(); ++label) {
    if (static_cast<double>(label) <= threshold) continue;
    PostAppMessage(window, WM_WORKER_STEP);
    threshold += step_size;
    StopIfCanceled();
    ++steps_taken;
  }
  Post(kSavingLabels);
  writer_->Save();
  for (int step = steps_taken + 1; step <= kLastStep; ++step)
    PostAppMessage(window, WM_WORKER_STEP);
  Post(kOpeningSheet, {PathText(output_)});
  writer_.reset();
  owner_.release();
  OpenWithShell(output_);
  PostAppMessage(window, WM_WORKER_DONE);
  Post(kDone);
}

void LabelThread::StopIfCanceled() {
  if (cancel_flag_->load() == 0) return;
  // Posted, the query's answer is lost; the window notes that the worker saw the cancel.
  PostAppMessage(Window(), WM_WORKER_QUERY_CANCELED);
  throw UserCanceledException();
}

void SetLastBatesNumber(StampSettings& settings, const std::vector<LabelDocument>& documents) {
  std::int64_t pages = 0;
  for (const LabelDocument& document : documents) pages += document.page_count;
  SetLastBatesNumber(settings, pages);
}

std::uint32_t MostQuickLabels(const StampSettings& settings, int paper_index,
                              std::uint32_t at_most) {
  const LabelPaperLayout& layout = PaperLayout(paper_index);
  // Numbered as the label thread numbers Quick Labels' one document of `count` pages.
  const auto fits = [&](std::uint32_t count) {
    const std::vector<LabelDocument> documents{LabelDocument{u"", count}};
    StampSettings numbered = settings.Clone();
    SetLastBatesNumber(numbered, documents);
    return count <= LabelSheetWriter::MaxLabels(numbered, layout, documents);
  };
  if (fits(at_most)) return at_most;
  if (at_most == 0 || !fits(1)) return 0;
  // More labels make longer numbers and so a lower limit: the counts that fit run up to one.
  std::uint32_t fitting = 1;
  std::uint32_t too_many = at_most;
  while (too_many - fitting > 1) {
    const std::uint32_t middle = fitting + (too_many - fitting) / 2;
    (fits(middle) ? fitting : too_many) = middle;
  }
  return fitting;
}

std::unique_ptr<LabelThread> LabelThreadFactory(std::unique_ptr<StampSettings> settings,
                                                int paper_index,
                                                std::vector<LabelDocument> documents) {
  const LabelPaperLayout& layout = PaperLayout(paper_index);
  // When no file can be made, the writer fails on its own name and the thread says so.
  auto created = MakeTempFile("NumerelLabels_", ".pdf");
  platform::OwnedFile owner = created ? std::move(created->owner) : platform::OwnedFile();
  const std::filesystem::path output =
      created ? owner.path() : TempFileName("NumerelLabels_", ".pdf");
  // The sheet is written through the descriptor that reserved the name, never by reopening
  // the name, which someone could have replaced in between.
  platform::UniqueFd output_file(created ? ::fcntl(created->file.fd(), F_DUPFD_CLOEXEC, 0) : -1);
  SetLastBatesNumber(*settings, documents);
  const std::int32_t label_layout = GetRegistry().GetDWORD(QStringLiteral("label_layout"), 0);
  auto writer = std::make_unique<LabelSheetWriter>(
      std::move(settings), layout, std::move(documents), platform::bytes_to_utf16(output.native()),
      label_layout, std::move(output_file));
  return std::make_unique<LabelThread>(std::move(writer), output, std::move(owner));
}

}  // namespace numdesk
