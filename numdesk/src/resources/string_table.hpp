#pragma once
// The desktop's texts, numbered as string resources: windows, messages and settings name them
// by number, so one table holds every text the user sees.
#include <QString>

namespace numdesk {

// The text of string resource `id`; empty when there is none.
QString LoadResourceString(int id);

}  // namespace numdesk
