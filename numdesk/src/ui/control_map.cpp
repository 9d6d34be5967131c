/*
 * Holds a page's controls keyed by id. A duplicate id, a missing id or a wrong type each becomes a
 * std::logic_error that names the id.
 */
#include "ui/control_map.hpp"

#include <fmt/format.h>

#include <stdexcept>

namespace numdesk {

void ControlMap::Add(int id, QWidget* control) {
  // emplace leaves an existing entry in place and reports false, so the first control kept under
  // an id stays.
  if (!controls_.emplace(id, control).second)
    throw std::logic_error(fmt::format("two controls have the id {}", id));
}

QWidget* ControlMap::Find(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

QWidget& ControlMap::At(int id) const {
  // At builds on Find and throws instead of returning null.
  if (QWidget* control = Find(id)) return *control;
  throw std::logic_error(fmt::format("the page has no control with id {}", id));
}

void ControlMap::ThrowWrongType(int id, const char* wanted) {
  throw std::logic_error(fmt::format("the control with id {} is no {}", id, wanted));
}

}  // namespace numdesk
