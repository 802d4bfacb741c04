// The version's side of the update and draw cycle: the display settings the
// drawing tools take, the graphic built from the condition, the painting
// (background by selection state, design-mode picture, the graphic), the
// focus step, scrolling the focus into view and the control's text data.
#include <algorithm>

#include "condition/control2/zem_ocx.h"
#include "platform/base/not_built.h"
#include "platform/draw/gdi.h"

namespace pellegacy {

using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;

namespace {

COLORREF Translate(OLE_COLOR colour) {
  if (colour & 0x80000000u) return GetSysColor(static_cast<int>(colour & 0xFF));
  return static_cast<COLORREF>(colour & 0xFFFFFF);
}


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

// ---- rebuild -----------------------------------------------------------------------------------------

pel::CDrawSettings CZemOcx::Settings() {
  pel::CDrawSettings s;
  s.foreColor = Translate(foreColor_);
  s.backColor = Translate(backColor_);
  s.activeBackColor = Translate(activeBackColor_);
  s.selectionColor = Translate(selectionColor_);
  s.activatedColor = Translate(activatedColor_);
  s.onlineActiveColor = Translate(onlineActiveColor_);
  s.onlineInactiveColor = Translate(onlineInactiveColor_);
  s.onlineUnknownColor = Translate(onlineUnknownColor_);
  s.lineWidth = LineWidthPixels(Site(), lineWidth_, DrawingDC());
  // The font's points are logical units of the drawing DC; before the
  // first site, the font description.
  if (!Font() || !tk::control::LogFontOf(Font(), 72, 2540, &s.font)) {
    const pel::FontDescription& description = FontDescriptionOf();
    s.font.lfFaceName = description.face;
    s.font.lfCharSet = static_cast<BYTE>(description.charset);
    s.font.lfHeight = -description.size;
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
    CDC* const previous = DrawingDC();
    SetDrawingDC(dc);
    struct Restore {
      CZemOcx& self;
      CDC* previous;
      ~Restore() { self.SetDrawingDC(previous); }
    } restore{*this, previous};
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

void CZemOcx::RefreshTools() {
  // The tools make their fonts once: a changed font needs new tools.
  if (!TakeFontChanged()) return;
  tools_ = std::make_unique<pel2::CDrawTools2>();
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
    const CSize text = dc.GetTextExtent(pel::kControlDesignText);
    dc.TextOut(b.left + b.Width() / 2, b.top + b.Height() / 2 + text.cy / 2, pel::kControlDesignText);
  }
  dc.RestoreDC(saved);
  tools_->Clear();
}

// ---- data -----------------------------------------------------------------------------------------------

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
