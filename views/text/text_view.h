// The base of a block window's text views (block properties, compile
// options, interface): a scrolling page of lines drawn in tenths of a
// millimetre, whole lines selected with the mouse or the keys and copied as
// text, refreshed from the document on every update. The printing hooks are
// kept here for the print run of several views in a row.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/scroll_view.h"
#include "views/text/text_source.h"

constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_SELECT_ALL = 57642;

class CTqTextView : public CScrollView {
 public:
  // The blank border around the text, tenths of a millimetre.
  static constexpr int kMargin = 50;

  CTqTextView();
  ~CTqTextView() override;

  // The view kind (6 block properties, 7 compile options, 8 interface).
  virtual int GetTextViewKind() const = 0;
  // The view's part of the window title.
  virtual std::string GetViewTitle() const = 0;

  // Printing: whether the documentation host started the job, the pages
  // printed by the views before this one, and the view that prints next
  // with the command that starts it.
  virtual void SetStartedByLamvex(BOOL flag) { m_startedByLamvex = flag; }
  virtual void SetPageOffset(int pages) { m_pageOffset = pages; }
  virtual void SetPrintChainTarget(CTqTextView* view, UINT commandId);
  BOOL IsStartedByLamvex() const { return m_startedByLamvex; }
  int GetPageOffset() const { return m_pageOffset; }
  CTqTextView* GetPrintChainTarget() const { return m_chainTarget; }
  UINT GetPrintChainCommand() const { return m_chainCommand; }

  // The print commands (57607, 57609, and the document's 32868, 32886),
  // which the program carries out with its print manager; while none is
  // set they are disabled.
  std::function<bool(UINT id, CCmdTarget::Query query, CCmdUI* ui)> printCommands;
  bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override;

  // Where the content comes from; `attachment` goes with the view.
  void AttachSource(ITextViewSource* source, std::shared_ptr<void> attachment = {});
  ITextViewSource* Source() const { return m_source; }

  // Reads the content from the source and lays the page out.
  void OnInitialUpdate() override;
  // Any change of the document: the content is read again.
  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
  void OnDraw(CDC* dc) override;

  // The lines of the page as text (columns joined by a tab).
  virtual std::vector<std::string> GetTextLines() const = 0;

  // Selection of whole lines: anchor and caret line, -1 when none.
  void SelectLines(int anchor, int caret);
  void SelectAll();
  bool HasSelection() const { return m_anchor >= 0; }
  int GetSelectionFirst() const;
  int GetSelectionLast() const;
  // The selected lines, each ended by a line break.
  std::string GetSelectedText() const;
  // Puts the selected lines on the clipboard as text; false without a
  // selection or when the clipboard is busy.
  bool CopySelection();
  // The line at a point of the client area, -1 above the first line;
  // lines past the last one answer the last.
  int LineAt(CPoint client) const;
  // Height of one line, tenths of a millimetre.
  int GetLineHeight() const { return m_lineHeight; }
  // The text rectangle of the last drawing in device points.
  const CRect& GetTextRect() const { return m_textRect; }

  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
  void OnSize(UINT type, int cx, int cy) override;

 protected:
  // Fills the page from the source (the source may be missing).
  virtual void FillContent() = 0;
  // Whether an update of the document fills the page again.
  virtual bool RefillsOnUpdate() const { return true; }
  // Draws the page into the text rectangle (device points).
  virtual void DrawContent(CDC* dc) = 0;
  // The page's size and the height of one line, logical units, measured
  // with the view's fonts on `dc`.
  virtual CSize MeasureContent(CDC* dc, int& lineHeight) = 0;
  // Lays the page out again: scroll sizes from the measured content.
  void Relayout();
  // The size of a page of two columns (the right one `rightOffset` to the
  // right; an empty right column takes no room) in `font`, and the height
  // of its lines; the font stays selected.
  CSize MeasureColumns(CDC* dc, const LOGFONT& font, const std::string& left, const std::string& right,
                       int rightOffset, int& lineHeight) const;

 private:
  void MoveCaret(int line, bool extend);

  RECT m_printedRect{0, 0, 11505, -15105};
  CRect m_textRect;
  BOOL m_startedByLamvex = FALSE;
  CTqTextView* m_chainTarget = nullptr;
  UINT m_chainCommand = 0;
  int m_pageOffset = 0;
  ITextViewSource* m_source = nullptr;
  std::shared_ptr<void> m_attachment;
  int m_lineHeight = 40;
  int m_anchor = -1;
  int m_caret = -1;
  bool m_dragging = false;
};

// Splits a column text at its line feeds (a last line without one counts).
std::vector<std::string> SplitColumnLines(const std::string& text);
// Joins two columns line by line with a tab (an empty value leaves the label
// alone).
std::vector<std::string> JoinColumns(const std::string& labels, const std::string& values);
// The widest line of a column text, logical units of `dc`.
LONG ColumnWidth(CDC* dc, const std::string& column);
