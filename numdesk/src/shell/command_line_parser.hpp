#pragma once
// The desktop's command line: one file and three flags that say what to do with it. A flag
// is written with "-" or "/" in any case; since "/" also starts every absolute path here, a
// "/" argument is a flag only when it names one of the three, and every other "/..." is a path.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace numdesk {

class CommandLineParser {
 public:
  enum Todo : std::int32_t { kOpenList = 0, kStamp = 1, kUndo = 2 };

  // Parses every argument after the program's own name.
  void ParseArguments(const QStringList& arguments);
  // One argument; a flag arrives without its leading "/" or "-".
  void ParseParam(const QString& param, bool is_flag, bool is_last);

  // The first argument that is not a flag (nor a page count); empty when there is none.
  const QString& file_name() const { return file_name_; }
  std::int32_t todo() const { return todo_; }
  std::int32_t pagecount() const { return pagecount_; }
  // The page count when the command line gave one.
  std::optional<std::int32_t> given_pagecount() const {
    return has_pagecount_ ? std::optional(pagecount_) : std::nullopt;
  }

 private:
  QString file_name_;
  std::int32_t todo_ = kOpenList;
  std::int32_t pagecount_ = 0;
  bool pending_pagecount_ = false;
  bool has_pagecount_ = false;
};

// Optional blanks and sign, then decimal digits, as the C library reads an integer; 0 when
// there are no digits, and a value beyond 32 bits is held at the nearest bound.
std::int32_t ReadDecimalInteger(const QString& text);

}  // namespace numdesk
