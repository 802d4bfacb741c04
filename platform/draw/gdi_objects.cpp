/*
 * Keeps the state of pens, brushes, fonts, regions, bitmaps, icons and image lists, with cairo
 * holding the regions and pixels. Pens, brushes and fonts are plain descriptions that are checked
 * and stored here, to be read back with the GetLog calls. Regions own a cairo region that is
 * replaced as a whole, so a combination that fails leaves the old one in place. Pictures travel as
 * SurfacePtr: a PNG or a new surface is adopted, its status checked, and then attached to a bitmap
 * or icon. Image lists redraw each icon at their own size when it is added and lend the result out
 * again as an icon. The system colour table is shared by the whole process and has no lock.
 */
#include "platform/draw/gdi_objects.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/draw/dc.h"

// ---- system colours and helpers ------------------------------------------------------

namespace {

// The table is built on first use and handed out by reference, so what SetSysColor writes is what
// later GetSysColor calls read. Entries stand in the order of the COLOR_ numbers; the last two, 29
// and 30, have no constant.
std::array<COLORREF, 31>& SysColors() {
  static std::array<COLORREF, 31> table = {
      RGB(212, 208, 200),  // scroll bar
      RGB(58, 110, 165),   // desktop
      RGB(10, 36, 106),    // active caption
      RGB(128, 128, 128),  // inactive caption
      RGB(212, 208, 200),  // menu
      RGB(255, 255, 255),  // window
      RGB(0, 0, 0),        // window frame
      RGB(0, 0, 0),        // menu text
      RGB(0, 0, 0),        // window text
      RGB(255, 255, 255),  // caption text
      RGB(212, 208, 200),  // active border
      RGB(212, 208, 200),  // inactive border
      RGB(128, 128, 128),  // application workspace
      RGB(10, 36, 106),    // highlight
      RGB(255, 255, 255),  // highlight text
      RGB(212, 208, 200),  // button face
      RGB(128, 128, 128),  // button shadow
      RGB(128, 128, 128),  // grey text
      RGB(0, 0, 0),        // button text
      RGB(212, 208, 200),  // inactive caption text
      RGB(255, 255, 255),  // button highlight
      RGB(64, 64, 64),     // 3D dark shadow
      RGB(212, 208, 200),  // 3D light
      RGB(0, 0, 0),        // tooltip text
      RGB(255, 255, 225),  // tooltip background
      RGB(181, 181, 181),  // (unused slot)
      RGB(0, 0, 128),      // hot tracking
      RGB(166, 202, 240),  // gradient active caption
      RGB(192, 192, 192),  // gradient inactive caption
      RGB(49, 106, 197),   // menu highlight
      RGB(236, 233, 216),  // menu bar
  };
  return table;
}

// Gives back the one cairo reference that a SurfacePtr took over; cairo frees the surface when no
// reference is left.
struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const {
    if (s) cairo_surface_destroy(s);
  }
};

// Cairo's read callback: the closure is the byte vector paired with the offset reached so far.
// Cairo wants exactly length bytes, so a short rest is an error and not a partial read: with 10
// bytes, offset 8 and length 4, 12 > 10 fails and the offset stays at 8.
cairo_status_t ReadFromVector(void* closure, unsigned char* data, unsigned int length) {
  auto* src = static_cast<std::pair<const std::vector<BYTE>*, size_t>*>(closure);
  const auto& bytes = *src->first;
  if (src->second + length > bytes.size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, bytes.data() + src->second, length);
  src->second += length;
  return CAIRO_STATUS_SUCCESS;
}

SurfacePtr SurfaceFromPng(const std::vector<BYTE>& data) {
  std::pair<const std::vector<BYTE>*, size_t> src{&data, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadFromVector, &src);
  // Cairo reports a failed decode through the status of a surface object, not through a null
  // pointer, and that object has to be released too.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return AdoptSurface(s);
}

CSize SurfaceSize(const SurfacePtr& s) {
  if (!s) return CSize();
  // Cairo answers 0 for both when the surface is not an image surface, so a bitmap kept on the
  // display needs its size set separately.
  return CSize(cairo_image_surface_get_width(s.get()), cairo_image_surface_get_height(s.get()));
}

}  // namespace

COLORREF GetSysColor(int index) {
  auto& t = SysColors();
  if (index < 0 || index >= static_cast<int>(t.size())) return 0;
  return t[static_cast<size_t>(index)];
}

// An index outside the table is ignored without notice.
void SetSysColor(int index, COLORREF color) {
  auto& t = SysColors();
  if (index >= 0 && index < static_cast<int>(t.size())) t[static_cast<size_t>(index)] = color;
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // Widened before multiplying: the product of two ints fits in 64 bits, so only the final
  // quotient can be out of range.
  long long p = static_cast<long long>(number) * numerator;
  long long d = denominator;
  // Moves the sign to the product, so that d / 2 below is a positive half.
  if (d < 0) {
    p = -p;
    d = -d;
  }
  // Division truncates towards zero, so half the divisor is added to the magnitude and the sign
  // put back afterwards. 100 * 96 / 720 is (9600 + 360) / 720 = 13; -3 * 1 / 2 is -((3 + 1) / 2) =
  // -2, the mirror of 3 * 1 / 2 = 2.
  long long q = p >= 0 ? (p + d / 2) / d : -((-p + d / 2) / d);
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}

// Takes over the caller's reference without adding one, so the caller must not destroy the surface
// afterwards.
SurfacePtr AdoptSurface(cairo_surface_t* s) { return SurfacePtr(s, SurfaceDeleter{}); }

// ---- objects ------------------------------------------------------------------------

BOOL CGdiObject::DeleteObject() {
  // A second call finds created_ cleared and returns FALSE.
  if (!created_) return FALSE;
  Reset();
  created_ = false;
  return TRUE;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  // Checked before a field is touched, so a refused call leaves the pen as it was. Only the line
  // style is tested; the cap, join and type bits pass through unchecked.
  if ((style & PS_STYLE_MASK) > PS_ALTERNATE || width < 0) return FALSE;
  style_ = style;
  width_ = width;
  color_ = color & 0xFFFFFF;
  created_ = true;
  return TRUE;
}

BOOL CPen::CreatePen(int style, int width, const LOGBRUSH* brush) {
  if (!brush) return FALSE;
  // Only the colour is taken from the brush: a hatch is dropped, and a null brush gives black.
  return CreatePen(style, width, brush->lbStyle == BS_NULL ? 0 : brush->lbColor);
}

int CPen::GetLogPen(LOGPEN* lp) const {
  if (!created_ || !lp) return 0;
  lp->lopnStyle = static_cast<UINT>(style_);
  lp->lopnWidth.x = width_;
  lp->lopnWidth.y = 0;
  lp->lopnColor = color_;
  // The size stands for success, as in the other GetLog calls; 0 means that the object was never
  // created or the pointer was null.
  return sizeof(LOGPEN);
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  log_ = LOGBRUSH{BS_SOLID, color & 0xFFFFFF, 0};
  created_ = true;
  return TRUE;
}

BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color) {
  // A hatch outside the HS_ range is refused and the brush keeps what it had.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return FALSE;
  log_ = LOGBRUSH{BS_HATCHED, color & 0xFFFFFF, static_cast<ULONG_PTR>(hatch)};
  created_ = true;
  return TRUE;
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return FALSE;
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    // The hatch number is checked by CreateHatchBrush, so a bad one makes this call fail as well.
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_NULL:
      log_ = LOGBRUSH{BS_NULL, 0, 0};
      created_ = true;
      return TRUE;
    default: return FALSE;
  }
}

int CBrush::GetLogBrush(LOGBRUSH* lb) const {
  if (!created_ || !lb) return 0;
  *lb = log_;
  return sizeof(LOGBRUSH);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return FALSE;
  // The request is stored as given, with no check that such a font exists.
  log_ = *lf;
  created_ = true;
  return TRUE;
}

BOOL CFont::CreatePointFont(int pointSize10, const std::string& face, CDC* dc) {
  LOGFONT lf;
  // The height field carries tenths of a point for now; CreatePointFontIndirect replaces it with
  // logical units.
  lf.lfHeight = pointSize10;
  lf.lfFaceName = face;
  return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lf, CDC* dc) {
  if (!lf) return FALSE;
  LOGFONT copy = *lf;
  // Without a DC, 96 dots per inch are assumed and the pixels are used as logical units.
  int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
  // 720 is 72 points to the inch times ten, since the size comes in tenths of a point. A 10 point
  // font is 100, which at 96 dots per inch gives 13 pixels.
  POINT pt{0, MulDiv(lf->lfHeight, dpi, 720)};
  // The origin is converted along with the point and subtracted, which cancels any shift of the
  // mapping and leaves its scale alone.
  POINT org{0, 0};
  if (dc) {
    dc->DPtoLP(&pt);
    dc->DPtoLP(&org);
  }
  // Negative asks for character height rather than cell height. The absolute value comes first
  // because a mapping whose y axis points up turns the difference negative.
  copy.lfHeight = -std::abs(pt.y - org.y);
  return CreateFontIndirect(&copy);
}

int CFont::GetLogFont(LOGFONT* lf) const {
  if (!created_ || !lf) return 0;
  *lf = log_;
  return sizeof(LOGFONT);
}

// ---- regions ---------------------------------------------------------------------------

CRgn::CRgn() : CGdiObject(Kind::Region) {}
CRgn::~CRgn() { Reset(); }

// Leaves created_ alone; DeleteObject and Assign set it themselves.
void CRgn::Reset() {
  if (rgn_) cairo_region_destroy(rgn_);
  rgn_ = nullptr;
}

// Takes ownership of rgn. The old region is freed first, so rgn must never be the one already
// held; callers pass a new region or a copy.
void CRgn::Assign(cairo_region_t* rgn) {
  Reset();
  rgn_ = rgn;
  created_ = rgn != nullptr;
}

// Puts the corners in order and turns exclusive right and bottom edges into sizes: (10, 5, 2, 9)
// becomes x 2, y 5, width 8, height 4.
static cairo_rectangle_int_t ToCairoRect(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  return cairo_rectangle_int_t{l, t, r - l, b - t};
}

BOOL CRgn::CreateRectRgn(int l, int t, int r, int b) {
  cairo_rectangle_int_t rc = ToCairoRect(l, t, r, b);
  Assign(cairo_region_create_rectangle(&rc));
  return TRUE;
}

void CRgn::SetRectRgn(int l, int t, int r, int b) { CreateRectRgn(l, t, r, b); }

// Cairo has no region made from a polygon, so the shape is filled into a one-byte-per-pixel mask
// the size of its bounding box and the filled runs are read back. A polygon without width or
// height gives an empty region and still returns TRUE.
BOOL CRgn::CreatePolygonRgn(const POINT* pts, int count, int fillMode) {
  if (!pts || count < 3) return FALSE;
  int minx = pts[0].x, maxx = pts[0].x, miny = pts[0].y, maxy = pts[0].y;
  for (int i = 1; i < count; ++i) {
    minx = std::min<int>(minx, pts[i].x);
    maxx = std::max<int>(maxx, pts[i].x);
    miny = std::min<int>(miny, pts[i].y);
    maxy = std::max<int>(maxy, pts[i].y);
  }
  const int w = maxx - minx, h = maxy - miny;
  cairo_region_t* rgn = cairo_region_create();
  if (w > 0 && h > 0 && w <= 32768 && h <= 32768) {
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(mask);
    // Without smoothing a pixel is either in or out, which is what a region needs.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    // Moved so that the bounding box starts at 0, 0 in the mask; minx and miny are added back when
    // the runs are stored.
    cairo_move_to(cr, pts[0].x - minx, pts[0].y - miny);
    for (int i = 1; i < count; ++i) cairo_line_to(cr, pts[i].x - minx, pts[i].y - miny);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Pending drawing must reach the memory before the bytes are read directly.
    cairo_surface_flush(mask);
    const unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    // The runs of every pixel row, in the order a region keeps them, made
    // into the region in one go.
    std::vector<cairo_rectangle_int_t> runs;
    for (int y = 0; y < h; ++y) {
      int x = 0;
      while (x < w) {
        while (x < w && data[y * stride + x] < 128) ++x;
        int start = x;
        while (x < w && data[y * stride + x] >= 128) ++x;
        // With minx 10 and miny 4, a first row of 0 0 255 255 255 0 has start 2 and x 5, which
        // stores the run at 12, 4 with width 3. The test drops the empty run at the end of a row.
        if (x > start) runs.push_back(cairo_rectangle_int_t{start + minx, y + miny, x - start, 1});
      }
    }
    cairo_surface_destroy(mask);
    cairo_region_destroy(rgn);
    rgn = cairo_region_create_rectangles(runs.data(), static_cast<int>(runs.size()));
  }
  Assign(rgn);
  return TRUE;
}

int CRgn::Type() const {
  // No region at all is ERROR, while a region that covers nothing is NULLREGION.
  if (!rgn_) return ERROR;
  int n = cairo_region_num_rectangles(rgn_);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
  if (!a || !a->rgn_) return ERROR;
  // A plain copy needs no second region, so b may be null here. The copy is made before Assign
  // frees the old region, so a may be this object.
  if (mode == RGN_COPY) {
    Assign(cairo_region_copy(a->rgn_));
    return Type();
  }
  if (!b || !b->rgn_) return ERROR;
  // The work is done on a copy, so a or b may be this region itself, and on failure the target
  // stays unchanged.
  cairo_region_t* result = cairo_region_copy(a->rgn_);
  cairo_status_t status;
  switch (mode) {
    case RGN_AND: status = cairo_region_intersect(result, b->rgn_); break;
    case RGN_OR: status = cairo_region_union(result, b->rgn_); break;
    case RGN_XOR: status = cairo_region_xor(result, b->rgn_); break;
    case RGN_DIFF: status = cairo_region_subtract(result, b->rgn_); break;
    default: cairo_region_destroy(result); return ERROR;
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    cairo_region_destroy(result);
    return ERROR;
  }
  Assign(result);
  return Type();
}

int CRgn::OffsetRgn(int dx, int dy) {
  if (!rgn_) return ERROR;
  cairo_region_translate(rgn_, dx, dy);
  return Type();
}

BOOL CRgn::PtInRegion(int x, int y) const { return rgn_ && cairo_region_contains_point(rgn_, x, y); }

BOOL CRgn::RectInRegion(LPCRECT rc) const {
  if (!rgn_ || !rc) return FALSE;
  cairo_rectangle_int_t r = ToCairoRect(rc->left, rc->top, rc->right, rc->bottom);
  // An empty rectangle touches nothing, wherever it lies.
  if (r.width == 0 || r.height == 0) return FALSE;
  // Partial overlap is enough; the rectangle need not lie wholly inside.
  return cairo_region_contains_rectangle(rgn_, &r) != CAIRO_REGION_OVERLAP_OUT;
}

// Two objects that hold no region do not count as equal.
BOOL CRgn::EqualRgn(const CRgn* other) const {
  return other && rgn_ && other->rgn_ && cairo_region_equal(rgn_, other->rgn_);
}

int CRgn::GetRgnBox(LPRECT rc) const {
  if (!rgn_ || !rc) return ERROR;
  cairo_rectangle_int_t r;
  cairo_region_get_extents(rgn_, &r);
  *rc = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  return Type();
}

std::vector<RECT> CRgn::GetRects() const {
  std::vector<RECT> out;
  if (!rgn_) return out;
  int n = cairo_region_num_rectangles(rgn_);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(rgn_, i, &r);
    out.push_back(RECT{r.x, r.y, r.x + r.width, r.y + r.height});
  }
  return out;
}

// ---- bitmaps and icons ----------------------------------------------------------------------

BOOL CBitmap::CreateBitmap(int width, int height) {
  // 32767 is the largest side cairo allows for an image surface.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return FALSE;
  // RGB24 takes four bytes a pixel with the top one unused. Cairo clears new images, so the bitmap
  // starts black.
  SurfacePtr s = AdoptSurface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return FALSE;
  Attach(std::move(s));
  return TRUE;
}

// The DC is ignored: the result is a memory image whatever the device.
BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) { return CreateBitmap(width, height); }

// Makes a bitmap on the same kind of surface as the target, so that copying to it can stay on the
// display side. Whenever that is not possible it falls back to a memory image, so callers must not
// count on reaching the pixels directly or on failing to.
BOOL CBitmap::CreateDisplayBitmap(CDC& target, int width, int height) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return FALSE;
  cairo_t* cr = target.GetCairo();
  cairo_surface_t* shown = cr != nullptr ? cairo_get_target(cr) : nullptr;
  if (shown == nullptr || cairo_surface_get_type(shown) == CAIRO_SURFACE_TYPE_IMAGE) return CreateBitmap(width, height);
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(shown, &sx, &sy);
  if (sx != 1 || sy != 1) return CreateBitmap(width, height);  // pixel for pixel only
  SurfacePtr s = AdoptSurface(cairo_surface_create_similar(shown, CAIRO_CONTENT_COLOR, width, height));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return CreateBitmap(width, height);
  // Black, as a fresh image.
  cairo_t* paint = cairo_create(s.get());
  cairo_set_source_rgb(paint, 0, 0, 0);
  cairo_paint(paint);
  cairo_destroy(paint);
  Attach(std::move(s));
  // Must follow Attach, which asks the surface for its size and gets 0 by 0 when it is not an
  // image.
  size_ = CSize(width, height);
  return TRUE;
}

BOOL CBitmap::CreateUploadBitmap(CDC& target, int width, int height) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return FALSE;
  cairo_t* cr = target.GetCairo();
  cairo_surface_t* shown = cr != nullptr ? cairo_get_target(cr) : nullptr;
  if (shown == nullptr || cairo_surface_get_type(shown) != CAIRO_SURFACE_TYPE_XLIB)
    return CreateBitmap(width, height);
  // On an X11 target cairo can back this image with memory shared with the server, which makes
  // uploads cheaper while the pixels stay directly accessible.
  SurfacePtr s = AdoptSurface(cairo_surface_create_similar_image(shown, CAIRO_FORMAT_RGB24, width, height));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(s.get()) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(s.get()) != CAIRO_FORMAT_RGB24)
    return CreateBitmap(width, height);
  // Black, as a fresh image (shared pixels need not start so).
  cairo_t* paint = cairo_create(s.get());
  cairo_set_source_rgb(paint, 0, 0, 0);
  // Replaces whatever the memory held instead of blending over it.
  cairo_set_operator(paint, CAIRO_OPERATOR_SOURCE);
  cairo_paint(paint);
  cairo_destroy(paint);
  Attach(std::move(s));
  return TRUE;
}

// Moves the picture by dx, dy, positive being right and down. Returns FALSE with the picture
// unchanged when nothing would remain in view. The caller has to repaint the uncovered strip: it
// keeps old pixels in a memory image and turns black on a display surface.
BOOL CBitmap::ScrollContents(int dx, int dy) {
  cairo_surface_t* s = surface_.get();
  if (s == nullptr) return FALSE;
  if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) {
    // Copied where the pixels are, through the spare picture (a copy onto
    // itself is not defined).
    const CSize size = GetSize();
    if (std::abs(dx) >= size.cx || std::abs(dy) >= size.cy) return FALSE;
    // Made once and kept for the next scroll; Attach drops it, since a new picture may differ in
    // size.
    if (!spare_) {
      spare_ = AdoptSurface(cairo_surface_create_similar(s, CAIRO_CONTENT_COLOR, size.cx, size.cy));
      if (cairo_surface_status(spare_.get()) != CAIRO_STATUS_SUCCESS) {
        spare_.reset();
        return FALSE;
      }
    }
    cairo_t* cr = cairo_create(spare_.get());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, s, dx, dy);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The two surfaces trade places, so a surface pointer fetched before the call now refers to
    // the old picture.
    std::swap(surface_, spare_);
    return TRUE;
  }
  const cairo_format_t format = cairo_image_surface_get_format(s);
  // The byte arithmetic below holds for formats with four bytes a pixel.
  if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return FALSE;
  const int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
  if (std::abs(dx) >= width || std::abs(dy) >= height) return FALSE;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const std::ptrdiff_t stride = cairo_image_surface_get_stride(s);
  constexpr int kBytesPerPixel = 4;
  const std::size_t bytes = static_cast<std::size_t>(width - std::abs(dx)) * kBytesPerPixel;
  // For width 100 and dx -10, 90 pixels or 360 bytes move in each row, from byte 40 to byte 0.
  const std::ptrdiff_t from = std::max(0, -dx) * kBytesPerPixel, to = std::max(0, dx) * kBytesPerPixel;
  const int rows = height - std::abs(dy);
  // Rows are taken before they are overwritten: from the bottom when the
  // picture moves down.
  for (int i = 0; i < rows; ++i) {
    const int row = dy > 0 ? rows - 1 - i : i;
    const int source = dy > 0 ? row : row - dy;
    const int target = dy > 0 ? row + dy : row;
    // With height 5 and dy 2, three rows move: 2 to 4, 1 to 3, 0 to 2. With dy -2 they go 2 to 0,
    // 3 to 1, 4 to 2. When dy is 0 source and target share a row, which is why this is memmove and
    // not memcpy.
    std::memmove(data + target * stride + to, data + source * stride + from, bytes);
  }
  // Tells cairo that the pixels changed behind its back, so that it drops anything it had cached.
  cairo_surface_mark_dirty(s);
  return TRUE;
}

BOOL CBitmap::LoadPng(const std::vector<BYTE>& data) {
  SurfacePtr s = SurfaceFromPng(data);
  // A failed decode leaves the present picture in place.
  if (!s) return FALSE;
  Attach(std::move(s));
  return TRUE;
}

// Every new picture comes in through here, which keeps the size, the spare and created_ in step
// with the surface. A null surface leaves the bitmap not created.
void CBitmap::Attach(SurfacePtr s) {
  surface_ = std::move(s);
  spare_.reset();
  size_ = SurfaceSize(surface_);
  created_ = surface_ != nullptr;
}

CSize CBitmap::GetSize() const { return size_; }

BOOL CIcon::LoadPng(const std::vector<BYTE>& data) {
  SurfacePtr s = SurfaceFromPng(data);
  if (!s) return FALSE;
  surface_ = std::move(s);
  return TRUE;
}

BOOL CIcon::LoadPngFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return FALSE;
  // The whole file is read at once; an empty or cut-off file then fails in the decoder.
  std::vector<BYTE> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadPng(data);
}

CSize CIcon::GetSize() const { return SurfaceSize(surface_); }

BOOL CImageList::Create(int cx, int cy, UINT, int, int) {
  if (cx <= 0 || cy <= 0) return FALSE;
  cx_ = cx;
  cy_ = cy;
  // The old pictures were scaled to the former size, so they cannot stay. The flags and the two
  // counts are ignored.
  images_.clear();
  return TRUE;
}

SurfacePtr CImageList::Scaled(const CIcon& icon) const {
  if (icon.IsNull() || cx_ <= 0) return nullptr;
  // Has an alpha channel and starts fully transparent, so the see-through parts of the icon
  // survive.
  SurfacePtr s = AdoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cx_, cy_));
  cairo_t* cr = cairo_create(s.get());
  CSize sz = icon.GetSize();
  // Set before the source, because cairo fixes a source to the scale in force when it is set. A 32
  // pixel icon in a 16 pixel list is drawn at 0.5.
  cairo_scale(cr, static_cast<double>(cx_) / sz.cx, static_cast<double>(cy_) / sz.cy);
  cairo_set_source_surface(cr, icon.Surface().get(), 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);  // no blending with the outside at the edges
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

int CImageList::Add(const CIcon& icon) { return ReplaceIcon(-1, icon); }

int CImageList::AddPng(const std::vector<BYTE>& data) {
  CIcon icon;
  if (!icon.LoadPng(data)) return -1;
  return Add(icon);
}

// Index -1 appends. Returns the position used, or -1 for a bad index or an empty icon, with the
// list unchanged.
int CImageList::ReplaceIcon(int index, const CIcon& icon) {
  if (index < -1 || index >= GetImageCount()) return -1;
  SurfacePtr s = Scaled(icon);
  if (!s) return -1;
  if (index == -1) {
    images_.push_back(std::move(s));
    return GetImageCount() - 1;
  }
  images_[static_cast<size_t>(index)] = std::move(s);
  return index;
}

BOOL CImageList::Remove(int index) {
  // Here -1 means every picture, not a bad index.
  if (index == -1) {
    images_.clear();
    return TRUE;
  }
  if (index < 0 || index >= GetImageCount()) return FALSE;
  // Later pictures move down by one, so indices kept by callers beyond this one go stale.
  images_.erase(images_.begin() + index);
  return TRUE;
}

CIcon CImageList::ExtractIcon(int index) const {
  CIcon icon;
  // The icon shares the list's surface and is not a copy of the pixels. A bad index gives an empty
  // icon.
  if (index >= 0 && index < GetImageCount()) icon.Attach(images_[static_cast<size_t>(index)]);
  return icon;
}

BOOL CImageList::Draw(CDC* dc, int index, POINT pt, UINT) const {
  if (!dc || index < 0 || index >= GetImageCount()) return FALSE;
  // Drawn at the list's size, since the pictures were scaled when added; the style argument has no
  // effect.
  return dc->DrawIcon(pt.x, pt.y, ExtractIcon(index));
}
