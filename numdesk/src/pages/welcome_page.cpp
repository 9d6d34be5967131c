#include "pages/welcome_page.hpp"

#include <QPainter>
#include <QPlainTextEdit>
#include <array>

#include "ui/logo.hpp"
#include "messages/window_messages.hpp"
#include "ui/edit_text.hpp"

namespace numdesk {
namespace {

constexpr int kIdVersion = 1037;
// A command of the table that nothing on this page handles.
constexpr int kIdF2 = 32780;
constexpr QRect kLogoPixels(10, 10, 58, 58);

constexpr auto kControls = std::to_array<ControlSpec>({
    {kIdVersion, ControlKind::kReadOnlyMultiLineEdit, u"", {55, 9, 218, 26}},
    {WizardPage::kIdNext, ControlKind::kPushButton, u"&Next >>", {223, 173, 50, 14}},
});

// Next keeps to the bottom right corner as the window grows.
constexpr std::array kAnchors = {AnchorTableEntry{WizardPage::kIdNext, 0x0A}};

constexpr auto kAccelerators = std::to_array<Accelerator>({
    {Qt::CTRL | Qt::Key_A, ID_EDIT_SELECT_ALL},
    {QKeyCombination(Qt::Key_Escape), kIdTakeKey},
    {QKeyCombination(Qt::Key_F1), kIdHelp},
    {QKeyCombination(Qt::Key_F2), kIdF2},
    {QKeyCombination(Qt::Key_Return), kIdTakeKey},
    {Qt::CTRL | Qt::Key_Tab, kIdNextPage},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, kIdPreviousPage},
});

QString ValueOf(const VersionInfo& version, const char16_t* key) {
  const auto found = version.find(QString::fromUtf16(key));
  return found == version.end() ? QString() : found->second;
}

}  // namespace

QString VersionText(const VersionInfo& version) {
  return ValueOf(version, u"ProductName") + u' ' + ValueOf(version, u"ProductVersion") +
         QStringLiteral("\r\n\r\n") + ValueOf(version, u"LegalCopyright");
}

CWelcomePage::CWelcomePage(const VersionInfo& version, QWidget* parent)
    : WizardPage(kControls, {280, 194}, kAnchors, parent),
      next_(&control_map().At(kIdNext)),
      accelerators_(this, kAccelerators, [this](int id) { OnCommand(id); }) {
  // A label-like box: no frame, no margin, the page's own background.
  auto* box = &control_map().As<QPlainTextEdit>(kIdVersion);
  box->setFrameShape(QFrame::NoFrame);
  box->document()->setDocumentMargin(0);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->viewport()->setAutoFillBackground(false);
  SetEditText(*box, VersionText(version));
}

// "&Next >>" starts with the focus. Set when the page first shows, since moving the page into
// the view drops a focus set before.
void CWelcomePage::showEvent(QShowEvent* event) {
  WizardPage::showEvent(event);
  if (shown_before_) return;
  shown_before_ = true;
  next_->setFocus(Qt::OtherFocusReason);
}

void CWelcomePage::OnCommand(int id) {
  // F1 gives the help command, which the view answers with this page's topic.
  if (id == kIdNextPage || id == kIdPreviousPage || id == kIdHelp) PostToMainWindow(id);
}

void CWelcomePage::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  PaintLogo(painter, kLogoPixels);
}

}  // namespace numdesk
