#pragma once
// Exchanges a page's controls, taken by their ids, with the keys of the page's member of the
// state document. Loading works on a copy of the member looked up with the JSON library's index
// operator, so a missing key reads as null, and every value is taken with the library's own
// conversions: a missing key or a value of another type raises its type error, after the keys
// before it have been set.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "ui/control_map.hpp"

namespace numdesk {

class DialogJsonBinder {
 public:
  // For saving: the keys go into an empty object. A control that `controls` lacks, or of
  // another kind than the call names, is a programming error (std::logic_error).
  explicit DialogJsonBinder(const ControlMap& controls);
  // For loading: the keys come from a copy of `member`.
  DialogJsonBinder(const ControlMap& controls, nlohmann::json member);

  // Check box or radio button: a boolean.
  void LoadCheck(int id, const char* key);
  void SaveCheck(int id, const char* key);
  // Combo box: the selection's index as a number; -1 and an index outside the list mean none.
  void LoadCombo(int id, const char* key);
  void SaveCombo(int id, const char* key);
  // Edit box (one line, or several as the run log): its text in UTF-8; the lines of a box of
  // several lines end with CR LF.
  void LoadText(int id, const char* key);
  void SaveText(int id, const char* key);
  // Pattern box: its text in UTF-8, line breaks as CR LF.
  void LoadRichText(int id, const char* key);
  void SaveRichText(int id, const char* key);
  // A page's byte-string member, copied as it is.
  void LoadString(std::string& member, const char* key);
  void SaveString(const std::string& member, const char* key);

  const nlohmann::json& value() const { return value_; }

 private:
  nlohmann::json& At(const char* key) { return value_[key]; }

  const ControlMap& controls_;
  nlohmann::json value_;
};

// A JSON number as an index: the library's conversion to int32, except that a float outside
// int32's range (whose plain conversion is undefined) gives the nearest end of the range. Other
// types raise the library's type error.
std::int32_t JsonToInt32(const nlohmann::json& value);

}  // namespace numdesk
