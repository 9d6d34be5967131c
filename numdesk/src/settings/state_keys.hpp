#pragma once
// Every key of the state document: its four members and, for each page, the keys it stores in
// the order in which it reads and writes them. The Bates Numbers and Run pages store controls;
// the Run page also its CSV text, the Rename page its choices by index with its two boxes.
#include <array>

namespace numdesk {

inline constexpr const char* kListMember = "List";
inline constexpr const char* kBatesMember = "Bates";
inline constexpr const char* kRunMember = "Run";
inline constexpr const char* kRenameMember = "Rename";

enum class BoundKind { Text, RichText, Check, Combo };

struct BoundControl {
  int id;
  const char* key;
  BoundKind kind;
};

inline constexpr std::array<BoundControl, 7> kBatesControls{{
    {1011, "Distance", BoundKind::Text},
    {1014, "FontSize", BoundKind::Text},
    {1010, "NumberText", BoundKind::RichText},
    {1015, "DoNumberDodge", BoundKind::Check},
    {1027, "DoAlternate", BoundKind::Check},
    {1012, "FontName", BoundKind::Combo},
    {1021, "Location", BoundKind::Combo},
}};

// After these controls the Run page stores its CSV text.
inline constexpr std::array<BoundControl, 6> kRunControls{{
    {1017, "Log", BoundKind::Text},
    {1018, "AddBates", BoundKind::Check},
    {1019, "UndoBates", BoundKind::Check},
    {1020, "CreateLabels", BoundKind::Check},
    {1088, "StampFirstPages", BoundKind::Check},
    {1064, "SheetCombo", BoundKind::Combo},
}};
inline constexpr const char* kRunCsvKey = "CSV";

// Read in this order: the two boxes' texts, then the document and the page choice.
inline constexpr const char* kRenameDocCustomKey = "RenameDocCustom";
inline constexpr const char* kRenamePageCustomKey = "RenamePageCustom";
inline constexpr const char* kRenameDocKey = "RenameDoc";
inline constexpr const char* kRenamePageKey = "RenamePage";

}  // namespace numdesk
