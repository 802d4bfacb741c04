// Drawing targets: an existing cairo context (window paint, print page), an
// off-screen image, PNG, PDF and SVG files, and the recording and metafile
// DCs that log their calls.
#pragma once

#include <string>
#include <vector>

#include "platform/draw/dc.h"

// Draws on a cairo context owned by the caller (the window layer's paint
// context or a GTK print page). Its current user space is the device space;
// the context is returned to the caller in the state it had.
class CCairoDC : public CDC {
 public:
  CCairoDC(cairo_t* cr, const DeviceInfo& info);
  ~CCairoDC() override;
};

// Draws into an image of widthPx x heightPx, white at first.
class CImageDC : public CDC {
 public:
  CImageDC(int widthPx, int heightPx, int dpi = 96);
  ~CImageDC() override;
  // Writes the image as PNG; FALSE when the file cannot be written.
  BOOL WritePng(const std::string& path) const;
  CBitmap& Bitmap() { return bitmap_; }

 private:
  CBitmap bitmap_;
};

// A PNG file: drawing goes to an image that Close writes.
class CPngDC : public CImageDC {
 public:
  CPngDC(const std::string& path, int widthPx, int heightPx, int dpi = 96)
      : CImageDC(widthPx, heightPx, dpi), path_(path) {}
  BOOL Close() { return WritePng(path_); }

 private:
  std::string path_;
};

// PDF or SVG file of pages sized in 0.1 mm; device pixels at dpi. PDF takes
// several pages (StartPage/EndPage), SVG one.
class CVectorFileDC : public CDC {
 public:
  enum class Format { Pdf, Svg };
  CVectorFileDC(Format format, const std::string& path, int widthMm10, int heightMm10, int dpi = 300);
  ~CVectorFileDC() override;
  BOOL IsOk() const;
  int StartPage();  // > 0 on success
  // Starts a page of its own size (PDF: each page may differ; SVG keeps
  // its one size).
  int StartPage(int widthMm10, int heightMm10);
  int EndPage();
  // Finishes the file; FALSE when it could not be written.
  BOOL Close();

 private:
  cairo_surface_t* surface_ = nullptr;
  cairo_t* ctx_ = nullptr;
  Format format_;
  int dpi_;
  bool closed_ = false;
  bool ok_ = false;
};

class CPdfDC : public CVectorFileDC {
 public:
  CPdfDC(const std::string& path, int widthMm10, int heightMm10, int dpi = 300)
      : CVectorFileDC(Format::Pdf, path, widthMm10, heightMm10, dpi) {}
};

class CSvgDC : public CVectorFileDC {
 public:
  CSvgDC(const std::string& path, int widthMm10, int heightMm10, int dpi = 96)
      : CVectorFileDC(Format::Svg, path, widthMm10, heightMm10, dpi) {}
};

// Logs every call (GetLog) without drawing; text is measured as on a
// raster device of the given resolution.
class CRecordingDC : public CDC {
 public:
  explicit CRecordingDC(const DeviceInfo& info = DeviceInfo{96, 96, 1000, 1000, DT_RASDISPLAY, false});
  ~CRecordingDC() override;
  const std::vector<DrawRecord>& Records() const { return *GetLog(); }
  std::string Dump() const;  // one record a line

 private:
  cairo_surface_t* surface_ = nullptr;
  cairo_t* ctx_ = nullptr;
};

// A recorded drawing.
class CMetaFile {
 public:
  CMetaFile() = default;
  CMetaFile(std::vector<DrawRecord> records, DeviceInfo info)
      : records_(std::move(records)), info_(info) {}
  const std::vector<DrawRecord>& Records() const { return records_; }
  const DeviceInfo& Info() const { return info_; }
  bool IsEmpty() const { return records_.empty(); }

 private:
  std::vector<DrawRecord> records_;
  DeviceInfo info_;
};

// Records like CRecordingDC; GetDeviceCaps(TECHNOLOGY) answers DT_METAFILE.
class CMetaFileDC : public CRecordingDC {
 public:
  // Resolution and size of the reference DC (the screen when null).
  explicit CMetaFileDC(const CDC* reference = nullptr);
  // Hands over what was recorded and starts a new recording.
  CMetaFile Close();
};
