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
};

// What a layout helper needs to know about a figure beyond its element.
enum class FigureRole {
  other,
  operand,            // an operand text
  fupCompare,         // an FBD comparator box
  fupInputConnection, // an FBD connection into an input
  ladJoinLine,        // a LAD join line (not found by element)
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
  virtual bool QueryDragData() const { return false; }
  virtual bool RenderDragData() const { return false; }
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

// LAD figures: placed left to right on a rail line.
class CGrKopObj : public CGraphicObj {
 public:
  using CGraphicObj::CGraphicObj;
  // y of the figure's rail line.
  virtual int GetRailY() const { return y_ + height_ - 35; }
  // Moves the figure vertically so that its rail lies at y, parts included.
  virtual void MoveRailTo(int y) { Offset(0, y - GetRailY(), true); }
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
};

// Grows bounds to take rc in; the first rectangle taken (first true) sets it.
void TakeIntoUnion(CRect& bounds, const CRect& rc, bool& first);

}  // namespace pel
