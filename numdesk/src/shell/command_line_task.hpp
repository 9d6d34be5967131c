#pragma once
// The tasks later starts of the program hand over to the running one through the settings key
// (handed_over_tasks.hpp): a document list to open, or one document to stamp or to undo. The
// wizard takes them one at a time, oldest first, each once, not while a run is being checked
// or going (they then wait in the key for the run's end), and like New and Open asks before
// an unsaved list goes.
#include <QString>

#include <cstdint>
#include <optional>

namespace numdesk {

class CVORegistry;

// What the task does in the wizard.
class CommandLineTaskSteps {
 public:
  virtual ~CommandLineTaskSteps() = default;
  virtual bool RunIsBusy() = 0;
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
  // Whether another task waits: it is for a later turn of the event loop, after what this
  // one has set going.
  bool Run(const QString& open_list);

 private:
  CVORegistry& registry_;
  CommandLineTaskSteps& steps_;
};

}  // namespace numdesk
