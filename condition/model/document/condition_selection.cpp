// Clipboard and drag operations of the condition for a selection of its
// elements: a copy of the selection is a clone of the whole condition from
// which everything that is not selected (and not needed to keep the
// selected part a network) has been removed.

#include <algorithm>
#include <memory>
#include <vector>

#include "condition/model/com/zem_data_object.h"
#include "condition/model/commands/cmd_insert.h"
#include "condition/model/document/condition.h"
#include "condition/model/document/sub_condition.h"
#include "condition/model/elements/element.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/kop_links.h"
#include "condition/model/elements/operand.h"
#include "condition/model/model_helpers.h"
#include "condition/model/xml/fup_xml_reader.h"
#include "condition/model/xml/xml_model_reader.h"
#include "platform/com/errorinfo.h"
#include "platform/com/safearray.h"

namespace zem {

using tk::com::ComPtr;

namespace {
constexpr LONG kSelectionCut = 1;
constexpr LONG kSelectionDelete = 0;
using detail::kEffectCopy;
using detail::kEffectMove;

bool Contains(const std::vector<CElement*>& set, const CElement* e) {
  return std::find(set.begin(), set.end(), e) != set.end();
}
void AddOnce(std::vector<CElement*>* set, CElement* e) {
  if (e && !Contains(*set, e)) set->push_back(e);
}
bool IsPinType(LONG base) { return base == zemFUPConnectElement || base == zemKOPConnectElement; }

// The box a pin serves (LAD or FBD); null for anything else.
CElement* BoxOfPin(CElement* pin) {
  const LONG base = BaseTypeOf(pin);
  if (base == zemKOPConnectElement) return PinBox(pin);
  if (base == zemFUPConnectElement) {
    auto* connect = dynamic_cast<CFupConnect*>(pin);
    return connect ? connect->OwnerBox() : nullptr;
  }
  return nullptr;
}

// Boxes whose output may feed an input other than the first of the box
// above them.
bool IsClimbingFupBox(LONG base) {
  return base == zemFUPAndElement || base == 13 || base == 14 || base == 19 || base == 20;
}

// FBD: a selected box of the copy that feeds an input other than the first
// of an unselected box above it would be lost with that box (removing a box
// keeps its first input only). The boxes above are noted and their inputs
// rearranged so that the path to the selected boxes runs through first
// inputs.
class FupLineAdjustment {
 public:
  FupLineAdjustment(const std::vector<CElement*>& selected, std::vector<CElement*>* removal, size_t bound)
      : selected_(selected), removal_(removal), bound_(bound) {}

  void Run() {
    for (CElement* e : selected_)
      if (IsClimbingFupBox(BaseTypeOf(e))) Climb(dynamic_cast<CFupBoxImpl*>(e));
    for (CFupBoxImpl* box : noted_) Adjust(box);
  }

 private:
  void Climb(CFupBoxImpl* box) {
    for (size_t steps = 0; box && steps < bound_; ++steps) {
      CFupConnect* out = box->OutputPin();
      CFupBoxImpl* next = out ? out->OwnerBox() : nullptr;
      if (!next || IsNoted(next) || Contains(selected_, next)) return;
      if (next->Input(1) != out) noted_.push_back(next);
      box = next;
    }
  }

  bool IsNoted(const CFupBoxImpl* box) const {
    return std::find(noted_.begin(), noted_.end(), box) != noted_.end();
  }

  // The element is selected, or the logic behind it holds a selected element.
  bool LeadsToSelected(CElement* e, size_t depth) const {
    if (!e || depth > bound_) return false;
    if (Contains(selected_, e)) return true;
    const LONG base = BaseTypeOf(e);
    if (base == zemFUPConnectElement) {
      auto* pin = dynamic_cast<CFupConnect*>(e);
      return pin && LeadsToSelected(pin->SourceBox(), depth + 1);
    }
    if (base != zemFUPAndElement && base != zemTargetElement && base != zemFunctionElement &&
        base != zemMidlineElement)
      return false;
    auto* box = dynamic_cast<CFupBoxImpl*>(e);
    CFupConnections* inputs = box ? box->Inputs() : nullptr;
    for (LONG i = 0; inputs && i < inputs->GetCount(); ++i) {
      CFupConnect* in = inputs->At(i);
      if (in && in->SourceBox() && LeadsToSelected(in->SourceBox(), depth + 1)) return true;
    }
    return false;
  }

  // L (the first input) takes K's source box; K takes what L held.
  static void MoveToFirstInput(CFupConnect* l, CFupConnect* k) {
    if (l == k) return;
    CFupBoxImpl* fromK = k->SourceBox();
    if (CFupBoxImpl* fromL = l->SourceBox()) {
      l->SetSourceBox(nullptr);
      k->SetSourceBox(nullptr);
      k->SetSourceBox(fromL);
    } else {
      const bool rail = l->fromPowerRail;
      ComPtr<COperand> operand = l->TakeOperand();
      k->SetSourceBox(nullptr);
      k->AssignOperand(operand.Get(), false, false);
      k->fromPowerRail = rail;
    }
    l->SetSourceBox(fromK);
  }

  void Adjust(CFupBoxImpl* box) {
    CFupConnections* inputs = box->Inputs();
    CFupConnect* l = box->Input(1);
    if (!inputs || !l) return;
    std::vector<CFupConnect*> fed;
    for (LONG i = 0; i < inputs->GetCount(); ++i)
      if (CFupConnect* in = inputs->At(i); in && in->SourceBox()) fed.push_back(in);
    if (fed.size() == 1) {
      MoveToFirstInput(l, fed.front());
      return;
    }
    std::vector<CFupConnect*> kept;
    for (LONG i = 0; i < inputs->GetCount(); ++i) {
      CFupConnect* in = inputs->At(i);
      if (!in) continue;
      CFupBoxImpl* from = in->SourceBox();
      if ((from && IsNoted(from)) || LeadsToSelected(in, 0)) {
        kept.push_back(in);
      } else if (BaseTypeOf(box) == zemFUPAndElement) {
        AddOnce(removal_, in);
      }
    }
    if (kept.size() == 1) {
      CFupConnect* k = kept.front();
      const bool virtualLine = k->virtualLineIn;
      MoveToFirstInput(l, k);
      l->virtualLineIn = virtualLine;
      return;
    }
    // The box stays in the copy as it is.
    removal_->erase(std::remove(removal_->begin(), removal_->end(), box), removal_->end());
  }

  const std::vector<CElement*>& selected_;
  std::vector<CElement*>* removal_;
  size_t bound_;
  std::vector<CFupBoxImpl*> noted_;  // in the order of noting
};

// The box set of a drag of FBD boxes, in collection order; the walk ends
// after `bound` steps (a crafted network cannot make it loop).
void CollectFupBoxSet(CElement* e, std::vector<CElement*>* set, size_t* budget) {
  if (!e || *budget == 0 || Contains(*set, e)) return;
  --*budget;
  const LONG base = BaseTypeOf(e);
  if (base == zemFUPConnectElement) {
    auto* pin = dynamic_cast<CFupConnect*>(e);
    if (pin) CollectFupBoxSet(pin->SourceBox(), set, budget);
    AddOnce(set, e);
  } else if (base == zemFUPAndElement || base == zemTargetElement || base == 19 || base == 20) {
    auto* box = dynamic_cast<CFupBoxImpl*>(e);
    if (!box) return;
    AddOnce(set, e);
    CFupConnections* inputs = box->Inputs();
    for (LONG i = 0; inputs && i < inputs->GetCount(); ++i) {
      CFupConnect* pin = inputs->At(i);
      if (!pin) continue;
      AddOnce(set, pin);
      CollectFupBoxSet(pin->SourceBox(), set, budget);
    }
  } else if (base == 13 || base == 14) {
    AddOnce(set, e);
  }
}
}  // namespace

HRESULT CCondition::SelectionCanCopy(const VARIANT& selection, std::vector<CElement*>* set) {
  if (HRESULT hr = CollectElements(selection, true, set); FAILED(hr)) return hr;
  const bool any =
      std::any_of(set->begin(), set->end(), [](CElement* e) { return !IsPinType(BaseTypeOf(e)); });
  return any ? S_OK : S_FALSE;
}

HRESULT CCondition::SelectionCanCut(const VARIANT& selection, VARIANT_BOOL* pb) {
  *pb = VARIANT_FALSE;
  if (IsStructureLocked()) return S_FALSE;
  std::vector<CElement*> set;
  const HRESULT hr = SelectionCanCopy(selection, &set);
  if (hr != S_OK) return hr;
  if (!CanRemoveElements(set)) return S_FALSE;
  *pb = VARIANT_TRUE;
  return S_OK;
}

HRESULT CCondition::SelectionCopy(const VARIANT& selection, IDataObject** pp, bool markDragged) {
  std::vector<CElement*> set;
  const HRESULT can = SelectionCanCopy(selection, &set);
  if (can != S_OK) return can;
  const HRESULT hr = CopySelection(set, pp);
  if (hr == S_OK && markDragged) {
    MarkDragged(selection, true);
    dragInProgress_ = true;
  }
  return hr;
}

HRESULT CCondition::SelectionCut(VARIANT* selection, IDataObject** pp) {
  if (IsStructureLocked()) return S_FALSE;
  std::vector<CElement*> set;
  HRESULT hr = SelectionCanCopy(*selection, &set);
  if (hr != S_OK) return hr;
  ComPtr<IDataObject> data;
  hr = CopySelection(set, &data);
  if (hr != S_OK || !data) return FAILED(hr) ? hr : E_FAIL;
  ComPtr<CCondition> keepAlive(this);
  std::unique_ptr<CCmdZem> command = CreateRemoveCommand(set, kSelectionCut);
  // The copy is given back when the selection cannot go.
  if (!command || !command->CanExecute() || !ExecuteCommand(std::move(command))) return S_FALSE;
  VariantClear(selection);
  if (IConditionElement* current = currentElement_.Get()) {
    selection->vt = VT_UNKNOWN;
    selection->punkVal = current;
    current->AddRef();
  }
  *pp = data.Detach();
  return S_OK;
}

HRESULT CCondition::SelectionDragEffects(const VARIANT& selection, LONG* p) {
  *p = 0;
  std::vector<CElement*> set;
  const HRESULT can = SelectionCanCopy(selection, &set);
  if (FAILED(can)) return can;
  if (can != S_OK) return S_FALSE;
  *p = kEffectCopy;
  VARIANT_BOOL removable = VARIANT_FALSE;
  if (SUCCEEDED(CanRemoveMany(selection, &removable)) && removable) *p |= kEffectMove;
  return S_OK;
}

HRESULT CCondition::SelectionDropped(LONG effect, const VARIANT& selection, IConditionElement** ppElem) {
  dragInProgress_ = false;
  if (HRESULT hr = MarkDragged(selection, false); FAILED(hr)) return hr;
  LONG allowed = 0;
  SelectionDragEffects(selection, &allowed);
  if (effect != 0 && (effect & allowed) == 0) return E_UNEXPECTED;
  if ((effect & kEffectMove) == 0) return S_OK;
  // The copy went elsewhere: the selection leaves this network.
  ComPtr<CCondition> keepAlive(this);
  return RemoveManyEx(selection, ppElem);
}

HRESULT CCondition::CopySelection(const std::vector<CElement*>& selected, IDataObject** pp) {
  *pp = nullptr;
  ComPtr<CCondition> clone = CreateClone();
  if (!clone) return E_FAIL;
  const CCondElemIterator mine(this);
  const CCondElemIterator theirs(clone.Get());
  // Both networks come from the same XML: the n-th element of the one is
  // the n-th of the other. Anything else is a network that did not read
  // back and cannot be copied.
  if (!mine.Valid() || !theirs.Valid() || mine.Count() != theirs.Count()) return E_FAIL;

  bool hasStart = false, hasTarget = false, hasOpenBranch = false;
  for (CElement* e : selected) {
    const LONG base = BaseTypeOf(e);
    hasStart = hasStart || base == zemKOPStartElement;
    hasTarget = hasTarget || base == zemTargetElement;
    hasOpenBranch = hasOpenBranch || base == zemKOPOpenBranchElement;
  }
  clone->SetCloneParts(hasStart, hasTarget);

  std::vector<CElement*> cloneSelected;
  std::vector<CElement*> removal;
  for (size_t i = 0; i < mine.Count(); ++i) {
    CElement* e = mine.Elements()[i];
    CElement* c = theirs.Elements()[i];
    if (Contains(selected, e)) {
      cloneSelected.push_back(c);
      continue;
    }
    const LONG base = BaseTypeOf(c);
    if (base == zemOperandElement) {
      CElement* owner = e->GetOwnerElement();
      CElement* cloneOwner = c->GetOwnerElement();
      if (!owner || owner == e || !cloneOwner || cloneOwner == c || Contains(selected, owner)) continue;
      if (!IsPinType(BaseTypeOf(cloneOwner))) {
        AddOnce(&removal, cloneOwner);
      } else if (!Contains(selected, BoxOfPin(owner))) {
        AddOnce(&removal, BoxOfPin(cloneOwner));
      }
    } else if (base == zemKOPNegationElement) {
      AddOnce(&removal, c);
    } else if (base == zemKOPOpenBranchElement) {
      if (!hasOpenBranch) c->SetElementId(zemKOPCloseElement);
    } else if (IsPinType(base)) {
      if (!Contains(selected, BoxOfPin(e))) AddOnce(&removal, BoxOfPin(c));
    }
  }

  if (language_ == zemFUP) FupLineAdjustment(cloneSelected, &removal, theirs.Count() + 1).Run();

  if (!removal.empty()) {
    std::unique_ptr<CCmdZem> command = clone->CreateRemoveCommand(std::move(removal), kSelectionDelete);
    // The clone takes this one edit of its own: it is nobody's yet, fires
    // to no one and keeps no undo step of it.
    clone->clone_ = false;
    if (command && command->CanExecute()) clone->ExecuteCommand(std::move(command));
    clone->clone_ = true;
    if (clone->undoManager_) clone->undoManager_->SetReleased(true);
    clone->undoManager_ = nullptr;
  }
  for (CElement* e : CCondElemIterator(clone.Get())) e->SetClone();
  return BuildConditionDataObject(clone.Get(), pp);
}

namespace {
std::vector<CElement*> FupBoxSet(CElement* from, CCondition* c) {
  std::vector<CElement*> set;
  size_t budget = CCondElemIterator(c).Count() + 1;
  CollectFupBoxSet(from, &set, &budget);
  return set;
}
}  // namespace

HRESULT CCondition::CopyFupBoxes(CElement* from, IDataObject** pp, bool mark) {
  *pp = nullptr;
  const std::vector<CElement*> set = FupBoxSet(from, this);
  if (set.empty()) return S_FALSE;
  const HRESULT hr = CopySelection(set, pp);
  if (hr == S_OK && mark) {
    for (CElement* e : set) e->dragSource = true;
  }
  return hr;
}

bool CCondition::CanCutFupBoxes(CElement* from) {
  const std::vector<CElement*> set = FupBoxSet(from, this);
  return !set.empty() && workMode_ == zemEdit && !IsStructureLocked() && CanRemoveElements(set);
}

HRESULT CCondition::CutFupBoxes(CElement* from, IDataObject** pp) {
  *pp = nullptr;
  if (!CanCutFupBoxes(from)) return E_FAIL;
  ComPtr<IDataObject> data;
  HRESULT hr = CopyFupBoxes(from, &data, false);
  if (hr != S_OK || !data) return FAILED(hr) ? hr : E_FAIL;
  ComPtr<CCondition> keepAlive(this);
  std::unique_ptr<CCmdZem> command = CreateRemoveCommand(FupBoxSet(from, this), kSelectionCut);
  if (!command || !command->CanExecute() || !ExecuteCommand(std::move(command))) return S_FALSE;
  *pp = data.Detach();
  return S_OK;
}

void CCondition::SetFupBoxesDragged(CElement* from, bool flag) {
  for (CElement* e : FupBoxSet(from, this)) e->dragSource = flag;
}

HRESULT CCondition::DroppedFupBoxes(CElement* from, LONG origin) {
  const std::vector<CElement*> set = FupBoxSet(from, this);
  for (CElement* e : set) e->dragSource = false;
  if (set.empty()) return S_FALSE;
  ComPtr<CCondition> keepAlive(this);
  std::unique_ptr<CCmdZem> command = CreateRemoveCommand(set, origin);
  if (!command || !command->CanExecute()) return S_FALSE;
  return ExecuteCommand(std::move(command)) ? S_OK : S_FALSE;
}

// ---- operations the elements' clipboard code calls ---------------------------------

HRESULT CCondition::CopyCondition(IDataObject** pp) {
  *pp = nullptr;
  ComPtr<CCondition> clone = CreateClone();
  if (!clone) return E_FAIL;
  clone->SetCloneParts(true, true);
  for (CElement* e : CCondElemIterator(clone.Get())) e->SetClone();
  return BuildConditionDataObject(clone.Get(), pp);
}

namespace {
std::string TextOf(const COperand* operand) { return operand ? operand->Text() : std::string(); }

// The condition's present target as the XML readers keep it: in LAD the
// rightmost element of the main row, in FBD the start box; none when that
// is no target.
bool PresentTarget(CCondition* c, CCondition::XmlTargetContext* out) {
  CElement* target = c->StartElementPart();
  if (c->GetLanguage() == zemKOP) target = RowLast(target);
  if (!target || target->GetBaseType() != zemTargetElement) return false;
  out->elementType = target->ElementId();
  if (auto* coil = dynamic_cast<CSimpleObject*>(target)) {
    out->instanceText = TextOf(coil->InstanceOperand());
    out->operatorText = TextOf(coil->OperatorOperand());
    out->operandText = TextOf(coil->Operand1());
    return true;
  }
  if (auto* box = dynamic_cast<CFupBoxImpl*>(target)) {
    out->instanceText = TextOf(box->InstanceOperand());
    out->operatorText = TextOf(box->OperatorOperand());
    CFupConnections* inputs = box->Inputs();
    if (inputs && inputs->GetCount() > 1 && inputs->At(1))
      out->operandText = TextOf(inputs->At(1)->Operand());
    return true;
  }
  return false;
}
}  // namespace

HRESULT CCondition::ParseForPaste(LONG options, const std::string& xml, DetachedNetwork* out) {
  *out = DetachedNetwork{};
  if (xml.empty() || (language_ != zemKOP && language_ != zemFUP)) return E_FAIL;
  // Where the user does not edit targets, the pasted network keeps the
  // condition's target.
  const bool keepTarget = !EditableTargetFlag() || NoExplicitTargetFlag();
  const bool hadContext = GetXmlTargetContext() != nullptr;
  XmlTargetContext target;
  const bool setContext = keepTarget && !hadContext && PresentTarget(this, &target);
  if (setContext) SetXmlTargetContext(target);
  CStringOptions parseOptions = options_;
  parseOptions.Set(options);
  XmlReadResult read;
  XmlReadProblem problem;
  const HRESULT hr = language_ == zemFUP ? ReadFupXml(this, xml, parseOptions, false, &read, &problem)
                                         : ReadKopXml(this, xml, parseOptions, false, &read, &problem);
  if (setContext) ClearXmlTargetContext();
  if (FAILED(hr) || !read.start) {
    out->elements = std::move(read.elements);
    out->start = read.start;
    out->Discard();
    return E_FAIL;
  }
  out->elements = std::move(read.elements);
  out->start = read.start;
  return S_OK;
}

void CCondition::SetDraggedFlags(bool flag) {
  for (CElement* e : CCondElemIterator(this)) e->dragSource = flag;
}

HRESULT CCondition::MarkDragged(const VARIANT& selection, bool flag) {
  const auto fail = [](const char* text) {
    return tk::com::ReportError(CLSID_Condition3, text, ICondition3::iid, E_INVALIDARG);
  };
  if (selection.vt != (VT_ARRAY | VT_UNKNOWN)) return fail("Invalid parameter type!");
  SAFEARRAY* array = selection.parray;
  if (!array) return fail("Cannot access array!");
  if (SafeArrayGetDim(array) != 1) return fail("Array has more than one dimension!");
  LONG lower = 0, upper = -1;
  void* data = nullptr;
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)) ||
      FAILED(SafeArrayAccessData(array, &data)))
    return fail("Cannot access array data!");
  const CCondElemIterator members(this);
  for (LONG i = 0; i < upper - lower + 1; ++i)
    if (CElement* e = members.Find(static_cast<IUnknown**>(data)[i])) e->dragSource = flag;
  SafeArrayUnaccessData(array);
  return S_OK;
}

}  // namespace zem
