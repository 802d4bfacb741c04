// The drawing framework of the chart visualisation: the figure base, the
// figure container and the drawing tools made from the control's colour
// and font properties. Logical units; at zoom 100 one unit is 0.1 mm.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/draw/dc.h"
#include "platform/draw/gdi_objects.h"
#include "runtime/include/qor_visu.h"

namespace qor::visu {

using tk::com::ComPtr;

// An ambient colour the container does not give.
inline constexpr COLORREF kNoAmbientColor = 0xFFFFFFFF;

// What the drawing tools ask of their control.
class IVisuToolsHost {
 public:
  virtual ~IVisuToolsHost() = default;
  // The five colour properties by dispatch id, as stored (kOleColorUnset
  // when not set); PutColor writes a translated value back.
  virtual OLE_COLOR GetColor(DISPID id) const = 0;
  virtual void PutColor(DISPID id, OLE_COLOR color) = 0;
  // The container's ambient colours; kNoAmbientColor when it has none.
  virtual COLORREF AmbientFore() const = 0;
  virtual COLORREF AmbientBack() const = 0;
  // The Font property, else the ambient font ("Face points"); empty for none.
  virtual std::string FontDescription() const = 0;
  virtual LONG DetailLevel() const = 0;
  virtual LONG DrawOptions() const = 0;
  virtual bool IsUIActive() const = 0;
};

// An OLE colour as RGB: system-colour indexes (high byte 0x80) through the
// system colours; other values with a non-zero high byte are refused.
bool TranslateOleColor(OLE_COLOR color, COLORREF* rgb);

class CDrawTools {
 public:
  explicit CDrawTools(IVisuToolsHost& host) : m_host(host) {}
  virtual ~CDrawTools() = default;
  CDrawTools(const CDrawTools&) = delete;
  CDrawTools& operator=(const CDrawTools&) = delete;

  void Reset();
  void Free();
  bool IsBuilt() const { return m_built; }
  COLORREF Color(int i) const { return m_colors[static_cast<std::size_t>(i)]; }
  CPen* Pen(int i) { return &m_pens[static_cast<std::size_t>(i)]; }
  CBrush* Brush(int i) { return &m_brushes[static_cast<std::size_t>(i)]; }
  CFont* Font(int i) { return &m_fonts[static_cast<std::size_t>(i)]; }
  bool ShowNames() const { return (m_host.DetailLevel() & TqDisplayNames) != 0; }
  LONG DrawOptions() const { return m_drawOptions; }

  bool monitoring = false;
  bool active = false;

 private:
  IVisuToolsHost& m_host;
  bool m_built = false;
  LONG m_drawOptions = 0;
  std::array<COLORREF, 13> m_colors{};
  std::array<CBrush, 11> m_brushes;
  std::array<CPen, 10> m_pens;
  std::array<CFont, 3> m_fonts;
};

// One figure of a chart node.
class CGraphicObj {
 public:
  CGraphicObj(ITqNodeNavigator* node, int x, int y, int w = 400, int h = 400);
  virtual ~CGraphicObj() = default;
  CGraphicObj(const CGraphicObj&) = delete;
  CGraphicObj& operator=(const CGraphicObj&) = delete;

  virtual void MoveTo(int x, int y) { m_x = x, m_y = y; }
  virtual void Offset(int dx, int dy) { m_x += dx, m_y += dy; }
  virtual void SetSize(int w, int h) { m_w = w, m_h = h; }
  virtual void SetBottomRight(int x2, int y2) { m_w = x2 - m_x, m_h = y2 - m_y; }
  virtual void Draw(CDC& dc, CDrawTools& tools);
  virtual void DrawOutline(CDC& dc, CDrawTools& tools);
  virtual void DrawSelectionFrame(CDC& dc, CDrawTools& tools);
  // Fitting text output: wraps (unless DT_WORDBREAK), may end in "...".
  virtual void DrawTextFitted(CDC& dc, const std::string& text, const CRect& rect, UINT format, bool ellipsis);
  virtual void WrapText(CDC& dc, std::string& text, const CRect& rect, bool ellipsis);
  virtual bool HitTest(CPoint pt, const CGraphicObj* foundBefore) const;
  virtual bool IntersectsRect(const CRect& rect) const;
  virtual void Paint(CDC& dc, CDrawTools& tools) = 0;
  virtual void PrepareDC(CDC& dc, CDrawTools& tools);
  // Where drawing the figure may leave ink (logical units): its rectangle
  // with room for pens and frames; a figure that writes beyond it says so.
  virtual CRect InkExtent(CDC& dc, CDrawTools& tools);

  ITqNodeNavigator* Node() const { return m_node.Get(); }
  LONG ElementType() const;
  CRect Rect() const { return CRect(m_x, m_y, m_x + m_w, m_y + m_h); }
  int X() const { return m_x; }
  int Y() const { return m_y; }
  int Width() const { return m_w; }
  int Height() const { return m_h; }
  int Bottom() const { return m_y + m_h; }
  int Right() const { return m_x + m_w; }
  bool selected = false;
  bool focus = false;

 protected:
  ComPtr<ITqNodeNavigator> m_node;
  int m_x, m_y, m_w, m_h;
};

// Whether two COM pointers name one object.
bool SameObject(IUnknown* a, IUnknown* b);

// The figures of a chart in adding order; owns them.
class CGraphic {
 public:
  CGraphic() = default;
  virtual ~CGraphic() = default;
  CGraphic(const CGraphic&) = delete;
  CGraphic& operator=(const CGraphic&) = delete;

  CGraphicObj* Add(std::unique_ptr<CGraphicObj> figure);
  // The union of every figure widened by 20; the empty rectangle when empty.
  CRect Bounds();
  CSize Extent();
  // Shifts the figures so the bounds begin at the rectangle's corner, then draws.
  // With `area` (logical units) only the figures whose ink may meet it.
  void Draw(CDC& dc, CDrawTools& tools, const CRect& rect, const CRect* area = nullptr);
  CGraphicObj* Hit(CPoint pt) const;
  CGraphicObj* FigureOf(ITqNodeNavigator* node) const;
  CGraphicObj* LeftOf(const CGraphicObj& f);
  CGraphicObj* RightOf(const CGraphicObj& f);
  CGraphicObj* Above(const CGraphicObj& f);
  CGraphicObj* Below(const CGraphicObj& f);
  CGraphicObj* LeftmostInRow(const CGraphicObj& f);
  CGraphicObj* RightmostInRow(const CGraphicObj& f);
  const std::vector<std::unique_ptr<CGraphicObj>>& Figures() const { return m_figures; }
  void SetDirty() { m_dirty = true; }

 private:
  CGraphicObj* Scan(CPoint from, int dx, int dy);
  std::vector<std::unique_ptr<CGraphicObj>> m_figures;
  CRect m_union;
  bool m_dirty = true;
};

}  // namespace qor::visu
