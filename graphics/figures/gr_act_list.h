// The action table of a step: the frame with the step's title as header
// and one action line per action below it. The table lays out its own
// lines and owns them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/figures/gr_act_item.h"
#include "graphics/figures/gr_obj.h"

class CActList;
class CStep;

class CGrActList : public CGrObj {
 public:
  // Measures the title and lays out the lines at (x, y). `stepFigure` is
  // the figure of the owning step (may be null).
  CGrActList(CActList* list, CGrObj* stepFigure, int x, int y, CGrDrawInfo* info);
  ~CGrActList() override;

  // ---- figure operations ---------------------------------------------------------------
  int AdjustVertPageBreak(void* page, int y) override;
  // As its lines: a table that fits a page goes whole to the next page.
  int AdjustHorzPageBreak(int pageLeft, int x) override;
  void GetFrameRect(CRect& rect) const override;
  int AddStatusRequests(CStatusReqContext* requests) override;
  CLObject* GetModelObject() const override;
  CLObject* GetDownLink() const override;
  CLObject* GetLeftLink() const override;
  void SetTopLeft(int x, int y) override;
  void SetTopRight(int x, int y) override;
  void SetBottomLeft(int x, int y) override;
  void SetBottomRight(int x, int y) override;
  void SetRight(int x) override;
  void SetLeft(int x) override;
  void SetTop(int y) override;
  void SetBottom(int y) override;
  void SetPosition(int x, int y) override;
  void Offset(int dx, int dy) override;
  std::unique_ptr<ITqCommand> CreateDeleteCommand(CModelDoc* doc, int unused) override { return nullptr; }
  std::unique_ptr<ITqCommand> BeginInPlaceEdit(int kind, IGrView* view, CDC* dc, CGrDrawInfo* info, int x,
                                               int y) override;
  std::unique_ptr<ITqCommand> EditProperties(CModelDoc* doc, IGrView* view) override;
  BOOL IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) override;
  int GetConnectorKindAt(int x, int y, int format, DWORD effect) override { return kDropOnto; }
  CPoint GetConnectorRightPoint() const override;
  CPoint GetConnectorLeftPoint() const override;
  int GetActivePart() const override { return m_activeRow; }
  void SetActivePart(int index) override { m_activeRow = index; }
  BOOL CanMoveInParts() const override { return m_rows.empty() ? FALSE : TRUE; }
  std::unique_ptr<ITqCommand> BeginDefaultEdit(IGrView* view, CDC* dc, CGrDrawInfo* info, int request) override;
  int GetFigureKind() const override { return kFigActions; }
  void GetToolTipText(std::string& text, CModelDoc* doc, int x, int y) override;
  void PrepareDC(CDC* dc, CGrDrawInfo* info) override;
  void EraseBackground(CDC* dc, CGrDrawInfo* info) override;
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;
  int GetHitRects(std::vector<CRect>& rects) const override;
  CRect GetDrawnExtent() const override;
  // The step's figure, which a displayed list shows before the table.
  CGrObj* GetOwnerFigure() const override { return m_stepFigure; }

  // ---- the table -------------------------------------------------------------------------
  // The figure of the owning step (the displayed list shows it first).
  virtual CGrObj* GetStepFigure() const { return m_stepFigure; }

  void MeasureTitle(CGrDrawInfo* info);
  // The step's display title.
  std::string GetTitle() const;
  // The title area; with `measure` the extent of the title text.
  void GetTitleRect(CDC* dc, CGrDrawInfo* info, CRect& rect, BOOL measure);
  // Stacks the lines below the header.
  void PlaceRows();
  // Appends every line figure to `list`; their number.
  int CollectRows(std::vector<CGrObj*>& list) const;
  // The row before index n (the list itself for n <= 0) and after it (the
  // list itself for n < -1); null past the ends.
  CGrObj* GetRowBefore(int n) const;
  CGrObj* GetRowAfter(int n) const;

  // The step's two online times (T and U, in milliseconds) that the online
  // display shows above the table.
  void SetOnlineTimes(DWORD t, DWORD u) {
    m_timeT = t;
    m_timeU = u;
  }

  // In-place editing: the line or the title at a point (x = -1: the
  // title); a line's part by its index (past the last line a new line);
  // the title's editor.
  std::unique_ptr<ITqCommand> EditAt(IGrView* view, CDC* dc, CGrDrawInfo* info, int x, int y);
  std::unique_ptr<ITqCommand> EditRow(IGrView* view, CDC* dc, CGrDrawInfo* info, int index, int part);
  std::unique_ptr<ITqCommand> OpenTitleEditor(IGrView* view, CDC* dc, CGrDrawInfo* info);

  CActList* GetActList() const { return m_list; }
  int GetInnerWidth() const { return m_innerWidth; }
  int GetHeaderHeight() const { return m_headerHeight; }
  int GetTitleLineCount() const { return m_titleLines; }
  const std::string& GetFormattedTitle() const { return m_title; }
  int GetCharsPerLine() const { return m_charsPerLine; }
  const std::vector<CGrActItem*>& GetRows() const { return m_rows; }

 private:
  // Creates, sizes and stacks the lines at (x, y); answers their extent.
  CRect BuildRows(int x, int y, CGrDrawInfo* info);

  CActList* m_list;
  CGrObj* m_stepFigure;
  std::string m_title;
  int m_titleLines = 0;
  int m_headerHeight = 0;
  int m_charsPerLine = 24;
  int m_innerWidth = 0;
  int m_activeRow = -1;
  std::vector<std::unique_ptr<CGrActItem>> m_rowStore;  // the lines, owned
  std::vector<CGrActItem*> m_rows;                      // in action order
  DWORD m_timeT = 0;
  DWORD m_timeU = 0;
};

// One line of the online time display of an action table: the prefix and
// the time ("T#---" while the table has no online state), padded to 35
// characters, opaque on Color_Background.
void DrawOnlineTimeLine(CDC* dc, CGrDrawInfo* info, CRect rect, DWORD time, LONG onlineState,
                        const std::string& prefix, UINT format);
