// Device context over cairo and pango with the classic drawing semantics:
// mapping modes, saved states, selected pens, brushes and fonts, text output,
// clip regions, raster operations and off-screen bitmaps.
//
// Device coordinates are pixels of the target (at its LOGPIXELSX/Y). Every
// drawing call converts its logical coordinates with LPtoDP and draws in
// device space, so text stays upright in modes whose y axis points up.
// A DC may keep a log of its drawing calls in device space (DrawRecord);
// the recording and metafile targets do, and a metafile replays its log.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/draw/gdi.h"
#include "platform/draw/gdi_objects.h"

typedef struct _cairo cairo_t;

// One logged call: the operation, its device-space arguments and its text.
// State records ("pen", "brush", "font", "textcolor", "bk", "rop", "clip")
// are logged when the state in effect for the next drawing call changed.
struct DrawRecord {
  std::string op;
  std::vector<long> args;
  std::string text;
  SurfacePtr image;  // pixels of icons and blits, for replay; not compared

  bool operator==(const DrawRecord& o) const { return op == o.op && args == o.args && text == o.text; }
  std::string ToString() const;
};

// What a target tells about itself.
struct DeviceInfo {
  int dpiX = 96;
  int dpiY = 96;
  int widthPx = 0;   // HORZRES
  int heightPx = 0;  // VERTRES
  int technology = DT_RASDISPLAY;
  bool printing = false;
};

class CMetaFile;

class CDC {
 public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // ---- off-screen drawing -----------------------------------------------------
  // Makes this a memory DC with the resolution of dc (the screen at 96 dpi
  // when null). Nothing is drawn until a bitmap is selected.
  BOOL CreateCompatibleDC(CDC* dc);

  // ---- device ---------------------------------------------------------------------
  int GetDeviceCaps(int index) const;
  BOOL IsPrinting() const { return info_.printing; }
  const DeviceInfo& GetDeviceInfo() const { return info_; }

  // ---- mapping ----------------------------------------------------------------------
  int SetMapMode(int mode);  // answers the previous mode, 0 for an unknown one
  int GetMapMode() const { return st_.mapMode; }
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT pt) { return SetWindowOrg(pt.x, pt.y); }
  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT pt) { return SetViewportOrg(pt.x, pt.y); }
  CPoint OffsetViewportOrg(int dx, int dy);
  // Extents change only in MM_ISOTROPIC and MM_ANISOTROPIC; isotropic mode
  // shrinks one viewport extent so that both axes scale alike.
  CSize SetWindowExt(int cx, int cy);
  CSize SetWindowExt(SIZE sz) { return SetWindowExt(sz.cx, sz.cy); }
  CSize SetViewportExt(int cx, int cy);
  CSize SetViewportExt(SIZE sz) { return SetViewportExt(sz.cx, sz.cy); }
  CPoint GetWindowOrg() const { return st_.winOrg; }
  CPoint GetViewportOrg() const { return st_.vpOrg; }
  CSize GetWindowExt() const { return st_.winExt; }
  CSize GetViewportExt() const { return st_.vpExt; }
  void LPtoDP(LPPOINT pts, int count = 1) const;
  void LPtoDP(LPRECT rc) const;
  void LPtoDP(LPSIZE sz) const;  // magnitudes
  void DPtoLP(LPPOINT pts, int count = 1) const;
  void DPtoLP(LPRECT rc) const;
  void DPtoLP(LPSIZE sz) const;

  // ---- state ---------------------------------------------------------------------------
  int SaveDC();                 // answers the new level (1, 2, ...), 0 on failure
  BOOL RestoreDC(int saved);    // a level from SaveDC, or -1 for the latest

  // ---- objects (the previous object is answered; stock objects are shared) -------------
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);  // memory DCs only; null otherwise
  int SelectObject(CRgn* rgn) { return SelectClipRgn(rgn); }
  CGdiObject* SelectStockObject(int index);
  CPen* GetCurrentPen() const { return st_.penObj; }
  CBrush* GetCurrentBrush() const { return st_.brushObj; }
  CFont* GetCurrentFont() const { return st_.fontObj; }
  CBitmap* GetCurrentBitmap() const { return bitmapObj_; }

  COLORREF SetTextColor(COLORREF c);
  COLORREF GetTextColor() const { return st_.textColor; }
  COLORREF SetBkColor(COLORREF c);
  COLORREF GetBkColor() const { return st_.bkColor; }
  int SetBkMode(int mode);
  int GetBkMode() const { return st_.bkMode; }
  // R2_COPYPEN, R2_NOT, R2_XORPEN, R2_NOTXORPEN; 0 (and no change) otherwise.
  int SetROP2(int mode);
  int GetROP2() const { return st_.rop2; }
  UINT SetTextAlign(UINT align);
  UINT GetTextAlign() const { return st_.textAlign; }
  int SetPolyFillMode(int mode);
  int GetPolyFillMode() const { return st_.polyFill; }

  // ---- lines and shapes -------------------------------------------------------------------
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT pt) { return MoveTo(pt.x, pt.y); }
  BOOL LineTo(int x, int y);  // the end point itself is not drawn
  BOOL LineTo(POINT pt) { return LineTo(pt.x, pt.y); }
  CPoint GetCurrentPosition() const { return st_.curPos; }
  BOOL Polyline(const POINT* pts, int count);
  BOOL Polygon(const POINT* pts, int count);
  BOOL Rectangle(int l, int t, int r, int b);
  BOOL Rectangle(LPCRECT rc) { return Rectangle(rc->left, rc->top, rc->right, rc->bottom); }
  BOOL RoundRect(int l, int t, int r, int b, int w, int h);
  BOOL RoundRect(LPCRECT rc, POINT corner) { return RoundRect(rc->left, rc->top, rc->right, rc->bottom, corner.x, corner.y); }
  BOOL Ellipse(int l, int t, int r, int b);
  BOOL Ellipse(LPCRECT rc) { return Ellipse(rc->left, rc->top, rc->right, rc->bottom); }

  // ---- rectangles and areas ---------------------------------------------------------------
  void FillRect(LPCRECT rc, CBrush* brush);
  void FillSolidRect(LPCRECT rc, COLORREF color);
  void FrameRect(LPCRECT rc, CBrush* brush);  // one device pixel wide
  void InvertRect(LPCRECT rc);                // drawing it twice restores raster targets
  void DrawFocusRect(LPCRECT rc);             // dotted, inverting: twice restores
  BOOL PatBlt(int x, int y, int w, int h, DWORD rop);
  BOOL FillRgn(CRgn* rgn, CBrush* brush);     // region in device units
  BOOL DrawEdge(LPRECT rc, UINT edge, UINT flags);
  void Draw3dRect(LPCRECT rc, COLORREF topLeft, COLORREF bottomRight);

  // ---- text --------------------------------------------------------------------------------
  BOOL TextOut(int x, int y, const std::string& text);
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rc, const std::string& text);
  // Answers the height of the text in logical units (0 on failure). With
  // DT_CALCRECT nothing is drawn and rc gets the size the text needs.
  int DrawText(const std::string& text, LPRECT rc, UINT format);
  CSize GetTextExtent(const std::string& text) const;  // one line, logical units
  // How many characters (of UTF-8; an invalid byte counts as one) from the
  // start of a line fit into maxExtent logical units: the most n whose first
  // n characters measure at most maxExtent with GetTextExtent. As counting up
  // until the first n that no longer fits, since a line never gets narrower
  // as characters are added to it.
  int GetTextFit(const std::string& text, int maxExtent) const;
  BOOL GetTextMetrics(TEXTMETRIC* tm) const;

  // ---- clipping (regions in device units, rectangles in logical units) -----------------------
  int SelectClipRgn(CRgn* rgn);  // null removes the clip region
  int SelectClipRgn(CRgn* rgn, int mode);
  int IntersectClipRect(int l, int t, int r, int b);
  int IntersectClipRect(LPCRECT rc) { return IntersectClipRect(rc->left, rc->top, rc->right, rc->bottom); }
  int ExcludeClipRect(int l, int t, int r, int b);
  int ExcludeClipRect(LPCRECT rc) { return ExcludeClipRect(rc->left, rc->top, rc->right, rc->bottom); }
  int GetClipBox(LPRECT rc) const;  // logical units
  BOOL PtVisible(int x, int y) const;
  // The current clip region in device units; FALSE (rgn untouched) when there is none.
  BOOL GetClipRgn(CRgn* rgn) const;

  // ---- pixels, blits, icons ---------------------------------------------------------------------
  COLORREF GetPixel(int x, int y) const;  // CLR_INVALID off raster targets
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop);
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop);
  BOOL DrawIcon(int x, int y, const CIcon& icon);
  BOOL DrawIconEx(int x, int y, const CIcon& icon, int cx, int cy, CBrush* background, UINT flags);

  // ---- metafiles ------------------------------------------------------------------------------------
  // Replays the calls of a metafile; its device units become logical units here.
  BOOL PlayMetaFile(const CMetaFile& mf);

  // The log of drawing calls, null when this DC does not keep one.
  const std::vector<DrawRecord>* GetLog() const { return log_.get(); }
  cairo_t* GetCairo() const { return cr_; }

  static constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

 protected:
  // Binds the DC to a cairo context whose user space is the device space;
  // base holds the device scale (for example points per pixel for PDF).
  // render = false only measures (recording targets).
  void Bind(cairo_t* cr, const DeviceInfo& info, bool render);
  void Unbind();
  void EnableLog();  // starts a new, empty log
  std::unique_ptr<std::vector<DrawRecord>>& LogStorage() { return log_; }
  DeviceInfo info_;

 private:
  struct State {
    int mapMode = MM_TEXT;
    CPoint winOrg, vpOrg;
    CSize winExt{1, 1}, vpExt{1, 1};
    int penStyle = PS_SOLID;
    int penWidth = 0;
    COLORREF penColor = 0;
    LOGBRUSH brush{BS_SOLID, 0xFFFFFF, 0};  // white, as on a fresh DC
    LOGFONT font;
    CPen* penObj = nullptr;
    CBrush* brushObj = nullptr;
    CFont* fontObj = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = 0;
    int polyFill = ALTERNATE;
    CPoint curPos;
    std::shared_ptr<cairo_region_t> clip;  // device units; null = none
  };
  struct Impl;
  friend struct Impl;
  friend class CImageList;

  using ColorMap = std::function<COLORREF(COLORREF)>;
  using Painter = std::function<void(cairo_t*, const ColorMap&)>;
  void ApplyClip();
  void FixIsotropic();
  int DevPenWidth() const;
  long DevPenWidthLogged() const;
  // Device units of one pixel of the surface under `c` when the device is
  // drawn on a raster surface at a reduced scale (a print preview's page),
  // else 1. Strokes and thin fills take at least that, so that no line
  // vanishes between the pixels.
  static double OutputPixel(cairo_t* c);
  static double StrokeWidth(cairo_t* c, int deviceWidth) {
    return deviceWidth < OutputPixel(c) ? OutputPixel(c) : deviceWidth;
  }
  bool PenNull() const { return (st_.penStyle & PS_STYLE_MASK) == PS_NULL; }
  bool BrushNull() const { return st_.brush.lbStyle == BS_NULL; }
  void Paint(const Painter& painter, int rop);
  bool RasterOp(const Painter& painter, int rop);
  void StrokePath(cairo_t* c, const ColorMap& map, const std::vector<CPoint>& pts, bool closed);
  bool SetBrush(cairo_t* c, const LOGBRUSH& brush, const ColorMap& map) const;
  void FillDev(const CRect& rc, const LOGBRUSH& brush);
  void PaintImage(const CRect& dest, const SurfacePtr& image, int sw, int sh, int sx, int sy);
  SurfacePtr Snapshot(int x, int y, int w, int h) const;
  double ScaleX() const;
  double ScaleY() const;
  CPoint ToDev(int x, int y) const;
  CRect ToDevRect(int l, int t, int r, int b) const;
  int ClipCombine(cairo_region_t* rgn, int mode);

  cairo_t* cr_ = nullptr;
  bool render_ = false;
  bool owned_ = false;
  State st_;
  std::vector<State> saved_;
  bool memory_ = false;  // bitmaps can be selected only into memory DCs
  CBitmap* bitmapObj_ = nullptr;
  SurfacePtr memSurface_;
  cairo_t* memCr_ = nullptr;
  std::unique_ptr<std::vector<DrawRecord>> log_;
  std::unique_ptr<Impl> impl_;
};

// What a measurement on a DC depends on beside its font and text: the DC's
// scale, resolution and target, and the generation of the text
// measurements. Kept beside a result, it tells when to measure again.
struct CMeasuringState {
  CSize scale;
  int dpiX = 0;
  int dpiY = 0;
  int target = -1;
  unsigned long generation = 0;
  static CMeasuringState Of(CDC& dc);
  bool operator==(const CMeasuringState&) const = default;
};

// The largest n in [0, count] for which fits(n) holds, where fits holds up
// to some n and for none above it (fits(0) is taken to hold and not asked):
// as counting up until the first n that no longer fits, in about
// log2(count) questions.
template <class Fits>
int LongestFitting(int count, Fits&& fits) {
  int lo = 0, hi = count;  // fits(lo) holds; nothing above hi fits
  while (lo < hi) {
    const int mid = lo + (hi - lo + 1) / 2;
    if (fits(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

// Keeps a DC's state for a scope: saves it (SaveDC) on construction and
// restores it on scope exit, however the scope is left. Selected pen, brush
// and font, mapping mode and extents, clip region, colours, background mode,
// raster operation and text alignment come back as they were, and levels
// saved inside the scope and not restored are dropped. Code that draws into
// a DC it was handed (a control drawing into its container's DC) brackets
// its work with one, so that the caller finds the DC as it left it.
class CDCStateGuard {
 public:
  explicit CDCStateGuard(CDC& dc) : dc_(dc), level_(dc.SaveDC()) {}
  ~CDCStateGuard() {
    if (level_ > 0) dc_.RestoreDC(level_);
  }
  CDCStateGuard(const CDCStateGuard&) = delete;
  CDCStateGuard& operator=(const CDCStateGuard&) = delete;

 private:
  CDC& dc_;
  int level_;
};
