#pragma once
// The tasks later starts of the program hand over to the running one through the settings key
// (handed_over_tasks.hpp): a document list to open, or one document to stamp or to undo. The
// wizard takes them one at a time, oldest first, each once, and like New and Open asks before
// an unsaved list goes. A task replaces the list, so it waits in the key while anything else
// still works with the list: a run being checked or going, a count of documents, a question
// or a dialog.
#include <QString>

#include <cstdint>
#include <optional>

namespace numdesk {

class CVORegistry;

// What the task does in the wizard.
class CommandLineTaskSteps {
 public:
  virtual ~CommandLineTaskSteps() = default;
  // Whether a run, a count, a question or a dialog is under way: the task waits for its end.
  virtual bool IsBusy() = 0;
  // Opens the list file at `path`, asking first whether to save the list there is.
  virtual void OpenListFile(const QString& path) = 0;
  // Whether the list there is may go; false when the user keeps it.
  virtual bool MayReplaceList() = 0;
  // The list holds `document` alone, with its page count as handed over. When none was, the
  // engines count it with `count`, else it is listed without one.
  virtual void ReplaceListWith(const QString& document, std::optional<std::int32_t> page_count,
                               bool count) = 0;
  // The wizard waits on the Bates Numbers page for the user to stamp the document.
  virtual void PrepareStamp() = 0;
  // The undo run starts on the Run page.
  virtual void StartUndo() = 0;
  // The task for `document` could not be taken off the queue in `settings_file`, which cannot
  // be written: it is not carried out, nor are the tasks behind it.
  virtual void TellTaskNotTaken(const QString& document, const QString& settings_file) = 0;
};

class CommandLineTask {
 public:
  enum class Waiting { kNone, kKeepsList, kReplacesList };

  CommandLineTask(CVORegistry& registry, CommandLineTaskSteps& steps)
      : registry_(registry), steps_(steps) {}

  // Whether a task waits, and whether it brings a list of its own, so that the saved state's
  // list need not be loaded.
  Waiting Peek();
  // Takes the oldest waiting task out of the key and runs it; a task for the list file that is
  // open already (`open_list`) does nothing, and Cancel to the save question drops the task.
  // A task that cannot be taken out of the key is not run, and said once. Whether another task
  // waits: it is for a later turn of the event loop, after what this one has set going.
  bool Run(const QString& open_list);

 private:
  CVORegistry& registry_;
  CommandLineTaskSteps& steps_;
  bool told_not_taken_ = false;
};

}  // namespace numdesk
