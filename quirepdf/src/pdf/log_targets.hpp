#pragma once
// Log targets of the page layer.

namespace quirepdf::pdf {

inline constexpr const char* kPdfTarget = "quirepdf::pdf";
inline constexpr const char* kPagesTarget = "quirepdf::pdf::pages";

}  // namespace quirepdf::pdf
