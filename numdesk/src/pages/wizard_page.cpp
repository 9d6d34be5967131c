/*
 * Builds a page's controls from its table at the design size in dialog units, records how each
 * anchored control sits at that size, and routes clicks of push and icon buttons to the virtual
 * OnButton. Every resize reapplies the anchors. A posted page-focus message moves the focus to the
 * control it names. Page turns are never done here: they go out as commands posted to the
 * top-level window.
 */
#include "pages/wizard_page.hpp"

#include <QAbstractButton>
#include <QMessageBox>

#include "controls/control_builder.hpp"
#include "resources/string_table.hpp"
#include "messages/app_messages.hpp"
#include "messages/window_messages.hpp"

namespace numdesk {
namespace {

constexpr int kIdBack = 1022;

}  // namespace

// The initializers rely on the members' declared order: design_size_ is converted with units_, and
// controls_ are built with it.
WizardPage::WizardPage(std::span<const ControlSpec> controls, QSize size,
                       std::span<const AnchorTableEntry> anchors, QWidget* parent)
    : QWidget(parent),
      units_(font()),
      design_size_(units_.ToPixels(size)),
      controls_(BuildControls(this, controls, units_)) {
  // The gaps are taken at the size the places were laid out for.
  resize(design_size_);
  // Capture must follow both the building of the controls and the resize above; at any other size
  // the recorded gaps would be wrong.
  anchors_.Capture(this, controls_, anchors);
  for (const ControlSpec& spec : controls) {
    if (spec.kind == ControlKind::kPushButton || spec.kind == ControlKind::kIconButton) {
      // The lambda holds the spec's id by value, so each button reports its own id however many
      // share this loop.
      connect(&controls_.As<QAbstractButton>(spec.id), &QAbstractButton::clicked, this,
              [this, id = spec.id] { OnButton(id); });
    }
  }
}

bool WizardPage::event(QEvent* event) {
  // The message is taken even when its id names no control of this page; that id is then ignored.
  if (event->type() == static_cast<QEvent::Type>(WM_PAGE_FOCUS_CONTROL)) {
    const auto id = static_cast<int>(static_cast<AppMessageEvent*>(event)->wparam());
    if (QWidget* control = controls_.Find(id)) control->setFocus(Qt::OtherFocusReason);
    return true;
  }
  return QWidget::event(event);
}

void WizardPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  anchors_.Apply();
}

void WizardPage::PostToMainWindow(int id) { PostCommand(window(), id); }

void WizardPage::ShowPlainMessage(int caption, int text) {
  QMessageBox box(QMessageBox::NoIcon, LoadResourceString(caption), LoadResourceString(text),
                  QMessageBox::Ok, this);
  box.exec();
}

void WizardPage::OnButton(int id) {
  // Any other id does nothing here.
  if (id == kIdNext) PostToMainWindow(kIdNextPage);
  if (id == kIdBack) PostToMainWindow(kIdPreviousPage);
}

}  // namespace numdesk
