#pragma once
// A document's path as the text of a "List" row. Linux paths are bytes and need not be UTF-8,
// while the file must stay valid UTF-8 JSON. So valid UTF-8 is stored as it is, and every byte
// that is not is stored as U+0000 followed by its two lower-case hex digits: no path holds a
// NUL, so nothing else reads that way, and every path survives the trip.
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace numdesk {

// `path` holds the path's bytes as platform::bytes_to_utf16 maps them.
std::string ListPathToUtf8(const QString& path);
// The inverse; a U+0000 that does not start an escape stays as it is.
QString ListPathFromUtf8(std::string_view text);

// The "List" member for these rows: an array of their texts, empty for no rows.
nlohmann::json ListRowsToJson(const QStringList& paths);
// The rows of a "List" member, read as the JSON library iterates a value: an array's items, an
// object's values, a lone string as one row, null as none. An element that is not a string
// raises the library's type error, and then no row is given at all.
QStringList ListRowsFromJson(const nlohmann::json& list);

}  // namespace numdesk
