/*
 * Formats the stamp date from a broken-down local time and wraps it as a PDF date string;
 * current_stamp_date refreshes the time zone before reading the clock.
 */
#include "server/stamp_date.hpp"

#include <fmt/format.h>

#include <cstdlib>

namespace numerengine::server {

std::string stamp_date_of(const std::tm& local_time) {
  const long offset = local_time.tm_gmtoff;
  // The sign is taken apart from the magnitude, so an offset of -16200 seconds gives 270 minutes
  // and "-04'30", and -1800 gives "-00'30" rather than losing its sign.
  const long minutes = std::labs(offset) / 60;
  return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}{}{:02}'{:02}", local_time.tm_year + 1900,
                     local_time.tm_mon + 1, local_time.tm_mday, local_time.tm_hour,
                     local_time.tm_min, local_time.tm_sec, offset < 0 ? '-' : '+', minutes / 60,
                     minutes % 60);
}

std::string current_stamp_date() {
  const std::time_t now = std::time(nullptr);
  ::tzset();  // localtime_r alone need not notice a changed TZ
  std::tm local{};
  ::localtime_r(&now, &local);
  return stamp_date_of(local);
}

std::string pdf_date_string(std::string_view stamp_date) {
  return fmt::format("D:{}'", stamp_date);
}

}  // namespace numerengine::server
