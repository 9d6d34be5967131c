/*
 * Expands printf-style conversions in a text by walking it one unit at a time and taking the typed
 * arguments in order, each one only when its kind matches the conversion. Convert decides the
 * match and renders the value, FormatText advances through the arguments and copies everything
 * else unchanged, and FormatResourceString applies this to a text from the string table.
 */
#include "resources/resource_format.hpp"

#include <optional>

#include "platform/overloaded.hpp"
#include "resources/string_table.hpp"
#include "resources/utf8_text.hpp"

namespace numdesk {
namespace {

enum class Conversion { Text, NarrowText, Integer };

// The argument as the conversion shows it; nullopt when its kind does not fit.
std::optional<QString> Convert(Conversion conversion, const FormatArgument& argument) {
  return std::visit(platform::Overloaded{
                        [&](const QString& text) -> std::optional<QString> {
                          if (conversion != Conversion::Text) return std::nullopt;
                          return text;
                        },
                        [&](const std::string& narrow) -> std::optional<QString> {
                          if (conversion != Conversion::NarrowText) return std::nullopt;
                          return TextFromUtf8(narrow);
                        },
                        [&](std::int64_t number) -> std::optional<QString> {
                          if (conversion != Conversion::Integer) return std::nullopt;
                          return QString::number(number);
                        },
                    },
                    argument);
}

}  // namespace

QString FormatText(const QString& format, std::initializer_list<FormatArgument> arguments) {
  QString result;
  const auto* next = arguments.begin();
  for (qsizetype i = 0; i < format.size(); ++i) {
    // A '%' that ends the format has nothing after it to read, so it is copied as it stands.
    if (format[i] != u'%' || i + 1 == format.size()) {
      result += format[i];
      continue;
    }
    const QStringView rest = QStringView(format).mid(i + 1);
    if (rest.startsWith(u'%')) {
      result += u'%';
      i += 1;
      continue;
    }
    Conversion conversion;
    qsizetype length;
    if (rest.startsWith(u"hs")) {
      conversion = Conversion::NarrowText, length = 2;
    } else if (rest.startsWith(u's')) {
      conversion = Conversion::Text, length = 1;
    } else if (rest.startsWith(u'd') || rest.startsWith(u'u')) {
      conversion = Conversion::Integer, length = 1;
    } else {
      result += format[i];
      continue;
    }
    // With no argument left, or one of another kind, only the '%' is copied, the letters after it
    // follow as ordinary text, and `next` does not move: "%s" given a std::string writes "%s", and
    // that argument goes to the next conversion.
    std::optional<QString> shown;
    if (next != arguments.end()) shown = Convert(conversion, *next);
    if (!shown) {
      result += format[i];
      continue;
    }
    result += *shown;
    ++next;
    // Skips the conversion's letters; the loop's own ++i then moves past them, so "%d%%" given 5
    // becomes "5%".
    i += length;
  }
  return result;
}

QString FormatResourceString(int id, std::initializer_list<FormatArgument> arguments) {
  return FormatText(LoadResourceString(id), arguments);
}

}  // namespace numdesk
