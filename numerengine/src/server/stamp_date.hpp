#pragma once
// The date that one stamp request writes everywhere: the document's /ModDate and the
// /LastModified entries of the pages it dodges.
#include <ctime>
#include <string>
#include <string_view>

namespace numerengine::server {

// "YYYYMMDDhhmmss" and the UTC offset as "+hh'mm" (the PDF date form uses an apostrophe where
// the usual form has a colon), e.g. "20240105143000+01'00". The offset is the tm's tm_gmtoff.
std::string stamp_date_of(const std::tm& local_time);

// The stamp date of the current local time.
std::string current_stamp_date();

// "D:" + the stamp date + "'", the PDF date string.
std::string pdf_date_string(std::string_view stamp_date);

}  // namespace numerengine::server
