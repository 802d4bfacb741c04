// The figure base: every element a chart view shows or prints is a figure
// (CGrObj) that knows its rectangle in logical units, draws itself with the
// view's drawing information, answers hit tests, shows drop-target markers
// and offers the text operations the text figures share. CGrNodeObj is the
// base of the figures that show a chain node.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/figures/gr_draw_info.h"
#include "model/figure_factory.h"
#include "model/tq_command.h"
#include "platform/base/geometry.h"
#include "platform/base/types.h"

class CGrContainer;
class CLObject;
class CModelDoc;
class CNode;
struct CStatusReqContext;
class CTqCondition;
class IGrView;

// A figure's vertical coordinate. Every change of one counts in a
// program-wide generation, so that a look-up that keeps the figures'
// vertical extents knows when to reckon them again.
class CGrCoordinate {
 public:
  CGrCoordinate() = default;
  explicit CGrCoordinate(int value) : m_value(value) {}
  CGrCoordinate(const CGrCoordinate&) = default;
  CGrCoordinate& operator=(const CGrCoordinate& other) { return *this = other.m_value; }
  operator int() const { return m_value; }
  CGrCoordinate& operator=(int value) {
    if (value != m_value) {
      m_value = value;
      s_generation.fetch_add(1, std::memory_order_relaxed);
    }
    return *this;
  }
  CGrCoordinate& operator+=(int delta) { return *this = m_value + delta; }
  CGrCoordinate& operator-=(int delta) { return *this = m_value - delta; }
  static std::uint64_t Generation() { return s_generation.load(std::memory_order_relaxed); }

 private:
  int m_value = 0;
  static inline std::atomic<std::uint64_t> s_generation{0};
};

// What a print job hands to the figures it draws; absent on the screen.
struct CGrPrintContext {
  DWORD flags = 0;        // flag word of the print job
  void* page = nullptr;   // the printed page (CPrPage), when the job has one
};

// Figure kinds (CGrObj::GetFigureKind).
enum GrFigureKind : int {
  kFigOther = 0,
  kFigStep = 103,
  kFigTransition = 104,
  kFigInterlock = 105,
  kFigSupervision = 106,
  kFigActions = 107,
  kFigCall = 108,
  kFigPermanent = 109,
  kFigBlockComment = 113,
  kFigStepComment = 114,
  kFigReferences = 115,
  kFigJump = 116,
  kFigChainEnd = 118,
  kFigAltBranch = 123,
  kFigSimBranch = 124,
  kFigTransitionCondition = 125,
  kFigOpList = 128,
  kFigListRow = 254,
};

// Drop positions (connector kinds).
enum GrDrop : int { kDropNone = 0, kDropAbove = 1, kDropOnto = 2, kDropBelow = 3, kDropText = 4 };

// The framework's idle text of the status bar.
inline constexpr int kGrIdleMessageText = 0xE001;

// The link drop effect.
inline constexpr DWORD kDropEffectLink = 4;

// Range of 16-bit device coordinates that figures keep to.
inline constexpr LONG kGrCoordMin = -32767;
inline constexpr LONG kGrCoordMax = 32766;

class CGrObj : public IGrObj {
 public:
  CGrObj();
  CGrObj(int left, int top);
  ~CGrObj() override;

  // ---- lines and page breaks ----------------------------------------------------
  virtual void SetLineOffset(int offset) { m_lineOffset = offset; }
  virtual int GetLineOffset() const { return m_lineOffset; }
  // The break position for a page whose left edge is `pageLeft`, when the
  // page would end at x.
  virtual int AdjustHorzPageBreak(int pageLeft, int x) { return x; }
  virtual int AdjustVertPageBreak(void* page, int y) { return y; }

  // ---- drawing ------------------------------------------------------------------------
  // Save, PrepareDC, save, clip to the figure, erase, DrawContent, restore.
  virtual void Draw(CDC* dc, CGrDrawInfo* info, const CGrPrintContext* print);
  virtual void DrawFocusFrame(CDC* dc, CGrDrawInfo* info, const CRect& rect);
  virtual void DrawSelectionFrame(CDC* dc, CGrDrawInfo* info);
  // The rectangle grown by 10, left and top not below 0.
  virtual void GetFrameRect(CRect& rect) const;
  virtual int AddStatusRequests(CStatusReqContext* requests) { return 0; }

  // ---- text -----------------------------------------------------------------------------
  // Positions and lengths count characters (a character of the Windows-1252
  // form is one byte there); texts are UTF-8.
  virtual std::string SplitFixedWidth(const std::string& text, int lineLength, int lineLimit) const;
  virtual void WrapText(CDC* dc, std::string& text, const CRect& rect, UINT format);
  virtual int DrawTextInRect(CDC* dc, std::string text, CRect& rect, UINT format, UINT wrapFormat);
  virtual int FindWordBreak(const std::string& text, int length) const;
  virtual int GetFitLength(CDC* dc, const std::string& text, const CRect& rect) const;
  virtual std::string FormatOneLine(CDC* dc, std::string text, const CRect& rect) const;
  virtual int GetLineLength(const std::string& text) const;
  virtual std::string FormatLines(CDC* dc, const std::string& text, const CRect& rect) const;

  // ---- geometry ---------------------------------------------------------------------------
  virtual BOOL IsDrawable() const;
  virtual BOOL GetRect(CRect& rect) const;
  virtual BOOL IntersectsRect(const CRect& rect) const;
  virtual void GetBoundingRect(CRect& rect) const;
  // Where drawing the figure may leave ink (logical units): its rectangle
  // with room for pens, frames and marks; a figure that draws beyond that
  // (a connector to a neighbour) says so. A repaint of an area draws only
  // the figures whose ink may meet it.
  virtual CRect GetDrawnExtent() const;
  virtual BOOL HitTest(int x, int y, BOOL select);
  virtual DWORD GetStatusWord() const { return 0; }
  virtual CPoint GetTopLeft() const { return CPoint(GetLeft(), GetTop()); }
  virtual CPoint GetTopRight() const { return CPoint(GetRight(), GetTop()); }
  virtual CPoint GetBottomLeft() const { return CPoint(GetLeft(), GetBottom()); }
  virtual CPoint GetBottomRight() const { return CPoint(GetRight(), GetBottom()); }
  // A figure's rectangle is its members' (no kind reckons it otherwise): the
  // look-ups over every figure of a chart read them without a call.
  virtual int GetRight() const final { return m_left + m_width; }
  virtual int GetLeft() const final { return m_left; }
  virtual int GetTop() const final { return m_top; }
  virtual int GetBottom() const final { return m_top + m_height; }
  virtual CPoint GetPosition() const { return GetTopLeft(); }
  virtual CSize GetSize() const { return CSize(m_width, m_height); }
  virtual int GetHeight() const { return m_height < 0 ? -m_height : m_height; }
  virtual int GetWidth() const { return m_width < 0 ? -m_width : m_width; }
  virtual BOOL IsSelected() const { return m_selected; }
  virtual BOOL IsSensitive() const { return m_sensitive; }
  virtual BOOL IsDeleted() const { return FALSE; }
  // The model object the figure shows, or none.
  virtual CLObject* GetModelObject() const = 0;
  // The condition control wrapper a condition figure hosts.
  virtual void* GetConditionObject() const { return nullptr; }
  virtual int GetHalfWidth() const { return m_width / 2; }
  virtual int GetHalfHeight() const { return m_height / 2; }
  virtual CPoint GetBottomCenter() const;
  // Where the arrow keys lead from this figure.
  virtual CLObject* GetUpLink() const { return nullptr; }
  virtual CLObject* GetDownLink() const { return nullptr; }
  virtual CLObject* GetLeftLink() const { return nullptr; }
  virtual CLObject* GetRightLink() const { return nullptr; }
  virtual void SetSelected(BOOL selected) { m_selected = selected; }
  virtual void SetTopLeft(int x, int y);
  virtual void SetTopRight(int x, int y);
  virtual void SetBottomLeft(int x, int y);
  virtual void SetBottomRight(int x, int y);
  virtual void SetRight(int x);
  virtual void SetLeft(int x);
  virtual void SetTop(int y);
  virtual void SetBottom(int y);
  virtual void SetPosition(int x, int y);
  virtual void Offset(int dx, int dy);
  virtual void SetSize(int width, int height);
  virtual void SetSensitive(BOOL sensitive) { m_sensitive = sensitive; }

  // ---- editing ------------------------------------------------------------------------------
  virtual BOOL CanDeleteChain() const;
  virtual BOOL HasContent() const;
  virtual std::unique_ptr<ITqCommand> CreateDeleteCommand(CModelDoc* doc, int unused);
  // The change command that completes an in-place edit, or none.
  virtual std::unique_ptr<ITqCommand> BeginInPlaceEdit(int kind, IGrView* view, CDC* dc, CGrDrawInfo* info, int x,
                                                       int y) {
    return nullptr;
  }
  virtual std::unique_ptr<ITqCommand> EditProperties(CModelDoc* doc, IGrView* view) { return nullptr; }
  virtual BOOL IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) { return FALSE; }
  virtual BOOL IsEditing(IGrView* view) const { return m_editing; }
  virtual BOOL GetFocusFlag() const { return m_focus; }
  virtual void SetFocusFlag(BOOL focus) { m_focus = focus; }
  virtual BOOL IsBackgroundAt(CDC* dc, CGrDrawInfo* info, int x, int y) { return FALSE; }
  // Whether a drag of the selection may start with a press at the point
  // (logical units); every figure allows it unless it says otherwise.
  virtual BOOL CanStartDrag(int x, int y) const { return TRUE; }
  virtual BOOL CanCut() const;
  virtual BOOL CanCopy() const;
  virtual BOOL AcceptsPasteType(int type) const;

  // ---- drop markers --------------------------------------------------------------------------
  // The drop position at the point for clipboard format `format` and the
  // drop effect; also the kind of marker shown. 0: no drop.
  virtual int GetConnectorKindAt(int x, int y, int format, DWORD effect) { return kDropNone; }
  // Shows or hides the marker; invalidates the old and the new marker in the view.
  virtual void SetConnector(int x, int y, BOOL show, DWORD effect, IGrView* view, int format);
  virtual BOOL IsSelectableAt(CDC* dc, CGrDrawInfo* info, int x, int y) { return TRUE; }
  virtual void GetConnectorRect(CRect& rect) const;
  virtual CPoint GetConnectorRightPoint() const;
  virtual CPoint GetConnectorLeftPoint() const;
  virtual BOOL GetElementAt(int x, int y, int& index, void*& element, int& subIndex) {
    index = 0;
    element = nullptr;
    subIndex = -1;
    return FALSE;
  }
  virtual void DrawConnector(CDC* dc, CGrDrawInfo* info);
  virtual int GetTextIndexAt(int x, int y) { return -1; }
  // A text dropped at a point of the figure (the view runs the change).
  virtual BOOL ReplaceTextAt(const std::string& text, int x, int y, IGrView* view);
  // Returns the main frame's status bar to its idle text.
  virtual void ShowStatusText();
  virtual std::unique_ptr<ITqCommand> CreateKeyCommand(CModelDoc* doc, IGrView* view, UINT key, UINT repeat,
                                                       UINT flags) {
    return nullptr;
  }
  virtual BOOL ClickAt(UINT keyFlags, int x, int y, IGrView* view) { return FALSE; }
  virtual BOOL IsButtonAt(int x, int y) { return FALSE; }
  virtual void SetDisplayed(BOOL displayed) { m_displayed = displayed; }
  virtual BOOL IsMarked() const { return m_mark != 0; }
  virtual void Mark(BOOL flag) { m_mark += flag ? 1 : -1; }
  virtual int GetActivePart() const { return 0; }
  virtual void SetActivePart(int index) {}
  virtual int GetPartCount() const { return 0; }
  virtual BOOL CanMoveInParts() const { return TRUE; }
  virtual CLObject* GetActivePartObject() const { return nullptr; }
  virtual std::unique_ptr<ITqCommand> BeginDefaultEdit(IGrView* view, CDC* dc, CGrDrawInfo* info, int context) {
    return nullptr;
  }
  virtual std::unique_ptr<ITqCommand> BeginDefaultEditFor(IGrView* view, CDC* dc, CGrDrawInfo* info, int request) {
    return BeginDefaultEdit(view, dc, info, request);
  }
  virtual int GetFigureKind() const { return kFigOther; }
  // The figure this one belongs to and that a displayed list shows first
  // (an action list answers its step's figure); none in the base.
  virtual CGrObj* GetOwnerFigure() const { return nullptr; }
  virtual void GetToolTipText(std::string& text, CModelDoc* doc, int x, int y) { text.clear(); }
  virtual void PrepareDC(CDC* dc, CGrDrawInfo* info) {}
  virtual void EraseBackground(CDC* dc, CGrDrawInfo* info);
  virtual void DrawContent(CDC* dc, CGrDrawInfo* info) {}
  // Restores the state saved after PrepareDC, once.
  virtual void RestoreDrawDC(CDC* dc);
  // The figure's sensitive areas (not normalised); their count.
  virtual int GetHitRects(std::vector<CRect>& rects) const;

  // ---- non-virtual -------------------------------------------------------------------------
  CPoint SetCurrentPoint(int x, int y);
  CPoint GetCurrentPoint() const { return m_current; }
  void ClippedLineTo(CDC* dc, CGrDrawInfo* info, int x, int y);
  void DrawDropArrowRight(CDC* dc, CGrDrawInfo* info, int x, int y);
  void DrawDropArrowLeft(CDC* dc, CGrDrawInfo* info, int x, int y);

  BOOL IsDisplayed() const { return m_displayed; }
  int GetLayer() const { return m_layer; }
  void SetLayer(int layer) { m_layer = layer; }
  CGrContainer* GetParent() const { return m_parent; }
  void SetParent(CGrContainer* parent) { m_parent = parent; }
  int GetConnectorKind() const { return m_connectorKind; }
  DWORD GetConnectorEffect() const { return m_connectorEffect; }
  void SetEditing(BOOL editing) { m_editing = editing; }
  BOOL IsWrapping() const { return m_wrapping; }
  void SetWrapping(BOOL wrapping) { m_wrapping = wrapping; }

  // Marker size: 85 on each side; 50 high without a drop effect, else 30.
  static constexpr int kMarkerHalfWidth = 86;

 protected:
  int MarkerHalfHeight() const { return (m_connectorEffect == 0 ? 50 : 30) / 2; }
  void SetConnectorState(int kind, DWORD effect) {
    m_connectorKind = kind;
    m_connectorEffect = effect;
  }
  // Invalidates the marker rectangle in the view (logical units), erasing.
  void InvalidateConnector(IGrView* view) const;

  BOOL m_selected = FALSE;
  BOOL m_focus = FALSE;
  int m_left = 0;
  CGrCoordinate m_top;
  int m_width = 0;
  CGrCoordinate m_height;
  BOOL m_sensitive = FALSE;
  int m_savedDC = 0;      // before PrepareDC
  int m_savedDrawDC = 0;  // after PrepareDC
  BOOL m_displayed = FALSE;
  int m_mark = 0;
  int m_layer = 2;
  CPoint m_current;
  CGrContainer* m_parent = nullptr;
  int m_lineOffset = 0;
  BOOL m_editing = FALSE;
  int m_connectorKind = 0;
  DWORD m_connectorEffect = 0;
  BOOL m_wrapping = FALSE;
};

// A figure that shows a chain node. The node is not owned.
class CGrNodeObj : public CGrObj {
 public:
  CGrNodeObj(CNode* node, int left, int top, CGrDrawInfo* info);

  int AdjustHorzPageBreak(int pageLeft, int x) override;
  int AdjustVertPageBreak(void* page, int y) override;
  int AddStatusRequests(CStatusReqContext* requests) override;
  BOOL IsDeleted() const override;
  CLObject* GetModelObject() const override;
  CLObject* GetUpLink() const override;
  CLObject* GetDownLink() const override;
  CLObject* GetLeftLink() const override;
  CLObject* GetRightLink() const override;
  // Transparent background, Color_Foreground text, Font_Stepnumber; off
  // line the selection or foreground pen and brush.
  void PrepareDC(CDC* dc, CGrDrawInfo* info) override;

  CNode* GetNode() const { return m_node; }

 protected:
  // The drop position in the figure's bounding hit rectangle: its top
  // quarter above, its bottom quarter below, the middle onto; 0 outside.
  int DropKindByQuarters(int x, int y) const;

  CNode* m_node;
};

// Character helpers of the text operations: texts are UTF-8, positions
// count characters.
namespace grtext {
// Byte offset of each character, plus the text's length at the end.
std::vector<std::size_t> CharOffsets(const std::string& text);
int CharCount(const std::string& text);
// The first `count` characters.
std::string Left(const std::string& text, int count);
// The text from character `from` on.
std::string Mid(const std::string& text, int from);
}  // namespace grtext
