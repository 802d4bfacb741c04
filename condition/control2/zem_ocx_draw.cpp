// What happens between a change and the picture: update requests, the
// rebuild of the graphic from the condition, the draw cycle (border,
// background, design-mode picture, the graphic), the focus step, scrolling
// the focus into view and the control's text data.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "condition/control2/zem_ocx.h"
#include "platform/base/codepage.h"
#include "platform/base/not_built.h"
#include "platform/draw/gdi.h"

namespace pellegacy {

using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;

namespace {

constexpr const char* kDesignText = "Velumar Condition Editor";
// The answer to an aspect the control does not size.
constexpr HRESULT kWrongAspect = hr_(0x8004006B);

COLORREF Translate(OLE_COLOR colour) {
  if (colour & 0x80000000u) return GetSysColor(static_cast<int>(colour & 0xFF));
  return static_cast<COLORREF>(colour & 0xFFFFFF);
}

}  // namespace

ComPtr<IOleInPlaceSiteWindowless> CZemOcx::WindowlessSite() const {
  ComPtr<IOleInPlaceSiteWindowless> site;
  if (Site() != nullptr) Site()->QueryInterface(IOleInPlaceSiteWindowless::iid, site.PutVoid());
  return site;
}

void CZemOcx::TakeSiteDC(SiteDC& out) const {
  out.site = IsActive() ? WindowlessSite() : ComPtr<IOleInPlaceSiteWindowless>();
  if (out.site && FAILED(out.site->GetDC(nullptr, OLEDC_NODRAW, &out.dc))) out.dc = nullptr;
}

// ---- fonts and line width -----------------------------------------------------------------------

void CZemOcx::RescaleDeviceFont(CDC* dc) {
  deviceFont_.Reset();
  if (!font_ || dc == nullptr) return;
  ComPtr<IFont> clone;
  CY size{};
  if (FAILED(font_->Clone(&clone)) || !clone || FAILED(font_->get_Size(&size))) return;
  // The size taken as logical units of the DC, converted to device units.
  CSize height(0, static_cast<int>(tk::control::FontHeight(size.int64, 72, 2540)));
  dc->LPtoDP(&height);
  clone->put_Size(CY{static_cast<LONGLONG>(std::abs(height.cy)) * 10000});
  deviceFont_ = std::move(clone);
}

namespace {

// LineWidth in pixels: container units to HIMETRIC through the control
// site, HIMETRIC to pixels at the resolution of `dc` (96 dpi without one).
int LineWidthPixels(IOleClientSite* client, LONG lineWidth, const CDC* dc) {
  ComPtr<IOleControlSite> site;
  if (client == nullptr) return 0;
  if (FAILED(client->QueryInterface(IOleControlSite::iid, site.PutVoid()))) site.Reset();
  if (!site) return 0;
  POINTF container{static_cast<float>(lineWidth), static_cast<float>(lineWidth)};
  POINTL himetric{};
  if (FAILED(site->TransformCoords(&himetric, &container, XFORMCOORDS_SIZE | XFORMCOORDS_CONTAINERTOHIMETRIC)))
    return 0;
  const int dpi = dc != nullptr && dc->GetDeviceCaps(LOGPIXELSX) > 0 ? dc->GetDeviceCaps(LOGPIXELSX) : 96;
  return MulDiv(himetric.x, dpi, 2540);
}

}  // namespace

// ---- update requests ----------------------------------------------------------------------------

void CZemOcx::Repaint() {
  ++repaints_;
  // Active: the site repaints the control's area, erasing it; inactive
  // controls are drawn by their container whenever it paints.
  if (!IsActive()) return;
  if (const ComPtr<IOleInPlaceSiteWindowless> site = WindowlessSite()) {
    const CRect area = Position();
    site->InvalidateRect(&area, TRUE);
  } else {
    Invalidate();
  }
}

void CZemOcx::RequestUpdate(int kind) {
  if (freezeCount_ > 0) {
    updatePending_ = true;
    return;
  }
  if (kind == kUpdateRebuildAtPaint) {
    rebuildAtPaint_ = true;
    return;
  }
  if (kind == kUpdateRebuild) RebuildGraphic();
  Repaint();
  if (uiActive_) ScrollSelectionIntoView();
}

// ---- rebuild -----------------------------------------------------------------------------------------

void CZemOcx::RebuildGraphic() {
  ++rebuilds_;
  // A DC of the control from its windowless site.
  CDC* dc = nullptr;
  const ComPtr<IOleInPlaceSiteWindowless> site =
      IsActive() ? WindowlessSite() : ComPtr<IOleInPlaceSiteWindowless>();
  if (site && FAILED(site->GetDC(nullptr, OLEDC_NODRAW, &dc))) dc = nullptr;
  struct Release {
    IOleInPlaceSiteWindowless* site;
    CDC* dc;
    ~Release() {
      if (site && dc) site->ReleaseDC(dc);
    }
  } release{site.Get(), dc};

  CPoint origin = Position().TopLeft();
  if (dc) dc->DPtoLP(&origin);
  rebuildAtPaint_ = false;
  if (interactor_) interactor_->RememberEditedOperand();
  BuildGraphic(dc, origin);
  if (interactor_) interactor_->ReopenEditedOperand();
  if (graphic_) {
    natural_ = graphic_->GetSize();
    extent_ = CSize(natural_.cx * 10, natural_.cy * 10);
    drawFromNatural_ = true;
    drawHimetric_ = true;
  }
  if (Site() != nullptr) Site()->RequestNewObjectLayout();
}

HRESULT CZemOcx::GetExtent(DWORD aspect, SIZE* size) {
  if (aspect != DVASPECT_CONTENT) return E_FAIL;
  if (size == nullptr) return E_POINTER;
  *size = extent_;
  return S_OK;
}

HRESULT CZemOcx::SetExtent(DWORD aspect, SIZE* size) {
  if (aspect != DVASPECT_CONTENT) return kWrongAspect;
  if (size == nullptr) return E_POINTER;
  // The container's size for the content; the next rebuild sets the
  // graphic's own size again.
  extent_ = CSize(size->cx, size->cy);
  return S_OK;
}

pel::CDrawSettings CZemOcx::Settings() const {
  pel::CDrawSettings s;
  s.foreColor = Translate(foreColor_);
  s.backColor = Translate(backColor_);
  s.activeBackColor = Translate(activeBackColor_);
  s.selectionColor = Translate(selectionColor_);
  s.activatedColor = Translate(activatedColor_);
  s.onlineActiveColor = Translate(onlineActiveColor_);
  s.onlineInactiveColor = Translate(onlineInactiveColor_);
  s.onlineUnknownColor = Translate(onlineUnknownColor_);
  s.lineWidth = LineWidthPixels(Site(), lineWidth_, drawingDc_);
  // The font's points are logical units of the drawing DC; before the
  // first site, the font description.
  if (!font_ || !tk::control::LogFontOf(font_.Get(), 72, 2540, &s.font)) {
    s.font.lfFaceName = fontDescription_.face;
    s.font.lfCharSet = static_cast<BYTE>(fontDescription_.charset);
    s.font.lfHeight = -fontDescription_.size;
    s.font.lfWeight = FW_NORMAL;
  }
  s.operandCharsPerLine = operandCharsPerLine_;
  s.operandMaxLines = operandMaxLines_;
  s.showSymbols = showSymbols_ != VARIANT_FALSE;
  s.lineBreakSigns = lineBreakSigns_;
  s.online = online_;
  s.printing = printing_;
  s.uiActive = uiActive_;
  return s;
}

void CZemOcx::BuildGraphic(CDC* dc, std::optional<CPoint> origin) {
  if (interactor_) {
    interactor_->SaveSelection();
    interactor_->EndOperandEdit(false);
    interactor_->ClearOperands();
  }
  editableOperands_.clear();
  graphic_.reset();
  if (!condition_ || dc == nullptr) return;

  LONG language = 0;
  if (FAILED(condition_->get_Language(&language))) language = 0;
  if ((language == legacy::kLanguageFbd || language == legacy::kLanguageLad) &&
      (!factory_ || factoryLanguage_ != language)) {
    factory_.reset();
    factory_ = MakeGraphicFactory(language, this);
    factoryLanguage_ = language;
  }

  ComPtr<legacy::ICondElement> start;
  if (FAILED(condition_->get_StartElement(&start))) start.Reset();
  if (factory_ && start) {
    CDC* const previous = std::exchange(drawingDc_, dc);
    struct Restore {
      CDC*& slot;
      CDC* previous;
      ~Restore() { slot = previous; }
    } restore{drawingDc_, previous};
    RefreshTools();
    tools_->Update(*this);
    pel::CGraphicCreationInfo info;
    info.tools = tools_.get();
    info.dc = dc;
    graphic_ = factory_->Build(start.Get(), info);
    tools_->Clear();
  }
  if (origin && graphic_) graphic_->MoveOrigin(origin->x, origin->y);
  if (interactor_) interactor_->RestoreSelection();
}

// ---- the draw cycle -----------------------------------------------------------------------------------

HRESULT CZemOcx::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, CDC* targetDev, CDC* draw,
                      const RECTL* bounds, const RECTL*, BOOL (*)(ULONG_PTR), ULONG_PTR) {
  targetDev_ = targetDev;
  const HRESULT hr = DoViewDraw(aspect, draw, bounds);
  targetDev_ = nullptr;
  return hr;
}

void CZemOcx::OnDraw(CDC& dc, const CRect& bounds) {
  // A paint that arrives while the cycle runs draws nothing.
  if (drawing_) return;
  DrawCycle(dc, bounds);
}

void CZemOcx::DrawBorder(CDC& dc, const CRect& pos) {
  const int saved = dc.SaveDC();
  dc.SetMapMode(MM_TEXT);
  CRect r(pos);
  if (appearance_ == 0) {
    dc.SelectStockObject(BLACK_PEN);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&r);
  } else {
    dc.DrawEdge(&r, EDGE_SUNKEN, BF_RECT);
  }
  dc.RestoreDC(saved);
}

DrawZoom ZoomOf(CSize bounds, CSize reference, bool referenceInHimetric, const CDC& dc) {
  if (referenceInHimetric) {
    const int dpiX = dc.GetDeviceCaps(LOGPIXELSX) > 0 ? dc.GetDeviceCaps(LOGPIXELSX) : 96;
    const int dpiY = dc.GetDeviceCaps(LOGPIXELSY) > 0 ? dc.GetDeviceCaps(LOGPIXELSY) : 96;
    reference = CSize(MulDiv(reference.cx, dpiX, 2540), MulDiv(reference.cy, dpiY, 2540));
  }
  DrawZoom zoom;
  if (bounds.cx == 0 || bounds.cy == 0 || reference.cx == 0 || reference.cy == 0) return zoom;
  zoom.numerator = bounds;
  zoom.denominator = reference;
  zoom.zoomed = bounds != reference;
  return zoom;
}

void CZemOcx::DrawCycle(CDC& dc, const CRect& bounds) {
  const int technology = dc.GetDeviceCaps(TECHNOLOGY);
  metafile_ = technology == DT_METAFILE || metafileRendering_;
  printing_ = !metafile_ && (technology != DT_RASDISPLAY || (targetDev_ != nullptr && targetDev_ != &dc));

  struct Clear {
    CZemOcx& self;
    ~Clear() {
      self.drawing_ = false;
      self.metafile_ = false;
      self.printing_ = false;
      self.drawingDc_ = nullptr;
    }
  } clear{*this};

  // The device font at the scale of this DC.
  if (!deviceFont_) RescaleDeviceFont(&dc);

  if (rebuildAtPaint_) {
    RebuildGraphic();
    Repaint();
    return;  // the repaint brings the picture
  }

  drawing_ = true;
  drawingDc_ = &dc;
  if (!printing_ && !metafile_ && borderStyle_ == 1) DrawBorder(dc, bounds);

  const int saved = dc.SaveDC();
  CRect logical(bounds);
  if (!graphic_) {
    natural_ = logical.Size();
    extent_ = logical.Size();
    drawHimetric_ = true;
  }
  zoom_ = ZoomOf(bounds.Size(), drawFromNatural_ ? natural_ : extent_, !drawHimetric_, targetDev_ ? *targetDev_ : dc);
  Paint(dc, bounds);
  dc.RestoreDC(saved);
}

void CZemOcx::RefreshTools() {
  // The tools make their fonts once: a changed font needs new tools.
  if (!fontChanged_) return;
  tools_ = std::make_unique<pel2::CDrawTools2>();
  fontChanged_ = false;
}

void CZemOcx::Paint(CDC& dc, const CRect& b) {
  RefreshTools();
  tools_->Update(*this);
  const int saved = dc.SaveDC();

  CRect r(b);
  r.DeflateRect(1, 1);
  CRect r5(b);
  r5.DeflateRect(5, 5);
  auto box = [&](const CRect& rc, int brush, int pen) {
    dc.SelectObject(tools_->GetBrush(brush));
    dc.SelectObject(tools_->GetPen(pen));
    dc.Rectangle(&rc);
  };
  const bool selected = selectedControl_ != VARIANT_FALSE;
  const bool nullBorder = enableNullSelectionBorder_ != VARIANT_FALSE;
  if (uiActive_ && !printing_) {
    if (selected && nullBorder) {
      box(r, pel::kBrushSelection, pel::kPenActivated);
      box(r5, pel::kBrushActiveBack, pel::kPenSelection);
    } else {
      box(r, pel::kBrushActiveBack, pel::kPenFore);
    }
  } else if (!uiActive_ && !printing_ && selected) {
    if (nullBorder) {
      box(r, pel::kBrushSelection, pel::kPenSelection);
      box(r5, pel::kBrushActiveBack, pel::kPenSelection);
    } else {
      box(r, pel::kBrushActiveBack, pel::kPenFore);
    }
  } else {
    box(r, pel::kBrushBack, pel::kPenBack);
  }

  // User mode unless the container says otherwise.
  bool userMode = true;
  if (const Variant mode = Ambient(DISPID_AMBIENT_USERMODE); mode.Type() == VT_BOOL)
    userMode = mode.boolVal != 0;
  if (userMode && graphic_) {
    pel::CDrawInfo info;
    info.dc = &dc;
    info.bounds = b;
    graphic_->Draw(info, *tools_);
  } else {
    dc.SelectObject(tools_->GetPen(pel::kPenFore));
    dc.MoveTo(b.left, b.top);
    dc.LineTo(b.right, b.bottom);
    dc.MoveTo(b.left, b.bottom);
    dc.LineTo(b.right, b.top);
    dc.SelectObject(tools_->GetFont(pel::kFontControl));
    dc.SetTextAlign(TA_CENTER | TA_BASELINE);
    const CSize text = dc.GetTextExtent(kDesignText);
    dc.TextOut(b.left + b.Width() / 2, b.top + b.Height() / 2 + text.cy / 2, kDesignText);
  }
  dc.RestoreDC(saved);
  tools_->Clear();
}

// ---- data -----------------------------------------------------------------------------------------------

void CZemOcx::NotifyDataChange() {
  if (dataAdvise_) dataAdvise_->SendOnDataChange();
}

std::string CZemOcx::DataName() {
  Bstr name;
  if (condition_ && SUCCEEDED(condition_->get_Name(&name)) && !name.Empty()) return name.ToUtf8();
  return "Condition";
}

std::string CZemOcx::DataText() {
  std::string text = DataName();
  if (!condition_) return text;
  Bstr form;
  if (SUCCEEDED(condition_->GetText(0, &form)) && !form.Empty()) text += " : " + form.ToUtf8();
  return text;
}

std::optional<CMetaFile> CZemOcx::RenderEnhMetafile(const std::string& name) {
  // The size in HIMETRIC unless the draw data say logical units.
  CSize size = drawFromNatural_ ? natural_ : extent_;
  if (!drawHimetric_) size = CSize(size.cx * 96 / 2540, size.cy * 96 / 2540);
  const ComPtr<IOleInPlaceSiteWindowless> site =
      IsActive() ? WindowlessSite() : ComPtr<IOleInPlaceSiteWindowless>();
  CDC* reference = nullptr;
  if (!site || FAILED(site->GetDC(nullptr, OLEDC_NODRAW, &reference)) || reference == nullptr)
    return std::nullopt;
  struct Release {
    IOleInPlaceSiteWindowless* site;
    CDC* dc;
    ~Release() { site->ReleaseDC(dc); }
  } release{site.Get(), reference};

  metafileDescription_ = name.empty() ? std::string() : std::string(kDesignText) + '\0' + name + '\0' + '\0';
  CMetaFileDC metafile(reference);
  const int saved = metafile.SaveDC();
  metafile.SetWindowOrg(0, 0);
  metafile.SetWindowExt(size);
  metafile.SetMapMode(MM_ANISOTROPIC);
  metafileRendering_ = true;
  const CRect bounds(0, 0, size.cx, size.cy);
  DoDraw(&metafile, &bounds);
  metafileRendering_ = false;
  metafile.RestoreDC(saved);
  return metafile.Close();
}

// ---- the data object ------------------------------------------------------------------------------

namespace ctl = tk::control;

const std::vector<FORMATETC>& CZemOcx::DataFormats() {
  static const std::vector<FORMATETC>& formats = *new std::vector<FORMATETC>{
      {static_cast<CLIPFORMAT>(CF_ENHMETAFILE), nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF},
      {static_cast<CLIPFORMAT>(CF_METAFILEPICT), nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT},
      {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
  };
  return formats;
}

HRESULT CZemOcx::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (medium == nullptr) return E_POINTER;
  *medium = STGMEDIUM{};
  if (format == nullptr) return E_INVALIDARG;
  try {
    const std::string name = DataName();
    // Of the request only the format and its medium bits count.
    if (format->cfFormat == CF_TEXT) {
      if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
      const std::string text = tk::Utf8ToCp1252(DataText());
      const HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, text.size() + 1);
      if (block == nullptr) return STG_E_MEDIUMFULL;
      std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
      GlobalUnlock(block);
      medium->tymed = TYMED_HGLOBAL;
      medium->hGlobal = block;
      return S_OK;
    }
    if (format->cfFormat == CF_METAFILEPICT) {
      if (!(format->tymed & TYMED_MFPICT)) return DV_E_TYMED;
      HMETAFILE converted = nullptr;
      if (std::optional<CMetaFile> picture = RenderEnhMetafile(name)) {
        const HENHMETAFILE enh = ctl::MakeEnhMetaFile(std::move(*picture));
        // Converted with the control's DC as the reference.
        SiteDC dc;
        TakeSiteDC(dc);
        if (dc.dc != nullptr) converted = ctl::WinMetaFileFromEnh(enh);
        DeleteEnhMetaFile(enh);
      }
      if (converted == nullptr) return E_UNEXPECTED;
      const HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, sizeof(METAFILEPICT));
      if (block == nullptr) {
        DeleteMetaFile(converted);
        return STG_E_MEDIUMFULL;
      }
      const CSize size = drawFromNatural_ ? natural_ : extent_;
      auto* mfp = static_cast<METAFILEPICT*>(GlobalLock(block));
      *mfp = METAFILEPICT{MM_ANISOTROPIC_PICTURE, size.cx * 10, size.cy * 10, converted};
      GlobalUnlock(block);
      medium->tymed = TYMED_MFPICT;
      medium->hGlobal = block;
      return S_OK;
    }
    if (format->cfFormat == CF_ENHMETAFILE) {
      if (!(format->tymed & TYMED_ENHMF)) return DV_E_TYMED;
      std::optional<CMetaFile> picture = RenderEnhMetafile(name);
      if (!picture) return E_UNEXPECTED;
      const HENHMETAFILE enh = ctl::MakeEnhMetaFile(std::move(*picture));
      if (enh == nullptr) return E_OUTOFMEMORY;
      medium->tymed = TYMED_ENHMF;
      medium->hEnhMetaFile = enh;
      return S_OK;
    }
    return DV_E_FORMATETC;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT CZemOcx::QueryGetData(FORMATETC* format) {
  // The data are there to be asked for, not announced.
  return format == nullptr ? E_INVALIDARG : DV_E_FORMATETC;
}

HRESULT CZemOcx::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }
HRESULT CZemOcx::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) { return E_NOTIMPL; }
HRESULT CZemOcx::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

HRESULT CZemOcx::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (direction == DATADIR_SET) return S_FALSE;
  return ctl::CreateFormatEnumerator(DataFormats(), out);
}

HRESULT CZemOcx::DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) {
  try {
    if (!dataAdvise_) dataAdvise_ = std::make_unique<ctl::CDataAdviseHolder>();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return dataAdvise_->Advise(format, advf, sink, connection);
}

HRESULT CZemOcx::DUnadvise(DWORD connection) {
  return dataAdvise_ ? dataAdvise_->Unadvise(connection) : OLE_E_NOCONNECTION;
}

HRESULT CZemOcx::EnumDAdvise(IEnumSTATDATA** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return dataAdvise_ ? dataAdvise_->EnumAdvise(out) : E_FAIL;
}

// ---- focus, scrolling, drag start ------------------------------------------------------------------

bool CZemOcx::TakeFocus(bool activate, bool keepScroll) {
  if (!keepScroll) autoScroll_ = false;
  struct Restore {
    CZemOcx& self;
    bool keep;
    ~Restore() {
      if (!keep) self.autoScroll_ = true;
    }
  } restore{*this, keepScroll};

  const ComPtr<IOleInPlaceSiteWindowless> site = WindowlessSite();
  if (!site || !IsActive()) return false;
  if (!uiActive_ && activate) {
    const HRESULT hr = site->RequestUIActivate();
    if (FAILED(hr)) return false;
    if (hr == S_FALSE) {
      site->OnUIDeactivate(FALSE);
      return false;
    }
    if (FAILED(site->OnUIActivate())) return false;
    uiActive_ = true;
  }
  const bool focused = site->SetFocus(activate ? TRUE : FALSE) == S_OK;
  if (focused && interactor_ && (interactor_->SelectionEmpty() || resetSelectionOnActivate_ != VARIANT_FALSE))
    interactor_->SelectDefault(true);
  return focused;
}

HRESULT CZemOcx::DoVerb(LONG verb, const MSG* msg, IOleClientSite* site, LONG index, HWND parent,
                        LPCRECT pos) {
  const HRESULT hr = CZemOcxBase::DoVerb(verb, msg, site, index, parent, pos);
  if (FAILED(hr) || verb != OLEIVERB_UIACTIVATE || uiActive_) return hr;
  // UI activation through a verb: the focus step, keeping the scroll position.
  activatedByVerb_ = true;
  return TakeFocus(true, true) ? S_OK : E_FAIL;
}

HRESULT CZemOcx::UIDeactivate() {
  if (interactor_) interactor_->EndOperandEdit(true);
  if (uiActive_) {
    uiActive_ = false;
    if (const ComPtr<IOleInPlaceSiteWindowless> site = WindowlessSite()) site->OnUIDeactivate(FALSE);
  }
  SelectControl(VARIANT_FALSE);
  return Guarded([&] { RequestUpdate(kUpdateRepaint); });
}

void CZemOcx::ScrollSelectionIntoView() {
  if (!autoScroll_ || !graphic_ || !interactor_) return;
  const ComPtr<IOleInPlaceSiteWindowless> site = WindowlessSite();
  if (!site) return;
  CRect focus = interactor_->GetFocusRect();
  CDC* dc = nullptr;
  if (SUCCEEDED(site->GetDC(nullptr, OLEDC_NODRAW, &dc)) && dc) {
    dc->LPtoDP(&focus);
    site->ReleaseDC(dc);
  }
  // The site gives the visible part of the control as its clip rectangle:
  // where it cuts the control's rectangle lies an edge of the client area;
  // where it does not, the client area reaches further.
  RECT pos{}, clip{};
  if (FAILED(site->GetWindowContext(&pos, &clip))) return;
  constexpr int kFar = 1 << 28;
  const CRect client(clip.left > pos.left ? clip.left : -kFar, clip.top > pos.top ? clip.top : -kFar,
                     clip.right < pos.right ? clip.right : kFar,
                     clip.bottom < pos.bottom ? clip.bottom : kFar);
  const CSize shift = ScrollShift(focus, client);
  if (shift.cx != 0 || shift.cy != 0) site->Scroll(shift);
}

bool CZemOcx::DetectDragStart() {
  if (locked_ || online_) return false;
  NotBuilt("the drag-start loop of the condition control");
}

LONG CZemOcx::MaxOperandLength() {
  if (version_ == 2 && condition_) {
    ComPtr<legacy::ICondition2> second;
    LONG length = 0;
    if (SUCCEEDED(condition_.As(&second)) && SUCCEEDED(second->get_MaxOperandLength(&length))) return length;
  }
  return 80;
}

// ---- the window side ---------------------------------------------------------------------------------

HRESULT CZemOcx::SetObjectRects(LPCRECT pos, LPCRECT clip) {
  const HRESULT hr = CZemOcxBase::SetObjectRects(pos, clip);
  if (FAILED(hr)) return hr;
  if (graphic_) {
    CPoint origin = Position().TopLeft();
    const ComPtr<IOleInPlaceSiteWindowless> site = WindowlessSite();
    CDC* dc = nullptr;
    if (site && SUCCEEDED(site->GetDC(nullptr, OLEDC_NODRAW, &dc)) && dc) {
      dc->DPtoLP(&origin);
      site->ReleaseDC(dc);
    }
    graphic_->MoveOrigin(origin.x, origin.y);
  }
  return S_OK;
}

bool CZemOcx::OnMessage(UINT message, WPARAM, LPARAM, LRESULT& result) {
  switch (message) {
    case WM_GETDLGCODE:
      result = 0x87;  // arrows, tab, all keys, characters
      return true;
    case WM_SETFOCUS:
      if (!IsActive()) return false;
      if (!uiActive_) DoVerb(OLEIVERB_UIACTIVATE, nullptr, Site(), 0, 0, nullptr);
      if (ComPtr<IOleControlSite> site;
          Site() && SUCCEEDED(Site()->QueryInterface(IOleControlSite::iid, site.PutVoid())))
        site->OnFocus(TRUE);
      return true;
    case WM_KILLFOCUS:
      // No in-place editor exists that could hold the focus instead.
      if (!IsActive()) return false;
      if (ComPtr<IOleControlSite> site;
          Site() && SUCCEEDED(Site()->QueryInterface(IOleControlSite::iid, site.PutVoid())))
        site->OnFocus(FALSE);
      return true;
    default:
      return false;  // the behaviours take the rest once they exist
  }
}

}  // namespace pellegacy
