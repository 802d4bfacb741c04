#include "edit/clipboard/clip_paste.h"

#include "edit/commands/cmd_content.h"
#include "edit/commands/cmd_paste_move.h"
#include "edit/commands/cmd_paste_structure.h"
#include "model/model_doc.h"
#include "platform/base/not_built.h"

namespace {

// Discards what the description built unless a command took it over.
class CDiscardGuard {
 public:
  explicit CDiscardGuard(CModelDescription& d) : m_d(d) {}
  ~CDiscardGuard() { m_d.DiscardObjects(); }
  CDiscardGuard(const CDiscardGuard&) = delete;
  CDiscardGuard& operator=(const CDiscardGuard&) = delete;

 private:
  CModelDescription& m_d;
};

}  // namespace

std::unique_ptr<IClipboardObj> NewEditClipboardObj(IClipboardStore* store) {
  return std::make_unique<CClipboardObj>(store);
}

std::unique_ptr<IExtendStructure> NewEditExtendStructure(std::vector<CLObject*>& created, CTqNameTable& names,
                                                         CModelDoc* doc) {
  return std::make_unique<CExtendStructure>(created, names, doc);
}

std::string PasteRefusedMessage() {
  return "The clipboard holds nothing that can be pasted here; the chart is unchanged.";
}

bool WriteDescription(const CModelDescription& description, IClipboardStore& store) {
  CClipboardObj payload(&store);
  payload.SetData(description.GetText(), GetChartXmlTypeCode());
  return payload.WriteClipboard(nullptr, TRUE) == S_OK;
}

int CopyChartObjects(IClipboardStore& store, CModelDoc* doc, const std::vector<CLObject*>& objects) {
  if (!doc) return 0;
  CExtendedSelection selection;
  for (CLObject* o : objects) selection.AddSelected(o);
  CModelDescription description;
  if (!description.AddObjects(selection)) return 0;
  return WriteDescription(description, store) ? 1 : 0;
}

std::unique_ptr<CTqCommand> BuildPasteCommand(IClipboardStore& store, CModelDoc* doc,
                                              const std::vector<CLObject*>& targets, int position) {
  if (!doc) return nullptr;
  CClipboardObj payload(&store);
  if (!payload.ReadClipboard() || payload.GetFormatIndex() == kClipFormatText) {
    doc->Services().Notices().ShowMessageBox(PasteRefusedMessage());
    return nullptr;
  }
  const CClipboardPayload data = payload.GetPayload();
  CModelDescription description;
  CDiscardGuard guard(description);
  description.SetActionMode(1);
  if (!description.BuildFromXml(targets, position, &data, doc) || description.GetCreatedObjects().empty()) {
    doc->Services().Notices().ShowMessageBox(PasteRefusedMessage());
    return nullptr;
  }
  // The command takes the built objects over.
  auto command = CreatePasteCommand(doc, 1, GetChartXmlTypeCode(), position, targets, description);
  if (!command) doc->Services().Notices().ShowMessageBox(PasteRefusedMessage());
  return command;
}

int PasteChartObjects(IClipboardStore& store, CModelDoc* doc, const std::vector<CLObject*>& targets,
                      int position, CCmdList* list) {
  std::unique_ptr<CTqCommand> command = BuildPasteCommand(store, doc, targets, position);
  if (!command) return 0;
  const int ran = RunCommandOwned(std::move(command), list) ? 1 : 0;
  if (!ran) doc->Services().Notices().ShowMessageBox(PasteRefusedMessage());
  return ran;
}

int DropChartObjects(IClipboardStore& drag, CModelDoc* doc, const std::vector<CLObject*>& targets,
                     int position, int effect, CModelDoc* sourceDoc, std::unique_ptr<CTqCommand> sourceDelete,
                     CCmdList* list, CCmdList* sourceList) {
  if (!doc) return 0;
  if (effect == kDropEffectMove && sourceDoc == doc && sourceDelete) {
    CClipboardObj payload(&drag);
    if (!payload.ReadClipboard() || payload.GetFormatIndex() == kClipFormatText) {
      doc->Services().Notices().ShowMessageBox(PasteRefusedMessage());
      return 0;
    }
    auto move =
        std::make_unique<CCmdMove>(doc, std::move(sourceDelete), targets, position, payload.GetPayload());
    const int ran = RunCommandOwned(std::move(move), list) ? 1 : 0;
    if (!ran) doc->Services().Notices().ShowMessageBox(PasteRefusedMessage());
    return ran;
  }
  if (!PasteChartObjects(drag, doc, targets, position, list)) return 0;
  if (effect == kDropEffectMove && sourceDoc && sourceDelete)
    RunCommandOwned(std::move(sourceDelete), sourceList);
  return 1;
}
