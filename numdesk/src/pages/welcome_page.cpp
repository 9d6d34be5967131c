#include "pages/welcome_page.hpp"

#include <QPainter>
#include <QPlainTextEdit>
#include <array>

#include "pages/logo.hpp"

namespace numdesk {
namespace {

constexpr int kIdVersion = 1037;
constexpr QRect kLogoPixels(10, 10, 58, 58);

constexpr auto kControls = std::to_array<ControlSpec>({
    {kIdVersion, ControlKind::kReadOnlyMultiLineEdit, u"", {55, 9, 218, 26}},
    {1003, ControlKind::kPushButton, u"&Next >>", {223, 173, 50, 14}},
});

// The button keeps its distance to the bottom.
constexpr std::array kAnchors = {AnchorTableEntry{1003, 8}};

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
    : WizardPage(kControls, {280, 194}, kAnchors, parent) {
  // A label-like box: no frame, no margin, the page's own background.
  auto* box = ControlAs<QPlainTextEdit>(kIdVersion);
  box->setFrameShape(QFrame::NoFrame);
  box->document()->setDocumentMargin(0);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->viewport()->setAutoFillBackground(false);
  QString text = VersionText(version);
  box->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  Control(1003)->setFocus(Qt::OtherFocusReason);
}

void CWelcomePage::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  PaintLogo(painter, kLogoPixels);
}

}  // namespace numdesk
