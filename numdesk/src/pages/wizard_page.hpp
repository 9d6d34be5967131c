#pragma once
// What the five wizard pages share: controls built from the page's table and kept by id, the
// focus message a failed check posts, and the navigation commands a page sends to the main
// window (pages never switch pages themselves).
#include <QWidget>

#include <span>

#include "controls/layout_anchors.hpp"
#include "ui/control_map.hpp"
#include "ui/control_table.hpp"

namespace numdesk {

class WizardPage : public QWidget {
  Q_OBJECT

 public:
  // "&Next >>", on every page that has one.
  static constexpr int kIdNext = 1003;

  // `size` is the page's design size in dialog units; `anchors` say how controls follow the
  // page's edges when it is resized.
  WizardPage(std::span<const ControlSpec> controls, QSize size,
             std::span<const AnchorTableEntry> anchors, QWidget* parent);

  // A control by id, for the view and the tests; the pages keep typed pointers to their own.
  // One the page lacks, or of another type, is a programming error (std::logic_error).
  QWidget* Control(int id) const { return &controls_.At(id); }
  template <typename T>
  T* ControlAs(int id) const {
    return &controls_.As<T>(id);
  }
  // The page's size as designed, in pixels of the dialog font.
  QSize sizeHint() const override { return design_size_; }
  // Narrower or lower than designed, controls that keep to one edge would leave the page.
  QSize minimumSizeHint() const override { return design_size_; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Posts command `id` to the main window, which offers it to the wizard view first.
  void PostToMainWindow(int id);
  // A modal message box with OK and no icon; its caption and text from the string table.
  void ShowPlainMessage(int caption, int text);
  // A button of the page was clicked; by default "&Next >>" (1003) goes to the next page and
  // "<< &Back" (1022) to the previous one.
  virtual void OnButton(int id);
  const DialogUnits& units() const { return units_; }
  // The controls of the page's table, as built.
  const ControlMap& control_map() const { return controls_; }

 private:
  DialogUnits units_;
  QSize design_size_;
  ControlMap controls_;
  LayoutAnchors anchors_;
};

}  // namespace numdesk
