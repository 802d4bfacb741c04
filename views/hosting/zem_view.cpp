#include "views/hosting/zem_view.h"

#include <utility>

#include "platform/base/not_built.h"
#include "platform/draw/dc.h"
#include "platform/ui/input.h"

namespace {
constexpr DISPID kDispidInsertMode = 10;
}  // namespace

CZemView::CZemView() : m_cache(this) {}

CZemView::~CZemView() {
  m_dropRouter.reset();
  m_cache.Clear();
  m_container.reset();
}

void CZemView::OnInitialUpdate() {
  if (!m_container) m_container = std::make_unique<COleControlContainerEx>(this, static_cast<IControlContainerView*>(this));
  m_container->SetWindowlessAllowed(TRUE);
  CScrollView::OnInitialUpdate();
}

BOOL CZemView::RegisterDropTarget(COleDropTarget& own) {
  if (!m_container || GetSafeHwnd() == 0) return FALSE;
  // The target takes the formats known when it is registered.
  COleControlContainerEx::ConditionTransferFormats();
  m_dropRouter = std::make_unique<CConditionDropRouter>(*m_container, own);
  return m_dropRouter->Register(this);
}

BOOL CZemView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  return ShowControlCursor() || CScrollView::OnSetCursor(wnd, hitTest, message);
}

BOOL CZemView::ShowControlCursor() {
  if (!m_container || GetSafeHwnd() == 0) return FALSE;
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  if (!m_container->WantsTextCursorAt(point)) return FALSE;
  ::SetCursor(::LoadCursor(IDC_IBEAM));
  return TRUE;
}

void CZemView::OnDestroy() {
  if (m_dropRouter) m_dropRouter->Revoke();
  ReleaseControlUsers();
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
    // Controls of figures that a layout kept stay with them, and all of
    // them while held.
    if (LayoutBuiltAnew() && *m_controlHolds == 0)
      m_cache.ReleaseUnused();
    else
      m_cache.KeepAll();
  } else {
    m_cache.KeepAll();
  }
  if (m_container) m_container->SetActive(active);
  CScrollView::OnUpdate(sender, hint, hintObject);
}

std::shared_ptr<void> CZemView::HoldControls() {
  ++*m_controlHolds;
  return std::shared_ptr<void>(nullptr, [holds = m_controlHolds](void*) { --*holds; });
}

namespace {
// Counts a control being let go of for as long as it lives.
struct Leaving {
  int& count;
  explicit Leaving(int& c) : count(c) { ++count; }
  ~Leaving() { --count; }
  Leaving(const Leaving&) = delete;
  Leaving& operator=(const Leaving&) = delete;
};
}  // namespace

void CZemView::OnControlSiteActivated(COleControlSiteEx* site) {
  struct Activating {
    bool& flag;
    bool was;
    explicit Activating(bool& f) : flag(f), was(f) { flag = true; }
    ~Activating() { flag = was; }
  } activating(m_activating);
  m_activeSite = site;
  if (!m_container) return;
  COleControlSiteEx* focus = m_container->GetFocusSite();
  if (site == focus) return;
  if (focus != nullptr) {
    // A control let go of ends its edit, and the edit taken asks for a new
    // layout. The figures stay until the message in hand is done: whoever
    // lets go of the control (a selection being cleared) still walks them.
    {
      const Leaving leaving(m_leavingControl);
      focus->UIDeactivate();
    }
    // The view keeps the keyboard focus: it does not go to the parent
    // window (which would give it back to the control).
    m_container->ClearFocusControl();
  }
  if (site == nullptr) return;
  site->UIActivate();
  site->SetFocus();
}

LONG CZemView::MapToControlCommand(UINT commandId) {
  static constexpr std::pair<UINT, LONG> kCommands[] = {{32783, 32}, {32793, 1},  {32794, 2},  {32795, 3},
                                                        {32796, 4},  {32797, 5},  {32905, 17}, {32906, 18},
                                                        {32907, 21}, {32908, 19}, {32909, 20}};
  for (const auto& [id, command] : kCommands)
    if (id == commandId) return command;
  return 0;
}

CZemOcxEx* CZemView::GetFocusZemControl() const {
  COleControlSiteEx* site = m_container ? m_container->GetFocusSite() : nullptr;
  return site != nullptr ? dynamic_cast<CZemOcxEx*>(site->GetWrapper()) : nullptr;
}

HRESULT CZemView::WithCommandInsertMode(CZemOcxEx& control, LONG command,
                                        const std::function<HRESULT()>& call) {
  tk::com::ComPtr<IDispatch> dispatch = control.GetDispatch();
  tk::com::Variant saved;
  const bool insert = (command == 19 || command == 20) && dispatch;
  if (insert) {
    tk::com::InvokeDispatch(dispatch.Get(), kDispidInsertMode, DISPATCH_PROPERTYGET, {}, &saved);
    tk::com::InvokeDispatch(dispatch.Get(), kDispidInsertMode, DISPATCH_PROPERTYPUT,
                            {tk::com::Variant(command == 20 ? 2 : 1)});
  }
  HRESULT hr = E_FAIL;
  try {
    hr = call();
  } catch (const std::exception&) {
    hr = E_FAIL;
  }
  if (insert && saved.Type() != VT_EMPTY)
    tk::com::InvokeDispatch(dispatch.Get(), kDispidInsertMode, DISPATCH_PROPERTYPUT, {saved});
  return hr;
}

HRESULT CZemView::DoControlCommand(LONG command) {
  CZemOcxEx* control = GetFocusZemControl();
  if (control == nullptr) return E_FAIL;
  return WithCommandInsertMode(*control, command, [&] { return control->DoCommand(command); });
}

BOOL CZemView::CanDoControlCommand(LONG command) {
  CZemOcxEx* control = GetFocusZemControl();
  if (control == nullptr || command == 0) return FALSE;
  VARIANT_BOOL can = VARIANT_FALSE;
  const HRESULT hr =
      WithCommandInsertMode(*control, command, [&] { return control->CanDoCommand(command, &can); });
  return SUCCEEDED(hr) && can == VARIANT_TRUE ? TRUE : FALSE;
}

IConditionControl* CZemView::GetOrCreateControl(CTqCondition* condition, int x, int y) {
  return m_cache.GetOrCreate(condition, x, y);
}

void CZemView::ApplyDrawSettings(IConditionControl* control) {
  auto* zem = dynamic_cast<CZemOcxEx*>(control);
  if (zem == nullptr) return;
  // The layout that asks for it is running already: the control's request
  // for a new one is not heard.
  ++m_suppressRefresh;
  ApplyDrawSettingsToControl(*zem);
  --m_suppressRefresh;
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

void CZemView::DrawControls(CDC* dc, bool placed) {
  if (!m_container || dc == nullptr) return;
  CRect update;
  dc->GetClipBox(&update);
  m_container->DrawWindowlessControls(dc, update, placed);
}

void CZemView::OnControlLayoutRequest(COleControlSiteEx*) {
  if (m_suppressRefresh != 0) return;
  if (m_drawingFigures != 0) {
    m_layoutAfterDraw = true;
    return;
  }
  if (m_leavingControl != 0) {
    LayoutSoon();
    return;
  }
  OnUpdate(nullptr, 2, nullptr);
  Invalidate(FALSE);
}

std::unique_ptr<CZemOcxEx> CZemView::CreateControl(CTqCondition* condition, int x, int y) {
  auto control = std::make_unique<CZemOcxEx>();
  if (control->Create("", WS_VISIBLE, CRect(x, y, x + 1, y + 1), this, kConditionControlId)) {
    // A control lays its condition out when it gets it and asks for a new
    // layout; the layout that makes the control is running already. Frozen
    // meanwhile, it builds its drawing once, for the condition with the
    // view's settings, not again for each setting.
    ++m_suppressRefresh;
    tk::com::ComPtr<IViewObjectFreeze> freeze;
    if (IUnknown* unknown = control->GetControlUnknown(); unknown != nullptr)
      unknown->QueryInterface(IViewObjectFreeze::iid, freeze.PutVoid());
    DWORD key = 0;
    if (freeze) freeze->Freeze(DVASPECT_CONTENT, 0, nullptr, &key);
    control->SetCondition(condition);
    ApplyDrawSettingsToControl(*control);
    if (freeze) freeze->Unfreeze(key);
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
