/*
 * Maps the editor's dispatch ids to handlers that check and convert the arguments, call the
 * editing core and put its answer in the call's result. Handlers that may alter what is shown then
 * call Changed, which tells the window; plain queries do not. In the other direction, the core's
 * events pass through Raise to the container's sink, and a change event also reaches the window.
 */
#include "views/ifx/ifx_editor_control.h"

#include "platform/com/safearray.h"

using tk::com::DispCall;
using tk::com::DispMember;
using tk::com::Variant;

namespace {
constexpr DISPID kDispidFont = -512;
}  // namespace

CIfxEditorControl::CIfxEditorControl() {
  auto font = tk::com::MakeComObject<tk::control::COleFontObject>();
  // If the font object could not be made, m_font stays null and the Font property answers a null
  // object until a font is put.
  if (font) m_font = static_cast<IDispatch*>(static_cast<IFontDisp*>(font.Get()));
  // The lambda holds a bare this; the core is a member and goes with the object.
  m_core.SetEventSink([this](DISPID id, std::vector<Variant>& args) { Raise(id, args); });
}

IDispatch* CIfxEditorControl::Font() const { return m_font.Get(); }

void CIfxEditorControl::Raise(DISPID id, std::vector<Variant>& args) {
  if (m_sink) {
    // The local reference keeps the sink alive during the call, even if its handler calls Advise
    // and replaces m_sink.
    tk::com::ComPtr<IDispatch> sink = m_sink;
    tk::com::InvokeDispatch(sink.Get(), id, DISPATCH_METHOD, args);
  }
  // A step undone or redone elsewhere changes what the window shows.
  if (id == IFXED_EVENT_CHANGED) Changed();
}

const std::vector<DispMember<CIfxEditorControl>>& CIfxEditorControl::DispatchMembers() {
  using C = CIfxEditorControl;
  auto method = [](const char* name, DISPID id, std::vector<VARTYPE> params,
                   std::function<HRESULT(C&, DispCall&)> handler) {
    return DispMember<C>{name, id, DISPATCH_METHOD, std::move(params), std::move(handler)};
  };
  // Wraps a command that answers a number. Changed runs after the command whatever the number is,
  // so the window is also told when nothing was done.
  auto longResult = [](std::function<LONG(C&)> f) {
    return [f](C& c, DispCall& call) {
      call.result = Variant(static_cast<int>(f(c)));
      c.Changed();
      return S_OK;
    };
  };
  // Wraps a query. It gets the core as const and leaves the window alone, so asking whether a
  // command is possible causes no redraw through Changed.
  auto boolResult = [](std::function<bool(const CIfxEditorCore&)> f) {
    return [f](C& c, DispCall& call) {
      call.result = Variant(f(c.m_core));
      return S_OK;
    };
  };
  // Built on the first call and shared by all editors. The vector is never deleted, so the
  // reference stays valid even while static objects are destroyed at exit.
  static const auto& members = *new std::vector<DispMember<C>>{
      {"Font",
       kDispidFont,
       DISPATCH_PROPERTYGET,
       {},
       [](C& c, DispCall& call) {
         call.result = Variant(c.m_font.Get());
         return S_OK;
       }},
      {"Font",
       kDispidFont,
       DISPATCH_PROPERTYPUT,
       {VT_DISPATCH},
       [](C& c, DispCall& call) {
         // A null font is ignored and the current one stays; the put still succeeds.
         if (call.args[0].pdispVal) c.m_font = call.args[0].pdispVal;
         c.Changed();
         return S_OK;
       }},
      {"Interface",
       IFXED_INTERFACE,
       DISPATCH_PROPERTYPUT,
       {VT_DISPATCH},
       [](C& c, DispCall& call) {
         // The window is told even when the core refuses the object; the core's own result goes
         // back to the caller.
         const HRESULT hr = c.m_core.SetInterfaceObject(call.args[0].pdispVal);
         c.Changed();
         return hr;
       }},
      {"Interface",
       IFXED_INTERFACE_GET,
       DISPATCH_PROPERTYGET,
       {},
       [](C& c, DispCall& call) {
         call.result = Variant(c.m_core.GetInterfaceObject());
         return S_OK;
       }},
      {"State",
       IFXED_STATE,
       DISPATCH_PROPERTYGET,
       {},
       [](C& c, DispCall& call) {
         const std::vector<uint8_t> bytes = c.m_core.GetState();
         SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
         if (!array) return E_OUTOFMEMORY;
         void* data = nullptr;
         SafeArrayAccessData(array, &data);
         std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(data));
         SafeArrayUnaccessData(array);
         // Whatever the result held is released first. From here on the variant owns the array,
         // and clearing the variant destroys it, so the handler must not.
         call.result.Clear();
         call.result.vt = VT_ARRAY | VT_UI1;
         call.result.parray = array;
         return S_OK;
       }},
      {"State",
       IFXED_STATE,
       DISPATCH_PROPERTYPUT,
       {VT_VARIANT},
       [](C& c, DispCall& call) {
         const VARIANT& v = call.args[0];
         // Takes just a one-dimensional byte array held by value. The null test comes before
         // SafeArrayGetDim reads the array.
         if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray || SafeArrayGetDim(v.parray) != 1) return E_INVALIDARG;
         // These starting bounds describe an empty array, so bounds that cannot be read give no
         // bytes.
         LONG lo = 0, hi = -1;
         SafeArrayGetLBound(v.parray, 1, &lo);
         SafeArrayGetUBound(v.parray, 1, &hi);
         void* data = nullptr;
         if (FAILED(SafeArrayAccessData(v.parray, &data))) return E_INVALIDARG;
         const auto* bytes = static_cast<const uint8_t*>(data);
         // Both bounds are inclusive: 0 to 4 gives 4 - 0 + 1 = 5 bytes, and an empty array, 0 to
         // -1, gives none. The bytes are copied so that the array can be unlocked before the core
         // works on them.
         std::vector<uint8_t> state(bytes, bytes + (hi >= lo ? hi - lo + 1 : 0));
         SafeArrayUnaccessData(v.parray);
         // A state the core refuses becomes E_INVALIDARG, but the window is told in both cases.
         const bool taken = c.m_core.SetState(state);
         c.Changed();
         return taken ? S_OK : E_INVALIDARG;
       }},
      method("StepText", IFXED_STEP_TEXT, {VT_I4},
             [](C& c, DispCall& call) {
               call.result = Variant(c.m_core.StepText(call.args[0].lVal));
               return S_OK;
             }),
      method("StepRedo", IFXED_STEP_REDO, {VT_I4},
             [](C& c, DispCall& call) {
               call.result = Variant(static_cast<int>(c.m_core.Redo(call.args[0].lVal)));
               c.Changed();
               return S_OK;
             }),
      method("StepUndo", IFXED_STEP_UNDO, {VT_I4},
             [](C& c, DispCall& call) {
               call.result = Variant(static_cast<int>(c.m_core.Undo(call.args[0].lVal)));
               c.Changed();
               return S_OK;
             }),
      method("NewLine", IFXED_NEW_LINE, {}, longResult([](C& c) { return c.m_core.BeginInsert() ? 0 : 1; })),
      method("Delete", IFXED_DELETE, {}, longResult([](C& c) { return c.m_core.Delete(); })),
      method("Properties", IFXED_PROPERTIES, {},
             longResult([](C& c) { return c.m_core.BeginChange() ? 0 : 1; })),
      method("CanDelete", IFXED_CAN_DELETE, {},
             boolResult([](const CIfxEditorCore& e) { return e.CanDelete(); })),
      method("Cut", IFXED_CUT, {}, longResult([](C& c) { return c.m_core.Cut(); })),
      method("CanCopy", IFXED_CAN_COPY, {}, boolResult([](const CIfxEditorCore& e) { return e.CanCopy(); })),
      method("Copy", IFXED_COPY, {}, longResult([](C& c) { return c.m_core.Copy(); })),
      method("CanPaste", IFXED_CAN_PASTE, {},
             boolResult([](const CIfxEditorCore& e) { return e.CanPaste(); })),
      method("Paste", IFXED_PASTE, {}, longResult([](C& c) { return c.m_core.Paste(); })),
      method("Refresh", IFXED_REFRESH, {}, longResult([](C& c) {
               c.m_core.Refresh();
               return 0;
             })),
      method("Prepare", IFXED_PREPARE, {VT_BOOL},
             [](C& c, DispCall& call) {
               // The flag decides only whether the interface is read again; the answer tells in
               // either case whether an interface object is present.
               if (call.args[0].boolVal) c.m_core.Refresh();
               call.result = Variant(c.m_core.GetInterfaceObject() != nullptr);
               c.Changed();
               return S_OK;
             }),
      method("Find", IFXED_FIND, {VT_BSTR},
             [](C& c, DispCall& call) {
               const std::string name = tk::com::BstrToUtf8(call.args[0].bstrVal);
               // Stays 1 until a row matches; the 0 set then also ends the loop, so the first
               // match wins.
               LONG answer = 1;
               const auto& rows = c.m_core.Rows();
               // The name must be followed by a space at the start of the row. For "Ab" three
               // characters are compared: "Ab : INT" starts with "Ab " and matches, while "Abc :
               // INT" starts with "Abc" and does not. Case counts, and section rows are passed
               // over.
               for (std::size_t i = 0; i < rows.size() && answer != 0; ++i)
                 if (!rows[i].section && rows[i].text.compare(0, name.size() + 1, name + " ") == 0) {
                   // The index counts section rows too, since it is the position in the full list
                   // of rows.
                   c.m_core.Select(static_cast<int>(i));
                   answer = 0;
                 }
               call.result = Variant(static_cast<int>(answer));
               c.Changed();
               return S_OK;
             }),
      method("CancelLine", IFXED_CANCEL_LINE, {}, longResult([](C& c) {
               c.m_core.CancelEdit();
               return 0;
             })),
      method("Resources", IFXED_RESOURCES, {VT_VARIANT},
             [](C& c, DispCall& call) {
               const VARIANT& v = call.args[0];
               // The parameter is declared VT_VARIANT, so the type of its content is checked here.
               // Anything but a plain string is refused before the core or the window hears of it.
               if (v.vt != VT_BSTR) return E_INVALIDARG;
               call.result =
                   Variant(static_cast<int>(c.m_core.SetResourceLibrary(tk::com::BstrToUtf8(v.bstrVal))));
               c.Changed();
               return S_OK;
             }),
      method("CanNewLine", IFXED_CAN_NEW_LINE, {},
             boolResult([](const CIfxEditorCore& e) { return e.CanInsert(); })),
      method("ReplaceMode", IFXED_REPLACE_MODE, {VT_BOOL},
             [](C& c, DispCall& call) {
               // Sets the mode without a result and without telling the window.
               c.m_core.SetReplaceMode(call.args[0].boolVal != VARIANT_FALSE);
               return S_OK;
             }),
  };
  return members;
}
