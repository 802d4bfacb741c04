// The lines of an action table: the plain action (qualifier and one
// operand), the two-line action (qualifier and two operands, one above the
// other) and the call line (qualifier, call text and a table of the call's
// parameters). Each line is drawn as a box of two columns beside the step;
// the action list figure (gr_act_list.h) holds the lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/figures/gr_act_settings.h"
#include "graphics/figures/table_text.h"
#include "graphics/figures/gr_text_item.h"

class CActItem;
class CGrActList;
class CCallParamString;
class CSyntaxString;

// Width of n capital W in the DC's font (0 for n <= 0): the width that
// action texts of n characters are formatted to.
int WidthOfWs(CDC* dc, int n);

// A syntax string in the form the symbolic-display flag selects.
std::string FormText(const CSyntaxString& s, const CGrDrawInfo* info);

// The cells of a call's parameter row: the formal name with ":=" (valid
// as `nameValid` says), the value, the data type and the section in
// brackets. FALSE for no cell.
BOOL ParamCellText(CCallParamString* param, int column, BOOL nameValid, const CGrDrawInfo* info, std::string& text,
                   BOOL& valid);

// The tooltip of a valid parameter value: the operand's four description
// texts from the compiler connection, else the value's two text forms.
std::string ParamValueToolTip(CGrTextItem& figure, const CLObject& owner, int param, CModelDoc* doc);

// Transparent text in Color_Foreground and the font; the body brush and
// the normal pen online, else the selection or body brush and the
// sensitive or normal pen.
void PrepareBodyDC(CDC* dc, CGrDrawInfo* info, int font, BOOL selected, BOOL sensitive);

// Standard height of an action line.
int GetActionLineHeight();

// Wrapping format of the line texts: single line, bottom, centred
// vertically, right.
inline constexpr UINT kActWrapFormat = DT_SINGLELINE | DT_BOTTOM | DT_VCENTER | DT_RIGHT;

class CGrActItem : public CGrTextItem {
 public:
  CGrActItem(CActItem* item, int x, int y, CGrActList* list, CGrDrawInfo* info);
  ~CGrActItem() override;

  // ---- figure operations ---------------------------------------------------------------
  // A line that fits a page goes whole to the next page.
  int AdjustHorzPageBreak(int pageLeft, int x) override;
  void GetFrameRect(CRect& rect) const override;
  int AddStatusRequests(CStatusReqContext* requests) override;
  DWORD GetStatusWord() const override;
  CLObject* GetModelObject() const override;
  CLObject* GetUpLink() const override;
  CLObject* GetDownLink() const override;
  CLObject* GetLeftLink() const override;
  std::unique_ptr<ITqCommand> BeginInPlaceEdit(int kind, IGrView* view, CDC* dc, CGrDrawInfo* info, int x,
                                               int y) override;
  std::unique_ptr<ITqCommand> EditProperties(CModelDoc* doc, IGrView* view) override;
  BOOL IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) override;
  int GetConnectorKindAt(int x, int y, int format, DWORD effect) override;
  CPoint GetConnectorRightPoint() const override;
  CPoint GetConnectorLeftPoint() const override;
  int GetTextIndexAt(int x, int y) override;
  BOOL ReplaceTextAt(const std::string& text, int x, int y, IGrView* view) override;
  void ShowStatusText() override;
  int GetActivePart() const override { return m_activePart; }
  void SetActivePart(int index) override { m_activePart = index; }
  int GetPartCount() const override { return 1; }
  BOOL CanMoveInParts() const override;
  CLObject* GetActivePartObject() const override;
  std::unique_ptr<ITqCommand> BeginDefaultEdit(IGrView* view, CDC* dc, CGrDrawInfo* info, int request) override;
  int GetFigureKind() const override { return kFigActions; }
  void GetToolTipText(std::string& text, CModelDoc* doc, int x, int y) override;
  void PrepareDC(CDC* dc, CGrDrawInfo* info) override;
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;
  void DrawTextMarker(CDC* dc, CGrDrawInfo* info, int x, int y, std::vector<CRect>& rects) override;

  // ---- action lines ----------------------------------------------------------------------
  // Stores a new qualifier column width, changes the width by the
  // difference and answers the old one.
  virtual int SetQualifierWidth(int width);
  // Formats the operand to its real text area and keeps the result.
  virtual void RecomputeOperandText(CGrDrawInfo* info);
  // The operand formatted for display; with `exact` to its text area, else
  // to the width of the characters per line less the qualifier's share.
  // Sets the line count and the height (without `exact` also the width).
  virtual std::string FormatOperandText(CGrDrawInfo* info, BOOL exact);

  // The texts of the parts, in part order.
  virtual std::vector<std::string> GetTexts(const CGrDrawInfo* info) const;
  // The text areas of the parts; with `measure` each shrinks to its text.
  virtual std::vector<CRect> GetTextRects(CDC* dc, CGrDrawInfo* info, BOOL measure);

  // The compiler library's text of an error number; empty without a
  // compiler connection.
  std::string GetMessageText(unsigned number) const;
  // Shows a message as the main frame's idle text.
  void ShowMessage(const std::string& text) const;

  // The new text of the part `partText` after `dropped` was dropped on the
  // drop word at its position: the word replaced, or the whole text when
  // there is no word.
  static std::string ComposeDroppedText(const std::string& partText, std::string word, int position,
                                        const std::string& dropped);

  // ---- in-place editing --------------------------------------------------------------------
  // Part requests: 0 the qualifier, then the kind's own parts; the last
  // part stands for itself.
  static constexpr int kLastPart = 2147483647;
  // The editor's field kinds: the change command's field bits.
  enum : int { kPartQualifier = 1, kPartOperand1 = 2, kPartOperand2 = 4, kPartCall = 8, kPartParam = 0x10 };
  // Opens the part at a point (units), or with x = -1 the part y names.
  std::unique_ptr<ITqCommand> EditAt(IGrView* view, CDC* dc, CGrDrawInfo* info, int x, int y);
  // Opens the part after (+1) or before (-1) the active one; past the
  // line's ends the neighbouring line when the line has a qualifier.
  std::unique_ptr<ITqCommand> MovePart(int direction, IGrView* view, CDC* dc, CGrDrawInfo* info);
  // Opens one part (0 .. GetPartCount()).
  virtual std::unique_ptr<ITqCommand> OpenPart(int part, IGrView* view, CDC* dc, CGrDrawInfo* info);
  // The part whose measured text area holds a point; -1 for none.
  virtual int EditablePartAt(CDC* dc, CGrDrawInfo* info, int x, int y);
  // Opens the editor over a part with the text of its syntax string.
  std::unique_ptr<ITqCommand> EditPart(IGrView* view, CDC* dc, CGrDrawInfo* info, int partKind,
                                       const CSyntaxString& s, int part, int param = 0);
  // Opens the view's editor over a part's text area with the text; the
  // change command that takes the typed text, else none.
  std::unique_ptr<ITqCommand> OpenEditor(IGrView* view, CDC* dc, CGrDrawInfo* info, int partKind,
                                         const std::string& text, int part, int param = 0);
  // A text dropped on a part: it replaces the drop word, or the whole
  // text without one; the view runs the change.
  BOOL ReplacePart(IGrView* view, int partKind, const CSyntaxString& s, int param,
                   const std::string& dropped);
  // The unmeasured text area of a part.
  virtual CRect PartRect(CDC* dc, CGrDrawInfo* info, int part);
  // The editor's window styles for a field kind.
  virtual DWORD PartStyle(int partKind, int param) const;

  CActItem* GetItem() const { return m_item; }
  CGrActList* GetList() const { return m_list; }
  int GetQualifierWidth() const { return m_qualWidth; }
  int GetLineCount() const { return m_lineCount; }
  const std::string& GetOperandText() const { return m_operandText; }

 protected:
  // A syntax string in the form the symbolic-display flag selects.
  static std::string PartText(const CSyntaxString& s, const CGrDrawInfo* info);
  // "?" for an empty qualifier, "???" for an empty operand.
  std::string QualifierText() const;
  // Width of the qualifier column for a qualifier text, in Font_Actitem.
  static int MeasureQualifierWidth(CDC* dc, CGrDrawInfo* info, const std::string& qualifier);
  // Characters per operand line: AlistWidth less the qualifier's share.
  int OperandChars(const CGrDrawInfo* info) const;
  // The text cut at its first line break p > 0 to p - 3 characters + "...".
  static std::string CutAtFirstBreak(const std::string& formatted);
  // Number of lines of a formatted text.
  static int CountLines(const std::string& formatted);
  // The rectangle an operand is formatted to.
  CRect FormatRect(CDC* dc, CGrDrawInfo* info, BOOL exact);
  // An operand formatted to the rectangle, cut in the single-line mode;
  // `lines` gets its line count.
  std::string FormatPart(CDC* dc, CGrDrawInfo* info, const std::string& text, const CRect& rect, int& lines);
  // The text areas shrunk to the texts of the parts.
  void MeasureRects(CDC* dc, CGrDrawInfo* info, std::vector<CRect>& rects);
  // Fills the box; clips to it when sensitive (answers the saved state to
  // restore), else restores the state saved after preparing (answers 0).
  int BeginBox(CDC* dc);
  // Whether texts show on one line each (screen, "Lines" set).
  static BOOL SingleLineMode(CDC* dc, const CGrDrawInfo* info);
  // Draws the box, the column line and, online, the status cell.
  void DrawBox(CDC* dc, CGrDrawInfo* info, int statusBottom);
  // Draws the qualifier in the colour of its validity.
  void DrawQualifier(CDC* dc, CGrDrawInfo* info, CRect area, const std::string& text);
  // Draws a text part in the colour of its validity.
  void DrawPart(CDC* dc, CGrDrawInfo* info, const CRect& area, const std::string& raw, const std::string& formatted,
                BOOL valid);
  // The qualifier's tooltip.
  std::string QualifierToolTip() const;
  // The tooltip of an operand syntax string: the four description texts
  // (absolute, data type, symbolic, comment) when the compiler describes
  // it, else its two forms. The second operand is described in mode 0.
  std::string OperandToolTip(const CSyntaxString& s, CModelDoc* doc, BOOL second = FALSE) const;
  // Drop kinds 1 to 3 by the zones of the first hit rectangle.
  int ZoneKindAt(int x, int y) const;
  // Height of a line of Font_Actitem.
  static int LineHeight(CDC* dc, CGrDrawInfo* info);
  // The first sizing: a table's line takes the table's width and waits for
  // RecomputeOperandText; a line on its own is formatted here.
  void FormatAlone(CGrDrawInfo* info);

  CGrActList* m_list;
  CActItem* m_item;
  int m_activePart = -1;
  int m_qualWidth = 100;
  int m_lineCount = 1;
  std::string m_operandText;
};

// An action with a second operand (a time value) below the first.
class CGr2LineActItem : public CGrActItem {
 public:
  CGr2LineActItem(CActItem* item, int x, int y, CGrActList* list, CGrDrawInfo* info);

  BOOL IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) override;
  int GetTextIndexAt(int x, int y) override;
  int GetPartCount() const override { return 2; }
  void GetToolTipText(std::string& text, CModelDoc* doc, int x, int y) override;
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;
  void DrawTextMarker(CDC* dc, CGrDrawInfo* info, int x, int y, std::vector<CRect>& rects) override;
  std::string FormatOperandText(CGrDrawInfo* info, BOOL exact) override;

  std::vector<std::string> GetTexts(const CGrDrawInfo* info) const override;
  std::vector<CRect> GetTextRects(CDC* dc, CGrDrawInfo* info, BOOL measure) override;

  std::unique_ptr<ITqCommand> OpenPart(int part, IGrView* view, CDC* dc, CGrDrawInfo* info) override;
  DWORD PartStyle(int partKind, int param) const override;

  int GetFirstLineCount() const { return m_firstLines; }
  const std::string& GetSecondText() const { return m_secondText; }

 private:
  // The y of the line between the operands.
  int SeparatorY() const;

  int m_firstLines = 1;
  std::string m_secondText;
};

// A block call: the callee and one row per actual parameter.
class CGrActCall : public CGrActItem {
 public:
  CGrActCall(CActItem* item, int x, int y, CGrActList* list, CGrDrawInfo* info);
  ~CGrActCall() override;

  BOOL GetRect(CRect& rect) const override;
  BOOL IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) override;
  int GetConnectorKindAt(int x, int y, int format, DWORD effect) override;
  int GetTextIndexAt(int x, int y) override;
  BOOL ReplaceTextAt(const std::string& text, int x, int y, IGrView* view) override;
  void ShowStatusText() override;
  int GetPartCount() const override;
  std::unique_ptr<ITqCommand> BeginDefaultEdit(IGrView* view, CDC* dc, CGrDrawInfo* info, int request) override;
  void GetToolTipText(std::string& text, CModelDoc* doc, int x, int y) override;
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;
  void DrawTextMarker(CDC* dc, CGrDrawInfo* info, int x, int y, std::vector<CRect>& rects) override;
  void RecomputeOperandText(CGrDrawInfo* info) override {}

  std::vector<std::string> GetTexts(const CGrDrawInfo* info) const override;
  std::vector<CRect> GetTextRects(CDC* dc, CGrDrawInfo* info, BOOL measure) override;

  std::unique_ptr<ITqCommand> OpenPart(int part, IGrView* view, CDC* dc, CGrDrawInfo* info) override;
  int EditablePartAt(CDC* dc, CGrDrawInfo* info, int x, int y) override;
  CRect PartRect(CDC* dc, CGrDrawInfo* info, int part) override;
  DWORD PartStyle(int partKind, int param) const override;

  // The name cell and the value cell of a parameter's row; with `text`
  // the rectangles of their texts.
  void GetParamCellRects(CDC* dc, CGrDrawInfo* info, int param, CRect& name, CRect& value, BOOL text);
  int GetCallRowHeight() const { return m_callRowHeight; }
  const CTableText& GetTable() const { return m_table; }

  // The cells of the parameter table.
  class CGrActCallTtp : public CTableTextProvider {
   public:
    CGrActCallTtp(CGrActCall* figure, CActItem* item) : m_figure(figure), m_item(item) {}
    void GetCellText(int column, int row, std::string& text, BOOL& valid, CGrDrawInfo* info) override;
    void GetOrigin(CPoint& origin) override;
    UINT GetColumnFormat(int column) override;

   private:
    CGrActCall* m_figure;
    CActItem* m_item;
  };

 private:
  // The parameter whose row holds the point; -1 for none.
  int ParamAt(int x, int y);
  int ParamCount() const;
  // The info the figure was measured with; the table asks it for its DC.
  CGrDrawInfo* m_info;
  CGrActCallTtp m_ttp;
  CTableText m_table;
  int m_callRowHeight = 56;
};

// The line figure of an action: a call line for a call, a two-line action
// when the action takes a second operand, else the plain line.
std::unique_ptr<CGrActItem> CreateGrActItem(CActItem* item, int x, int y, CGrActList* list, CGrDrawInfo* info);
