// What the command strategies of the condition controls share: the command
// ids a container passes, the choice of a drop effect from the keys and
// both sides' effects, the container's clipboard as a control reaches it,
// the reading of condition data from a data object or a drag, and the
// highlight of the figure a drop would go to.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "condition/common/graphic_obj.h"
#include "platform/com/data_object.h"
#include "platform/com/variant.h"

struct IDropData;  // the data of a drag, as the container hands it over

namespace pel {

// Command ids of the containers.
enum : LONG {
  kCmdInsertKopClose = 5,
  kCmdRemoveElements = 32,
  kCmdCutElements = 48,
  kCmdCopyElements = 49,
  kCmdPasteElements = 50,
};
// The commands on the selection as a whole (remove, cut, copy, paste).
inline bool IsSelectionCommand(LONG id) {
  return id == kCmdRemoveElements || id == kCmdCutElements || id == kCmdCopyElements ||
         id == kCmdPasteElements;
}

// Drop effects and the key bits of a drag.
enum : DWORD {
  kDropNone = 0,
  kDropCopy = 1,
  kDropMove = 2,
  kDropLink = 4,
  kDropScroll = 0x80000000u,
  kDragKeyShift = 4,
  kDragKeyControl = 8,
};

// The effect of a drop: the one effect both sides share; else Shift and
// Control for link, Control for copy, Shift for move; else `preferred`
// when both allow it (0: none); else the first of `order` both allow.
// None when both sides carry the scroll bit.
DWORD ChooseDropEffect(DWORD keys, DWORD source, DWORD target, std::span<const DWORD> order,
                       DWORD preferred = 0);

// The container's clipboard. A control asks its client site for it by
// QueryInterface; a container that has none answers E_NOINTERFACE.
struct IControlClipboard : IUnknown {
  TK_COM_INTERFACE(IControlClipboard, IUnknown, "{5C0D9A41-7E2B-4F63-9A18-3B6E2D71C4A5}")
  // The data on the clipboard (a reference for the caller).
  virtual HRESULT GetData(IDataObject** data) = 0;
  // Puts the data on the clipboard.
  virtual HRESULT SetData(IDataObject* data) = 0;
};

// Condition data read from a data object or a drag. Only data formats are
// read, never an interface reference: the condition XML (as a BSTR), then
// plain text as an operand text cut to `maxOperandLength` characters.
// `format` is the format read (CF_TEXT is 1), 0 when none could be read;
// the result is the last read's failure then.
using FormatReader = std::function<HRESULT(CLIPFORMAT format, std::string& bytes)>;
HRESULT ReadConditionData(const FormatReader& read, CLIPFORMAT xmlFormat, LONG maxOperandLength,
                          VARIANT* data, LONG* format);
// Readers over a data object (global memory) and over a drag's data.
FormatReader DataObjectReader(IDataObject* object);
FormatReader DropDataReader(::IDropData* drop);
// The id of the condition XML format of the condition model.
CLIPFORMAT ConditionXmlFormat();

// The figure shown as the target of a drag: at most one is highlighted.
class CDropHighlight {
 public:
  // Takes the highlight from the figure that has it unless it is `figure`,
  // and gives it to `figure` (none: null).
  void Set(CGraphicObj* figure);
  // Forgets the figure without touching it (its drawing is gone).
  void Forget() { figure_ = nullptr; }
  CGraphicObj* Figure() const { return figure_; }

 private:
  CGraphicObj* figure_ = nullptr;
};

}  // namespace pel
