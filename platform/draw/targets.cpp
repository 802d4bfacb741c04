/*
 * Gives the drawing calls of a device context different places to go. The constructors obtain a
 * cairo context, describe the device in a DeviceInfo (resolution, pixel size, technology) and bind
 * the two together, and the destructors unbind while the context or image still exists. Page sizes
 * in tenths of a millimetre become points for cairo and pixels for the DeviceInfo. A vector file
 * is complete only after Close.
 */
#include "platform/draw/targets.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <sstream>

#include "platform/base/file_io.h"

CCairoDC::CCairoDC(cairo_t* cr, const DeviceInfo& info) {
  if (cr) Bind(cr, info, true);
  else info_ = info;
}

CCairoDC::~CCairoDC() { Unbind(); }

CImageDC::CImageDC(int widthPx, int heightPx, int dpi) {
  DeviceInfo info{dpi, dpi, widthPx, heightPx, DT_RASDISPLAY, false};
  info_ = info;
  CreateCompatibleDC(nullptr);
  info_.dpiX = info_.dpiY = dpi;
  if (bitmap_.CreateBitmap(widthPx, heightPx)) {
    cairo_t* c = cairo_create(bitmap_.Surface().get());
    cairo_set_source_rgb(c, 1, 1, 1);
    cairo_paint(c);
    cairo_destroy(c);
    SelectObject(&bitmap_);
  }
}

// Unbinds here because bitmap_ is destroyed right after this body, before the base class is.
CImageDC::~CImageDC() { Unbind(); }

BOOL CImageDC::WritePng(const std::string& path) const {
  if (!bitmap_.Surface()) return FALSE;
  cairo_surface_flush(bitmap_.Surface().get());
  // The picture is the user's only.
  if (!tk::PreparePrivateFile(path)) return FALSE;
  return cairo_surface_write_to_png(bitmap_.Surface().get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

CVectorFileDC::CVectorFileDC(Format format, const std::string& path, int widthMm10, int heightMm10, int dpi)
    : format_(format), dpi_(dpi) {
  // 254 tenths of a millimetre make an inch of 72 points: a width of 2100 gives 595.3 points, and
  // 2480 pixels at 300 dpi.
  const double wPt = widthMm10 / 254.0 * 72.0, hPt = heightMm10 / 254.0 * 72.0;
  // The document is the user's only; a place that cannot be written gives
  // a surface in error.
  tk::PreparePrivateFile(path);
  surface_ = format == Format::Pdf ? cairo_pdf_surface_create(path.c_str(), wPt, hPt)
                                   : cairo_svg_surface_create(path.c_str(), wPt, hPt);
  // cairo answers a surface in error, not null, so the calls below stay valid and ok_ alone
  // carries the failure.
  ok_ = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
  ctx_ = cairo_create(surface_);
  // Device pixels at dpi; the surface counts in points.
  cairo_scale(ctx_, 72.0 / dpi, 72.0 / dpi);
  DeviceInfo info{dpi, dpi, static_cast<int>(std::lround(widthMm10 / 254.0 * dpi)),
                  static_cast<int>(std::lround(heightMm10 / 254.0 * dpi)), DT_RASPRINTER, true};
  Bind(ctx_, info, ok_);
}

CVectorFileDC::~CVectorFileDC() {
  Close();
}

BOOL CVectorFileDC::IsOk() const { return ok_; }

// Answers only whether a page can be drawn; the surface has its first page from the start, and
// EndPage moves on to the next.
int CVectorFileDC::StartPage() { return ok_ && !closed_ ? 1 : -1; }

int CVectorFileDC::StartPage(int widthMm10, int heightMm10) {
  if (!ok_ || closed_) return -1;
  if (format_ != Format::Pdf || widthMm10 <= 0 || heightMm10 <= 0) return StartPage();
  // Must come before anything is drawn on the page, as cairo applies a new size only to a page
  // still empty.
  cairo_pdf_surface_set_size(surface_, widthMm10 / 254.0 * 72.0, heightMm10 / 254.0 * 72.0);
  DeviceInfo info{dpi_, dpi_, static_cast<int>(std::lround(widthMm10 / 254.0 * dpi_)),
                  static_cast<int>(std::lround(heightMm10 / 254.0 * dpi_)), DT_RASPRINTER, true};
  Bind(ctx_, info, true);
  return 1;
}

int CVectorFileDC::EndPage() {
  if (!ok_ || closed_) return -1;
  cairo_show_page(ctx_);
  return 1;
}

BOOL CVectorFileDC::Close() {
  if (closed_) return ok_;
  closed_ = true;
  // The order matters: unbind, drop the context, finish the surface, which writes the rest of the
  // file, and read its status before the surface is released.
  Unbind();
  cairo_destroy(ctx_);
  ctx_ = nullptr;
  cairo_surface_finish(surface_);
  ok_ = ok_ && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  return ok_;
}

CRecordingDC::CRecordingDC(const DeviceInfo& info) {
  // One pixel is enough: the surface only lets a context exist, while the size reported comes from
  // info.
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  ctx_ = cairo_create(surface_);
  EnableLog();
  Bind(ctx_, info, false);
}

CRecordingDC::~CRecordingDC() {
  Unbind();
  cairo_destroy(ctx_);
  cairo_surface_destroy(surface_);
}

std::string CRecordingDC::Dump() const {
  std::ostringstream os;
  for (const DrawRecord& r : Records()) os << r.ToString() << '\n';
  return os.str();
}

static DeviceInfo MetafileInfo(const CDC* reference) {
  DeviceInfo info = reference ? reference->GetDeviceInfo() : DeviceInfo{96, 96, 1000, 1000, DT_RASDISPLAY, false};
  info.technology = DT_METAFILE;
  info.printing = false;
  return info;
}

CMetaFileDC::CMetaFileDC(const CDC* reference) : CRecordingDC(MetafileInfo(reference)) {}

CMetaFile CMetaFileDC::Close() {
  // The records are moved out of the log, so the returned CMetaFile is their only holder.
  CMetaFile mf(std::move(*LogStorage()), info_);
  EnableLog();
  return mf;
}
