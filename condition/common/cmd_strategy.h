// What the command strategies of the condition controls share: the command
// ids a container passes, the choice of a drop effect from the keys and
// both sides' effects, the container's clipboard as a control reaches it,
// the reading of condition data from a data object or a drag, and the
// highlight of the figure a drop would go to.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "condition/common/graphic.h"
#include "condition/common/graphic_obj.h"
#include "platform/com/com_ptr.h"
#include "platform/com/data_object.h"
#include "platform/com/variant.h"
#include "platform/ui/control_transfer.h"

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
// Copy, then move, then link: the order of the version-1/2 control.
inline constexpr std::array<DWORD, 3> kCopyFirstEffects{kDropCopy, kDropMove, kDropLink};

// The container's clipboard and drag source (asked of the client site).
using ::IControlClipboard;
using ::IControlDragSource;
// What the controls answer where a site gives them neither (a container
// outside the window layer): the clipboard cannot be opened
// (CLIPBRD_E_CANT_OPEN), and no drag starts.
inline constexpr HRESULT kNoClipboard = hr_(0x800401D0);
inline constexpr const char* kNoClipboardText = "The clipboard cannot be opened!";
inline constexpr const char* kNoDragSourceText = "Drag and drop is not available here!";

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
// The condition data on the container's clipboard (E_FAIL when it holds
// nothing).
HRESULT ReadClipboardData(IControlClipboard* clipboard, LONG maxOperandLength, VARIANT* data, LONG* format);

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

// What a drop asks of the element under the pointer: its clipboard actions
// (each interface family has its own declaration of them).
class IDropActions {
 public:
  virtual ~IDropActions() = default;
  virtual HRESULT AllowedDropEffects(LONG* effects) = 0;
  // `to`: the element the drop would go to, when the element names one (a
  // reference for the caller).
  virtual HRESULT CanDrop(LONG format, const VARIANT& data, bool internal, LONG effect, IUnknown** to,
                          VARIANT_BOOL* can) = 0;
  virtual HRESULT Drop(LONG format, const VARIANT& data, bool internal, LONG effect) = 0;
};

// The drop actions of an element through the family's interface `Actions`
// whose CanDrop names an element as `Element`; null when it has none.
template <class Actions, class Element>
std::unique_ptr<IDropActions> MakeDropActions(IUnknown* element) {
  class CActions final : public IDropActions {
   public:
    explicit CActions(tk::com::ComPtr<Actions> actions) : actions_(std::move(actions)) {}
    HRESULT AllowedDropEffects(LONG* effects) override { return actions_->get_AllowedDropEffects(effects); }
    HRESULT CanDrop(LONG format, const VARIANT& data, bool internal, LONG effect, IUnknown** to,
                    VARIANT_BOOL* can) override {
      Element* named = nullptr;
      const HRESULT hr =
          actions_->CanDrop(format, data, internal ? VARIANT_TRUE : VARIANT_FALSE, effect, &named, can);
      *to = named;  // the reference goes to the caller
      return hr;
    }
    HRESULT Drop(LONG format, const VARIANT& data, bool internal, LONG effect) override {
      return actions_->Drop(format, data, internal ? VARIANT_TRUE : VARIANT_FALSE, effect);
    }

   private:
    tk::com::ComPtr<Actions> actions_;
  };
  if (element == nullptr) return nullptr;
  tk::com::ComPtr<Actions> actions;
  element->QueryInterface(Actions::iid, actions.PutVoid());
  if (!actions) return nullptr;
  return std::make_unique<CActions>(std::move(actions));
}

// What the drop target of a condition control asks of its control.
class IDropHost {
 public:
  virtual ~IDropHost() = default;
  virtual CGraphic* CurrentGraphic() = 0;
  // Locked, or showing its condition online: no drop is taken.
  virtual bool RefusesChanges() = 0;
  // A point of the container's client area in the control's logical units.
  virtual CPoint ToLogical(POINT point) = 0;
  // Whether the drag in progress started in this control.
  virtual bool DragStartedHere() = 0;
  virtual LONG MaxOperandLength() = 0;
  // The effect a drop takes when the keys and both sides leave a choice
  // (0: the first of the target's order).
  virtual DWORD PreferredDropEffect() { return 0; }
  // Sets the control's error object for the drop target; answers code.
  virtual HRESULT DropFailure(const char* text, HRESULT code) = 0;
  // The clipboard actions of an element; null when it has none.
  virtual std::unique_ptr<IDropActions> DropActions(IUnknown* element) = 0;
};

// The drop target of a condition control: the drag's data are read once,
// as data, when the drag enters (the window layer's data answer only during
// the call that hands them over); each move asks the element under the
// pointer (its IClipboardActions) whether and how it takes them and
// highlights the figure the drop would go to; hovering never changes the
// condition. The drop reads the data again and refuses other data than
// the ones that entered.
class CConditionDropTarget {
 public:
  // Called before the element under the pointer is asked, with the figure
  // that was hit.
  using Prepare = std::function<void(IUnknown* element, const CGraphicObj* figure)>;
  CConditionDropTarget(IDropHost& host, std::span<const DWORD> order, Prepare prepare = {})
      : host_(host), order_(order), prepare_(std::move(prepare)) {}

  HRESULT DragEnter(::IDropData* data, DWORD keys, POINT pt, DWORD* effect);
  HRESULT DragOver(DWORD keys, POINT pt, DWORD* effect);
  HRESULT DragLeave();
  HRESULT Drop(::IDropData* data, DWORD keys, POINT pt, DWORD* effect);

  bool Dragging() const { return dragging_; }
  // The figure shown as the drop target (null: none).
  void SetDropTarget(CGraphicObj* figure) { highlight_.Set(figure); }
  // The drawing is about to go: the highlighted figure with it.
  void ForgetDropTarget() { highlight_.Forget(); }
  CGraphicObj* DropTarget() const { return highlight_.Figure(); }

 private:
  DWORD Choose(DWORD keys, DWORD source, DWORD target);
  // The effect at pt (0 when no drop is possible) and the figure to highlight.
  HRESULT Evaluate(DWORD keys, POINT pt, DWORD* effect);
  void Reset();

  IDropHost& host_;
  std::span<const DWORD> order_;
  Prepare prepare_;
  bool dragging_ = false;
  tk::com::Variant value_;
  LONG format_ = 0;
  HRESULT read_ = E_FAIL;
  CDropHighlight highlight_;
};

}  // namespace pel
