#pragma once
// Keeps a page's controls placed as the page is resized: each control listed in the page's
// anchor table keeps or scales its gaps to the page's edges, as taken at capture.
#include <QPointer>
#include <QWidget>

#include <span>
#include <vector>

#include "controls/anchor_arithmetic.hpp"
#include "ui/control_map.hpp"

namespace numdesk {

class LayoutAnchors {
 public:
  // Takes the gaps of the listed controls of `parent` (by id, up to an id of 0) as they are
  // placed now; ids that `controls` does not have are skipped.
  void Capture(QWidget* parent, const ControlMap& controls,
               std::span<const AnchorTableEntry> table);
  // On every resize of the parent.
  void Apply();

  const std::vector<AnchorEntry>& Entries() const { return entries_; }

 private:
  QPointer<QWidget> parent_;
  std::vector<AnchorEntry> entries_;
  std::vector<QPointer<QWidget>> controls_;  // of each entry
};

}  // namespace numdesk
