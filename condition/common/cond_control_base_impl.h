// The members of CCondControlBase (included by cond_control_base.h).
#pragma once

#include <algorithm>
#include <stdexcept>

#include "condition/common/cond_control_base.h"
#include "platform/com/dispatch.h"

namespace pel {

// Shorthand for the template header and class name that each out-of-class member definition
// repeats. Both are undefined at the end, so the names do not reach files that include this one.
#define TK_COND_CONTROL template <class Derived, class Host, class... Interfaces>
#define TK_COND_CONTROL_BASE CCondControlBase<Derived, Host, Interfaces...>

// ---- the property protocol -------------------------------------------------------------------

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::RequestEdit(DISPID id) {
  // The first S_FALSE settles the answer and the remaining sinks are no longer asked. Any other
  // result, an error code included, counts as consent.
  HRESULT answer = S_OK;
  notify_.ForEachSink([&](IPropertyNotifySink* sink) {
    if (answer == S_OK && sink->OnRequestEdit(id) == S_FALSE) answer = S_FALSE;
  });
  return answer;
}

TK_COND_CONTROL
void TK_COND_CONTROL_BASE::Changed(DISPID id) {
  notify_.ForEachSink([&](IPropertyNotifySink* sink) { sink->OnChanged(id); });
}

// Runs the bound-property order: ask the sinks, compare, store, mark modified, announce, update.
// Observers told by Changed therefore already read the new value. A negative update means that
// neither rebuild nor repaint follows.
TK_COND_CONTROL
template <class T>
HRESULT TK_COND_CONTROL_BASE::PutValue(DISPID id, T& field, T value, int update, bool requiresSave) {
  // S_FALSE is a success code, so a caller that tests only FAILED does not notice that a sink
  // refused the change.
  if (RequestEdit(id) == S_FALSE) return S_FALSE;
  // An equal value ends here: no modified flag, no OnChanged and no rebuild, although the sinks
  // have been asked.
  if (field == value) return S_OK;
  field = value;
  if (requiresSave) this->SetModified();
  Changed(id);
  if (update >= 0) return Guarded([&] { RequestUpdate(update); });
  return S_OK;
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::PutBool(DISPID id, VARIANT_BOOL& field, VARIANT_BOOL value, const char* refusal,
                                      int update) {
  // Refuses 1, the C TRUE, before any sink is asked. Any other non-zero value is normalised, so 5
  // is stored as VARIANT_TRUE (-1) and the comparison in PutValue sees only two states.
  if (value == 1) return Fail(refusal, E_INVALIDARG);
  return PutValue<VARIANT_BOOL>(id, field, value == 0 ? VARIANT_FALSE : VARIANT_TRUE, update);
}

// ---- the font -----------------------------------------------------------------------------------

TK_COND_CONTROL
void TK_COND_CONTROL_BASE::HoldFont(tk::com::ComPtr<IFont> font) {
  // The old font must be unadvised while font_ still holds it. A cookie of 0 stands for no
  // connection, and clearing it keeps a later call from ending the same connection twice.
  if (font_ && fontCookie_ != 0) control_detail::UnadviseFont(font_.Get(), fontCookie_);
  fontCookie_ = 0;
  font_ = std::move(font);
  fontChanged_ = true;
  // A null font only lets go of the old one; FinalRelease uses it that way.
  if (!font_) return;
  // One sink serves every font held in turn; it is made with the first font and then advised on
  // each new one.
  if (!fontSink_) fontSink_ = tk::com::MakeComObject<CFontNotifySink>(this);
  if (fontSink_) fontCookie_ = control_detail::AdviseFont(font_.Get(), fontSink_.Get());
}

// Shared ending of PutFont and PutRefFont, run once HoldFont has taken the new font. Property
// sinks hear of the change before the guarded part starts.
TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::FontPropertyChanged() {
  this->SetModified();
  Changed(kDispidStockFont);
  return Guarded([&] {
    Repaint();  // the view change
    NotifyDataChange();
    SiteDC dc;
    TakeSiteDC(dc);
    // Rescaled before the update request, so a rebuild started there finds the device font at its
    // new size. While the control is frozen the rescaling still happens now and only the rebuild
    // waits.
    RescaleDeviceFont(dc.dc);
    RequestUpdate(kUpdateRebuild);
  });
}

// Handles a change inside the held font, where the font object stays the same. Unlike
// FontPropertyChanged it sends no property or data notification and leaves the modified flag
// alone; the result of Guarded is dropped, as there is no caller to give it to.
TK_COND_CONTROL
void TK_COND_CONTROL_BASE::OnFontChanged() {
  fontChanged_ = true;
  Guarded([&] {
    SiteDC dc;
    TakeSiteDC(dc);
    RescaleDeviceFont(dc.dc);
    RequestUpdate(kUpdateRebuild);
  });
}

// Adds the three ways to reach the font through IDispatch. A plain put goes to PutFont, which
// clones the font, while a put by reference goes to PutRefFont, which shares the caller's object.
TK_COND_CONTROL
void TK_COND_CONTROL_BASE::AddFontMembers(std::vector<tk::com::DispMember<Derived>>& table) {
  using tk::com::DispCall;
  table.push_back({"Font", kDispidStockFont, DISPATCH_PROPERTYGET, {}, [](Derived& self, DispCall& call) {
                     IDispatch* font = nullptr;
                     const HRESULT hr = self.GetFont(&font);
                     if (SUCCEEDED(hr)) call.result = tk::com::Variant(font);
                     // Gives up the reference that GetFont handed out.
                     if (font) font->Release();
                     return hr;
                   }});
  table.push_back(
      {"Font", kDispidStockFont, DISPATCH_PROPERTYPUT, {VT_DISPATCH}, [](Derived& self, DispCall& call) {
         return self.PutFont(call.args[0].pdispVal);
       }});
  table.push_back(
      {"Font", kDispidStockFont, DISPATCH_PROPERTYPUTREF, {VT_DISPATCH}, [](Derived& self, DispCall& call) {
         return self.PutRefFont(call.args[0].pdispVal);
       }});
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::CutNear(bool vertical, LONG n, LONG* out) {
  if (out == nullptr) return Fail("Null pointer assignment!", E_POINTER);
  *out = 0;
  // A negative position is refused with *out already 0. Without a graphic the answer is S_FALSE,
  // also with 0, so a caller has to tell S_FALSE from S_OK to know whether the 0 is a real cut.
  if (n < 0) return Fail("Parameter nNear is out of range!", E_INVALIDARG);
  if (!graphic_) return S_FALSE;
  *out = vertical ? graphic_->VerticalCutNear(n) : graphic_->HorizontalCutNear(n);
  return S_OK;
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::PutFont(IDispatch* pFont) {
  // Null does not leave the control without a font: PutRefFont replaces it with the one from the
  // description.
  if (pFont == nullptr) return PutRefFont(nullptr);
  tk::com::ComPtr<IFont> given;
  if (FAILED(pFont->QueryInterface(IFont::iid, given.PutVoid()))) given.Reset();
  if (!given) return Fail("Invalid parameter!", E_INVALIDARG);
  // The control keeps a copy, so later changes to the caller's font object do not reach it.
  tk::com::ComPtr<IFont> clone;
  if (const HRESULT hr = given->Clone(&clone); FAILED(hr) || !clone) return FAILED(hr) ? hr : E_UNEXPECTED;
  // Held through the clone's IFontDisp, as containers read it back.
  tk::com::ComPtr<IFontDisp> disp;
  // Tested before HoldFont, so a clone that lacks the interface GetFont hands out leaves the
  // current font in place.
  if (const HRESULT hr = clone.As(&disp); FAILED(hr)) return hr;
  HoldFont(std::move(clone));
  return FontPropertyChanged();
}

// Holds the caller's own font object, not a copy, so later changes to that object also change the
// control's font. Null asks for a fresh font from the description.
TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::PutRefFont(IDispatch* pFont) {
  tk::com::ComPtr<IFont> font;
  if (pFont == nullptr) {
    font = FontFromDescription();
    if (!font) return E_OUTOFMEMORY;
  } else {
    if (FAILED(pFont->QueryInterface(IFont::iid, font.PutVoid()))) font.Reset();
    if (!font) return Fail("Invalid parameter!", E_INVALIDARG);
  }
  HoldFont(std::move(font));
  return FontPropertyChanged();
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::GetFont(IDispatch** ppFont) {
  if (ppFont == nullptr) return Fail("Null pointer assignment!", E_POINTER);
  *ppFont = nullptr;
  // Having no font is not an error: the caller gets S_OK and a null pointer.
  if (!font_) return S_OK;
  tk::com::ComPtr<IFontDisp> disp;
  if (const HRESULT hr = font_.As(&disp); FAILED(hr)) return hr;
  *ppFont = disp.Detach();
  return S_OK;
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::SetClientSite(IOleClientSite* site) {
  const HRESULT hr = ComBase::SetClientSite(site);
  if (FAILED(hr)) return hr;
  // The first site: the font from the description (the ambient font is
  // read by the base and not used).
  if (site != nullptr && !font_) HoldFont(FontFromDescription());
  return S_OK;
}

TK_COND_CONTROL
void TK_COND_CONTROL_BASE::FinalRelease() {
  // Goes first because it ends the font's connection while both the font and the sink still exist.
  HoldFont(nullptr);
  // The sink was made with a pointer to this control. It is detached before the reference is
  // dropped, since another holder could keep the sink alive longer than the control.
  if (fontSink_) fontSink_->Detach();
  fontSink_.Reset();
  deviceFont_.Reset();
  interactor_.reset();
  graphic_.reset();
  ComBase::FinalRelease();
}

// ---- the site ---------------------------------------------------------------------------------------

TK_COND_CONTROL
tk::com::ComPtr<IOleInPlaceSiteWindowless> TK_COND_CONTROL_BASE::WindowlessSite() const {
  tk::com::ComPtr<IOleInPlaceSiteWindowless> site;
  // The result is empty both without a site and with a site that does not offer the windowless
  // interface, so callers test the pointer.
  if (this->Site() != nullptr) this->Site()->QueryInterface(IOleInPlaceSiteWindowless::iid, site.PutVoid());
  return site;
}

// Supplies a DC for measuring and mapping, not for painting, hence OLEDC_NODRAW. Only an active,
// windowless control gets one; otherwise site and dc both stay empty. After a failed GetDC the
// site is set but dc is null, so callers have to test dc.
TK_COND_CONTROL
void TK_COND_CONTROL_BASE::TakeSiteDC(SiteDC& out) const {
  out.site = this->IsActive() && this->IsWindowless() ? WindowlessSite()
                                                      : tk::com::ComPtr<IOleInPlaceSiteWindowless>();
  if (out.site && FAILED(out.site->GetDC(nullptr, OLEDC_NODRAW, &out.dc))) out.dc = nullptr;
}

TK_COND_CONTROL
void TK_COND_CONTROL_BASE::Repaint() {
  // Counts the requests, including those of an inactive control that invalidate nothing.
  ++repaints_;
  // Active: the site repaints the control's area, erasing it; inactive
  // controls are drawn by their container whenever it paints.
  if (!this->IsActive()) return;
  if (const tk::com::ComPtr<IOleInPlaceSiteWindowless> site =
          this->IsWindowless() ? WindowlessSite() : tk::com::ComPtr<IOleInPlaceSiteWindowless>()) {
    const CRect area = this->Position();
    site->InvalidateRect(&area, TRUE);
  } else {
    this->Invalidate();
  }
}

// ---- update requests and the rebuild -----------------------------------------------------------

TK_COND_CONTROL
void TK_COND_CONTROL_BASE::RequestUpdate(int kind) {
  // While frozen, the kind of the request is not kept: whatever was asked for becomes one full
  // rebuild in the last Unfreeze.
  if (freezeCount_ > 0) {
    updatePending_ = true;
    return;
  }
  // Only sets the flag and does not invalidate; DrawCycle does the rebuild when the next paint
  // comes.
  if (kind == kUpdateRebuildAtPaint) {
    rebuildAtPaint_ = true;
    return;
  }
  // Rebuilding precedes the repaint so that the new graphic is what gets shown. Kinds other than
  // the two rebuild kinds only repaint.
  if (kind == kUpdateRebuild) RebuildGraphic();
  Repaint();
  if (uiActive_) ScrollSelectionIntoView();
}

// Maps through the site's DC. When TakeSiteDC yields none, as for an inactive control or one with
// its own window, the point comes back unchanged; DrawingToClient behaves the same way.
TK_COND_CONTROL
CPoint TK_COND_CONTROL_BASE::ClientToDrawing(CPoint client) const {
  SiteDC dc;
  TakeSiteDC(dc);
  if (dc.dc) dc.dc->DPtoLP(&client);
  return client;
}

TK_COND_CONTROL
CRect TK_COND_CONTROL_BASE::DrawingToClient(const CRect& drawing) const {
  CRect client(drawing);
  SiteDC dc;
  TakeSiteDC(dc);
  if (dc.dc) dc.dc->LPtoDP(&client);
  return client;
}

TK_COND_CONTROL
tk::com::ComPtr<IControlEditSite> TK_COND_CONTROL_BASE::EditSite() const {
  tk::com::ComPtr<IControlEditSite> site;
  if (this->Site()) this->Site()->QueryInterface(IControlEditSite::iid, site.PutVoid());
  return site;
}

// Returns true only when the control is UI active at the end. The site is asked first and told
// afterwards, and uiActive_ is set only once OnUIActivate has succeeded, so a refusal at either
// step leaves the state as it was.
TK_COND_CONTROL
bool TK_COND_CONTROL_BASE::RequestUIActivation() {
  if (uiActive_) return true;
  const tk::com::ComPtr<IOleInPlaceSiteWindowless> site = WindowlessSite();
  if (!site || !this->IsActive()) return false;
  const HRESULT hr = site->RequestUIActivate();
  if (FAILED(hr)) return false;
  // S_FALSE passes the FAILED test but is still a refusal; the site is told that the control is
  // not UI active.
  if (hr == S_FALSE) {
    site->OnUIDeactivate(FALSE);
    return false;
  }
  if (FAILED(site->OnUIActivate())) return false;
  uiActive_ = true;
  return true;
}

// Brings the focus rectangle, given in drawing units, to client units and asks the site to scroll
// by the shift that ScrollShift finds.
TK_COND_CONTROL
void TK_COND_CONTROL_BASE::ScrollFocusIntoView(CRect focus) {
  const tk::com::ComPtr<IOleInPlaceSiteWindowless> site = WindowlessSite();
  if (!site) return;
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
  // Stands for an edge that sets no limit, yet is small enough that differences between two such
  // values still fit an int. With pos 0..300 and clip 0..200 across, the right edge becomes 200
  // and the left one -kFar.
  constexpr int kFar = 1 << 28;
  const CRect client(clip.left > pos.left ? clip.left : -kFar, clip.top > pos.top ? clip.top : -kFar,
                     clip.right < pos.right ? clip.right : kFar,
                     clip.bottom < pos.bottom ? clip.bottom : kFar);
  const CSize shift = ScrollShift(focus, client);
  if (shift.cx != 0 || shift.cy != 0) site->Scroll(shift);
}

// Builds the graphic anew and takes the control's size from it. The site's DC is preferred, and
// paintDc, which DrawCycle passes for a control in its own window, stands in when there is none. A
// control that is inactive or windowless goes on even with a null DC.
TK_COND_CONTROL
void TK_COND_CONTROL_BASE::RebuildGraphic(CDC* paintDc) {
  // A DC of the control from its windowless site.
  SiteDC dc;
  TakeSiteDC(dc);
  CDC* const buildDc = dc.dc ? dc.dc : paintDc;
  if (buildDc == nullptr && this->IsActive() && !this->IsWindowless()) {
    // In a window of its own the control measures on its window's DC.
    rebuildAtPaint_ = true;
    return;
  }
  ++rebuilds_;
  // In its own window the drawing starts at the window's corner.
  CPoint origin = dc.dc || this->IsWindowless() ? this->Position().TopLeft() : CPoint(0, 0);
  if (dc.dc) dc.dc->DPtoLP(&origin);
  // Cleared before building, so a request that arrives during BuildGraphic is not lost.
  rebuildAtPaint_ = false;
  // The edited operand is noted before BuildGraphic and reopened after it, so that an edit in
  // progress carries over to the new graphic.
  if (interactor_) interactor_->RememberEditedOperand();
  BuildGraphic(buildDc, origin);
  if (interactor_) interactor_->ReopenEditedOperand();
  if (graphic_) {
    natural_ = graphic_->GetSize();
    // From 0.1 mm units to HIMETRIC, which is 0.01 mm: a graphic 500 units wide (50 mm) gives an
    // extent of 5000.
    extent_ = CSize(natural_.cx * 10, natural_.cy * 10);
    drawFromNatural_ = true;
    drawHimetric_ = true;
  }
  // Comes after extent_ is set, because a site that lays out again may ask GetExtent at once.
  if (this->Site() != nullptr) this->Site()->RequestNewObjectLayout();
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::GetExtent(DWORD aspect, SIZE* size) {
  if (aspect != DVASPECT_CONTENT) return E_FAIL;
  if (size == nullptr) return E_POINTER;
  *size = extent_;
  return S_OK;
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::SetExtent(DWORD aspect, SIZE* size) {
  // The answer to an aspect the control does not size.
  constexpr HRESULT kWrongAspect = hr_(0x8004006B);
  if (aspect != DVASPECT_CONTENT) return kWrongAspect;
  if (size == nullptr) return E_POINTER;
  // The container's size for the content; the next rebuild sets the
  // graphic's own size again.
  extent_ = CSize(size->cx, size->cy);
  return S_OK;
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::SetObjectRects(LPCRECT pos, LPCRECT clip) {
  // The base goes first, since Position() is read below for the new place. The graphic is then
  // moved, not rebuilt.
  const HRESULT hr = ComBase::SetObjectRects(pos, clip);
  if (FAILED(hr)) return hr;
  // In a window of its own the drawing stays at the window's corner.
  if (graphic_ && this->IsWindowless()) {
    CPoint origin = this->Position().TopLeft();
    // The site maps the corner without a DC where it can (a DC per move
    // made a relayout of many controls slow).
    tk::com::ComPtr<IControlMappingSite> mapping;
    if (this->Site()) this->Site()->QueryInterface(IControlMappingSite::iid, mapping.PutVoid());
    if (!mapping || FAILED(mapping->ClientToLogical(&origin, 1))) {
      // Starts again from the client corner, as a failed ClientToLogical may have left origin
      // altered.
      origin = this->Position().TopLeft();
      const tk::com::ComPtr<IOleInPlaceSiteWindowless> site = WindowlessSite();
      CDC* dc = nullptr;
      if (site && SUCCEEDED(site->GetDC(nullptr, OLEDC_NODRAW, &dc)) && dc) {
        dc->DPtoLP(&origin);
        site->ReleaseDC(dc);
      }
    }
    graphic_->MoveOrigin(origin.x, origin.y);
  }
  return S_OK;
}

// ---- freezing -----------------------------------------------------------------------------------------

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::Freeze(DWORD, LONG, void*, DWORD* freeze) {
  // An outermost freeze starts with no update owed.
  if (freezeCount_ <= 0) updatePending_ = false;
  ++freezeCount_;
  if (freeze) *freeze = static_cast<DWORD>(freezeCount_);
  return S_OK;
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::Unfreeze(DWORD) {
  // A surplus call does not push the count below 0, so the next Freeze still takes effect.
  if (freezeCount_ > 0) --freezeCount_;
  if (freezeCount_ == 0 && updatePending_) {
    updatePending_ = false;
    return Guarded([&] { RequestUpdate(kUpdateRebuild); });
  }
  return S_OK;
}

// ---- the draw cycle -----------------------------------------------------------------------------------

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, CDC* targetDev, CDC* draw,
                                   const RECTL* bounds, const RECTL*, BOOL (*)(ULONG_PTR), ULONG_PTR) {
  // DoViewDraw is not given the target device, so it is kept here for the length of the call;
  // DrawCycle reads it to recognise printing and to choose the device for the zoom.
  targetDev_ = targetDev;
  const HRESULT hr = this->DoViewDraw(aspect, draw, bounds);
  targetDev_ = nullptr;
  return hr;
}

TK_COND_CONTROL
void TK_COND_CONTROL_BASE::OnDraw(CDC& dc, const CRect& bounds) {
  // A paint that arrives while the cycle runs draws nothing.
  if (drawing_) return;
  DrawCycle(dc, bounds);
}

TK_COND_CONTROL
void TK_COND_CONTROL_BASE::DrawBorder(CDC& dc, const CRect& pos) {
  const int saved = dc.SaveDC();
  // The rectangle is in device units, so any scaled mapping is switched off for the border.
  // RestoreDC brings back the mapping together with the pen and brush.
  dc.SetMapMode(MM_TEXT);
  CRect r(pos);
  if (appearance_ == 0) {
    dc.SelectStockObject(BLACK_PEN);
    // Keeps Rectangle from filling the inside of the frame.
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&r);
  } else {
    dc.DrawEdge(&r, EDGE_SUNKEN, BF_RECT);
  }
  dc.RestoreDC(saved);
}

// Runs one paint from start to end: classify the DC, set the mapping, do a rebuild that was put
// off, then draw the border and the content.
TK_COND_CONTROL
void TK_COND_CONTROL_BASE::DrawCycle(CDC& dc, const CRect& bounds) {
  const int technology = dc.GetDeviceCaps(TECHNOLOGY);
  // The flag from RenderEnhMetafile counts as well, whatever technology the DC reports.
  metafile_ = technology == DT_METAFILE || metafileRendering_;
  // Printing means a device other than a raster display, or a target device that differs from the
  // DC drawn on. A metafile is never treated as printing.
  printing_ = !metafile_ && (technology != DT_RASDISPLAY || (targetDev_ != nullptr && targetDev_ != &dc));

  // Resets the per-paint state on each way out, the early return after a rebuild and exceptions
  // included. Otherwise drawing_ could stay set and OnDraw would ignore later paints.
  struct Clear {
    CCondControlBase& self;
    ~Clear() {
      self.drawing_ = false;
      self.metafile_ = false;
      self.printing_ = false;
      self.drawingDc_ = nullptr;
    }
  } clear{*this};

  // The device font at the scale of this DC.
  if (!deviceFont_) RescaleDeviceFont(&dc);

  // In a window of its own: 0.1 mm a unit at the zoom, from the corner.
  const bool ownWindow = this->IsActive() && !this->IsWindowless() && !metafile_;
  const int mappingSaved = ownWindow ? dc.SaveDC() : 0;
  CRect area(bounds);
  if (ownWindow) {
    const LONG zoom = ZoomPercent();
    dc.SetMapMode(MM_ANISOTROPIC);
    // At 96 dpi and 100 percent the viewport extent is 9600 for 25400 units, about 0.378 pixels a
    // unit, so 254 units make one inch. Putting the percentage into the extent avoids a division
    // that would round.
    dc.SetWindowExt(25400, 25400);
    dc.SetViewportExt(dc.GetDeviceCaps(LOGPIXELSX) * zoom, dc.GetDeviceCaps(LOGPIXELSY) * zoom);
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(bounds.left, bounds.top);
    // The bounds are taken from the corner and turned into drawing units: 378 pixels at 96 dpi and
    // 100 percent become about 1000 units, or 100 mm.
    area = CRect(0, 0, bounds.Width(), bounds.Height());
    dc.DPtoLP(&area);
  }
  // Undoes the own-window mapping when the cycle ends; a saved value of 0 means that none was set.
  struct Mapping {
    CDC& dc;
    int saved;
    ~Mapping() {
      if (saved) dc.RestoreDC(saved);
    }
  } mapping{dc, mappingSaved};

  if (rebuildAtPaint_) {
    // Only the own-window DC already has the mapping the graphic is measured in, so only that one
    // is lent to the rebuild.
    RebuildGraphic(ownWindow ? &dc : nullptr);
    if (!ownWindow) {
      Repaint();
      return;  // the repaint brings the picture
    }
  }

  // Set only after the rebuild step. From here on OnDraw turns away paints that arrive while this
  // one is running.
  drawing_ = true;
  drawingDc_ = &dc;
  if (!printing_ && !metafile_ && borderStyle_ == 1) DrawBorder(dc, bounds);

  const int saved = dc.SaveDC();
  CRect logical(area);
  // With nothing built yet, the drawing area itself serves as the size, so the zoom compares two
  // equal sizes.
  if (!graphic_) {
    natural_ = logical.Size();
    extent_ = logical.Size();
    drawHimetric_ = true;
  }
  zoom_ = ZoomOf(area.Size(), drawFromNatural_ ? natural_ : extent_, !drawHimetric_,
                 targetDev_ ? *targetDev_ : dc);
  Paint(dc, area);
  dc.RestoreDC(saved);
}

// ---- data -----------------------------------------------------------------------------------------------

TK_COND_CONTROL
std::optional<CMetaFile> TK_COND_CONTROL_BASE::RenderEnhMetafile(const std::string& name) {
  // The size in HIMETRIC unless the draw data say logical units.
  CSize size = drawFromNatural_ ? natural_ : extent_;
  // 2540 HIMETRIC units are one inch, taken as 96 logical units: 5080 becomes 192. Multiplying
  // first keeps the integer division from losing more than the last fraction.
  if (!drawHimetric_) size = CSize(size.cx * 96 / 2540, size.cy * 96 / 2540);
  SiteDC reference;
  TakeSiteDC(reference);
  if (!reference.site || reference.dc == nullptr) return std::nullopt;

  // Two strings, each ended by a null, and a further null to close the list, the layout that
  // enhanced metafile descriptions use. Without a name the description stays empty.
  metafileDescription_ =
      name.empty() ? std::string() : std::string(kControlDesignText) + '\0' + name + '\0' + '\0';
  CMetaFileDC metafile(reference.dc);
  const int saved = metafile.SaveDC();
  metafile.SetWindowOrg(0, 0);
  metafile.SetWindowExt(size);
  metafile.SetMapMode(MM_ANISOTROPIC);
  metafileRendering_ = true;
  const CRect bounds(0, 0, size.cx, size.cy);
  this->DoDraw(&metafile, &bounds);
  metafileRendering_ = false;
  metafile.RestoreDC(saved);
  return metafile.Close();
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::GetData(FORMATETC* format, STGMEDIUM* medium) {
  // The medium is cleared before the request is looked at, so after a later failure the caller
  // does not find stale handles in it. The catch clauses turn exceptions into HRESULTs, as none
  // may cross a COM call.
  if (medium == nullptr) return E_POINTER;
  *medium = STGMEDIUM{};
  if (format == nullptr) return E_INVALIDARG;
  try {
    const std::string name = DataName();
    // Of the request only the format and its medium bits count.
    if (format->cfFormat == CF_TEXT) {
      // tymed is a set of bits: a request for TYMED_HGLOBAL together with TYMED_ISTREAM is
      // accepted and answered with global memory.
      if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
      return control_detail::TextMedium(DataText(), medium);
    }
    if (format->cfFormat == CF_METAFILEPICT) {
      if (!(format->tymed & TYMED_MFPICT)) return DV_E_TYMED;
      std::optional<CMetaFile> picture = RenderEnhMetafile(name);
      // Converted with the control's DC as the reference.
      SiteDC dc;
      if (picture) TakeSiteDC(dc);
      return control_detail::MetafilePictMedium(std::move(picture), dc.dc != nullptr,
                                                drawFromNatural_ ? natural_ : extent_, medium);
    }
    if (format->cfFormat == CF_ENHMETAFILE) {
      if (!(format->tymed & TYMED_ENHMF)) return DV_E_TYMED;
      return control_detail::EnhMetafileMedium(RenderEnhMetafile(name), medium);
    }
    return DV_E_FORMATETC;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Only reading is offered, so the set direction gets S_FALSE and a null enumerator.
  if (direction == DATADIR_SET) return S_FALSE;
  return tk::control::CreateFormatEnumerator(DataFormats(), out);
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) {
  try {
    // The holder is made with the first connection. Until then DUnadvise reports no connection and
    // EnumDAdvise fails.
    if (!dataAdvise_) dataAdvise_ = std::make_unique<tk::control::CDataAdviseHolder>();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return dataAdvise_->Advise(format, advf, sink, connection);
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::DUnadvise(DWORD connection) {
  return dataAdvise_ ? dataAdvise_->Unadvise(connection) : OLE_E_NOCONNECTION;
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::EnumDAdvise(IEnumSTATDATA** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return dataAdvise_ ? dataAdvise_->EnumAdvise(out) : E_FAIL;
}

// ---- persistence -------------------------------------------------------------------------------------

// The font is saved as it is, or before the first site as the font the
// description makes.
TK_COND_CONTROL
std::vector<tk::com::Variant> TK_COND_CONTROL_BASE::PersistedValues() {
  // Yields one value per id in the order of the property map. Save and EncodeState pair values
  // with ids by that order, so an unreadable property throws instead of being left out, which
  // would shift all that follow.
  std::vector<tk::com::Variant> values;
  for (DISPID id : *record_->propertyMap) {
    tk::com::Variant value;
    if (id == kDispidStockFont && !font_) {
      const tk::com::ComPtr<IFont> font = FontFromDescription();
      tk::com::ComPtr<IDispatch> disp;
      if (!font || FAILED(font.As(&disp))) throw std::runtime_error("the font could not be made");
      value = tk::com::Variant(disp.Get());
    } else {
      const HRESULT hr = tk::com::InvokeDispatch(Properties(), id, DISPATCH_PROPERTYGET, {}, &value);
      if (FAILED(hr)) throw std::runtime_error("a persisted property could not be read");
    }
    values.push_back(std::move(value));
  }
  return values;
}

// Sets each value through its property put, so the setters' checks and notifications apply. It
// stops at the first failure and leaves earlier values set; ApplyOrRestore deals with that. Empty
// values are passed over and the property keeps what it has.
TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::ApplyValues(const std::vector<std::pair<DISPID, tk::com::Variant>>& values) {
  for (const auto& [id, value] : values) {
    if (value.Type() == VT_EMPTY) continue;
    const HRESULT hr = tk::com::InvokeDispatch(Properties(), id, DISPATCH_PROPERTYPUT, {value});
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::ApplyOrRestore(const std::vector<std::pair<DISPID, tk::com::Variant>>& values,
                                             HRESULT refused) {
  // The present state is saved first; without that snapshot nothing is applied, because a
  // half-applied set could not be taken back.
  std::vector<BYTE> before;
  if (FAILED(SaveState(before))) return E_FAIL;
  const HRESULT hr = ApplyValues(values);
  if (FAILED(hr)) {
    LoadState(before);
    // S_OK as refused means that the setter's own error is passed on, as Load wants; LoadState
    // gives E_FAIL to hide it.
    return refused == S_OK ? hr : refused;
  }
  return S_OK;
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::SaveState(std::vector<BYTE>& bytes) {
  if (!record_) return E_UNEXPECTED;
  return control_detail::EncodeState(*record_->propertyMap, PersistedValues(), bytes);
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::LoadState(const std::vector<BYTE>& bytes) {
  if (!record_) return E_UNEXPECTED;
  // No bytes means no saved state: the control keeps its present values and the call succeeds.
  if (bytes.empty()) return S_OK;
  std::vector<std::pair<DISPID, tk::com::Variant>> values;
  // All bytes are decoded before the first property is touched.
  if (FAILED(control_detail::DecodeState(*record_->propertyMap, bytes, values))) return E_FAIL;
  return ApplyOrRestore(values, E_FAIL);
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::Load(IPropertyBag* bag, void* errorLog) {
  if (bag == nullptr) return E_POINTER;
  if (!record_) return E_UNEXPECTED;
  try {
    std::vector<std::pair<DISPID, tk::com::Variant>> values;
    for (DISPID id : *record_->propertyMap) {
      const tk::com::Bstr name(record_->propertyName(id));
      tk::com::Variant value;
      if (FAILED(bag->Read(name.Get(), &value, errorLog))) continue;  // missing: the default stays
      values.emplace_back(id, std::move(value));
    }
    if (const HRESULT hr = ApplyOrRestore(values, S_OK); FAILED(hr)) return hr;
    // The setters have marked the control modified, but values just read from the bag are not
    // unsaved changes.
    this->SetModified(false);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

TK_COND_CONTROL
HRESULT TK_COND_CONTROL_BASE::Save(IPropertyBag* bag, BOOL clearDirty, BOOL) {
  if (bag == nullptr) return E_POINTER;
  if (!record_) return E_UNEXPECTED;
  try {
    const std::vector<tk::com::Variant> values = PersistedValues();
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i].Type() == VT_EMPTY) continue;
      const tk::com::Bstr name(record_->propertyName((*record_->propertyMap)[i]));
      // Write takes a pointer to a non-const variant, hence the copy.
      tk::com::Variant value(values[i]);
      if (const HRESULT hr = bag->Write(name.Get(), &value); FAILED(hr)) return hr;
    }
    // Reached only when every write has succeeded, so a failed save leaves the control marked as
    // modified.
    if (clearDirty) this->SetModified(false);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

#undef TK_COND_CONTROL_BASE
#undef TK_COND_CONTROL

}  // namespace pel
