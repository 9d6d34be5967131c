/*
 * Reads the argument list into a task, a file name and an optional page count. ParseArguments
 * skips the program name and uses IsFlag to decide whether each argument is a flag. It strips a
 * flag's sign and hands each argument to ParseParam. ParseParam keeps state across calls: a
 * pagecount flag arms the next plain argument as the count, and only the first other plain
 * argument becomes the file.
 */
#include "shell/command_line_parser.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace numdesk {
namespace {

// These are the only names that turn a "/" argument into a flag, compared without case.
constexpr std::array kFlagNames = {QStringView(u"stamp"), QStringView(u"undo"),
                                   QStringView(u"pagecount")};

bool IsFlagName(QStringView name) {
  for (QStringView flag : kFlagNames)
    if (name.compare(flag, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// "-anything" is a flag; "/" only with one of the known names, else it starts a path.
bool IsFlag(const QString& argument) {
  // Any leading "-" makes a flag, so "-foo" is a flag that ParseParam ignores; "/Stamp" is a flag
  // while "/home/a.pdf" stays a path.
  if (argument.startsWith(u'-')) return true;
  return argument.startsWith(u'/') && IsFlagName(QStringView(argument).mid(1));
}

bool IsBlank(QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

std::int32_t ReadDecimalInteger(const QString& text) {
  qsizetype at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  std::int64_t value = 0;
  // This is one past the largest int32, and digits are held there. So "99999999999" returns
  // 2147483647 and "-99999999999" returns -2147483648, whose negation fits exactly.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
    value = std::min(value * 10 + (text[at].unicode() - u'0'), kLimit);
  if (negative) return static_cast<std::int32_t>(-value);
  return static_cast<std::int32_t>(std::min(value, kLimit - 1));
}

void CommandLineParser::ParseArguments(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    const bool is_flag = IsFlag(argument);
    ParseParam(is_flag ? argument.mid(1) : argument, is_flag, i + 1 == arguments.size());
  }
}

void CommandLineParser::ParseParam(const QString& param, bool is_flag, bool /*is_last*/) {
  if (is_flag) {
    if (param.compare(u"stamp", Qt::CaseInsensitive) == 0) {
      todo_ = kStamp;
    } else if (param.compare(u"undo", Qt::CaseInsensitive) == 0) {
      todo_ = kUndo;
    } else if (param.compare(u"pagecount", Qt::CaseInsensitive) == 0) {
      pending_pagecount_ = true;
    }
    return;
  }
  // The count comes from the first plain argument after the pagecount flag; a flag in between
  // returns early and leaves the count still pending.
  if (pending_pagecount_) {
    pagecount_ = ReadDecimalInteger(param);
    pending_pagecount_ = false;
    has_pagecount_ = true;
    return;
  }
  if (file_name_.isEmpty()) file_name_ = param;
}

}  // namespace numdesk
