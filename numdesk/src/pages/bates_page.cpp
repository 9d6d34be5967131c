#include "pages/bates_page.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <array>

#include "controls/varns_edit_ctrl.hpp"
#include "fonts/base_font_metrics.hpp"
#include "fonts/font_metrics.hpp"
#include "resources/string_table.hpp"
#include "settings/bound_controls.hpp"
#include "stamp/location_bits.hpp"

namespace numdesk {
namespace {

constexpr int kIdNumberText = 1010;
constexpr int kIdDistance = 1011;
constexpr int kIdFontName = 1012;
constexpr int kIdFontSize = 1014;
constexpr int kIdLocation = 1021;
constexpr int kIdAlternate = 1027;
constexpr int kFontCount = 12;

constexpr auto kControls = std::to_array<ControlSpec>({
    {1065, ControlKind::kGroupBox, u"&Starting Number", {7, 3, 150, 87}},
    {kIdNumberText, ControlKind::kPatternBox, u"", {14, 15, 136, 69}},
    {1070, ControlKind::kGroupBox, u"&Location on Page", {163, 3, 110, 87}},
    {kIdLocation, ControlKind::kDropDownList, u"", {169, 15, 98, 14}},
    {kIdAlternate, ControlKind::kCheckBox, u"&Alternate Left && Right", {169, 34, 100, 10}},
    {1071, ControlKind::kLabel, u"&Distance From Edge of Paper", {168, 51, 100, 8}},
    {kIdDistance, ControlKind::kEdit, u"", {169, 62, 40, 14}},
    {1072, ControlKind::kLabel, u"inches", {213, 65, 40, 8}},
    {1066, ControlKind::kGroupBox, u"Fon&t", {7, 94, 266, 46}},
    {kIdFontName, ControlKind::kDropDownList, u"", {14, 106, 252, 14}},
    {1068, ControlKind::kLabel, u"Si&ze", {14, 125, 22, 8}},
    {kIdFontSize, ControlKind::kEdit, u"", {38, 122, 40, 14}},
    {1069, ControlKind::kLabel, u"points", {82, 125, 40, 8}},
    {1067, ControlKind::kGroupBox, u"Number Dodge", {7, 144, 266, 28}},
    {1015, ControlKind::kCheckBox, u"A&void overlapping the page contents.", {14, 157, 200, 10}},
    {1003, ControlKind::kPushButton, u"&Next >>", {223, 179, 50, 14}},
    {1077, ControlKind::kPushButton, u"&Quick Labels...", {7, 179, 64, 14}},
    {1079, ControlKind::kPushButton, u"Stamp and Sa&ve", {137, 179, 66, 14}, kHidden | kDisabled},
    {1080, ControlKind::kPushButton, u"Stamp and &Print", {207, 179, 66, 14}, kHidden | kDisabled},
});

// How the controls follow the page's edges.
constexpr auto kAnchors = std::to_array<AnchorTableEntry>({
    {1065, 15}, {kIdNumberText, 15}, {1066, 0x4B}, {kIdFontName, 0x4B}, {1068, 8},
    {kIdFontSize, 8}, {1069, 8}, {1070, 0x0E}, {kIdLocation, 2}, {kIdAlternate, 2}, {1071, 2},
    {kIdDistance, 2}, {1072, 2}, {1067, 0x0B}, {1015, 8}, {1003, 8}, {1077, 8}, {1080, 8},
    {1079, 8},
});

struct Location {
  int text;
  std::int32_t bits;
};
// The location list, in the order of its indices.
constexpr std::array kLocations = {
    Location{61227, kLocationTop | kLocationLeft},    Location{61228, kLocationTop},
    Location{61229, kLocationTop | kLocationRight},   Location{61230, kLocationBottom | kLocationLeft},
    Location{61231, kLocationBottom},                 Location{61232, kLocationBottom | kLocationRight},
};

}  // namespace

CBatesPage::CBatesPage(QWidget* parent) : WizardPage(kControls, {280, 198}, kAnchors, parent) {
  ControlAs<QLineEdit>(kIdDistance)->setText(QStringLiteral("0.2"));
  ControlAs<QLineEdit>(kIdFontSize)->setText(QStringLiteral("10"));
  SetNumberText(QStringLiteral("Halvik vs. Halvik\r\n000001"));

  auto* fonts = ControlAs<QComboBox>(kIdFontName);
  for (int index = 0; index < kFontCount; ++index)
    fonts->addItem(QString::fromLatin1(pdf::GetBaseFontMetrics(index).PostScriptName()));
  auto* locations = ControlAs<QComboBox>(kIdLocation);
  for (const Location& location : kLocations) locations->addItem(LoadResourceString(location.text));
  connect(locations, &QComboBox::currentIndexChanged, this, [this] { UpdateAlternateEnabling(); });
  UpdateAlternateEnabling();
  auto* number = ControlAs<VarnsEditCtrl>(kIdNumberText);
  number->EnableChangeNotifications();
  number->setFocus(Qt::OtherFocusReason);
}

QString CBatesPage::GetNumberText() const {
  // The box keeps line feeds; the page's text has the CR LF line breaks of the settings.
  QString text = ControlAs<QPlainTextEdit>(kIdNumberText)->toPlainText();
  return text.replace(u'\n', QStringLiteral("\r\n"));
}

void CBatesPage::SetNumberText(const QString& text) {
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  ControlAs<QPlainTextEdit>(kIdNumberText)->setPlainText(lines);
}

void CBatesPage::LoadJson(const nlohmann::json& member) {
  DialogJsonBinder binder(*this, member);
  LoadBoundControls(binder, kBatesControls);
  UpdateAlternateEnabling();
}

nlohmann::json CBatesPage::SaveJson() {
  DialogJsonBinder binder(*this);
  SaveBoundControls(binder, kBatesControls);
  return binder.value();
}

void CBatesPage::SetNumberColoring(bool on) {
  auto* number = ControlAs<VarnsEditCtrl>(kIdNumberText);
  number->SetColoringOn(on);
  number->Refresh();
}

// Alternating left and right needs a corner: it means nothing for a centred number.
void CBatesPage::UpdateAlternateEnabling() {
  const int index = ControlAs<QComboBox>(kIdLocation)->currentIndex();
  const bool corner = index >= 0 && index < static_cast<int>(kLocations.size()) &&
                      (kLocations[index].bits & (kLocationLeft | kLocationRight)) != 0;
  Control(kIdAlternate)->setEnabled(corner);
}

}  // namespace numdesk
