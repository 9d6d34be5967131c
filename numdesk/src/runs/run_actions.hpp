#pragma once
// The Run page's actions by the ids of their radio buttons, and which of them, with the Bates
// Numbers page's two stamp commands, stamp documents.
#include "messages/window_messages.hpp"

namespace numdesk::run_actions {

inline constexpr int kStampAll = 1018;
inline constexpr int kStampFirst = 1088;
inline constexpr int kUndo = 1019;
inline constexpr int kLabels = 1020;

constexpr bool IsStamp(int action) {
  return action == kStampAll || action == kStampFirst || action == kIdStampAndSave ||
         action == kIdStampAndPrint;
}

}  // namespace numdesk::run_actions
