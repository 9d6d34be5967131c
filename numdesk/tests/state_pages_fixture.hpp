#pragma once
// Pages for the state-document tests: widgets with the controls (the pattern boxes colour their
// codes), ids and first values of the Bates Numbers, Run and Rename pages, storing their members
// through the binder, and a document list that records what it is given. Every page notes its calls
// in one shared log, so tests see the order in which the pages were asked.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/state_document.hpp"
#include "settings/state_keys.hpp"
#include "ui/control_id.hpp"
#include "ui/control_map.hpp"

#include "numerel_test/temp_dir.hpp"

namespace numdesk::test_pages {

namespace fs = std::filesystem;
using nlohmann::json;
using numerel_test::read_file;
using numerel_test::TempDir;

using CallLog = std::vector<std::string>;

// A page of controls made by hand, kept by id as the builder keeps a page's.
class ControlledPage : public QWidget {
 public:
  ControlMap controls;
};

// A page whose member is its stored controls, and for the Run page its CSV text too.
class BoundPageFixture : public ControlledPage, public PageState {
 public:
  BoundPageFixture(CallLog& log, const char* name, std::span<const BoundControl> bound,
                   const char* string_key = nullptr);
  void LoadJson(const nlohmann::json& member) override;
  nlohmann::json SaveJson() override;

  std::string string_member;

 private:
  CallLog& log_;
  std::string name_;
  std::span<const BoundControl> bound_;
  const char* string_key_;
};

// The choices are kept by index, as the Rename page keeps its current choices.
class RenamePageFixture : public ControlledPage, public PageState {
 public:
  explicit RenamePageFixture(CallLog& log);
  void LoadJson(const nlohmann::json& member) override;
  nlohmann::json SaveJson() override;

  std::int32_t page_choice = 0;
  std::int32_t document_choice = 0;

 private:
  CallLog& log_;
};

// Hands out `rows` when saved; keeps every value it is given to load.
class RecordingDocumentList : public DocumentListState {
 public:
  explicit RecordingDocumentList(CallLog& log) : log_(log) {}
  void LoadJson(const nlohmann::json& list) override;
  void SaveJson(nlohmann::json& list) override;

  QStringList rows;
  std::vector<nlohmann::json> loaded;

 private:
  CallLog& log_;
};

// The four pages as a freshly made wizard holds them.
struct StatePagesFixture {
  CallLog log;
  RecordingDocumentList list{log};
  BoundPageFixture bates{log, "Bates", kBatesControls};
  BoundPageFixture run{log, "Run", kRunControls, kRunCsvKey};
  RenamePageFixture rename{log};
  StateDocumentPages pages{list, bates, run, rename};

  StatePagesFixture();
};

template <typename Control>
Control& ControlOf(const QWidget& page, int id) {
  auto* found = FindControlAs<Control>(&page, id);
  if (found == nullptr) throw std::logic_error("no such control in the fixture");
  return *found;
}

// The compact text of a fresh wizard's state.
inline constexpr std::string_view kDefaultStateText =
    R"({"Bates":{"Distance":"0.2","DoAlternate":false,"DoNumberDodge":false,"FontName":0,)"
    R"("FontSize":"10","Location":0,"NumberText":"Halvik vs. Halvik\r\n000001"},"List":[],)"
    R"("Rename":{"RenameDoc":0,"RenameDocCustom":"","RenamePage":0,"RenamePageCustom":""},)"
    R"("Run":{"AddBates":true,"CSV":"","CreateLabels":false,"Log":"","SheetCombo":0,)"
    R"("StampFirstPages":false,"UndoBates":false}})";

}  // namespace numdesk::test_pages
