#pragma once
// printf-style formatting of the string table's texts: "%s" takes UTF-16 text, "%hs" a narrow
// UTF-8 string, "%d" and "%u" an integer, "%%" is a percent sign. Arguments are typed values,
// never read by the format's word, so a text with a stray "%" can do no harm: a conversion
// without an argument of its kind is left as written.
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

namespace numdesk {

using FormatArgument = std::variant<QString, std::string, std::int64_t>;

QString FormatText(const QString& format, std::initializer_list<FormatArgument> arguments);
// FormatText on string resource `id`.
QString FormatResourceString(int id, std::initializer_list<FormatArgument> arguments);

}  // namespace numdesk
