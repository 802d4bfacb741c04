#include "condition/control3/cmd_strategy3.h"

#include <array>
#include <utility>

#include "platform/base/not_built.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"

namespace pelctl {

using tk::com::ComPtr;
using tk::com::Variant;

namespace {

constexpr const char* kNullPointer = "Null pointer assignment!";
constexpr const char* kNoGraphic = "No graphic available!";
constexpr const char* kNoSupport = "Data server does not support required functionality!";
constexpr const char* kUnknownCommand = "Unknown command received!";
constexpr const char* kDataLost = "Data object lost!";
constexpr LONG kOpenBranchType = 9;  // an open branch waiting for its close
constexpr LONG kKopOpenType = 6;     // a branch opening
constexpr LONG kLadConnectionType = 21;
// A drop falls back to moving, then copying, then linking.
constexpr std::array<DWORD, 3> kEffectOrder{pel::kDropMove, pel::kDropCopy, pel::kDropLink};

// The interface I of an object; null when it has none.
template <class I>
ComPtr<I> Query(IUnknown* from) {
  ComPtr<I> out;
  if (from != nullptr) from->QueryInterface(I::iid, out.PutVoid());
  return out;
}

// Tells the element whether it is addressed through a LAD join line.
void MarkJoinLine(IUnknown* element, const pel::CGraphicObj* figure) {
  if (const ComPtr<IConditionElementPriv> priv = Query<IConditionElementPriv>(element))
    priv->SetInsertBeforeMark(figure != nullptr && figure->Role() == pel::FigureRole::ladJoinLine ? 1 : 0);
}

LONG ConcreteTypeOf(IUnknown* element) {
  LONG type = -1;
  if (const ComPtr<IConditionElement> e = Query<IConditionElement>(element)) e->get_ConcreteType(&type);
  return type;
}

// Selects what a cut or paste left in the selection VARIANT.
void SelectVariant(CUserInteractor* interactor, const VARIANT& selection) {
  if (interactor != nullptr) interactor->SelectVariant(selection, true);
}

}  // namespace

CCmdStrategy3::CCmdStrategy3(ICommandHost3& host)
    : host_(host), drops_(host, kEffectOrder, [](IUnknown* element, const pel::CGraphicObj* figure) {
        MarkJoinLine(element, figure);
      }) {}

DWORD CCmdStrategy3::ChooseEffect(DWORD keys, DWORD source, DWORD target, DWORD preferred) {
  return pel::ChooseDropEffect(keys, source, target, kEffectOrder, preferred);
}

// ---- commands --------------------------------------------------------------------------

HRESULT CCmdStrategy3::CanDoCommandAt(LONG id, LONG x, LONG y, VARIANT_BOOL* out) {
  if (out == nullptr) return host_.CommandFailure(kNullPointer, E_POINTER);
  *out = VARIANT_FALSE;
  if (pel::IsSelectionCommand(id)) return S_OK;  // not offered at a point
  if (host_.RefusesChanges()) return S_FALSE;
  pel::CGraphic* graphic = host_.CurrentGraphic();
  if (graphic == nullptr) return host_.CommandFailure(kNoGraphic, E_FAIL);
  pel::CGraphicObj* figure = graphic->HitTest(CPoint(x, y));
  if (figure == nullptr || figure->Element() == nullptr) {
    SetDropTarget(nullptr);
    return S_OK;
  }
  const HRESULT hr = CanDoOnElement(figure->Element(), id, out);
  if (SUCCEEDED(hr)) {
    MarkJoinLine(figure->Element(), figure);
    SetDropTarget(figure);
  }
  return hr;
}

HRESULT CCmdStrategy3::CanDoCommand(LONG id, VARIANT_BOOL* out) {
  if (out == nullptr) return host_.CommandFailure(kNullPointer, E_POINTER);
  *out = VARIANT_FALSE;
  if (id != pel::kCmdCopyElements && host_.RefusesChanges()) return S_FALSE;
  CUserInteractor* interactor = host_.Interactor();
  if (interactor == nullptr || interactor->Selection().IsEmpty()) return S_FALSE;
  const pel::CSelectionSet& selection = interactor->Selection();
  if (selection.GetCount() == 1 && !pel::IsSelectionCommand(id)) {
    IUnknown* element = selection.GetFirstObject()->Element();
    return element != nullptr ? CanDoOnElement(element, id, out) : S_FALSE;
  }
  return CanDoOnSelection(id, out);
}

HRESULT CCmdStrategy3::DoCommand(LONG id) {
  if (host_.CurrentGraphic() == nullptr) return host_.CommandFailure(kNoGraphic, E_FAIL);
  CUserInteractor* interactor = host_.Interactor();
  if (interactor == nullptr) return host_.CommandFailure("No user interface available!", E_FAIL);
  const pel::CSelectionSet& selection = interactor->Selection();
  if (selection.IsEmpty()) return S_FALSE;
  if (selection.GetCount() == 1 && !pel::IsSelectionCommand(id)) {
    // Held: the command rebuilds the drawing and with it the figure.
    const ComPtr<IUnknown> element(selection.GetFirstObject()->Element());
    return element ? DoOnElement(id, element.Get()) : S_FALSE;
  }
  return DoOnSelection(id);
}

HRESULT CCmdStrategy3::DoCommandAt(LONG id, LONG x, LONG y) {
  SetDropTarget(nullptr);
  if (pel::IsSelectionCommand(id)) return E_INVALIDARG;
  if (host_.RefusesChanges()) return S_FALSE;
  pel::CGraphic* graphic = host_.CurrentGraphic();
  if (graphic == nullptr) return host_.CommandFailure(kNoGraphic, E_FAIL);
  pel::CGraphicObj* figure = graphic->HitTest(CPoint(x, y));
  if (figure == nullptr || figure->Element() == nullptr || host_.Interactor() == nullptr) return S_FALSE;
  const ComPtr<IUnknown> element(figure->Element());
  return DoOnElement(id, element.Get());
}

HRESULT CCmdStrategy3::CanDoOnElement(IUnknown* element, LONG id, VARIANT_BOOL* out) {
  const ComPtr<IConditionElementPriv> priv = Query<IConditionElementPriv>(element);
  if (!priv) return host_.CommandFailure(kNoSupport, E_UNEXPECTED);
  const LONG mode = host_.CurrentInsertMode();
  HRESULT hr = priv->CanDoCommand(id, mode, out);
  if (FAILED(hr)) return host_.CommandFailure(kUnknownCommand, E_INVALIDARG);
  if (hr == S_FALSE && id == pel::kCmdInsertKopClose) {
    if (const ComPtr<IConditionElementPriv> target = CloseTarget(element)) {
      hr = target->CanDoCommand(id, mode, out);
      if (FAILED(hr)) return host_.CommandFailure(kUnknownCommand, E_INVALIDARG);
    }
  }
  return hr;
}

HRESULT CCmdStrategy3::DoOnElement(LONG id, IUnknown* element) {
  if (id != pel::kCmdCopyElements && host_.RefusesChanges()) return S_FALSE;
  const ComPtr<IConditionElementPriv> priv = Query<IConditionElementPriv>(element);
  if (!priv) return host_.CommandFailure(kNoSupport, E_UNEXPECTED);
  const LONG mode = host_.CurrentInsertMode();
  ComPtr<IConditionElement> created;
  HRESULT hr = priv->DoCommand(id, mode, &created);
  if (FAILED(hr)) return host_.CommandFailure(kUnknownCommand, E_INVALIDARG);
  if (hr == S_FALSE && id == pel::kCmdInsertKopClose) {
    if (const ComPtr<IConditionElementPriv> target = CloseTarget(element)) {
      created.Reset();
      hr = target->DoCommand(id, mode, &created);
      if (FAILED(hr)) return host_.CommandFailure(kUnknownCommand, E_INVALIDARG);
    }
  }
  // Only an element the command made or chose becomes the selection; a
  // command that did nothing leaves the selection as it was.
  if (hr == S_OK && created)
    if (CUserInteractor* interactor = host_.Interactor()) interactor->Select(created.Get(), true, true, true);
  return hr;
}

ComPtr<IConditionElementPriv> CCmdStrategy3::CloseTarget(IUnknown* element) {
  pel::CGraphic* graphic = host_.CurrentGraphic();
  if (graphic == nullptr) return {};
  ComPtr<IUnknown> branch;
  const LONG type = ConcreteTypeOf(element);
  if (type == kOpenBranchType) {
    branch = ComPtr<IUnknown>(element);
  } else if (type != kKopOpenType) {
    const ComPtr<IKopNavigator> navigator = Query<IKopNavigator>(element);
    ComPtr<IKopNavigator> right;
    if (navigator && SUCCEEDED(navigator->GetRight(&right)) && right &&
        ConcreteTypeOf(right.Get()) == kOpenBranchType)
      branch = ComPtr<IUnknown>(static_cast<IUnknown*>(right.Get()));
  }
  if (!branch) return {};
  pel::CGraphicObj* figure = graphic->FigureOf(branch.Get());
  pel::CGraphicObj* above = figure != nullptr ? graphic->FigureAbove(figure) : nullptr;
  ComPtr<IConditionElementPriv> target;
  if (above != nullptr && above->Element() != nullptr)
    above->Element()->QueryInterface(IConditionElementPriv::iid, target.PutVoid());
  return target;
}

HRESULT CCmdStrategy3::CanDoOnSelection(LONG id, VARIANT_BOOL* out) {
  ICondition3* condition = host_.Condition3();
  if (condition == nullptr) return host_.CommandFailure(kNoSupport, E_UNEXPECTED);
  Variant selection;
  host_.Interactor()->Selection().GetSelectionVariant(&selection);
  if (id == pel::kCmdRemoveElements) return condition->CanRemoveMany(selection, out);
  if (!pel::IsSelectionCommand(id)) return host_.CommandFailure(kUnknownCommand, E_INVALIDARG);
  const ComPtr<IClipboardActions> actions = Query<IClipboardActions>(condition);
  if (!actions) return host_.CommandFailure(kNoSupport, E_UNEXPECTED);
  if (id == pel::kCmdCutElements) return actions->CanCut(selection, out);
  if (id == pel::kCmdCopyElements) return actions->CanCopy(selection, out);
  Variant data;
  LONG format = 0;
  if (FAILED(ReadClipboard(&data, &format))) return S_FALSE;
  return actions->CanPaste(selection, format, data,
                           static_cast<InsertModeConstants>(host_.CurrentInsertMode()), out);
}

HRESULT CCmdStrategy3::DoOnSelection(LONG id) {
  if (id != pel::kCmdCopyElements && host_.RefusesChanges()) return S_FALSE;
  ICondition3* condition = host_.Condition3();
  if (condition == nullptr) return host_.CommandFailure(kNoSupport, E_UNEXPECTED);
  Variant selection;
  host_.Interactor()->Selection().GetSelectionVariant(&selection);
  if (id == pel::kCmdRemoveElements) {
    ComPtr<IConditionElement> next;
    const HRESULT hr = condition->RemoveManyEx(selection, &next);
    if (hr == S_OK)
      if (CUserInteractor* interactor = host_.Interactor()) interactor->Select(next.Get(), true, true, true);
    return hr;
  }
  if (!pel::IsSelectionCommand(id)) return host_.CommandFailure(kUnknownCommand, E_INVALIDARG);
  const ComPtr<IClipboardActions> actions = Query<IClipboardActions>(condition);
  if (!actions) return host_.CommandFailure(kNoSupport, E_UNEXPECTED);
  if (id == pel::kCmdCutElements || id == pel::kCmdCopyElements) {
    const ComPtr<pel::IControlClipboard> clipboard = host_.Clipboard();
    if (!clipboard) return host_.CommandFailure(pel::kNoClipboardText, pel::kNoClipboard);
    ComPtr<IDataObject> data;
    HRESULT hr =
        id == pel::kCmdCutElements ? actions->Cut(&selection, &data) : actions->Copy(selection, &data);
    if (FAILED(hr)) return hr;
    if (data) hr = clipboard->SetData(data.Get());
    if (SUCCEEDED(hr) && id == pel::kCmdCutElements) SelectVariant(host_.Interactor(), selection);
    return hr;
  }
  Variant data;
  LONG format = 0;
  HRESULT hr = ReadClipboard(&data, &format);
  if (FAILED(hr)) return hr;
  hr = actions->Paste(&selection, format, data, static_cast<InsertModeConstants>(host_.CurrentInsertMode()));
  if (SUCCEEDED(hr)) SelectVariant(host_.Interactor(), selection);
  return hr;
}

HRESULT CCmdStrategy3::ReadClipboard(VARIANT* data, LONG* format) {
  const ComPtr<pel::IControlClipboard> clipboard = host_.Clipboard();
  if (!clipboard) return host_.CommandFailure(pel::kNoClipboardText, pel::kNoClipboard);
  return pel::ReadClipboardData(clipboard.Get(), host_.MaxOperandLength(), data, format);
}

// ---- drops -----------------------------------------------------------------------------
// The window layer hands each call its own view of the drag's data, valid
// during that call: the data are read once when the drag enters and kept
// (as data) for the evaluations while it moves.

HRESULT CCmdStrategy3::StartDrag(const VARIANT& selection) {
  ICondition3* condition = host_.Condition3();
  if (condition == nullptr) return host_.CommandFailure(kNoSupport, E_UNEXPECTED);
  const ComPtr<IClipboardActions> actions = Query<IClipboardActions>(condition);
  if (!actions || selection.vt == VT_EMPTY) return host_.CommandFailure(kNoSupport, E_UNEXPECTED);
  LONG effects = 0;
  if (actions->get_AllowedDragEffects(selection, &effects) != S_OK || effects == 0) return S_FALSE;
  // Asked before the condition hands out data and marks what is dragged.
  const ComPtr<pel::IControlDragSource> source = host_.DragSource();
  if (!source) return host_.CommandFailure(pel::kNoDragSourceText, E_FAIL);
  ComPtr<IDataObject> data;
  HRESULT result = actions->get_DragDropData(selection, &data);
  if (FAILED(result)) return result;
  if (!data) return E_FAIL;
  // A drag that starts on a LAD connection shows the element the condition
  // took for it as the branch feedback.
  if (pel::CGraphic* graphic = host_.CurrentGraphic();
      graphic != nullptr && ConcreteTypeOf(graphic->FeedbackElement()) == kLadConnectionType) {
    IConditionElement* dragged = nullptr;  // the condition keeps the reference
    if (SUCCEEDED(condition->GetDragElement(&dragged))) graphic->SetFeedbackElement(dragged);
  }
  // Handing out the data may have changed what may be done with them.
  actions->get_AllowedDragEffects(selection, &effects);
  host_.DragEvent(true);
  DWORD used = pel::kDropNone;
  draggingFromHere_ = true;
  // A container that lets the control's drop source decide asks it while
  // the drag runs.
  const ComPtr<::IControlDragSourceEx> decided = Query<::IControlDragSourceEx>(source.Get());
  if (decided && host_.OwnDropSource() != nullptr)
    result = decided->DoDragDropFrom(data.Get(), host_.OwnDropSource(), static_cast<DWORD>(effects), &used);
  else
    result = source->DoDragDrop(data.Get(), static_cast<DWORD>(effects), &used);
  draggingFromHere_ = false;
  if (FAILED(result)) used = pel::kDropNone;
  // A locked control gives its elements away only as copies.
  if (host_.LockedForChanges()) used &= pel::kDropCopy;
  ComPtr<IConditionElement> next;
  const HRESULT dropped = actions->Dropped(static_cast<LONG>(used), selection, &next);
  if (SUCCEEDED(result)) {
    // The drop may have rebuilt the drawing.
    if (pel::CGraphic* graphic = host_.CurrentGraphic()) graphic->SetFeedbackElement(nullptr);
    host_.DragEvent(false);
  }
  if (SUCCEEDED(dropped) && next)
    if (CUserInteractor* interactor = host_.Interactor()) interactor->Select(next.Get(), true, true, true);
  return FAILED(result) ? result : dropped;
}

HRESULT CCmdStrategy3::DragEnter(::IDropData* data, DWORD keys, POINT pt, DWORD* effect) {
  return drops_.DragEnter(data, keys, pt, effect);
}

HRESULT CCmdStrategy3::DragOver(DWORD keys, POINT pt, DWORD* effect) {
  // Hovering only looks: the condition stays as it is until the drop.
  const HRESULT hr = drops_.DragOver(keys, pt, effect);
  if (SUCCEEDED(hr))
    if (pel::CGraphic* graphic = host_.CurrentGraphic()) {
      const CPoint at = host_.ToLogical(pt);
      graphic->SetFeedbackPoint(host_.RepaintTarget(), at.x, at.y, *effect != 0);
    }
  return hr;
}

HRESULT CCmdStrategy3::DragLeave() {
  drops_.DragLeave();
  if (pel::CGraphic* graphic = host_.CurrentGraphic())
    graphic->SetFeedbackPoint(host_.RepaintTarget(), 0, 0, false);
  return S_OK;
}

HRESULT CCmdStrategy3::Drop(::IDropData* data, DWORD keys, POINT pt, DWORD* effect) {
  return drops_.Drop(data, keys, pt, effect);
}

}  // namespace pelctl
