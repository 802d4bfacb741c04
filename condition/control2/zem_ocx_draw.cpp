// The version's side of the update and draw cycle: the display settings the
// drawing tools take, the graphic built from the condition, the painting
// (background by selection state, design-mode picture, the graphic), the
// focus step, scrolling the focus into view and the control's text data.
#include <algorithm>

#include "condition/common/control_support.h"
#include "condition/control2/zem_ocx.h"
#include "platform/base/not_built.h"
#include "platform/draw/gdi.h"

namespace pellegacy {

using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;

using pel::TranslateOleColor;

// ---- rebuild -----------------------------------------------------------------------------------------

pel::CDrawSettings CZemOcx::Settings() {
  pel::CDrawSettings s;
  s.foreColor = TranslateOleColor(foreColor_);
  s.backColor = TranslateOleColor(backColor_);
  s.activeBackColor = TranslateOleColor(activeBackColor_);
  s.selectionColor = TranslateOleColor(selectionColor_);
  s.activatedColor = TranslateOleColor(activatedColor_);
  s.onlineActiveColor = TranslateOleColor(onlineActiveColor_);
  s.onlineInactiveColor = TranslateOleColor(onlineInactiveColor_);
  s.onlineUnknownColor = TranslateOleColor(onlineUnknownColor_);
  s.lineWidth = pel::LineWidthPixels(Site(), lineWidth_, DrawingDC());
  s.font = pel::FontSettingsOf(Font(), FontDescriptionOf());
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
  drops_.ForgetDropTarget();  // its figure goes with the drawing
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
  // FBD drawings meet their operands from the last to the first.
  if (CUserInteractor* input = Input())
    input->OperandOrder().Assign(editableOperands_, language == legacy::kLanguageFbd);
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

  pel::PaintControlBackground(
      dc, *tools_, b,
      {uiActive_, printing_, selectedControl_ != VARIANT_FALSE, enableNullSelectionBorder_ != VARIANT_FALSE});

  pel::PaintContent(dc, *tools_, b, graphic_.get(), UserModeNow());
  dc.RestoreDC(saved);
  tools_->Clear();
}

// ---- data -----------------------------------------------------------------------------------------------

std::string CZemOcx::DataName() { return pel::DataNameOf(condition_.Get()); }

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
  if (activate && !RequestUIActivation()) return false;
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
  ScrollFocusIntoView(interactor_->GetFocusRect());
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

bool CZemOcx::IsFbdCondition() {
  LONG language = 0;
  return condition_ && SUCCEEDED(condition_->get_Language(&language)) && language == legacy::kLanguageFbd;
}

bool CZemOcx::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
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
    default: {
      CUserInteractor* const input = Input();
      if (!input || !UserModeNow()) return false;
      bool handled = false;
      Guarded([&] { handled = input->OnMessage(message, wParam, lParam, result); });
      return handled;
    }
  }
}

void CZemOcx::ForwardMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // A windowless control's window is the container's: the message goes
  // there, at the point, as if the pointer had been released over it.
  const ComPtr<IOleInPlaceSiteWindowless> site = WindowlessSite();
  const ComPtr<IControlEditSite> edits = EditSite();
  HWND window = 0;
  if (site && edits && SUCCEEDED(site->GetWindow(&window)) && window) {
    edits->SendWindowMessage(window, message, wParam, lParam, nullptr);
    return;
  }
  LRESULT result = 0;
  OnMessage(message, wParam, lParam, result);
}

bool CZemOcx::EditorFont(LOGFONT& font) {
  const CFont* device = tools_ ? tools_->GetFont(pel::kFontDevice) : nullptr;
  if (!device || device->Log().lfHeight == 0) return false;
  font = device->Log();
  return true;
}

}  // namespace pellegacy
