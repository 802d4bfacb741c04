#include "platform/ui/print.h"
#include "platform/ui/wx_access.h"

#include <wx/print.h>
#include <wx/weakref.h>
#include <wx/printdlg.h>
#include <wx/graphics.h>
#include <wx/wx.h>

#include <cstdio>
#include <filesystem>

#include "platform/draw/targets.h"
#include "platform/ui/frame.h"

void CPrintable::OnPrepareDC(CDC*, CPrintInfo* info) {
  if (info != nullptr && !info->IsMaxPageKnown()) info->m_bContinuePrinting = info->m_nCurPage == 1;
}

bool PrintToPdf(CPrintable& printable, const std::string& path, const PageSetup& page) {
  CPrintInfo info;
  info.m_bDirect = TRUE;
  if (!printable.OnPreparePrinting(&info)) return false;
  bool ok = true;
  int printed = 0;
  {
    CPdfDC dc(path, page.widthMm10, page.heightMm10, page.dpi);
    if (!dc.IsOk()) return false;
    printable.OnBeginPrinting(&dc, &info);
    const int w = dc.GetDeviceCaps(HORZRES);
    const int h = dc.GetDeviceCaps(VERTRES);
    for (UINT p = info.GetFromPage(); p <= info.GetToPage(); ++p) {
      info.m_nCurPage = p;
      info.m_bContinuePrinting = TRUE;
      printable.OnPrepareDC(&dc, &info);
      if (!info.m_bContinuePrinting) break;
      if (dc.StartPage() <= 0) {
        ok = false;
        break;
      }
      info.m_rectDraw = CRect(0, 0, w, h);
      printable.OnPrint(&dc, &info);
      ++printed;
      if (dc.EndPage() <= 0) {
        ok = false;
        break;
      }
    }
    printable.OnEndPrinting(&dc, &info);
    ok = dc.Close() && ok && printed > 0;
  }
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  return ok;
}

namespace {

// Runs a printable for wx's printing (printer and preview). The printable
// begins right after it is prepared, on a measuring DC of the page at the
// printer's resolution, because the toolkit asks for the page count before
// it renders anything: a printable that counts its pages in
// OnBeginPrinting is asked afterwards. It ends when the printout goes (the
// end of the print job, or the preview closing).
class Printout : public wxPrintout {
 public:
  Printout(CPrintable& p, bool preview, const PageSetup& page)
      : wxPrintout(wxString::FromUTF8(page.title)), p_(p), page_(page) {
    info_.m_bPreview = preview ? TRUE : FALSE;
  }
  ~Printout() override {
    if (begun_) p_.OnEndPrinting(measure_.get(), &info_);
  }
  Printout(const Printout&) = delete;
  Printout& operator=(const Printout&) = delete;

  void OnPreparePrinting() override {
    prepared_ = p_.OnPreparePrinting(&info_) != FALSE;
    if (!prepared_ || begun_) return;
    const int dpi = page_.dpi > 0 ? page_.dpi : 600;
    DeviceInfo device{dpi, dpi, page_.widthMm10 * dpi / 254, page_.heightMm10 * dpi / 254, DT_RASPRINTER, true};
    measure_ = std::make_unique<CRecordingDC>(device);
    p_.OnBeginPrinting(measure_.get(), &info_);
    begun_ = true;
  }

  void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override {
    *minPage = static_cast<int>(info_.GetMinPage());
    *maxPage = static_cast<int>(std::min<UINT>(info_.GetMaxPage(), 9999));
    *from = static_cast<int>(info_.GetFromPage());
    *to = static_cast<int>(std::min<UINT>(info_.GetToPage(), 9999));
  }

  bool OnBeginDocument(int start, int end) override {
    if (!prepared_ || !wxPrintout::OnBeginDocument(start, end)) return false;
    return Bind();
  }

  void OnEndDocument() override {
    dc_.reset();
    wxPrintout::OnEndDocument();
  }

  bool HasPage(int page) override {
    if (page < 1) return false;
    if (info_.IsMaxPageKnown()) return static_cast<UINT>(page) <= info_.GetMaxPage();
    return page == 1 || continueAfter_ >= page;
  }

  bool OnPrintPage(int page) override {
    if (!Bind()) return false;
    info_.m_nCurPage = static_cast<UINT>(page);
    info_.m_bContinuePrinting = TRUE;
    p_.OnPrepareDC(dc_.get(), &info_);
    if (!info_.m_bContinuePrinting) return false;
    int w = 0, h = 0;
    GetDC()->GetSize(&w, &h);
    info_.m_rectDraw = CRect(0, 0, w, h);
    p_.OnPrint(dc_.get(), &info_);
    continueAfter_ = page + 1;
    return true;
  }

 private:
  // The drawing layer's DC on the cairo context of wx's current page DC.
  bool Bind() {
    wxDC* wdc = GetDC();
    if (wdc == nullptr) return false;
    auto* cr = static_cast<cairo_t*>(wdc->GetHandle());
    if (cr == nullptr && wdc->GetGraphicsContext() != nullptr)
      cr = static_cast<cairo_t*>(wdc->GetGraphicsContext()->GetNativeContext());
    if (cr == nullptr) return false;
    int w = 0, h = 0;
    wdc->GetSize(&w, &h);
    const wxSize ppi = wdc->GetPPI();
    DeviceInfo info{ppi.x, ppi.y, w, h, DT_RASPRINTER, true};
    if (!dc_ || dc_->GetCairo() != cr) dc_ = std::make_unique<CCairoDC>(cr, info);
    return true;
  }

  CPrintable& p_;
  PageSetup page_;
  CPrintInfo info_;
  std::unique_ptr<CCairoDC> dc_;
  std::unique_ptr<CRecordingDC> measure_;
  bool prepared_ = false;
  bool begun_ = false;
  int continueAfter_ = 0;
};

wxPrintDialogData dialogData(const PageSetup& page) {
  wxPrintData pd;
  pd.SetPaperId(wxPAPER_NONE);
  pd.SetPaperSize(wxSize(page.widthMm10 / 10, page.heightMm10 / 10));
  pd.SetOrientation(page.widthMm10 > page.heightMm10 ? wxLANDSCAPE : wxPORTRAIT);
  return wxPrintDialogData(pd);
}

}  // namespace

bool PrintToPrinter(CPrintable& printable, CWnd* parent, bool showDialog, const PageSetup& page) {
  wxPrintDialogData data = dialogData(page);
  wxPrinter printer(&data);
  Printout out(printable, false, page);
  return printer.Print(parent != nullptr ? tk::ui::WxOf(parent) : nullptr, &out, showDialog);
}

namespace {
// The open preview, if any; never destroyed (nothing runs at exit).
wxWeakRef<wxPreviewFrame>& Preview() {
  static wxWeakRef<wxPreviewFrame>& preview = *new wxWeakRef<wxPreviewFrame>;
  return preview;
}
// The preview of that frame, valid while the frame is open (it owns it).
wxPrintPreview*& PreviewPages() {
  static wxPrintPreview* pages = nullptr;
  return pages;
}
}  // namespace

bool IsPrintPreviewOpen() { return Preview().get() != nullptr && !Preview()->IsBeingDeleted(); }

int GetPrintPreviewPageCount() {
  return IsPrintPreviewOpen() && PreviewPages() != nullptr ? PreviewPages()->GetMaxPage() : 0;
}

bool ClosePrintPreview() {
  if (!IsPrintPreviewOpen()) return false;
  Preview()->Close(true);
  return true;
}

bool PrintPreview(CPrintable& printable, CFrameWnd* parent, const PageSetup& page) {
  ClosePrintPreview();
  wxPrintDialogData data = dialogData(page);
  // The preview owns both printouts and the frame owns the preview.
  auto preview = std::make_unique<wxPrintPreview>(new Printout(printable, true, page),
                                                  new Printout(printable, false, page), &data);
  if (!preview->IsOk()) return false;
  wxWindow* owner = parent != nullptr ? tk::ui::WxOf(parent) : nullptr;
  PreviewPages() = preview.get();
  auto* frame = new wxPreviewFrame(preview.release(), dynamic_cast<wxFrame*>(owner), wxString::FromUTF8(page.title));
  frame->Initialize();
  frame->Show();
  Preview() = frame;
  return true;
}
