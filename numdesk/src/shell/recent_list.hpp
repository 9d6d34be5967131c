#pragma once
// The File menu's list of the last four document-list files, newest at the top, each entry a
// menu item with a command id of its own (32783 to 32786) whose data is the file's path.
#include <QMenu>
#include <QString>

#include <functional>
#include <vector>

namespace numdesk {

class RecentList {
 public:
  // Entries go into `file_menu` from position `first_position` on; `on_command` runs when
  // an entry is chosen, with its command id.
  RecentList(QMenu* file_menu, int first_position, std::function<void(int)> on_command);

  // Puts `path` at the top unless it is listed already; the oldest entry makes room.
  void Add(const QString& path);
  // The path of the entry with command id `id`; empty when none has it.
  QString PathOf(int id) const;
  // The paths from the newest to the oldest.
  QStringList Paths() const;
  int count() const { return static_cast<int>(entries_.size()); }

  // Reads the values "recent0", "recent1", ... up to the first empty one; the highest ends at
  // the top.
  void Load();
  // Writes the entries from the oldest ("recent0") to the newest, deleting the value after.
  void Save() const;

  // The menu text of entry `number` (from 1) for `path`.
  static QString Label(int number, const QString& path);

 private:
  void Relabel();

  QMenu* menu_;
  int first_position_;
  std::function<void(int)> on_command_;
  std::vector<int> free_ids_;      // the next id taken is the last one
  QAction* separator_ = nullptr;   // there while the list has entries
  std::vector<QAction*> entries_;  // from the top (newest) down
};

}  // namespace numdesk
