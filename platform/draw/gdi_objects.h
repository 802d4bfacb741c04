// Drawing objects: pens, brushes, fonts, regions, bitmaps, icons and image
// lists. They are plain values; a device context copies what it needs when
// one is selected, so an object may be destroyed while still selected.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/draw/gdi.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_region cairo_region_t;

class CDC;

// Shared ownership of a cairo surface (bitmaps share pixels with the DCs
// they are selected into).
using SurfacePtr = std::shared_ptr<cairo_surface_t>;
SurfacePtr AdoptSurface(cairo_surface_t* s);

class CGdiObject {
 public:
  enum class Kind { Pen, Brush, Font, Bitmap, Region };
  explicit CGdiObject(Kind k) : kind_(k) {}
  virtual ~CGdiObject() = default;
  Kind GetKind() const { return kind_; }
  // Non-null once the object has been created.
  void* GetSafeHandle() const { return created_ ? const_cast<CGdiObject*>(this) : nullptr; }
  BOOL DeleteObject();

 protected:
  virtual void Reset() {}
  bool created_ = false;

 private:
  Kind kind_;
};

class CPen : public CGdiObject {
 public:
  CPen() : CGdiObject(Kind::Pen) {}
  CPen(int style, int width, COLORREF color) : CPen() { CreatePen(style, width, color); }
  // Cosmetic pens: width in logical units, 0 = one device pixel. A styled
  // (dashed or dotted) cosmetic pen wider than one pixel draws solid.
  BOOL CreatePen(int style, int width, COLORREF color);
  // Geometric pens with end caps and joins (PS_GEOMETRIC | PS_ENDCAP_* |
  // PS_JOIN_*), width in logical units; brush colour from the LOGBRUSH.
  BOOL CreatePen(int style, int width, const LOGBRUSH* brush);
  BOOL CreatePenIndirect(const LOGPEN* lp) { return CreatePen(lp->lopnStyle, lp->lopnWidth.x, lp->lopnColor); }
  int GetLogPen(LOGPEN* lp) const;
  int Style() const { return style_; }
  int Width() const { return width_; }
  COLORREF Color() const { return color_; }

 private:
  int style_ = PS_SOLID;
  int width_ = 0;
  COLORREF color_ = 0;
};

class CBrush : public CGdiObject {
 public:
  CBrush() : CGdiObject(Kind::Brush) {}
  explicit CBrush(COLORREF color) : CBrush() { CreateSolidBrush(color); }
  CBrush(int hatch, COLORREF color) : CBrush() { CreateHatchBrush(hatch, color); }
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreateHatchBrush(int hatch, COLORREF color);
  BOOL CreateSysColorBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }
  BOOL CreateBrushIndirect(const LOGBRUSH* lb);
  int GetLogBrush(LOGBRUSH* lb) const;
  const LOGBRUSH& Log() const { return log_; }

 private:
  LOGBRUSH log_;
};

class CFont : public CGdiObject {
 public:
  CFont() : CGdiObject(Kind::Font) {}
  BOOL CreateFontIndirect(const LOGFONT* lf);
  // Size in tenths of a point, converted to logical units of the DC (the
  // screen at 96 dpi without one); the height is negative (character height).
  BOOL CreatePointFont(int pointSize10, const std::string& face, CDC* dc = nullptr);
  BOOL CreatePointFontIndirect(const LOGFONT* lf, CDC* dc = nullptr);  // lfHeight in tenths of a point
  int GetLogFont(LOGFONT* lf) const;
  const LOGFONT& Log() const { return log_; }

 private:
  LOGFONT log_;
};

// A set of device pixels made of rectangles.
class CRgn : public CGdiObject {
 public:
  CRgn();
  ~CRgn() override;
  CRgn(const CRgn&) = delete;
  CRgn& operator=(const CRgn&) = delete;

  BOOL CreateRectRgn(int l, int t, int r, int b);
  BOOL CreateRectRgnIndirect(LPCRECT rc) { return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom); }
  // The pixels whose centres lie inside the polygon (ALTERNATE or WINDING).
  BOOL CreatePolygonRgn(const POINT* pts, int count, int fillMode);
  void SetRectRgn(int l, int t, int r, int b);
  // this = a <op> b (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF; RGN_COPY takes a).
  // Answers the region type, ERROR when an operand is missing.
  int CombineRgn(const CRgn* a, const CRgn* b, int mode);
  int CopyRgn(const CRgn* src) { return CombineRgn(src, nullptr, RGN_COPY); }
  int OffsetRgn(int dx, int dy);
  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT pt) const { return PtInRegion(pt.x, pt.y); }
  BOOL RectInRegion(LPCRECT rc) const;  // any overlap
  BOOL EqualRgn(const CRgn* other) const;
  int GetRgnBox(LPRECT rc) const;
  std::vector<RECT> GetRects() const;

  cairo_region_t* Raw() const { return rgn_; }
  void Assign(cairo_region_t* rgn);  // takes ownership

 protected:
  void Reset() override;

 private:
  int Type() const;
  cairo_region_t* rgn_ = nullptr;
};

// Pixels of 24-bit colour (RGB) or colour with alpha (icons).
class CBitmap : public CGdiObject {
 public:
  CBitmap() : CGdiObject(Kind::Bitmap) {}
  // Black, like a fresh bitmap compatible with a display.
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  BOOL CreateBitmap(int width, int height);
  // A picture kept where `target` keeps its pixels (on the display, for a
  // window's paint), to be shown on it again and again: showing it there
  // copies nothing through the program. Its pixels are reached by drawing
  // and copying only. An image where the target is one.
  BOOL CreateDisplayBitmap(CDC& target, int width, int height);
  // An image drawn in the program and copied to `target` (a window's paint)
  // again and again: where the display can take the image's pixels where
  // they are, it shares them with the display, so that showing them copies
  // nothing through the program. Otherwise as CreateBitmap.
  BOOL CreateUploadBitmap(CDC& target, int width, int height);
  BOOL LoadPng(const std::vector<BYTE>& data);
  CSize GetSize() const;
  // Moves the pixels by dx, dy in place (a scrolled picture); what is
  // uncovered keeps its old pixels in an image and is black in a picture
  // kept on the display. FALSE, and nothing moved, when the shift leaves
  // nothing of the picture.
  BOOL ScrollContents(int dx, int dy);
  const SurfacePtr& Surface() const { return surface_; }
  void Attach(SurfacePtr s);

 protected:
  void Reset() override {
    surface_.reset();
    spare_.reset();
    size_ = CSize();
  }

 private:
  SurfacePtr surface_;
  CSize size_;
  // A display picture moves through a second one of its kind.
  SurfacePtr spare_;
};

// An icon: pixels with alpha, loaded from PNG data.
class CIcon {
 public:
  BOOL LoadPng(const std::vector<BYTE>& data);
  BOOL LoadPngFile(const std::string& path);
  bool IsNull() const { return !surface_; }
  CSize GetSize() const;
  const SurfacePtr& Surface() const { return surface_; }
  void Attach(SurfacePtr s) { surface_ = std::move(s); }

 private:
  SurfacePtr surface_;
};

// Images of one size, addressed by index.
class CImageList {
 public:
  BOOL Create(int cx, int cy, UINT flags = 0, int initial = 0, int grow = 0);
  int GetImageCount() const { return static_cast<int>(images_.size()); }
  CSize GetImageSize() const { return CSize(cx_, cy_); }
  int Add(const CIcon& icon);  // scaled to the list's size; -1 on failure
  int AddPng(const std::vector<BYTE>& data);
  // Replaces image index; -1 appends. Answers the index, -1 on failure.
  int ReplaceIcon(int index, const CIcon& icon);
  BOOL Remove(int index);
  CIcon ExtractIcon(int index) const;
  BOOL Draw(CDC* dc, int index, POINT pt, UINT style) const;

 private:
  SurfacePtr Scaled(const CIcon& icon) const;
  int cx_ = 0;
  int cy_ = 0;
  std::vector<SurfacePtr> images_;
};
