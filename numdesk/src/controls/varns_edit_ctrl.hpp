#pragma once
// The pattern box: a plain-text box that colours the codes of the name pattern it holds blue
// while the user types, as long as colouring is on.
#include <QPlainTextEdit>

namespace numdesk {

class PatternHighlighter;

class VarnsEditCtrl : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit VarnsEditCtrl(QWidget* parent = nullptr);

  // Colours the text on every change from now on (while colouring is on); the box's own
  // textChanged still reaches the page.
  void EnableChangeNotifications();
  // Colours the current text's codes.
  void Highlight();
  // After SetColoringOn: the codes coloured, or the whole text in the automatic colour.
  void Refresh();

  void SetColoringOn(bool on) { coloring_on_ = on; }
  bool IsColoringOn() const { return coloring_on_; }

  // A box of one line: Enter adds nothing, pasted or dropped lines are joined with a blank,
  // and long text scrolls instead of wrapping onto a line the box cannot show.
  void SetSingleLine();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void OnChange();

  PatternHighlighter* highlighter_;
  bool coloring_on_ = true;
  bool notifying_ = false;
  bool single_line_ = false;
};

}  // namespace numdesk
