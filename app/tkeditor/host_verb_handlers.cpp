#include "app/tkeditor/host_verb_handlers.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/doc/doc_app.h"
#include "app/doc/host_dialog.h"
#include "app/doc/tq_doc.h"
#include "app/doc/xref.h"
#include "app/tkeditor/auto_doc.h"
#include "app/tkeditor/editor_app.h"
#include "host/objbase/aut.h"
#include "host/objbase/objbase.h"
#include "platform/com/activation.h"
#include "platform/com/com.h"
#include "platform/com/com_ptr.h"
#include "platform/resources/language_resources.h"

namespace {

constexpr int kVerbFailed = -1;

CTqAutoDoc::Object VerbObjectNumbers(HAUTOBJ object) {
  return {AUTGetObjectType(object), AUTGetObjectID(object), AUTGetUnitType(object),
          AUTGetUnitID(object),     AUTGetEnvType(object),  AUTGetEnvID(object)};
}

// "EDIT": what the host does with it, the editor's own "edit" request. A
// block opened at a call of it is named by the call's text ("FB12,DB3"):
// the host opens it at its start, with no option for the editor.
int RunEdit(const tk::objbase::VerbCall& call) {
  if (!call.object || !AUTGetObjectID(call.object)) return kVerbFailed;
  std::string option = call.parameter;
  int kind = 0, number = 0;
  if (ParseXRefBlockAddress(option.substr(0, option.find(',')), kind, number, TRUE)) option.clear();
  tk::com::ComPtr<CTqAutoDoc> request = tk::com::MakeComObject<CTqAutoDoc>();
  return request->SetParam(VerbObjectNumbers(call.object), "edit", 0, option, call.openMode, call.flags) == 0
             ? 0
             : kVerbFailed;
}

// "XREFDIA" with "area width byte bit block text": the places of the block
// folder that use the operand, listed for the user.
int RunXRefDialog(CTqEditorApp& app, const tk::objbase::VerbCall& call) {
  std::istringstream in(call.parameter);
  unsigned numbers[5] = {};
  for (unsigned& n : numbers)
    if (!(in >> n)) return kVerbFailed;
  std::string text;
  std::getline(in >> std::ws, text);
  // The document of the block that asks holds the front that reads the
  // operand.
  CTqDoc* doc = nullptr;
  for (HAUTOBJ block : call.objects)
    if (block && (doc = app.ActivateBlockDocument(VerbObjectNumbers(block), nullptr)) != nullptr) break;
  CBlockLink* link = doc ? doc->GetLink() : nullptr;
  if (!link || !link->GetOfflineContainer()) return kVerbFailed;
  CXRefList list;
  if (list.Build(doc->GetCompiler(), link->GetOfflineContainer(), CXRefFilter(text)) < 0) return kVerbFailed;
  const char letter = tk::resources::AppResources().Language();
  std::string shown = text + ":";
  for (const CXRefEntry& entry : list.Entries()) {
    std::string name, location;
    const CXRefFields f = entry.Fields();
    shown += "\n" + entry.GetBlockName() + " ";
    if (entry.GetLocationText(letter, name, location))
      shown += location + " (" + name + ")";
    else
      shown += std::to_string(f.location) + " " + std::to_string(f.position);
    shown += f.access == 2 ? " W" : " R";
  }
  app.Windows().MessageBox(shown);
  return 0;
}

// The host's dialog object ("hostdialog.Dialog") as the editor serves it
// in its own process while no host registered one: the names it was given,
// under its text, in a message box.
CTqEditorApp* g_dialogApp = nullptr;
DWORD g_dialogCookie = 0;

class CHostDialogObject final
    : public tk::com::DispatchImpl<CHostDialogObject, tk::com::ComObject<IDispatch>> {
 public:
  static const std::vector<tk::com::DispMember<CHostDialogObject>>& DispatchMembers() {
    using D = CHostDialogObject;
    using tk::com::DispCall;
    static const auto& members = *new std::vector<tk::com::DispMember<D>>{
        {"Flags", HostDialog::kFlags, DISPATCH_PROPERTYPUT, {VT_I4},
         [](D& d, DispCall& call) {
           d.m_symbolTable = call.args[0].lVal;
           return S_OK;
         }},
        {"Item", HostDialog::kItem, DISPATCH_PROPERTYPUT, {VT_I4, VT_VARIANT},
         [](D& d, DispCall& call) { return d.TakeItem(call.args[0].lVal, call.args[1]); }},
        {"Show", HostDialog::kShow, DISPATCH_METHOD, {},
         [](D& d, DispCall&) {
           d.Show();
           return S_OK;
         }},
        {"Text", HostDialog::kText, DISPATCH_PROPERTYPUT, {VT_BSTR},
         [](D& d, DispCall& call) {
           d.m_text = tk::com::BstrToUtf8(call.args[0].bstrVal);
           return S_OK;
         }},
    };
    return members;
  }

 private:
  // Item 0xFF0001 (symbols) or 0xFF0002 (addresses): an array of names.
  HRESULT TakeItem(LONG item, const VARIANT& names) {
    if (item != IHostDialog::kSymbolItems && item != IHostDialog::kAddressItems) return DISP_E_BADINDEX;
    if (names.vt != (VT_ARRAY | VT_BSTR) || !names.parray || SafeArrayGetDim(names.parray) != 1)
      return DISP_E_TYPEMISMATCH;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(names.parray, 1, &lo);
    SafeArrayGetUBound(names.parray, 1, &hi);
    std::vector<std::string> taken;
    for (LONG i = lo; i <= hi; ++i) {
      BSTR name = nullptr;
      if (FAILED(SafeArrayGetElement(names.parray, &i, &name))) return DISP_E_TYPEMISMATCH;
      taken.push_back(tk::com::BstrToUtf8(name));
      SysFreeString(name);
    }
    m_symbols = item == IHostDialog::kSymbolItems;
    m_names = std::move(taken);
    return S_OK;
  }
  void Show() {
    std::string text = m_text.empty() ? std::string(m_symbols ? "Symbole:" : "Operanden:") : m_text;
    for (const std::string& name : m_names) text += "\n" + name;
    if (g_dialogApp) g_dialogApp->Windows().MessageBox(text);
  }

  LONG m_symbolTable = 0;
  bool m_symbols = false;
  std::vector<std::string> m_names;
  std::string m_text;
};

}  // namespace

void RegisterEditorHostVerbs(CTqEditorApp& app) {
  g_dialogApp = &app;
  CLSID clsid{};
  tk::com::ComPtr<IClassFactory> factory;
  if (g_dialogCookie == 0 && SUCCEEDED(tk::com::ClsidFromString(kHostDialogClsid, &clsid)) &&
      SUCCEEDED(tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<CHostDialogObject>, &factory)))
    CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &g_dialogCookie);
  DocApp().createHostDialog = []() -> std::unique_ptr<IHostDialog> { return HostDialog::Create(kHostDialogClsid); };
  tk::objbase::RegisterVerb("EDIT", [](const tk::objbase::VerbCall& call) { return RunEdit(call); });
  tk::objbase::RegisterVerb("XREFDIA",
                            [&app](const tk::objbase::VerbCall& call) { return RunXRefDialog(app, call); });
}

void UnregisterEditorHostVerbs() {
  DocApp().createHostDialog = nullptr;
  if (g_dialogCookie != 0) CoRevokeClassObject(g_dialogCookie);
  g_dialogCookie = 0;
  g_dialogApp = nullptr;
  tk::objbase::RegisterVerb("EDIT", {});
  tk::objbase::RegisterVerb("XREFDIA", {});
}
