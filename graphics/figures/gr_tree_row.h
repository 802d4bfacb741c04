// Rows of the chain tree overview: one row per chain and one each for the
// pre- and post-processing list. A row shows an expand button, an icon and
// its caption, measured in device pixels with a fixed font so that it keeps
// its screen size at every zoom; while expanded its children (the chain's
// figures or the list's figure) stand below the caption in logical units.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/figures/gr_list.h"
#include "graphics/figures/gr_op_list.h"

class CGrListItem;
class CGrOpList;
class COpList;
class CTqNetwork;

// What a row asks of the tree overview that shows it. The view keeps the
// expanded state per model object (it survives relayouts) and the list of
// its rows; a change of the expanded state is shown by the view's update,
// which lays the rows out again.
class IGrTreeView {
 public:
  virtual ~IGrTreeView() = default;
  virtual bool IsExpanded(const CLObject* object) const = 0;
  virtual void SetExpanded(const CLObject* object, bool expanded) = 0;
  // A new row appends itself.
  virtual void AddRow(CGrListItem* row) = 0;
  // The row of a model object (-1: none), a row by index (none outside the
  // list) and the number of rows.
  virtual int IndexOfRoot(const CLObject* object) const = 0;
  virtual CGrListItem* GetRow(int index) const = 0;
  virtual int GetRowCount() const = 0;
  // The row that holds the view's focus object, or none.
  virtual CGrListItem* GetCurrentRow() const = 0;
  virtual CLObject* GetFocusObject() const = 0;
  virtual bool IsSelected(const CLObject* object) const = 0;
  // The selection cannot change now (a gesture is being handled).
  virtual bool IsSelectionBusy() const = 0;
  virtual void SelectObject(CLObject* object) = 0;
  virtual void ShowModelObject(CLObject* object, int mode) = 0;
  // Hint 0: everything; 2: the rows changed their expanded state.
  virtual void UpdateOrInvalidate(int hint) = 0;
  virtual void ScrollPage(bool down) = 0;
  // Lays a chain out with the view's overview builder from its first node
  // at `point` (moved below the layout); the figures stay the builder's.
  // False when the view has no overview builder.
  virtual bool LayOutChain(CTqNetwork* chain, CPoint& point, std::vector<CGrObj*>& figures, CSize& size) = 0;
  // Invalidates a rectangle in logical units.
  virtual void InvalidateLogical(const CRect& rect) = 0;
};

// Hit parts of a row.
enum GrRowPart : int { kRowCaption = 1, kRowIcon = 2, kRowButton = 4, kRowChildren = 8 };

class CGrListItem : public CGrContainer {
 public:
  // Icons of the rows (language resources).
  static constexpr int kIconChain = 245;
  static constexpr int kIconList = 235;
  static constexpr int kIconEmptyList = 234;
  // Caption font height in pixels, and the smallest caption height.
  static constexpr int kCaptionFontHeight = 12;
  static constexpr int kMinCaptionHeight = 16;

  // `tree`: the tree overview the row is made for; none for another window.
  CGrListItem(int x, int y, IGrTreeView* tree);
  ~CGrListItem() override;

  virtual bool OnKeyDown(UINT key);
  virtual bool Contains(const CLObject* object) const = 0;
  virtual void SetCurrent(bool current);
  virtual int GetChainIndex() const { return -1; }
  virtual CLObject* GetLastChild() const = 0;
  virtual CLObject* GetFirstChild() const = 0;
  virtual bool IsExpanded() const;
  virtual void SetExpanded(bool expanded);
  virtual bool HasButton() const { return m_hasButton; }
  virtual bool HasMarker(const CGrDrawInfo* info) const { return false; }
  virtual void ExpandChildren(CPoint& point, CGrDrawInfo* info) = 0;

  // Measures the caption part at (x, y) and, while expanded, lays the
  // children out below it.
  void Layout(int x, int y, CGrDrawInfo* info);
  // Which of the parts (GrRowPart bits) the point (logical units) lies in.
  bool HitPart(const CPoint& point, int parts) const;
  int GetRowIndex(const CLObject* object) const;
  CGrListItem* GetRow(int index) const;
  int GetRowCount() const;
  // Where the arrow keys lead; `asking` is a child figure asking its row.
  virtual CLObject* GetUpLinkFor(const CGrObj* asking) const;
  virtual CLObject* GetDownLinkFor(const CGrObj* asking) const;

  // Overrides of the figure base.
  void DrawFocusFrame(CDC* dc, CGrDrawInfo* info, const CRect& rect) override {}
  void DrawSelectionFrame(CDC* dc, CGrDrawInfo* info) override;
  void GetFrameRect(CRect& rect) const override;
  BOOL GetRect(CRect& rect) const override;
  CLObject* GetUpLink() const override { return GetUpLinkFor(nullptr); }
  CLObject* GetDownLink() const override { return GetDownLinkFor(nullptr); }
  void Offset(int dx, int dy) override;
  BOOL IsBackgroundAt(CDC* dc, CGrDrawInfo* info, int x, int y) override;
  int GetConnectorKindAt(int x, int y, int format, DWORD effect) override { return kDropText; }
  void SetConnector(int x, int y, BOOL show, DWORD effect, IGrView* view, int format) override;
  BOOL IsSelectableAt(CDC* dc, CGrDrawInfo* info, int x, int y) override;
  void GetConnectorRect(CRect& rect) const override;
  void DrawConnector(CDC* dc, CGrDrawInfo* info) override;
  BOOL ClickAt(UINT keyFlags, int x, int y, IGrView* view) override;
  BOOL IsButtonAt(int x, int y) override;
  int GetFigureKind() const override { return kFigListRow; }
  void PrepareDC(CDC* dc, CGrDrawInfo* info) override;
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;
  void EraseBackground(CDC* dc, CGrDrawInfo* info) override {}
  bool BeginChildDraw(CGrObj* child, CDC* dc, CGrDrawInfo* info) override;
  bool EndChildDraw(CGrObj* child, CDC* dc, CGrDrawInfo* info) override;

  const std::string& GetCaption() const { return m_caption; }
  int GetIcon() const { return m_icon; }
  bool IsCurrent() const { return m_current; }
  IGrTreeView* GetTreeView() const { return m_tree; }
  int GetHeaderWidth() const { return m_headerWidth; }
  int GetHeaderHeight() const { return m_headerHeight; }
  // The caption part in device pixels, relative to the row's device origin.
  const CRect& GetButtonRect() const { return m_buttonRect; }
  const CRect& GetIconRect() const { return m_iconRect; }
  const CRect& GetCaptionRect() const { return m_captionRect; }
  CSize GetChildrenSize() const { return CSize(m_childrenWidth, m_childrenHeight); }

 protected:
  void Toggle(int hint);
  // The caption rectangles in logical units.
  CRect LogicalPart(const CRect& deviceRect) const;
  CRect CaptionPart() const;
  // The row in device pixels; leaves the DC mapped to pixels.
  CRect ToRowPixels(CDC& dc) const;
  // The caption rectangle for the row at `row` (device pixels).
  CRect CaptionPixels(const CRect& row) const;

  std::string m_caption;
  LOGFONT m_captionFont;
  int m_icon = 0;
  bool m_current = false;
  bool m_hasButton = false;
  int m_headerWidth = 0;
  int m_headerHeight = 0;
  int m_captionRight = 0;
  int m_captionHeight = 0;
  int m_childrenWidth = 0;
  int m_childrenHeight = 0;
  IGrTreeView* m_tree;

 private:
  CRect m_buttonRect;
  CRect m_iconRect;
  CRect m_captionRect;
  bool m_expandedNoView = false;
};

// The row of a chain.
class CGrNetListItem : public CGrListItem {
 public:
  // Resource text of the caption, formatted with the chain index + 1 (the
  // bare number when the text is missing).
  static constexpr unsigned kCaptionText = 241;

  CGrNetListItem(CTqNetwork* chain, int x, int y, CGrDrawInfo* info, IGrTreeView* tree);

  CLObject* GetModelObject() const override;
  bool Contains(const CLObject* object) const override;
  int GetChainIndex() const override { return m_index; }
  // The chain entry went: the row stands for nothing until the next layout.
  void ForgetChain() { m_chain = nullptr; }
  CLObject* GetLastChild() const override;
  CLObject* GetFirstChild() const override;
  bool HasMarker(const CGrDrawInfo* info) const override;
  void ExpandChildren(CPoint& point, CGrDrawInfo* info) override;
  CLObject* GetUpLinkFor(const CGrObj* asking) const override;
  CLObject* GetDownLinkFor(const CGrObj* asking) const override;

 private:
  bool IsOwnFigure(const CGrObj* figure) const;

  CTqNetwork* m_chain;
  int m_index;
};

// The row of a pre- or post-processing list.
class CGrOpListItem : public CGrListItem {
 public:
  static constexpr unsigned kPreText = 50007;   // "Vorbearbeitung"
  static constexpr unsigned kPostText = 50008;  // "Nachbearbeitung"

  // `conditions` makes the figures of the list's conditions; without it a
  // list that holds a condition does not open.
  CGrOpListItem(COpList* list, int x, int y, CGrDrawInfo* info, IGrTreeView* tree,
                CGrOpList::ConditionFigureMaker conditions = nullptr);
  ~CGrOpListItem() override;

  CLObject* GetModelObject() const override;
  bool Contains(const CLObject* object) const override;
  CLObject* GetLastChild() const override;
  CLObject* GetFirstChild() const override;
  void SetExpanded(bool expanded) override;
  void ExpandChildren(CPoint& point, CGrDrawInfo* info) override;
  CLObject* GetUpLinkFor(const CGrObj* asking) const override;
  CLObject* GetDownLinkFor(const CGrObj* asking) const override;
  int GetConnectorKindAt(int x, int y, int format, DWORD effect) override;
  CGrOpList* GetListFigure() const { return m_listFigure.get(); }

 private:
  COpList* m_list;
  CGrOpList::ConditionFigureMaker m_conditions;
  std::unique_ptr<CGrOpList> m_listFigure;
};
