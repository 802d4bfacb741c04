// Copy and paste of chart objects through a clipboard store: the objects
// travel as chart XML, and what comes back is read by the chart XML reader
// only. Whatever the store holds came from any program: text that does not
// build gives a message and changes nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "edit/clipboard/clip_payload.h"

class CCmdList;
class CTqCommand;
class CLObject;
class CModelDoc;
class CTqNameTable;

// The clipboard object and the structure extender of the editing layer, as
// the document hands them down to the chart XML (IDocChartXml::NewClipboardObj,
// NewExtendStructure).
std::unique_ptr<IClipboardObj> NewEditClipboardObj(IClipboardStore* store);
std::unique_ptr<IExtendStructure> NewEditExtendStructure(std::vector<CLObject*>& created, CTqNameTable& names,
                                                         CModelDoc* doc);

// Writes a description's text under its format (the type code of the last
// description built) into the store: the clipboard, or a drag's data.
bool WriteDescription(const CModelDescription& description, IClipboardStore& store);

// Writes the objects (with the branch rows and parts they imply, in order)
// as chart XML under the format of their group; 1 when something was
// written.
int CopyChartObjects(IClipboardStore& store, CModelDoc* doc, const std::vector<CLObject*>& objects);

// The paste command, unexecuted, for what the store holds and the targets
// (position 1 before the first target, 3 behind it); it owns the built
// nodes until it runs. Null, after a message through the document, when
// the store holds nothing that builds, or nothing that pastes at the
// targets in the chains; the block is then as it was.
std::unique_ptr<CTqCommand> BuildPasteCommand(IClipboardStore& store, CModelDoc* doc,
                                              const std::vector<CLObject*>& targets, int position);

// Builds what the store holds for the targets and runs the paste command
// with the list (the document's staging list, which keeps it):
// position 1 before the first target, 3 behind it. 1 when the list took the
// command.
// Text that builds nothing shows a message through the document and
// leaves the block as it was.
int PasteChartObjects(IClipboardStore& store, CModelDoc* doc, const std::vector<CLObject*>& targets,
                      int position, CCmdList* list);

// A drop of drag data onto targets of `doc`. A move (effect 2) inside the
// document the drag started in becomes one CCmdMove with the source's
// delete command; any other drop pastes, and a move into another document
// then runs the source's delete command in the source document (with its
// list), so that the objects leave it. 1 when the drop ran.
inline constexpr int kDropEffectCopy = 1;
inline constexpr int kDropEffectMove = 2;
int DropChartObjects(IClipboardStore& drag, CModelDoc* doc, const std::vector<CLObject*>& targets,
                     int position, int effect, CModelDoc* sourceDoc, std::unique_ptr<CTqCommand> sourceDelete,
                     CCmdList* list, CCmdList* sourceList);

// The message shown when the clipboard holds nothing that builds.
std::string PasteRefusedMessage();
