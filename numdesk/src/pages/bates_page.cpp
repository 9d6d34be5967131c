#include "pages/bates_page.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "controls/varns_edit_ctrl.hpp"
#include "fonts/base_font_metrics.hpp"
#include "fonts/font_metrics.hpp"
#include "pages/accelerator_table.hpp"
#include "pages/list_page.hpp"
#include "pages/run_page.hpp"
#include "patterns/name_pattern_check.hpp"
#include "dialogs/progress_dlg.hpp"
#include "resources/string_table.hpp"
#include "runs/label_thread.hpp"
#include "dialogs/quick_label_dlg.hpp"
#include "settings/bound_controls.hpp"
#include "messages/app_messages.hpp"
#include "messages/window_messages.hpp"
#include "labels/win_ansi_text.hpp"
#include "resources/resource_format.hpp"
#include "stamp/location_bits.hpp"
#include "stamp/unwritable_characters.hpp"
#include "text/decimal_text.hpp"
#include "resources/utf8_text.hpp"
#include "ui/edit_text.hpp"

namespace numdesk {
namespace {

constexpr int kIdFontName = 1012;
constexpr int kIdLocation = 1021;
constexpr int kIdDodge = 1015;
constexpr int kIdAlternate = 1027;
constexpr int kFontCount = 12;
// The range of the distance and of the font size.
constexpr double kMinNumber = 0;
constexpr double kMaxNumber = 100;

constexpr int kAppName = 128;
constexpr int kNoNumberCaption = 61233;
constexpr int kNoNumberText = 61234;
constexpr int kUnwritableText = 137;
constexpr int kUnwritableCaption = 138;
constexpr int kTooManyToPrint = 61309;
constexpr int kNoneToPrint = 61310;
constexpr int kCantPrintCaption = 61311;
constexpr int kEnterANumber = 61713;
constexpr int kEnterANumberBetween = 61715;

constexpr auto kControls = std::to_array<ControlSpec>({
    {1065, ControlKind::kGroupBox, u"&Starting Number", {7, 3, 150, 87}},
    {CBatesPage::kIdNumberText, ControlKind::kPatternBox, u"", {14, 15, 136, 69}},
    {1070, ControlKind::kGroupBox, u"&Location on Page", {163, 3, 110, 87}},
    {kIdLocation, ControlKind::kDropDownList, u"", {169, 15, 98, 14}},
    {kIdAlternate, ControlKind::kCheckBox, u"&Alternate Left && Right", {169, 34, 100, 10}},
    {1071, ControlKind::kLabel, u"&Distance From Edge of Paper", {168, 51, 100, 8}},
    {CBatesPage::kIdDistance, ControlKind::kEdit, u"", {169, 62, 40, 14}},
    {1072, ControlKind::kLabel, u"inches", {213, 65, 40, 8}},
    {1066, ControlKind::kGroupBox, u"Fon&t", {7, 94, 266, 46}},
    {kIdFontName, ControlKind::kDropDownList, u"", {14, 106, 252, 14}},
    {1068, ControlKind::kLabel, u"Si&ze", {14, 125, 22, 8}},
    {CBatesPage::kIdFontSize, ControlKind::kEdit, u"", {38, 122, 40, 14}},
    {1069, ControlKind::kLabel, u"points", {82, 125, 40, 8}},
    {1067, ControlKind::kGroupBox, u"Number Dodge", {7, 144, 266, 28}},
    {1015, ControlKind::kCheckBox, u"A&void overlapping the page contents.", {14, 157, 200, 10}},
    {1003, ControlKind::kPushButton, u"&Next >>", {223, 179, 50, 14}},
    {1077, ControlKind::kPushButton, u"&Quick Labels...", {7, 179, 64, 14}},
    {1079, ControlKind::kPushButton, u"Sta&mp and Save", {137, 179, 66, 14}, kHidden | kDisabled},
    {1080, ControlKind::kPushButton, u"Stamp and &Print", {207, 179, 66, 14}, kHidden | kDisabled},
});

// How the controls follow the page's edges; the buttons at the right keep to that corner.
constexpr auto kAnchors = std::to_array<AnchorTableEntry>({
    {1065, 15},       {CBatesPage::kIdNumberText, 15},
    {1066, 0x4B},     {kIdFontName, 0x4B},
    {1068, 8},        {CBatesPage::kIdFontSize, 8},
    {1069, 8},        {1070, 0x0E},
    {kIdLocation, 2}, {kIdAlternate, 2},
    {1071, 2},        {CBatesPage::kIdDistance, 2},
    {1072, 2},        {1067, 0x0B},
    {1015, 8},        {1003, 0x0A},
    {1077, 8},        {1080, 0x0A},
    {1079, 0x0A},
});

struct Location {
  int text;
  std::int32_t bits;
};
// The location list, in the order of its indices.
constexpr std::array kLocations = {
    Location{61227, kLocationTop | kLocationLeft},
    Location{61228, kLocationTop},
    Location{61229, kLocationTop | kLocationRight},
    Location{61230, kLocationBottom | kLocationLeft},
    Location{61231, kLocationBottom},
    Location{61232, kLocationBottom | kLocationRight},
};

NamePattern ParsedBatesText(const QString& text) {
  NamePatternContext scratch;
  NamePattern pattern;
  pattern.Parse(Utf8FromText(text), scratch);
  return pattern;
}

// "Ω" (U+03A9): the character as itself where it shows, and its number, which always does.
QString CharacterName(char32_t character) {
  const QString number = QStringLiteral("U+%1").arg(
      QString::number(static_cast<uint>(character), 16).toUpper(), 4, QChar(u'0'));
  const QString shown = QString::fromUcs4(&character, 1);
  const bool printable = QChar::isPrint(character) && !QChar::isSpace(character);
  return printable ? QStringLiteral("\u201C%1\u201D (%2)").arg(shown, number) : number;
}

QString CharacterList(const std::vector<char32_t>& characters) {
  QStringList names;
  for (char32_t character : characters) names.push_back(CharacterName(character));
  return names.join(QStringLiteral(", "));
}

QString ShortestText(double value) { return TextFromUtf8(ShortestDecimalText(value)); }

// The location list's index taken as within the list: none selected reads as the first.
std::size_t LocationIndex(int index) {
  const bool listed = index >= 0 && index < static_cast<int>(kLocations.size());
  return listed ? static_cast<std::size_t>(index) : 0;
}

// The page's keys: Esc does nothing. Enter is not in the table: it reaches the focused box,
// where it starts a new line. Ctrl+A, Ctrl+Tab and Ctrl+Shift+Tab carry the same commands as
// the main window's own shortcuts, which therefore serve them here too.
constexpr std::array kPageKeys = {Accelerator{QKeyCombination(Qt::Key_Escape), kIdTakeKey}};

}  // namespace

CBatesPage::CBatesPage(QWidget* parent)
    : WizardPage(kControls, {280, 198}, kAnchors, parent),
      ui_{.number = &control_map().As<VarnsEditCtrl>(kIdNumberText),
          .distance = &control_map().As<QLineEdit>(kIdDistance),
          .font_size = &control_map().As<QLineEdit>(kIdFontSize),
          .fonts = &control_map().As<QComboBox>(kIdFontName),
          .locations = &control_map().As<QComboBox>(kIdLocation),
          .dodge = &control_map().As<QCheckBox>(kIdDodge),
          .alternate = &control_map().As<QCheckBox>(kIdAlternate)} {
  ui_.distance->setText(ShortestText(distance_));
  ui_.font_size->setText(ShortestText(font_size_));
  SetNumberText(number_text_);

  for (int index = 0; index < kFontCount; ++index)
    ui_.fonts->addItem(QString::fromLatin1(pdf::GetBaseFontMetrics(index).PostScriptName()));
  for (const Location& location : kLocations)
    ui_.locations->addItem(LoadResourceString(location.text));
  connect(ui_.locations, &QComboBox::currentIndexChanged, this,
          [this] { UpdateAlternateEnabling(); });
  UpdateAlternateEnabling();
  ui_.number->EnableChangeNotifications();
  ui_.number->setFocus(Qt::OtherFocusReason);

  new AcceleratorTable(this, kPageKeys);
}

QString CBatesPage::GetNumberText() const { return EditText(*ui_.number); }

void CBatesPage::SetNumberText(const QString& text) { SetEditText(*ui_.number, text); }

int CBatesPage::GetFontIndex() const {
  const int index = ui_.fonts->currentIndex();
  return index >= 0 && index < kFontCount ? index : 0;
}

std::int32_t CBatesPage::GetLocationBits() const {
  return kLocations[LocationIndex(ui_.locations->currentIndex())].bits;
}

bool CBatesPage::Validate() {
  const auto read_number = [](const QLineEdit& box) {
    return ParseDecimalInRange(Utf8FromText(EditText(box)), kMinNumber, kMaxNumber);
  };
  const auto refuse_number = [this](int id, NumberRefusal refusal) {
    const QString text = refusal == NumberRefusal::kOutOfRange
                             ? LoadResourceString(kEnterANumberBetween)
                                   .arg(ShortestText(kMinNumber), ShortestText(kMaxNumber))
                             : LoadResourceString(kEnterANumber);
    QMessageBox::warning(this, LoadResourceString(kAppName), text);
    PostAppMessage(this, WM_PAGE_FOCUS_CONTROL, id);
    return false;
  };
  const auto distance = read_number(*ui_.distance);
  if (!distance) return refuse_number(kIdDistance, distance.error());
  const auto font_size = read_number(*ui_.font_size);
  if (!font_size) return refuse_number(kIdFontSize, font_size.error());
  const QString number_text = GetNumberText();
  const bool dodge = ui_.dodge->isChecked();
  const bool alternate = ui_.alternate->isChecked();
  // Blanks and line breaks alone would stamp nothing visible and still report success; words
  // without a number would stamp the same words on every page.
  if (!HasStartingNumber(ParsedBatesText(number_text))) {
    ShowPlainMessage(kNoNumberCaption, kNoNumberText);
    PostAppMessage(this, WM_PAGE_FOCUS_CONTROL, kIdNumberText);
    return false;
  }
  if (!RefuseUnwritable(number_text, StampCanWrite, QStringLiteral("stamp"))) return false;
  distance_ = *distance;
  font_size_ = *font_size;
  number_text_ = number_text;
  dodge_ = dodge;
  alternate_ = alternate;
  return true;
}

// Checked before any file is touched: a character that the font cannot write would be
// stamped as "?" on every page.
bool CBatesPage::RefuseUnwritable(const QString& text, const HasGlyphCode& can_write,
                                  const QString& writer) {
  const std::vector<char32_t> refused = UnwritableCharacters(Utf8FromText(text), can_write);
  if (refused.empty()) return true;
  const QString font = ui_.fonts->itemText(GetFontIndex());
  QMessageBox::warning(
      this, LoadResourceString(kUnwritableCaption),
      FormatResourceString(kUnwritableText, {font, CharacterList(refused), writer}));
  PostAppMessage(this, WM_PAGE_FOCUS_CONTROL, kIdNumberText);
  return false;
}

void CBatesPage::OnButton(int id) {
  switch (id) {
    case kIdNext:
      if (Validate()) PostToMainWindow(kIdNextPage);
      break;
    case kIdQuickLabels: OnQuickLabels(); break;
    case kIdStampAndSave:
      PostToMainWindow(kIdShowRun);
      PostToMainWindow(kIdStampAndSave);
      break;
    case kIdStampAndPrint: OnStampAndPrint(); break;
    default: WizardPage::OnButton(id);
  }
}

// The sheet is written by the desktop itself, in another encoding than the stamp's.
bool CBatesPage::ValidateForLabels() {
  return Validate() && RefuseUnwritable(number_text_, WinAnsiCanWrite, QStringLiteral("label"));
}

void CBatesPage::OnQuickLabels() {
  if (!ValidateForLabels()) return;
  quick_labels_open_ = true;
  // The count is refused in the dialog when the writer would refuse the sheet as too large.
  CQuickLabelDlg dialog(this, [this](int paper_index, std::uint32_t at_most) {
    return run_page_ != nullptr ? run_page_->MostQuickLabels(paper_index, at_most) : at_most;
  });
  if (dialog.exec() == QDialog::Accepted && run_page_ != nullptr) {
    std::vector<LabelDocument> documents{
        LabelDocument{std::u16string(), static_cast<std::uint32_t>(dialog.count())}};
    std::unique_ptr<LabelThread> thread =
        run_page_->LabelThreadFactory(dialog.paper_index(), std::move(documents));
    // The progress dialog starts the thread, which deletes itself once it has ended.
    CProgressDlg progress(window(), thread.release());
    // A sheet that fails says why until the user closes the dialog.
    progress.SetKeepFailureOpen(true);
    progress.DoModal();
    if (progress.WorkerFailedToStart())
      QMessageBox::warning(this, LoadResourceString(kAppName),
                           QStringLiteral("No thread could be started for the label sheet."));
  }
  quick_labels_open_ = false;
}

// Printing takes exactly one document: the one a stamp task from the command line entered.
void CBatesPage::OnStampAndPrint() {
  const int rows = list_page_ != nullptr ? list_page_->GetCount() : 0;
  if (rows == 1) {
    PostToMainWindow(kIdShowRun);
    PostToMainWindow(kIdStampAndPrint);
    return;
  }
  ShowPlainMessage(kCantPrintCaption, rows == 0 ? kNoneToPrint : kTooManyToPrint);
}

void CBatesPage::LoadJson(const nlohmann::json& member) {
  DialogJsonBinder binder(control_map(), member);
  LoadBoundControls(binder, kBatesControls);
  // An index from the file outside its list would leave the run an undefined font or place.
  for (QComboBox* list : {ui_.fonts, ui_.locations})
    if (list->currentIndex() < 0) list->setCurrentIndex(0);
  UpdateAlternateEnabling();
}

nlohmann::json CBatesPage::SaveJson() {
  DialogJsonBinder binder(control_map());
  SaveBoundControls(binder, kBatesControls);
  return binder.value();
}

void CBatesPage::SetNumberColoring(bool on) {
  ui_.number->SetColoringOn(on);
  ui_.number->Refresh();
}

// Alternating left and right needs a corner: it means nothing for a centred number.
void CBatesPage::UpdateAlternateEnabling() {
  ui_.alternate->setEnabled(HasSide(GetLocationBits()));
}

}  // namespace numdesk
