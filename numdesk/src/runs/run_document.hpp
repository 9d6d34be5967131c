#pragma once
// One document of a stamp or undo run, and the record a run posts to the document list when a
// document changes its name.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <string>

#include "messages/app_messages.hpp"

namespace numdesk {

// To the document list page: lparam 0, payload RenameNotice.
inline constexpr int WM_LIST_DOCUMENT_RENAMED = 32787;

struct RunDocument {
  QPointer<QObject> list_window;  // the document list page, told of renames
  std::int32_t item_id = 0;       // the document's row when the run began
  std::u16string path;            // full path, units of platform::bytes_to_utf16
  std::int32_t page_count = 0;    // the list's Pages column
};

struct RenameNotice : MessagePayload {
  RenameNotice(std::int32_t row, std::u16string from, std::u16string to)
      : item(row), old_path(std::move(from)), new_path(std::move(to)) {}
  std::int32_t item;
  std::u16string old_path;
  std::u16string new_path;
};

}  // namespace numdesk
