/*
 * Keeps the File menu's recent paths as menu actions. Add puts in a separator at first_position
 * the first time, takes a free command id or drops the oldest entry to get one, places the new
 * entry just below the separator and renumbers every label. PathOf and Paths read paths back from
 * each action's data. Load passes the stored values to Add from number 0 upward, so the last one
 * read ends at the top; Save writes them oldest first, so a later Load rebuilds the same order.
 */
#include "shell/recent_list.hpp"

#include <QAction>
#include <algorithm>

#include "resources/resource_format.hpp"
#include "resources/string_table.hpp"
#include "settings/registry.hpp"
#include "messages/window_messages.hpp"

namespace numdesk {
namespace {

// Paths this long or longer show only their end.
constexpr qsizetype kLongPath = 51;
// A 50-character path is shown whole; a 60-character one is shown as "..." and its last 47
// characters.
constexpr qsizetype kShownEnd = 47;

QString ValueName(int number) { return FormatResourceString(61280, {std::int64_t{number}}); }

}  // namespace

RecentList::RecentList(QMenu* file_menu, int first_position, std::function<void(int)> on_command)
    : menu_(file_menu), first_position_(first_position), on_command_(std::move(on_command)) {
  // Ids are taken from the back, so the first entry added gets kIdLastRecent and the next one the
  // id below it.
  for (int id = kIdFirstRecent; id <= kIdLastRecent; ++id) free_ids_.push_back(id);
}

QString RecentList::Label(int number, const QString& path) {
  if (path.size() < kLongPath)
    return FormatText(QStringLiteral("&%d %s"), {std::int64_t{number}, path});
  return FormatText(QStringLiteral("&%d ...%s"), {std::int64_t{number}, path.right(kShownEnd)});
}

void RecentList::Add(const QString& path) {
  // A path already listed stays where it is: it is not moved to the top.
  if (std::ranges::any_of(entries_, [&](QAction* entry) { return entry->data() == path; })) return;
  const QList<QAction*> items = menu_->actions();
  if (entries_.empty()) {
    // When first_position is past the menu's end, `before` is null and the separator is appended.
    QAction* before = first_position_ < items.size() ? items[first_position_] : nullptr;
    separator_ = new QAction(menu_);
    separator_->setSeparator(true);
    menu_->insertAction(before, separator_);
  }
  // Every id is in use, so the bottom entry is removed and its id goes to the new entry.
  if (free_ids_.empty()) {
    QAction* oldest = entries_.back();
    entries_.pop_back();
    free_ids_.push_back(oldest->property("commandId").toInt());
    menu_->removeAction(oldest);
    delete oldest;
  }
  const int id = free_ids_.back();
  free_ids_.pop_back();
  auto* entry = new QAction(menu_);
  entry->setData(path);
  entry->setProperty("commandId", id);
  QObject::connect(entry, &QAction::triggered, menu_, [this, id] { on_command_(id); });
  const QList<QAction*> now = menu_->actions();
  // The item after the separator is the current top entry, and inserting before it makes the new
  // entry the top one. When the separator is last, null appends.
  const qsizetype after_separator = now.indexOf(separator_) + 1;
  menu_->insertAction(after_separator < now.size() ? now[after_separator] : nullptr, entry);
  entries_.insert(entries_.begin(), entry);
  Relabel();
}

void RecentList::Relabel() {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    entries_[i]->setText(Label(static_cast<int>(i) + 1, entries_[i]->data().toString()));
}

QString RecentList::PathOf(int id) const {
  for (QAction* entry : entries_)
    if (entry->property("commandId").toInt() == id) return entry->data().toString();
  return {};
}

QStringList RecentList::Paths() const {
  QStringList paths;
  for (QAction* entry : entries_) paths.push_back(entry->data().toString());
  return paths;
}

void RecentList::Load() {
  CVORegistry& registry = GetRegistry();
  // Reading stops at the first empty value, so values after a gap are never loaded.
  for (int number = 0;; ++number) {
    const QString path = registry.GetString(ValueName(number));
    if (path.isEmpty()) break;
    Add(path);
  }
}

void RecentList::Save() const {
  CVORegistry& registry = GetRegistry();
  // Clearing the value just past the last one written makes the next Load stop there, even if an
  // earlier Save wrote more entries.
  registry.DeleteValue(ValueName(count()));
  for (int number = 0; number < count(); ++number)
    registry.SetString(ValueName(number),
                       entries_[entries_.size() - 1 - number]->data().toString());
}

}  // namespace numdesk
