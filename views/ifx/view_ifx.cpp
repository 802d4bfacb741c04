#include "views/ifx/view_ifx.h"

#include <cstdlib>

#include "platform/com/safearray.h"
#include "platform/draw/gdi.h"
#include "platform/ui/key_state.h"

using tk::com::ComPtr;
using tk::com::DispCall;
using tk::com::DispMember;
using tk::com::Variant;

namespace {

constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr DWORD kControlStyle = 0x50010000;  // child, visible, tab stop
constexpr int kDispidFontName = 0, kDispidFontSize = 2, kDispidFontBold = 3, kDispidFontItalic = 4,
              kDispidFontUnderline = 5, kDispidFontStrike = 6, kDispidFontWeight = 7, kDispidFontCharset = 8;

// Receives the editor's events for its view; the view cuts the link when it goes.
class CIfxViewEvents final : public tk::com::DispatchImpl<CIfxViewEvents, tk::com::ComObject<IDispatch>> {
 public:
  explicit CIfxViewEvents(CViewIfx* view) : m_view(view) {}
  void Detach() { m_view = nullptr; }
  static const std::vector<DispMember<CIfxViewEvents>>& DispatchMembers() {
    using E = CIfxViewEvents;
    static const auto& members = *new std::vector<DispMember<E>>{
        {"Changed",
         IFXED_EVENT_CHANGED,
         DISPATCH_METHOD,
         {VT_I4, VT_VARIANT},
         [](E& e, DispCall& call) {
           if (e.m_view) e.m_view->OnChanged(call.args[0].lVal, call.args[1]);
           return S_OK;
         }},
        {"ItemChanged",
         IFXED_EVENT_ITEM,
         DISPATCH_METHOD,
         {VT_I4, VT_DISPATCH},
         [](E& e, DispCall& call) {
           if (e.m_view) e.m_view->OnItemChanged(call.args[0].lVal, call.args[1].pdispVal);
           return S_OK;
         }},
        {"Concerns",
         IFXED_EVENT_CONCERNS,
         DISPATCH_METHOD,
         {VT_I4, VT_DISPATCH, VT_VARIANT},
         [](E& e, DispCall& call) {
           // The answer goes through the caller's long.
           VARIANT& out = call.params->rgvarg[0];
           const LONG answer = e.m_view ? e.m_view->OnConcerns(call.args[1].pdispVal) : 0;
           if (out.vt == (VT_BYREF | VT_I4) && out.plVal) *out.plVal = answer;
           return S_OK;
         }},
    };
    return members;
  }

 private:
  CViewIfx* m_view;
};

bool IsConcernedCode(LONG code) {
  return code == IFX_KIND_FIXED1 || code == IFX_KIND_FIXED2 || code == IFX_KIND_FIXED4;
}

}  // namespace

LONG IfxSectionCode(IDispatch* item) {
  ComPtr<IIfxItem> at;
  if (!item || FAILED(item->QueryInterface(IIfxItem::iid, reinterpret_cast<void**>(&at)))) return 0;
  // The step and transition structures lie below their own items; every
  // other item answers the section it is declared in.
  for (ComPtr<IIfxItem> p = at; p;) {
    LONG kind = 0;
    p->get_Kind(&kind);
    if (IsConcernedCode(kind)) return kind;
    ComPtr<IDispatch> up;
    if (FAILED(p->get_Parent(&up)) || !up) break;
    ComPtr<IIfxItem> next;
    if (FAILED(up->QueryInterface(IIfxItem::iid, reinterpret_cast<void**>(&next)))) break;
    p = next;
  }
  LONG section = 0;
  at->get_SectionKind(&section);
  return section;
}

bool IfxItemConcernsChart(IDispatch* item) { return IsConcernedCode(IfxSectionCode(item)); }

CViewIfx::CViewIfx(IIfxViewDocument* doc) : m_doc(doc) {}

CViewIfx::~CViewIfx() {
  if (m_sink) static_cast<CIfxViewEvents*>(m_sink.Get())->Detach();
}

int CViewIfx::OnCreate() {
  m_ctrl = tk::ui::MakeWnd<CIfxCtrl>();
  if (!m_ctrl->Create(std::string(), kControlStyle, CRect(), this, kControlId)) {
    m_ctrl.reset();
    return 0;
  }
  auto sink = tk::com::MakeComObject<CIfxViewEvents>(this);
  if (sink) {
    m_sink = static_cast<IDispatch*>(sink.Get());
    m_ctrl->Control()->Advise(m_sink.Get());
  }
  if (m_doc) m_ctrl->Control()->Core().SetStepList(m_doc->InterfaceSteps());
  return 0;
}

void CViewIfx::OnInitialUpdate() {
  if (!m_doc || !m_ctrl) return;
  IDispatch* object = m_doc->InterfaceObject();
  if (!object) return;
  if (!m_ctrl->GetInterfaceObject()) {
    m_ctrl->SetInterfaceObject(object);
    m_ctrl->SetResourceLibrary(Variant(m_doc->ResourceLibraryName()));
  }
  const std::optional<CIfxFontChoice> choice = m_doc->InterfaceFont();
  if (!choice) return;
  ComPtr<IDispatch> font = m_ctrl->GetFont();
  if (!font) return;
  auto put = [&](DISPID id, const Variant& v) {
    tk::com::InvokeDispatch(font.Get(), id, DISPATCH_PROPERTYPUT, {v});
  };
  put(kDispidFontName, Variant(choice->face));
  put(kDispidFontWeight, [] {
    Variant v;
    v.vt = VT_I2;
    v.iVal = 400;
    return v;
  }());
  Variant charSet;
  charSet.vt = VT_I2;
  charSet.iVal = static_cast<SHORT>(choice->charSet);
  put(kDispidFontCharset, charSet);
  for (DISPID id : {kDispidFontBold, kDispidFontItalic, kDispidFontUnderline, kDispidFontStrike})
    put(id, Variant(false));
  // The pixel height as points times 0.55.
  Variant size;
  size.vt = VT_CY;
  size.cyVal.int64 =
      static_cast<LONGLONG>(std::abs(MulDiv(choice->points, choice->pixelsPerInch, 72))) * 5500;
  put(kDispidFontSize, size);
  m_ctrl->SetFont(font.Get());
}

void CViewIfx::OnDestroy() {
  if (m_sink) static_cast<CIfxViewEvents*>(m_sink.Get())->Detach();
  if (m_ctrl && m_ctrl->Control()) m_ctrl->Control()->Advise(nullptr);
}

void CViewIfx::OnSize(UINT, int cx, int cy) {
  // Shown in the output bar's interface list, the editor keeps that size.
  if (!m_ctrl || !m_ctrl->GetSafeHwnd() || m_ctrl->GetParent() != this) return;
  m_ctrl->MoveWindow(0, 0, cx, cy);
  if (m_ctrl->IsWindowVisible()) m_ctrl->Invalidate(TRUE);
}

void CViewIfx::OnSetFocus(CWnd*) {
  if (m_focusPending) return;
  if (m_ctrl && m_ctrl->GetSafeHwnd() && m_ctrl->GetParent() == this) m_ctrl->SetFocus();
}

void CViewIfx::OnActivateView() {
  m_focusPending = false;
  if (m_ctrl) {
    m_ctrl->SetFocus();
    ApplyInsertMode();
  }
  if (m_showMessageBar && m_messageBarShow) m_messageBarShow();
}

bool CViewIfx::ToggleInsertMode() {
  if (!m_doc) return false;
  m_doc->SetAppendMode(!m_doc->AppendMode());
  ApplyInsertMode();
  return true;
}

void CViewIfx::ApplyInsertMode() {
  if (m_doc && m_ctrl) m_ctrl->SetReplaceMode(m_doc->AppendMode() ? FALSE : TRUE);
}

BOOL CViewIfx::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_INSERT && !ctrl && !shift) {
    ToggleInsertMode();
    return TRUE;
  }
  // Ctrl+Page Down/Up are the bar's: it switches tabs. Everything else goes
  // on to the frames around the view.
  return FALSE;
}

bool CViewIfx::OnCmdMsg(UINT id, Query query, CCmdUI* ui) {
  CIfxCtrl* c = m_ctrl.get();
  auto handle = [&](auto run, bool enabled) {
    if (query == Query::update) {
      if (ui) ui->Enable(enabled ? TRUE : FALSE);
    } else if (query == Query::execute && c) {
      run();
      if (c->GetSafeHwnd()) c->Invalidate();
    }
    return true;
  };
  switch (id) {
    case ID_IFX_PROPERTIES:
      return handle([&] { c->Properties(); }, c != nullptr);
    case ID_IFX_REFRESH:
      return handle([&] { c->CallDispid32(); }, c != nullptr);
    case ID_IFX_NEW_LINE:
      return handle([&] { c->CallDispid16(); },
                    c != nullptr && m_doc && m_doc->IsEditAllowed() && c->CallDispid42());
    case ID_EDIT_CUT:
      return handle([&] { c->Cut(); }, true);
    case ID_EDIT_COPY:
      return handle([&] { c->Copy(); }, c != nullptr && c->CanCopy());
    case ID_EDIT_PASTE:
      return handle([&] { c->Paste(); }, c != nullptr && c->CanPaste());
    case ID_IFX_DELETE:
      return handle([&] { c->Delete(); }, c != nullptr && c->CanDelete());
    case ID_IFX_FOCUS_NEXT:
    case ID_IFX_FOCUS_NEXT2: {
      if (query == Query::update) return false;
      if (query != Query::execute) return true;
      bool inside = false;
      for (CWnd* w = CWnd::GetFocus(); w && !inside; w = w->GetParent()) inside = w == this;
      if (inside && m_focusCycle) m_focusCycle(GetKeyState(VK_SHIFT) < 0);
      return true;
    }
    default:
      return CWnd::OnCmdMsg(id, query, ui);
  }
}

// ---- layout -------------------------------------------------------------------------------

HRESULT CViewIfx::CopyByteArray(const VARIANT& value, BYTE* buffer, std::size_t size, std::size_t* copied) {
  if (copied) *copied = 0;
  if (value.vt != (VT_ARRAY | VT_UI1) || !value.parray || SafeArrayGetDim(value.parray) != 1)
    return E_INVALIDARG;
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(value.parray, 1, &lo);
  SafeArrayGetUBound(value.parray, 1, &hi);
  const std::size_t n = hi >= lo ? static_cast<std::size_t>(hi - lo + 1) : 0;
  if (n > size) return S_FALSE;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(value.parray, &data))) return E_INVALIDARG;
  std::copy_n(static_cast<const BYTE*>(data), n, buffer);
  SafeArrayUnaccessData(value.parray);
  if (copied) *copied = n;
  return S_OK;
}

std::optional<std::vector<BYTE>> CViewIfx::ReadInternals() {
  if (!m_ctrl) return std::nullopt;
  const Variant state = m_ctrl->GetState();
  if (state.vt != (VT_ARRAY | VT_UI1) || !state.parray) return std::nullopt;
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(state.parray, 1, &lo);
  SafeArrayGetUBound(state.parray, 1, &hi);
  std::vector<BYTE> bytes(hi >= lo ? static_cast<std::size_t>(hi - lo + 1) : 0);
  std::size_t copied = 0;
  if (CopyByteArray(state, bytes.data(), bytes.size(), &copied) != S_OK) return std::nullopt;
  bytes.resize(copied);
  return bytes;
}

void CViewIfx::WriteInternals(const std::vector<BYTE>& bytes) {
  if (!m_ctrl) return;
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (!array) return;
  void* data = nullptr;
  if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
    std::copy(bytes.begin(), bytes.end(), static_cast<BYTE*>(data));
    SafeArrayUnaccessData(array);
  }
  Variant state;
  state.vt = VT_ARRAY | VT_UI1;
  state.parray = array;
  m_ctrl->SetState(state);
}

// ---- events -------------------------------------------------------------------------------

void CViewIfx::OnChanged(LONG, const VARIANT& items) {
  if (!m_doc || !m_doc->HasInterfaceUpdate() || m_doc->IsInterfaceUpdateRunning()) return;
  if (items.vt != (VT_ARRAY | VT_DISPATCH) || !items.parray) return;
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(items.parray, 1, &lo);
  SafeArrayGetUBound(items.parray, 1, &hi);
  for (LONG i = lo; i <= hi; ++i) {
    IDispatch* item = nullptr;
    if (FAILED(SafeArrayGetElement(items.parray, &i, &item))) continue;
    ComPtr<IDispatch> held;
    held.Attach(item);
    if (IfxItemConcernsChart(item)) {
      m_doc->InterfaceChanged();
      return;
    }
  }
}

void CViewIfx::OnItemChanged(LONG, IDispatch* item) {
  if (!m_doc || !m_doc->HasInterfaceUpdate() || m_doc->IsInterfaceUpdateRunning()) return;
  if (IfxSectionCode(item) == IFX_KIND_FIXED1) m_doc->InterfaceChanged();
}

LONG CViewIfx::OnConcerns(IDispatch* item) { return IfxItemConcernsChart(item) ? 1 : 0; }
