#include "views/hosting/zem_view.h"

#include "platform/base/not_built.h"
#include "platform/draw/dc.h"

namespace {
constexpr DISPID kDispidInsertMode = 10;
}  // namespace

CZemView::CZemView() : m_cache(this) {}

CZemView::~CZemView() {
  m_cache.Clear();
  m_container.reset();
}

void CZemView::OnInitialUpdate() {
  if (!m_container) m_container = std::make_unique<COleControlContainerEx>(this, static_cast<IControlContainerView*>(this));
  m_container->SetWindowlessAllowed(TRUE);
  CScrollView::OnInitialUpdate();
}

void CZemView::OnDestroy() {
  m_cache.ReleaseAll();
  m_activeSite = nullptr;
  CScrollView::OnDestroy();
}

void CZemView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
  const BOOL active = m_container ? m_container->IsActive() : TRUE;
  if (m_container) m_container->SetActive(FALSE);
  m_cache.MarkAllUnused();
  if (UpdateNeedsLayout(hint, hintObject)) {
    RecalcLayout();
    m_cache.ReleaseUnused();
  } else {
    m_cache.KeepAll();
  }
  if (m_container) m_container->SetActive(active);
  CScrollView::OnUpdate(sender, hint, hintObject);
}

void CZemView::OnControlSiteActivated(COleControlSiteEx* site) {
  m_activeSite = site;
  if (site != nullptr) {
    site->SetFocus();
  } else if (m_container) {
    if (COleControlSiteEx* focus = m_container->GetFocusSite(); focus != nullptr) focus->KillFocus();
  }
}

HRESULT CZemView::DoControlCommand(LONG command) {
  if (!m_container) return E_FAIL;
  COleControlSiteEx* site = m_container->GetFocusSite();
  CZemOcxEx* control = site != nullptr ? dynamic_cast<CZemOcxEx*>(site->GetWrapper()) : nullptr;
  if (control == nullptr) return E_FAIL;
  tk::com::ComPtr<IDispatch> dispatch = control->GetDispatch();
  tk::com::Variant saved;
  const bool insert = command == 19 || command == 20;
  if (insert && dispatch) {
    tk::com::InvokeDispatch(dispatch.Get(), kDispidInsertMode, DISPATCH_PROPERTYGET, {}, &saved);
    tk::com::InvokeDispatch(dispatch.Get(), kDispidInsertMode, DISPATCH_PROPERTYPUT,
                            {tk::com::Variant(command == 20 ? 2 : 1)});
  }
  const HRESULT hr = control->DoCommand(command);
  if (insert && dispatch && saved.Type() != VT_EMPTY)
    tk::com::InvokeDispatch(dispatch.Get(), kDispidInsertMode, DISPATCH_PROPERTYPUT, {saved});
  return hr;
}

IConditionControl* CZemView::GetOrCreateControl(CTqCondition* condition, int x, int y) {
  return m_cache.GetOrCreate(condition, x, y);
}

void CZemView::ApplyDrawSettings(IConditionControl* control) {
  if (auto* zem = dynamic_cast<CZemOcxEx*>(control); zem != nullptr) ApplyDrawSettingsToControl(*zem);
}

CPoint CZemView::LogicalToDevice(CPoint logical) {
  LogicalToClient(&logical);
  return logical;
}

void CZemView::StartRubberBand(CPoint point) {
  if (m_container) m_container->SetActive(FALSE);
  TrackRubberBand(point);
  if (m_container) m_container->SetActive(TRUE);
}

LRESULT CZemView::SendWindowMessage(LONG hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* window = CWnd::FromHandle(static_cast<HWND>(hwnd));
  return window != nullptr ? window->SendMessage(message, wParam, lParam) : 0;
}

std::unique_ptr<ITqCommand> CZemView::CreateDeletePermanent(CModelDoc*, CLObject*) {
  NotBuilt("CCmdDeletePermanent");
}

std::unique_ptr<ITqCommand> CZemView::CreatePlaceholderDelete(CLObject*) { NotBuilt("CCmdFakeDelete"); }

void CZemView::DrawControls(CDC* dc) {
  if (!m_container || dc == nullptr) return;
  CRect update;
  dc->GetClipBox(&update);
  m_container->DrawWindowlessControls(dc, update);
}

void CZemView::OnControlLayoutRequest(COleControlSiteEx*) {
  if (m_suppressRefresh != 0) return;
  OnUpdate(nullptr, 2, nullptr);
  Invalidate(FALSE);
}

std::unique_ptr<CZemOcxEx> CZemView::CreateControl(CTqCondition* condition, int x, int y) {
  auto control = std::make_unique<CZemOcxEx>();
  if (control->Create("", WS_VISIBLE, CRect(x, y, x + 1, y + 1), this, kConditionControlId)) {
    // A control lays its condition out when it gets it and asks for a new
    // layout; the layout that makes the control is running already.
    ++m_suppressRefresh;
    control->SetCondition(condition);
    ApplyDrawSettingsToControl(*control);
    --m_suppressRefresh;
  }
  return control;
}

void CZemView::ReleaseControl(std::unique_ptr<CZemOcxEx> control, CTqCondition*) {
  if (!control) return;
  if (m_activeSite != nullptr && control->GetControlSite() == m_activeSite) m_activeSite = nullptr;
  PreReleaseControl(*control);
  control->SetCondition(nullptr);
  control->DestroyWindow();
}
