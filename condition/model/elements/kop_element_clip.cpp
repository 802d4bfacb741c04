// The clipboard and drag hooks of the LAD structural elements: the start
// element stands for the whole network (copy, cut, drag and a move that
// empties the network); the end of an open branch (open-branch or close
// element) is dragged inside the control to the place where the branch
// closes.
#include <memory>

#include "condition/model/com/zem_data_object.h"
#include "condition/model/commands/cmd_del_cnd.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/kop_links.h"
#include "condition/model/model_helpers.h"
#include "platform/com/activation.h"

namespace zem {

using tk::com::ComPtr;

namespace {
using detail::kEffectCopy;
using detail::kEffectMove;
constexpr LONG kEffectLink = 4;
using detail::kOriginDrop;

bool IsBranchEnd(const CElement* e) { return IsKopClose(e) || IsKopOpenBranch(e); }
bool IsStructureFormat(LONG format) {
  return format == ZemClipboardFormat(kZemFormatCondition) || format == ZemClipboardFormat(kZemFormatElement);
}
}  // namespace

ComPtr<IUnknown> CKopElement::CreateClone() {
  ComPtr<CKopElement> copy;
  if (FAILED(tk::com::CreateComObject(&copy, ElementId()))) return nullptr;
  copy->SetClone();
  copy->CopyFrom(*this);
  copy->cloneDragEffects = DragEffectsThis();
  return ComPtr<IUnknown>(copy->GetUnknown());
}

bool CKopElement::CanCopyThis() { return IsKopStart(this) && Condition(); }

HRESULT CKopElement::CopyThis(IDataObject** pp) {
  if (!CanCopyThis()) return E_FAIL;
  return Condition()->CopyCondition(pp);
}

bool CKopElement::CanCutThis() {
  CCondition* c = Condition();
  return IsKopStart(this) && c && c->GetWorkMode() == zemEdit && !c->IsStructureLocked();
}

HRESULT CKopElement::CutThis(IDataObject** pp) {
  if (!CanCutThis()) return E_FAIL;
  return Condition()->CutCondition(pp);
}

// Condition and element data only; condition XML is pasted at the other
// elements.
bool CKopElement::CanPasteHere(LONG format, const VARIANT& data, LONG insertMode) {
  return IsStructureFormat(format) && CElement::CanPasteHere(format, data, insertMode);
}

HRESULT CKopElement::PasteHere(LONG format, const VARIANT& data, LONG insertMode) {
  if (!IsStructureFormat(format)) return E_FAIL;
  return CElement::PasteHere(format, data, insertMode);
}

LONG CKopElement::DragEffectsThis() {
  if (IsKopStart(this)) return CanCopyThis() ? kEffectCopy | (CanCutThis() ? kEffectMove : 0) : 0;
  if (IsBranchEnd(this)) {
    CCondition* c = Condition();
    return left && !IsKopOpen(left) && c && !c->IsStructureLocked() ? kEffectLink : 0;
  }
  return 0;
}

LONG CKopElement::DropEffects() {
  if (IsKopStart(this) || IsKopOpen(this) || IsKopClose(this)) return kEffectCopy | kEffectMove | kEffectLink;
  if (IsKopOpenBranch(this)) return kEffectCopy | kEffectMove;
  return 0;
}

HRESULT CKopElement::DragDataThis(IDataObject** pp) {
  CCondition* c = Condition();
  HRESULT hr = E_FAIL;
  if (IsKopStart(this)) {
    hr = CopyThis(pp);
    if (SUCCEEDED(hr) && *pp && c) c->SetDraggedFlags(true);
  } else if (IsBranchEnd(this)) {
    ComPtr<IUnknown> cloneObject = CreateClone();
    CElement* clone = ElementOf(cloneObject.Get());
    if (!clone) return E_FAIL;
    hr = BuildOpenBranchDataObject(clone, pp);
    if (!*pp) clone->SetDeleted(true);
  }
  if (SUCCEEDED(hr) && *pp) {
    dragSource = true;
    if (c) c->SetDragInProgress(true);
  }
  return hr;
}

HRESULT CKopElement::DroppedHere(LONG effect, IConditionElement** /*ppElem*/) {
  CCondition* c = Condition();
  if (IsKopStart(this) && c) c->SetDraggedFlags(false);
  dragSource = false;
  if (c) c->SetDragInProgress(false);
  if (effect != 0 && (effect & DragEffectsThis()) == 0) return E_UNEXPECTED;
  if ((effect & kEffectMove) == 0 || !IsKopStart(this) || !c) return S_OK;
  // The network went elsewhere: its content goes here.
  ComPtr<CCondition> keepAlive(c);
  auto command = std::make_unique<CCmdDelCnd>(c, kOriginDrop);
  if (!command->CanExecute()) return S_FALSE;
  return c->ExecuteCommand(std::move(command)) ? S_OK : S_FALSE;
}

}  // namespace zem
