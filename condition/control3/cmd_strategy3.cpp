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

bool SameData(const VARIANT& a, LONG formatA, const VARIANT& b, LONG formatB) {
  if (formatA != formatB || a.vt != b.vt) return false;
  if (a.vt != VT_BSTR) return true;
  return tk::com::BstrToUtf8(a.bstrVal) == tk::com::BstrToUtf8(b.bstrVal);
}

}  // namespace

DWORD CCmdStrategy3::ChooseEffect(DWORD keys, DWORD source, DWORD target, DWORD preferred) {
  static constexpr std::array<DWORD, 3> kOrder{pel::kDropMove, pel::kDropCopy, pel::kDropLink};
  return pel::ChooseDropEffect(keys, source, target, kOrder, preferred);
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
    if (!clipboard) NotBuilt("the container's clipboard for condition controls");
    ComPtr<IDataObject> data;
    HRESULT hr =
        id == pel::kCmdCutElements ? actions->Cut(&selection, &data) : actions->Copy(selection, &data);
    if (FAILED(hr)) return hr;
    if (data) hr = clipboard->SetData(data.Get());
    if (SUCCEEDED(hr) && id == pel::kCmdCutElements) SelectResult(selection);
    return hr;
  }
  Variant data;
  LONG format = 0;
  HRESULT hr = ReadClipboard(&data, &format);
  if (FAILED(hr)) return hr;
  hr = actions->Paste(&selection, format, data, static_cast<InsertModeConstants>(host_.CurrentInsertMode()));
  if (SUCCEEDED(hr)) SelectResult(selection);
  return hr;
}

HRESULT CCmdStrategy3::ReadClipboard(VARIANT* data, LONG* format) {
  const ComPtr<pel::IControlClipboard> clipboard = host_.Clipboard();
  if (!clipboard) NotBuilt("the container's clipboard for condition controls");
  ComPtr<IDataObject> object;
  const HRESULT hr = clipboard->GetData(&object);
  if (FAILED(hr)) return hr;
  if (!object) return E_FAIL;
  return pel::ReadConditionData(pel::DataObjectReader(object.Get()), pel::ConditionXmlFormat(),
                                host_.MaxOperandLength(), data, format);
}

void CCmdStrategy3::SelectResult(const VARIANT& selection) {
  CUserInteractor* interactor = host_.Interactor();
  if (interactor == nullptr) return;
  if (selection.vt == VT_UNKNOWN || selection.vt == VT_DISPATCH) {
    interactor->Select(selection.punkVal, true, true, true);
    return;
  }
  if (selection.vt != (VT_ARRAY | VT_UNKNOWN) || selection.parray == nullptr) {
    interactor->Select(nullptr, true, true, true);
    return;
  }
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(selection.parray, 1, &lower);
  SafeArrayGetUBound(selection.parray, 1, &upper);
  bool first = true;
  for (LONG i = lower; i <= upper; ++i) {
    IUnknown* element = nullptr;
    if (FAILED(SafeArrayGetElement(selection.parray, &i, &element))) continue;
    ComPtr<IUnknown> held;
    held.Attach(element);  // the array's reference
    interactor->Select(element, i == upper, i == upper, first);
    first = false;
  }
  if (first) interactor->Select(nullptr, true, true, true);
}

// ---- drops -----------------------------------------------------------------------------
// The window layer hands each call its own view of the drag's data, valid
// during that call: the data are read once when the drag enters and kept
// (as data) for the evaluations while it moves.

HRESULT CCmdStrategy3::StartDrag() {
  // Asked before the condition marks anything as dragged.
  NotBuilt("the container's drag source for condition controls");
}

HRESULT CCmdStrategy3::DragEnter(::IDropData* data, DWORD keys, POINT pt, DWORD* effect) {
  dragging_ = false;
  dragValue_.Clear();
  dragFormat_ = 0;
  if (data == nullptr || effect == nullptr) {
    SetDropTarget(nullptr);
    return host_.DropFailure(kNullPointer, E_INVALIDARG);
  }
  dragging_ = true;
  dragRead_ = pel::ReadConditionData(pel::DropDataReader(data), pel::ConditionXmlFormat(),
                                     host_.MaxOperandLength(), &dragValue_, &dragFormat_);
  Evaluate(keys, pt, effect);
  return S_OK;
}

HRESULT CCmdStrategy3::DragOver(DWORD keys, POINT pt, DWORD* effect) {
  if (!dragging_) {
    SetDropTarget(nullptr);
    return host_.DropFailure(kDataLost, E_UNEXPECTED);
  }
  if (effect == nullptr) {
    SetDropTarget(nullptr);
    dragging_ = false;
    dragValue_.Clear();
    return host_.DropFailure(kNullPointer, E_INVALIDARG);
  }
  // Hovering only looks: the condition stays as it is until the drop.
  Evaluate(keys, pt, effect);
  if (pel::CGraphic* graphic = host_.CurrentGraphic()) {
    const CPoint at = host_.ToLogical(pt);
    graphic->SetFeedbackPoint(host_.RepaintTarget(), at.x, at.y, *effect != 0);
  }
  return S_OK;
}

HRESULT CCmdStrategy3::DragLeave() {
  SetDropTarget(nullptr);
  dragging_ = false;
  dragValue_.Clear();
  if (pel::CGraphic* graphic = host_.CurrentGraphic())
    graphic->SetFeedbackPoint(host_.RepaintTarget(), 0, 0, false);
  return S_OK;
}

HRESULT CCmdStrategy3::Evaluate(DWORD keys, POINT pt, DWORD* effect) {
  if (effect == nullptr) return E_FAIL;
  const DWORD allowed = *effect;
  *effect = pel::kDropNone;
  HRESULT result = E_FAIL;
  pel::CGraphicObj* feedback = nullptr;
  pel::CGraphic* graphic = host_.CurrentGraphic();
  pel::CGraphicObj* figure =
      graphic != nullptr && !host_.RefusesChanges() ? graphic->HitTest(host_.ToLogical(pt)) : nullptr;
  if (figure != nullptr && figure->Element() != nullptr) {
    result = dragRead_;
    ComPtr<IClipboardActions> actions;
    if (SUCCEEDED(result))
      result = figure->Element()->QueryInterface(IClipboardActions::iid, actions.PutVoid());
    if (SUCCEEDED(result) && actions) {
      const VARIANT_BOOL internal = host_.DragStartedHere() ? VARIANT_TRUE : VARIANT_FALSE;
      LONG target = 0;
      actions->get_AllowedDropEffects(&target);
      MarkJoinLine(figure->Element(), figure);
      const DWORD chosen = ChooseEffect(keys, allowed, static_cast<DWORD>(target),
                                        static_cast<DWORD>(host_.DefaultDropEffect()));
      ComPtr<IConditionElement> to;
      VARIANT_BOOL can = VARIANT_FALSE;
      result = actions->CanDrop(dragFormat_, dragValue_, internal, static_cast<LONG>(chosen), &to, &can);
      if (SUCCEEDED(result) && can != VARIANT_FALSE) *effect = chosen;
      feedback = figure;
      if (to && graphic->FigureOf(to.Get()) != nullptr) feedback = graphic->FigureOf(to.Get());
    }
  }
  SetDropTarget(*effect != pel::kDropNone ? feedback : nullptr);
  return result;
}

HRESULT CCmdStrategy3::Drop(::IDropData* data, DWORD keys, POINT pt, DWORD* effect) {
  SetDropTarget(nullptr);
  if (!dragging_) return host_.DropFailure(kDataLost, E_UNEXPECTED);
  dragging_ = false;
  Variant held(std::move(dragValue_));
  dragValue_.Clear();
  const LONG heldFormat = dragFormat_;
  if (effect == nullptr || data == nullptr) return host_.DropFailure(kNullPointer, E_INVALIDARG);
  Variant value;
  LONG format = 0;
  HRESULT result = pel::ReadConditionData(pel::DropDataReader(data), pel::ConditionXmlFormat(),
                                          host_.MaxOperandLength(), &value, &format);
  if (!SameData(held, heldFormat, value, format))
    return host_.DropFailure("Data object changed!", E_UNEXPECTED);
  const DWORD allowed = *effect;
  *effect = pel::kDropNone;
  if (host_.RefusesChanges()) return S_FALSE;
  if (FAILED(result)) return result;
  result = E_FAIL;
  pel::CGraphic* graphic = host_.CurrentGraphic();
  pel::CGraphicObj* figure = graphic != nullptr ? graphic->HitTest(host_.ToLogical(pt)) : nullptr;
  if (figure == nullptr || figure->Element() == nullptr) return result;
  const ComPtr<IUnknown> element(figure->Element());
  ComPtr<IClipboardActions> actions;
  result = element->QueryInterface(IClipboardActions::iid, actions.PutVoid());
  if (FAILED(result) || !actions) return FAILED(result) ? result : E_FAIL;
  MarkJoinLine(element.Get(), figure);
  const VARIANT_BOOL internal = host_.DragStartedHere() ? VARIANT_TRUE : VARIANT_FALSE;
  LONG target = 0;
  actions->get_AllowedDropEffects(&target);
  const DWORD chosen =
      ChooseEffect(keys, allowed, static_cast<DWORD>(target), static_cast<DWORD>(host_.DefaultDropEffect()));
  result = actions->Drop(format, value, internal, static_cast<LONG>(chosen));
  if (SUCCEEDED(result)) *effect = chosen;
  return result;
}

}  // namespace pelctl
