// The figure base of the condition controls: a rectangle in logical units
// (y grows downwards) showing one condition element, with its selection,
// focus and highlight marks, drawn through one common sequence.
#pragma once

#include <memory>
#include <string>

#include "condition/common/draw_tools.h"
#include "condition/common/element_access.h"
#include "platform/base/geometry.h"
#include "platform/com/com_ptr.h"
#include "platform/draw/dc.h"

namespace pel {

class CGraphic;

// The control's drawing record: the DC and the drawing rectangle.
struct CDrawInfo {
  CDC* dc = nullptr;
  CRect bounds;
};

// Update kinds a figure asks its control for.
enum : int { kUpdateRedraw = 0 };

class IOperandHost;

// The owning control as its figures call it.
class IFigureHost {
 public:
  virtual ~IFigureHost() = default;
  // Asks for an update of the control (kUpdateRedraw: redraw without rebuild).
  virtual void UpdateControl(int kind) = 0;
  // The control's drawing DC with its mapping set, null when there is none.
  virtual CDC* DrawingDC() = 0;
  // How the control's elements are read.
  virtual const IElementAccess& Elements() const = 0;
  // The control's side that operand figures ask; null for a control whose
  // operands are neither wrapped by signs, registered for editing nor
  // dropped on.
  virtual IOperandHost* OperandHost() { return nullptr; }
};

// What operand figures ask of their control.
class IOperandHost {
 public:
  virtual ~IOperandHost() = default;
  // The display properties as the drawing tools take them.
  virtual CDrawSettings DrawSettings() = 0;
  // The signs after which operand texts are wrapped.
  virtual std::string LineBreakSigns() = 0;
  // The Locked and OperandsLocked properties.
  virtual bool IsLocked() = 0;
  virtual bool OperandsLocked() = 0;
  // Adds an editable operand to the list of operands that the in-place
  // editor may open.
  virtual void RegisterEditableOperand(IUnknown* operand) = 0;
};

// The data of a drag over the control, as the figures read it. The control
// implements it over the drop's data object.
class IDropData {
 public:
  virtual ~IDropData() = default;
  // Whether the data offer text (CF_TEXT, content aspect, global memory).
  virtual bool OffersText() const = 0;
  // The text's bytes in the ANSI code page, up to its terminating zero;
  // false when the data cannot be read or its memory cannot be locked.
  virtual bool ReadText(std::string& bytes) const = 0;
};

// The copy bit of a drop effect.
inline constexpr DWORD kDropEffectCopy = 1;

// What a layout helper needs to know about a figure beyond its element.
enum class FigureRole {
  other,
  operand,             // an operand text
  fupCompare,          // an FBD comparator box
  fupInputConnection,  // an FBD connection into an input
  ladJoinLine,         // a LAD join line (not found by element)
  ladOpenBranch,       // the arrow of a LAD branch that is not closed
};

class CGraphicObj {
 public:
  // Takes a reference to the element; host may be null (no redraws).
  CGraphicObj(IUnknown* element, IFigureHost* host, int x = 0, int y = 0);
  virtual ~CGraphicObj() = default;
  CGraphicObj(const CGraphicObj&) = delete;
  CGraphicObj& operator=(const CGraphicObj&) = delete;

  // Moves the attached child to the same position first.
  virtual void MoveTo(int x, int y);
  // The base ignores withChildren (figures with parts move them when set).
  virtual void Offset(int dx, int dy, bool withChildren);
  virtual void SetSize(int width, int height);
  virtual void SetBottomRight(int right, int bottom);

  // Saves the DC, prepares it, draws selection frame, the figure itself and
  // outlines as the marks ask, and restores the DC.
  virtual void Draw(const CDrawInfo& info, CDrawTools& tools);
  virtual void DrawOutline(const CDrawInfo& info, CDrawTools& tools);
  virtual void DrawSelectionFrame(const CDrawInfo& info, CDrawTools& tools);
  virtual bool HitTest(const CPoint& pt, bool alreadyFound) const;
  virtual bool IntersectsRect(const CRect& rc) const;
  virtual bool IsInRect(const CRect& rc) const { return IntersectsRect(rc); }
  // The tooltip of the figure at the point; empty by default.
  virtual std::string GetToolTipText(const CPoint& pt) const;
  // Whether the figure would take the dragged data; false by default.
  virtual bool QueryDragData(const IDropData& data, DWORD keyState, DWORD effect) const;
  // Takes the dropped data; false by default.
  virtual bool RenderDragData(const IDropData& data, DWORD keyState, DWORD effect);
  virtual void SetHighlighted(bool on);
  // y of the figure's connection line, 0 when it has none.
  virtual int GetConnectionY() const { return 0; }
  virtual void Paint(const CDrawInfo& info, CDrawTools& tools) = 0;
  virtual void PrepareDC(const CDrawInfo& info, CDrawTools& tools);
  virtual FigureRole Role() const { return FigureRole::other; }

  int X() const { return x_; }
  int Y() const { return y_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Right() const { return x_ + width_; }
  int Bottom() const { return y_ + height_; }
  CRect GetRect() const { return CRect(x_, y_, x_ + width_, y_ + height_); }

  IUnknown* Element() const { return element_.Get(); }
  IFigureHost* Host() const { return host_; }

  bool IsSelected() const { return selected_; }
  void SetSelected(bool on) { selected_ = on; }
  bool IsFocused() const { return focused_; }
  void SetFocused(bool on) { focused_ = on; }
  bool IsHighlighted() const { return highlighted_; }
  bool IsValid() const { return valid_; }
  void SetValid(bool on) { valid_ = on; }

  // The figure that moves with this one (it is a member of the graphic in
  // its own right, added right after this one).
  CGraphicObj* AttachedChild() const { return child_; }
  void Attach(std::unique_ptr<CGraphicObj> child);

  // The brushes PrepareDC chose: the background brush always, the selection
  // brush only for a selected figure of a UI-active control.
  CBrush* FillBrush() const { return fillBrush_; }
  CBrush* SelectionBrush() const { return selectionBrush_; }

 protected:
  int x_ = 0;
  int y_ = 0;
  int width_ = 0;
  int height_ = 0;

 private:
  friend class CGraphic;
  tk::com::ComPtr<IUnknown> element_;
  IFigureHost* host_ = nullptr;
  bool selected_ = false;
  bool focused_ = false;
  bool highlighted_ = false;
  bool valid_ = true;
  CBrush* fillBrush_ = nullptr;
  CBrush* selectionBrush_ = nullptr;
  CGraphicObj* child_ = nullptr;
  std::unique_ptr<CGraphicObj> pendingChild_;  // until the graphic takes it
};

// The pen of an online state: 1 active, 2 inactive, 0 undefined; null for
// any other value.
CPen* OnlinePen(CDrawTools& tools, LONG state);

// LAD figures: placed left to right on a rail line. Online, the states of
// the element choose the pens of the incoming line, the element and the
// outgoing line.
class CGrKopObj : public CGraphicObj {
 public:
  using CGraphicObj::CGraphicObj;
  // y of the figure's rail line.
  virtual int GetRailY() const { return y_ + height_ - 35; }
  // Moves the figure vertically so that its rail lies at y, parts included.
  virtual void MoveRailTo(int y) { Offset(0, y - GetRailY(), true); }
  void PrepareDC(const CDrawInfo& info, CDrawTools& tools) override;

 protected:
  CPen* InPen() const { return in_; }
  CPen* SelfPen() const { return self_; }
  CPen* OutPen() const { return out_; }

 private:
  CPen* in_ = nullptr;
  CPen* self_ = nullptr;
  CPen* out_ = nullptr;
};

// FBD figures: online, the element's own state chooses the pen.
class CGrFupObj : public CGraphicObj {
 public:
  using CGraphicObj::CGraphicObj;
  void PrepareDC(const CDrawInfo& info, CDrawTools& tools) override;
};

// The operand text figure's framework behaviour: hit when the point lies in
// its text rectangle whatever was found before, and shown inverted at once
// when its highlight changes.
class CGrOperandBase : public CGraphicObj {
 public:
  using CGraphicObj::CGraphicObj;
  bool HitTest(const CPoint& pt, bool alreadyFound) const override;
  void SetHighlighted(bool on) override;
  FigureRole Role() const override { return FigureRole::operand; }

 protected:
  // Inverts the figure's rectangle on the control's drawing DC.
  void InvertOnControl() const;
};

// The band of a LAD figure around its rail: (left, rail - 25) to
// (right, rail + 25).
CRect RailBand(int left, int right, int rail);
// A closed line around the rectangle, from the top-left corner clockwise.
void ClosedLine(CDC& dc, const CRect& rc);

// Grows bounds to take rc in; the first rectangle taken (first true) sets it.
void TakeIntoUnion(CRect& bounds, const CRect& rc, bool& first);

}  // namespace pel
