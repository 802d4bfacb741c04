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

// The host's operand dialog while no host runs: the names it was given, in
// a message box.
class CListHostDialog : public IHostDialog {
 public:
  explicit CListHostDialog(CTqEditorApp& app) : m_app(app) {}
  void SetFlags(HAUTOBJ) override {}
  void SetItem(long item, const std::vector<std::string>& names) override {
    m_symbols = item == kSymbolItems;
    m_names = names;
  }
  void Show() override {
    std::string text = m_symbols ? "Symbole:" : "Operanden:";
    for (const std::string& name : m_names) text += "\n" + name;
    m_app.Windows().MessageBox(text);
  }

 private:
  CTqEditorApp& m_app;
  bool m_symbols = false;
  std::vector<std::string> m_names;
};

}  // namespace

void RegisterEditorHostVerbs(CTqEditorApp& app) {
  DocApp().createHostDialog = [&app] { return std::make_unique<CListHostDialog>(app); };
  tk::objbase::RegisterVerb("EDIT", [](const tk::objbase::VerbCall& call) { return RunEdit(call); });
  tk::objbase::RegisterVerb("XREFDIA",
                            [&app](const tk::objbase::VerbCall& call) { return RunXRefDialog(app, call); });
}

void UnregisterEditorHostVerbs() {
  DocApp().createHostDialog = nullptr;
  tk::objbase::RegisterVerb("EDIT", {});
  tk::objbase::RegisterVerb("XREFDIA", {});
}
