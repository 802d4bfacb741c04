#include "platform/ui/print.h"

#include <cairo.h>
#include <dlfcn.h>
#include <wx/evtloop.h>
#include <wx/graphics.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/weakref.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/draw/targets.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/frame.h"
#include "platform/ui/wx_access.h"

void CPrintable::OnPrepareDC(CDC*, CPrintInfo* info) {
  if (info != nullptr && !info->IsMaxPageKnown()) info->m_bContinuePrinting = info->m_nCurPage == 1;
}

namespace {
constexpr UINT kPrintingPageText = 58118;
constexpr UINT kPrintingCancelText = 58119;

wxString PrintingText(UINT id, const char* fallback) {
  return wxString::FromUTF8(tk::resources::AppResources().LoadString(id).value_or(fallback));
}

// The line of the page that prints (the language file's text with the
// number in place of its %u).
wxString PrintingPage(UINT page) {
  wxString text = PrintingText(kPrintingPageText, "Seite %u wird gedruckt...");
  text.Replace("%u", wxString::Format("%u", page));
  return text;
}
}  // namespace

struct CPrintingDialog::Window {
  wxWeakRef<wxDialog> dialog;
  wxStaticText* page = nullptr;
  wxButton* cancel = nullptr;
};

CPrintingDialog::CPrintingDialog(CWnd* parent, const std::string& title) : window_(std::make_unique<Window>()) {
  wxWindow* owner = parent != nullptr ? wxGetTopLevelParent(tk::ui::WxOf(parent)) : nullptr;
  auto* dialog = new wxDialog(owner, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxDefaultSize,
                              wxCAPTION);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  window_->page = new wxStaticText(dialog, wxID_ANY, PrintingPage(1));
  window_->cancel = new wxButton(dialog, wxID_ANY, PrintingText(kPrintingCancelText, "Abbrechen"));
  window_->cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancelled_ = true; });
  sizer->Add(window_->page, 0, wxALL | wxEXPAND, 12);
  sizer->Add(window_->cancel, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxALIGN_CENTRE_HORIZONTAL, 12);
  dialog->SetSizerAndFit(sizer);
  dialog->SetMinSize(wxSize(260, -1));
  dialog->Fit();
  dialog->CentreOnParent();
  dialog->Show();
  window_->dialog = dialog;
}

CPrintingDialog::~CPrintingDialog() {
  if (wxDialog* dialog = window_->dialog.get()) dialog->Destroy();
}

bool CPrintingDialog::Continue(UINT page) {
  wxDialog* dialog = window_->dialog.get();
  if (dialog == nullptr) return !cancelled_;
  if (!cancelled_) window_->page->SetLabel(PrintingPage(page));
  // The user's input to this window only, what came since the last page
  // (a print that keeps the program's windows from input leaves this one).
  if (!dialog->IsEnabled()) dialog->Enable();
  {
    wxWindowDisabler others(dialog);
    // Input and drawing only: no timer of the program runs inside the print.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
      loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
    else
      wxTheApp->ProcessPendingEvents();
  }
  return !cancelled_;
}

void CPrintingDialog::PressCancel() {
  if (window_->dialog.get() == nullptr) return;
  wxCommandEvent click(wxEVT_BUTTON, window_->cancel->GetId());
  click.SetEventObject(window_->cancel);
  wxPostEvent(window_->cancel, click);
}

std::string CPrintingDialog::GetTitle() const {
  wxDialog* dialog = window_->dialog.get();
  return dialog != nullptr ? dialog->GetTitle().utf8_string() : std::string();
}

bool PrintToPdf(CPrintable& printable, const std::string& path, const PageSetup& page, IPrintAbort* abort) {
  CPrintInfo info;
  info.m_bDirect = TRUE;
  if (!printable.OnPreparePrinting(&info)) return false;
  bool ok = true;
  int printed = 0;
  {
    CPdfDC dc(path, page.widthMm10, page.heightMm10, page.dpi);
    if (!dc.IsOk()) return false;
    // Each page of the file takes the orientation its printable asks for.
    info.m_bTurnPages = TRUE;
    info.m_bLandscape = page.IsLandscape() ? TRUE : FALSE;
    printable.OnBeginPrinting(&dc, &info);
    for (UINT p = info.GetFromPage(); p <= info.GetToPage(); ++p) {
      if (abort != nullptr && !abort->Continue(p)) {
        ok = false;
        break;
      }
      info.m_nCurPage = p;
      info.m_bContinuePrinting = TRUE;
      info.m_bLandscape = page.IsLandscape() ? TRUE : FALSE;
      printable.OnPrepareDC(&dc, &info);
      if (!info.m_bContinuePrinting) break;
      PageSetup sheet = page;
      sheet.Turn(info.m_bLandscape != FALSE);
      if (dc.StartPage(sheet.widthMm10, sheet.heightMm10) <= 0) {
        ok = false;
        break;
      }
      info.m_rectDraw = CRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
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
  Printout(CPrintable& p, bool preview, const PageSetup& page, std::shared_ptr<CPrintable> keep = {},
           IPrintAbort* abort = nullptr)
      : wxPrintout(wxString::FromUTF8(page.title)), p_(p), keep_(std::move(keep)), page_(page), abort_(abort) {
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
    int w = 0, h = 0;
    GetDC()->GetSize(&w, &h);
    if (!info_.m_bPreview) {
      // A page the user cancelled ends the job (the toolkit counts it
      // cancelled).
      if (abort_ != nullptr && !abort_->Continue(static_cast<UINT>(page))) return false;
      p_.OnPrepareDC(dc_.get(), &info_);
      if (!info_.m_bContinuePrinting) return false;
      info_.m_rectDraw = CRect(0, 0, w, h);
      p_.OnPrint(dc_.get(), &info_);
      continueAfter_ = page + 1;
      return true;
    }
    if (!DrawScaled(dc_->GetCairo(), w, h)) return false;
    continueAfter_ = page + 1;
    return true;
  }

 public:
  // A page of the preview drawn into a picture of w by h pixels (a second
  // page shown beside the toolkit's); false when the printable has no
  // such page.
  bool RenderPreviewPage(int page, int w, int h, wxBitmap& bitmap) {
    if (!begun_ || !info_.m_bPreview || w <= 0 || h <= 0) return false;
    if (info_.IsMaxPageKnown() && static_cast<UINT>(page) > info_.GetMaxPage()) return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    info_.m_nCurPage = static_cast<UINT>(page);
    info_.m_bContinuePrinting = TRUE;
    const bool drawn = DrawScaled(cr, w, h);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (drawn) {
      wxImage image(w, h);
      const unsigned char* data = cairo_image_surface_get_data(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      unsigned char* out = image.GetData();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          std::uint32_t px = 0;
          std::memcpy(&px, data + y * stride + x * 4, 4);
          *out++ = static_cast<unsigned char>(px >> 16);
          *out++ = static_cast<unsigned char>(px >> 8);
          *out++ = static_cast<unsigned char>(px);
        }
      bitmap = wxBitmap(image);
    }
    cairo_surface_destroy(surface);
    return drawn;
  }

 private:
  // The page of info_ on a preview's cairo context of w by h pixels. The
  // preview's page is a bitmap of the screen's resolution: the page draws
  // at the printer's resolution, scaled down to it.
  bool DrawScaled(cairo_t* cr, int w, int h) {
    const int dpi = page_.dpi > 0 ? page_.dpi : 600;
    const int pw = page_.widthMm10 * dpi / 254, ph = page_.heightMm10 * dpi / 254;
    if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return false;
    cairo_save(cr);
    cairo_scale(cr, static_cast<double>(w) / pw, static_cast<double>(h) / ph);
    {
      CCairoDC scaled(cr, DeviceInfo{dpi, dpi, pw, ph, DT_RASPRINTER, true});
      p_.OnPrepareDC(&scaled, &info_);
      if (info_.m_bContinuePrinting) {
        info_.m_rectDraw = CRect(0, 0, pw, ph);
        p_.OnPrint(&scaled, &info_);
      }
    }
    cairo_restore(cr);
    return info_.m_bContinuePrinting != FALSE;
  }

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
  std::shared_ptr<CPrintable> keep_;  // a shared printable lives as long as its printouts
  PageSetup page_;
  IPrintAbort* abort_ = nullptr;
  CPrintInfo info_;
  std::unique_ptr<CCairoDC> dc_;
  std::unique_ptr<CRecordingDC> measure_;
  bool prepared_ = false;
  bool begun_ = false;
  int continueAfter_ = 0;
};

// The toolkit's preview, which shows one page; with two pages on, the page
// after the current one stands beside it (when there is one).
class PagesPreview : public wxPrintPreview {
 public:
  using wxPrintPreview::wxPrintPreview;

  void SetTwoPages(bool two) { two_ = two; }
  bool IsTwoPages() const { return two_; }
  int Shown() { return two_ && GetCurrentPage() < GetMaxPage() ? 2 : 1; }

  bool PaintPage(wxPreviewCanvas* canvas, wxDC& dc) override {
    auto* out = dynamic_cast<Printout*>(GetPrintout());
    if (!two_ || out == nullptr) return wxPrintPreview::PaintPage(canvas, dc);
    int mmW = 0, mmH = 0;
    out->GetPageSizeMM(&mmW, &mmH);
    const wxSize ppi = wxGetDisplayPPI();
    const int zoom = GetZoom();
    const int w = mmW * (ppi.x > 0 ? ppi.x : 96) * zoom / 2540;
    const int h = mmH * (ppi.y > 0 ? ppi.y : 96) * zoom / 2540;
    if (w <= 0 || h <= 0) return false;
    const wxSize room = canvas->GetClientSize();
    constexpr int kGap = 20;
    const int count = Shown();
    int x = std::max(kGap, (room.x - count * w - (count - 1) * kGap) / 2);
    const int y = std::max(kGap, (room.y - h) / 2);
    for (int i = 0; i < count; ++i, x += w + kGap) {
      const int page = GetCurrentPage() + i;
      Picture& picture = pictures_[i];
      if (picture.page != page || !picture.bitmap.IsOk() || picture.bitmap.GetWidth() != w ||
          picture.bitmap.GetHeight() != h) {
        picture.page = page;
        picture.bitmap = wxBitmap();
        if (!out->RenderPreviewPage(page, w, h, picture.bitmap)) picture.bitmap = wxBitmap();
      }
      // The sheet with its shadow, the page's picture on it.
      dc.SetPen(*wxBLACK_PEN);
      dc.SetBrush(*wxBLACK_BRUSH);
      dc.DrawRectangle(x + 3, y + 3, w, h);
      dc.SetBrush(*wxWHITE_BRUSH);
      dc.DrawRectangle(x - 1, y - 1, w + 2, h + 2);
      if (picture.bitmap.IsOk()) dc.DrawBitmap(picture.bitmap, x, y);
    }
    return true;
  }

 private:
  struct Picture {
    int page = 0;
    wxBitmap bitmap;
  };
  bool two_ = false;
  Picture pictures_[2];
};

wxPrintDialogData dialogData(const PageSetup& page) {
  wxPrintData pd;
  // The paper is named upright; the orientation turns it.
  pd.SetPaperId(wxPAPER_NONE);
  pd.SetPaperSize(wxSize(std::min(page.widthMm10, page.heightMm10) / 10,
                         std::max(page.widthMm10, page.heightMm10) / 10));
  pd.SetOrientation(page.IsLandscape() ? wxLANDSCAPE : wxPORTRAIT);
  return wxPrintDialogData(pd);
}

}  // namespace

namespace {

// The printer a print without dialog goes to, asked of the desktop's print
// system the way its own search asks: the default printer, else the first
// printer that is not a file. A print service that does not answer (no
// print server running) keeps that search going for ever, and a print
// started on it would never end, so the search here ends after a while.
struct PrinterSearch {
  std::string defaultName;
  std::string firstName;
  bool finished = false;  // every print service has listed its printers
  bool timedOut = false;
  int refs = 2;  // the search here and the print system's enumeration
  static void Release(void* p) {
    auto* search = static_cast<PrinterSearch*>(p);
    if (--search->refs == 0) delete search;
  }
};

constexpr unsigned kPrinterSearchMs = 5000;

struct PrintSystem {
  using PrinterFunc = int (*)(void* printer, void* data);
  using DestroyNotify = void (*)(void* data);
  using SourceFunc = int (*)(void* data);
  void (*enumerate)(PrinterFunc, void*, DestroyNotify, int) = nullptr;
  const char* (*name)(void*) = nullptr;
  int (*isDefault)(void*) = nullptr;
  int (*isVirtual)(void*) = nullptr;
  unsigned (*timeoutAdd)(unsigned, SourceFunc, void*) = nullptr;
  int (*sourceRemove)(unsigned) = nullptr;
  int (*iterate)(void*, int) = nullptr;
  bool ok() const { return enumerate && name && isDefault && isVirtual && timeoutAdd && sourceRemove && iterate; }
};

const PrintSystem& Gtk() {
  static const PrintSystem gtk = [] {
    PrintSystem g;
    const auto sym = [](const char* n) { return ::dlsym(RTLD_DEFAULT, n); };
    g.enumerate = reinterpret_cast<decltype(g.enumerate)>(sym("gtk_enumerate_printers"));
    g.name = reinterpret_cast<decltype(g.name)>(sym("gtk_printer_get_name"));
    g.isDefault = reinterpret_cast<decltype(g.isDefault)>(sym("gtk_printer_is_default"));
    g.isVirtual = reinterpret_cast<decltype(g.isVirtual)>(sym("gtk_printer_is_virtual"));
    g.timeoutAdd = reinterpret_cast<decltype(g.timeoutAdd)>(sym("g_timeout_add"));
    g.sourceRemove = reinterpret_cast<decltype(g.sourceRemove)>(sym("g_source_remove"));
    g.iterate = reinterpret_cast<decltype(g.iterate)>(sym("g_main_context_iteration"));
    return g;
  }();
  return gtk;
}

// One printer the print system lists, noted in a search (defaultName,
// firstName): the first that is not a file, and the default one, which
// ends the listing.
template <class Search>
int NotePrinter(void* printer, void* data) {
  auto* s = static_cast<Search*>(data);
  const PrintSystem& g = Gtk();
  const char* name = g.name(printer);
  if (name == nullptr || g.isVirtual(printer)) return 0;
  if (s->firstName.empty()) s->firstName = name;
  if (!g.isDefault(printer)) return 0;
  s->defaultName = name;
  return 1;
}

// The name of the printer to print on; empty when the print system has
// none that answers (then `known` says whether the search was possible at
// all: without the toolkit's print system the print goes on as asked).
std::string FindPrinter(bool& known) {
  const PrintSystem& gtk = Gtk();
  known = gtk.ok();
  if (!known) return {};
  auto* search = new PrinterSearch;
  gtk.enumerate(
      NotePrinter<PrinterSearch>,
      search,
      [](void* data) {
        static_cast<PrinterSearch*>(data)->finished = true;
        PrinterSearch::Release(data);
      },
      0);
  const unsigned timer = gtk.timeoutAdd(
      kPrinterSearchMs,
      [](void* data) -> int {
        static_cast<PrinterSearch*>(data)->timedOut = true;
        return 0;
      },
      search);
  {
    wxBusyCursor wait;
    while (!search->finished && !search->timedOut) gtk.iterate(nullptr, 1);
  }
  if (!search->timedOut) gtk.sourceRemove(timer);
  std::string name = !search->defaultName.empty() ? search->defaultName : search->firstName;
  PrinterSearch::Release(search);
  return name;
}

}  // namespace

namespace {

// One search of FindPrinterLater: it ends with the enumeration.
struct PrinterQuery {
  std::string defaultName;
  std::string firstName;
  std::function<void(const std::string&)> found;
};

}  // namespace

void FindPrinterLater(std::function<void(const std::string&)> found) {
  const PrintSystem& gtk = Gtk();
  if (!gtk.ok() || !found) return;
  auto* query = new PrinterQuery{{}, {}, std::move(found)};
  gtk.enumerate(
      NotePrinter<PrinterQuery>,
      query,
      [](void* data) {
        std::unique_ptr<PrinterQuery> q(static_cast<PrinterQuery*>(data));
        q->found(!q->defaultName.empty() ? q->defaultName : q->firstName);
      },
      0);
}

bool PrintToPrinter(CPrintable& printable, CWnd* parent, bool showDialog, const PageSetup& page,
                    std::string* error, IPrintAbort* abort) {
  // The print runs a loop of its own, and its dialog shows only after some
  // turns of it: until the print is over no window of the program takes
  // input, or a second command (another print, closing the main window)
  // would run inside this one.
  wxWindowDisabler busy;
  wxPrintDialogData data = dialogData(page);
  if (!showDialog) {
    bool known = false;
    const std::string printer = FindPrinter(known);
    if (known && printer.empty()) {
      if (error != nullptr) *error = "Es ist kein Drucker erreichbar.";
      return false;
    }
    if (!printer.empty()) data.GetPrintData().SetPrinterName(wxString::FromUTF8(printer));
  }
  wxPrinter printer(&data);
  Printout out(printable, false, page, {}, abort);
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

namespace {

constexpr int kPreviewClose = 58112;
constexpr int kPreviewTwoPages = 58113;
// The button's text while two pages are shown.
constexpr UINT kPreviewOnePageText = 58117;
constexpr int kPreviewNext = 58114;
constexpr int kPreviewPrevious = 58115;
constexpr int kPreviewPrint = 58116;

wxString PreviewText(UINT id, const char* fallback) {
  return wxString::FromUTF8(tk::resources::AppResources().LoadString(id).value_or(fallback));
}

// What closed the preview, and so what the navigator hears afterwards.
enum class PreviewEnd { closed, next, previous, print };

// The preview frame whose buttons and keys go to a navigator: Next at the
// last page and Previous at the first leave for another view when it has
// one.
class NavigatedPreview : public wxPreviewFrame {
 public:
  NavigatedPreview(PagesPreview* preview, wxWindow* parent, const wxString& title,
                   std::weak_ptr<IPreviewNavigator> nav)
      : wxPreviewFrame(preview, parent, title), preview_(preview), nav_(std::move(nav)) {
    Bind(wxEVT_CHAR_HOOK, &NavigatedPreview::OnKey, this);
    Bind(wxEVT_CLOSE_WINDOW, &NavigatedPreview::OnClose, this);
  }

  void CreateControlBar() override {
    // The zoom choice of the toolkit's bar, then the preview's own buttons.
    m_controlBar = new wxPreviewControlBar(m_printPreview, wxPREVIEW_ZOOM, this);
    m_controlBar->CreateButtons();
    // The bar's own close button gives way to the preview's.
    if (wxWindow* close = m_controlBar->FindWindow(wxID_PREVIEW_CLOSE)) close->Destroy();
    wxSizer* sizer = m_controlBar->GetSizer();
    auto add = [&](int id, const wxString& text, void (NavigatedPreview::*action)()) -> wxButton* {
      // The toolkit's window ids stop below the command ids.
      auto* button = new wxButton(m_controlBar, wxID_ANY, text);
      button->Bind(wxEVT_BUTTON, [this, action](wxCommandEvent&) { (this->*action)(); });
      button->Bind(wxEVT_UPDATE_UI, [this, id](wxUpdateUIEvent& e) { e.Enable(IsEnabled(id)); });
      if (sizer != nullptr) sizer->Insert(0, button, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 4);
      return button;
    };
    add(kPreviewClose, PreviewText(kPreviewClose, "Schließen"), &NavigatedPreview::DoClose);
    twoPages_ = add(kPreviewTwoPages, PreviewText(kPreviewTwoPages, "Zwei Seiten"), &NavigatedPreview::TogglePages);
    add(kPreviewNext, PreviewText(kPreviewNext, "Nächste Seite"), &NavigatedPreview::Next);
    add(kPreviewPrevious, PreviewText(kPreviewPrevious, "Vorherige Seite"), &NavigatedPreview::Previous);
    add(kPreviewPrint, PreviewText(kPreviewPrint, "Drucken..."), &NavigatedPreview::DoPrint);
    // The bar's buttons and zoom take their states from the toolkit's
    // update events, which go only to windows that ask for them.
    for (wxWindow* child : m_controlBar->GetChildren())
      child->SetExtraStyle(child->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    m_controlBar->Layout();
  }

  // The zoom at which the pages shown fit the window.
  void FitPage() {
    if (m_previewCanvas == nullptr) return;
    const wxSize room = m_previewCanvas->GetClientSize();
    int pageW = 0, pageH = 0, ppiX = 0, ppiY = 0;
    preview_->GetPrintout()->GetPageSizeMM(&pageW, &pageH);
    const wxSize screen = wxGetDisplayPPI();
    ppiX = screen.x > 0 ? screen.x : 96;
    ppiY = screen.y > 0 ? screen.y : 96;
    const int across = preview_->IsTwoPages() ? 2 : 1;
    if (pageW <= 0 || pageH <= 0 || room.x <= 40 * across || room.y <= 40) return;
    const int zx = (room.x - 40 * across) / across * 254 / (pageW * ppiX * 10 / 100);
    const int zy = (room.y - 40) * 254 / (pageH * ppiY * 10 / 100);
    preview_->SetZoom(std::clamp(std::min(zx, zy), 10, 200));
  }

  int Page() const { return preview_->GetCurrentPage(); }
  int Shown() const { return preview_->Shown(); }

  // A command of the bar, as its button runs it; false when the button is
  // disabled or there is none of that id.
  bool Command(int id) {
    if (!IsEnabled(id)) return false;
    switch (id) {
      case kPreviewTwoPages:
        TogglePages();
        return true;
      case kPreviewNext:
        Next();
        return true;
      case kPreviewPrevious:
        Previous();
        return true;
      case kPreviewPrint:
        DoPrint();
        return true;
      case kPreviewClose:
        DoClose();
        return true;
      default:
        return false;
    }
  }

 private:
  // At the last page: the pages shown reach the highest page.
  bool AtLast() const { return Page() + Shown() - 1 >= preview_->GetMaxPage(); }
  bool AtFirst() const { return Page() <= preview_->GetMinPage(); }

  bool CanLeave(bool forward) const {
    const std::shared_ptr<IPreviewNavigator> nav = nav_.lock();
    return nav != nullptr && nav->CanLeave(forward);
  }

  bool IsEnabled(int id) {
    switch (id) {
      case kPreviewNext:
        return !AtLast() || CanLeave(true);
      case kPreviewPrevious:
        return !AtFirst() || CanLeave(false);
      case kPreviewPrint: {
        const std::shared_ptr<IPreviewNavigator> nav = nav_.lock();
        return nav != nullptr && nav->CanPrint();
      }
      case kPreviewTwoPages: {
        const std::shared_ptr<IPreviewNavigator> nav = nav_.lock();
        return nav != nullptr && nav->CanShowTwoPages();
      }
      default:
        return true;
    }
  }

  void Next() {
    if (!AtLast()) {
      preview_->SetCurrentPage(Page() + 1);
      return;
    }
    if (CanLeave(true)) End(PreviewEnd::next);
  }
  void Previous() {
    if (!AtFirst()) {
      preview_->SetCurrentPage(Page() - 1);
      return;
    }
    if (CanLeave(false)) End(PreviewEnd::previous);
  }
  void DoPrint() {
    if (IsEnabled(kPreviewPrint)) End(PreviewEnd::print);
  }
  void DoClose() { End(PreviewEnd::closed); }
  // One page or two side by side, the zoom fitting them to the window.
  void TogglePages() {
    const bool two = !preview_->IsTwoPages();
    preview_->SetTwoPages(two);
    if (twoPages_ != nullptr)
      twoPages_->SetLabel(two ? PreviewText(kPreviewOnePageText, "Eine Seite")
                              : PreviewText(kPreviewTwoPages, "Zwei Seiten"));
    if (m_controlBar != nullptr) m_controlBar->Layout();
    FitPage();
    if (m_previewCanvas != nullptr) {
      m_previewCanvas->Refresh();
      m_previewCanvas->Update();
    }
  }

  void End(PreviewEnd how) {
    end_ = how;
    Close(true);
  }

  void OnKey(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
      case WXK_PAGEDOWN:
      case WXK_NUMPAD_PAGEDOWN:
        Next();
        return;
      case WXK_PAGEUP:
      case WXK_NUMPAD_PAGEUP:
        Previous();
        return;
      case WXK_ESCAPE:
        DoClose();
        return;
      default:
        event.Skip();
    }
  }

  // The toolkit closes the frame; the navigator hears of it once the
  // window is gone.
  void OnClose(wxCloseEvent& event) {
    event.Skip();
    // Heard once, however often it is closed while it goes.
    if (closed_) return;
    closed_ = true;
    if (Preview().get() == this) {
      Preview() = nullptr;
      PreviewPages() = nullptr;
    }
    const PreviewEnd how = end_;
    wxTheApp->CallAfter([weak = nav_, how] {
      const std::shared_ptr<IPreviewNavigator> nav = weak.lock();
      if (nav == nullptr) return;
      switch (how) {
        case PreviewEnd::next:
          nav->Leave(true);
          break;
        case PreviewEnd::previous:
          nav->Leave(false);
          break;
        case PreviewEnd::print:
          nav->Print();
          break;
        case PreviewEnd::closed:
          nav->Closed();
          break;
      }
    });
  }

  PagesPreview* preview_;
  wxButton* twoPages_ = nullptr;
  std::weak_ptr<IPreviewNavigator> nav_;
  PreviewEnd end_ = PreviewEnd::closed;
  bool closed_ = false;
};

}  // namespace

bool PrintPreview(std::shared_ptr<CPrintable> printable, CFrameWnd* parent, const PageSetup& page,
                  std::weak_ptr<IPreviewNavigator> navigator, bool atLastPage) {
  ClosePrintPreview();
  if (printable == nullptr) return false;
  wxPrintDialogData data = dialogData(page);
  CPrintable& shown = *printable;
  auto preview = std::make_unique<PagesPreview>(new Printout(shown, true, page, printable),
                                                new Printout(shown, false, page, printable), &data);
  if (!preview->IsOk()) return false;
  wxWindow* owner = parent != nullptr ? wxGetTopLevelParent(tk::ui::WxOf(parent)) : nullptr;
  PagesPreview* pages = preview.get();
  PreviewPages() = pages;
  auto* frame =
      new NavigatedPreview(preview.release(), owner, wxString::FromUTF8(page.title), std::move(navigator));
  frame->Initialize();
  if (owner != nullptr) frame->SetSize(owner->GetScreenRect());
  frame->Show();
  frame->FitPage();
  Preview() = frame;
  // Backwards into a view: its last page, once the frame has shown.
  if (atLastPage)
    frame->CallAfter([frame] {
      wxPrintPreview* pages = Preview().get() == frame ? PreviewPages() : nullptr;
      if (pages == nullptr) return;
      // The printout is prepared with the first page it renders: only then
      // is its page count known.
      pages->UpdatePageRendering();
      pages->SetCurrentPage(pages->GetMaxPage());
    });
  return true;
}

int GetPrintPreviewPage() {
  return IsPrintPreviewOpen() && PreviewPages() != nullptr ? PreviewPages()->GetCurrentPage() : 0;
}

std::string GetPrintPreviewTitle() {
  return IsPrintPreviewOpen() ? Preview()->GetTitle().utf8_string() : std::string();
}

int GetPrintPreviewPagesShown() {
  if (!IsPrintPreviewOpen()) return 0;
  auto* pages = dynamic_cast<PagesPreview*>(PreviewPages());
  return pages != nullptr ? pages->Shown() : 1;
}

bool RunPrintPreviewCommand(UINT id) {
  if (!IsPrintPreviewOpen()) return false;
  auto* frame = dynamic_cast<NavigatedPreview*>(Preview().get());
  return frame != nullptr && frame->Command(static_cast<int>(id));
}
