/*
 * Builds, clones, deletes and writes the elements of a LAD network: contacts, edges, midlines,
 * negations and coils as CSimpleObject, and the start, open, close and open-branch elements that
 * give the network its shape as CKopElement. InitFromType fills a simple object once from the type
 * catalogue, and CopyElementFrom fills a clone instead. Text begins at WriteKopText and runs along
 * the right links; close elements answer the element behind the parallel structure, and the open
 * element uses these answers to bracket and join its rows. XML comes in two halves, WriteXml and
 * WriteXmlEnd, which share lineInOpen_ so that feeding logic can be nested between them. Online
 * states pass from each element's input to its output, and a close element joins two rows.
 */
#include "condition/model/elements/kop_elements.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/com/com_guard.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/operand_checker.h"
#include "condition/model/model_helpers.h"
#include "condition/model/text/cond_text_writer.h"
#include "condition/model/text/string_options.h"
#include "condition/model/xml/xml_model_reader.h"
#include "condition/model/xml/xml_vocabulary.h"

namespace zem {

using tk::com::ComPtr;

namespace {

constexpr size_t kLineNameLimit = 10;

using detail::IsBase;
using detail::Op;
using detail::OptionsOf;

// An element whose text takes everything written before it as its input.
bool TakesInput(const CElement* e) {
  return IsBase(e, zemKOPNegationElement) || IsBase(e, zemFunctionElement);
}

// After a parallel structure, the series operator is due unless the next
// element takes it as its input or only ends a row (a close of an enclosing
// structure, or an open-branch element that writes nothing). The end of an
// open branch writes its mark, which continues the series.
bool SeriesAfterParallel(const CElement* e) {
  if (IsBase(e, zemKOPOpenBranchElement)) return e->up != nullptr;
  return !TakesInput(e) && !IsBase(e, zemKOPCloseElement);
}

// The series operator is due after `e` when its right neighbour continues
// the series.
bool SeriesDue(const CElement* e) {
  const CElement* r = e->right;
  if (!r) return false;
  switch (r->GetBaseType()) {
    case zemKOPCloseElement:
    case zemTargetElement:
    case zemKOPNegationElement:
    case zemFunctionElement:
      return false;
    case zemKOPOpenBranchElement:
      return r->up != nullptr;
    default:
      return true;
  }
}

// The international name is used only in English mnemonic mode and only when it is not empty;
// otherwise the ordinary name is taken, or an empty string when the parameter has none.
std::string ParamName(const CCondition* c, const ParamDescEntry& p) {
  if (c && c->GetMnemonicMode() == zemMnemonicEnglish && p.intName && !p.intName->empty()) return *p.intName;
  return p.name.value_or("");
}

// The limit counts bytes of the string and applies only to an element that already has a
// condition. A name of 14 bytes keeps its first 10; before the element joins a condition it stays
// whole.
std::string CutLineName(const CElement* e, std::string name) {
  if (e->Condition() && name.size() > kLineNameLimit) name.resize(kLineNameLimit);
  return name;
}

}  // namespace

std::string KopParamName(const CCondition* condition, const ParamDescEntry& param) {
  return ParamName(condition, param);
}

bool KopSeriesDue(const CElement* e) { return SeriesDue(e); }

// ---- CSimpleObject --------------------------------------------------------------

CSimpleObject::CSimpleObject(LONG elementId) : KopObject(elementId) {
  SetOperandChecker(MakeKopOperandChecker(this));
}

CSimpleObject::~CSimpleObject() {
  // Pins that clients still hold must not name an element that is gone.
  for (CKopConnect* pin : {connect1_.Get(), connect2_.Get()})
    if (pin) pin->SetRight(nullptr);
}

// Hands the instance over to the caller and leaves the element without one. The owner is cleared
// only while it is still this element, so an operand that has meanwhile gone to another element
// keeps its new owner.
ComPtr<COperand> CSimpleObject::ReleaseInstance() {
  ComPtr<COperand> op = std::move(instance_);
  instance_ = nullptr;
  if (op && op->GetOwnerElement() == this) op->SetOwner(nullptr);
  return op;
}

// Fills a fresh clone from `source`. The Has... tests go by the type of the source, so an operand
// its type does not use is not copied. The element becomes the owner of the cloned operator and
// instance; the in operands come along inside their cloned pins.
void CSimpleObject::CopyElementFrom(CSimpleObject& source) {
  CopyFrom(source);
  if (source.HasOperator() && source.operator_) {
    operator_ = source.operator_->CloneOperand();
    if (operator_) operator_->SetOwner(this);
  }
  if (source.HasInstance() && source.instance_) {
    instance_ = source.instance_->CloneOperand();
    if (instance_) instance_->SetOwner(this);
  }
  // Each in operand comes with a clone of the pin that holds it.
  const auto clonePin = [this](CKopConnect* pin, ComPtr<COperand>& operand, ComPtr<CKopConnect>& connect) {
    ComPtr<CKopConnect> copy = pin ? pin->ClonePin() : nullptr;
    // ClonePin answers null for an unwired pin without operand; operand and pin then both stay
    // empty, which keeps the two members in step.
    if (!copy) return;
    copy->SetRight(this);
    // The element and its pin must name the same operand object, so the operand is taken from the
    // cloned pin and not cloned a second time.
    operand = copy->Operand();
    connect = copy;
  };
  if (source.HasOperand1()) clonePin(source.connect1_.Get(), operand1_, connect1_);
  if (source.HasOperand2()) clonePin(source.connect2_.Get(), operand2_, connect2_);
  lineInName_ = source.lineInName_;
  lineOutName_ = source.lineOutName_;
  negationText_ = source.negationText_;
  // The clone counts as built, so a later InitFromType refuses it and cannot replace the copied
  // operands.
  initialised_ = true;
}

void CSimpleObject::JoinCondition(CCondition* condition) {
  SetCondition(condition);
  for (COperand* op : {operator_.Get(), instance_.Get(), operand1_.Get(), operand2_.Get()})
    if (op) op->SetCondition(condition);
  for (CKopConnect* pin : {connect1_.Get(), connect2_.Get()})
    if (pin) pin->JoinCondition(condition);
}

// Builds the operands, pins and line names from the catalogue entry. It works once per element: a
// second call, or an id the catalogue does not know, answers false before anything is changed.
bool CSimpleObject::InitFromType(LONG elementId) {
  auto& catalog = CObjectTypeCatalog::Get();
  catalog.EnsureLoaded();
  const ObjectDescEntry* desc = catalog.FindById(elementId);
  if (initialised_ || !desc) return false;
  SetElementId(elementId);
  initialised_ = true;
  CCondition* c = Condition();
  const ElementConstants base = desc->baseElemId;
  int inCount = 0;
  for (const ParamDescEntry& p : desc->params) {
    const std::string name = ParamName(c, p);
    // A negation has no operands; its identifier parameter only supplies the text, and its other
    // parameters are passed over.
    if (base == zemKOPNegationElement) {
      if (p.specifier == zemMetaIdentifier) negationText_ = name;
      continue;
    }
    switch (p.specifier) {
      case zemMetaLineOut:
        lineOutName_ = CutLineName(this, name);
        break;
      case zemMetaLineIn:
        lineInName_ = CutLineName(this, name);
        break;
      case zemMetaIdentifier:
      case zemMetaInstance: {
        ComPtr<COperand> op = COperand::Create(c);
        if (!op) return false;
        op->InitFromParamDesc(p, true, false);
        op->SetOwner(this);
        // The condition can lock the operator and instance of a coil against editing; in operands,
        // handled in the case below, are not affected.
        if (base == zemTargetElement && c && !c->EditableTargetFlag()) op->SetEditable(false);
        (p.specifier == zemMetaIdentifier ? operator_ : instance_) = op;
        break;
      }
      case zemMetaInParam: {
        // There is room for two in operands; a third or later in parameter is ignored.
        if (inCount >= 2) break;
        // Each in operand is held by a pin of its own.
        ComPtr<COperand> op = COperand::Create(c);
        ComPtr<CKopConnect> pin;
        if (!op || FAILED(tk::com::CreateComObject(&pin))) return false;
        pin->SetCondition(c);
        if (c) pin->SetID(c->NextNegativeID());
        op->InitFromParamDesc(p, false, false);
        pin->SetOperand(op.Get());
        pin->SetRight(this);
        // With false the pin stores the description but leaves the operand alone, because the
        // operand was initialised above. That is also why its formal name has to be set separately
        // on the next line.
        pin->SetParamDesc(p, false);
        op->SetFormalName(name);
        (inCount == 0 ? operand1_ : operand2_) = op;
        (inCount == 0 ? connect1_ : connect2_) = pin;
        ++inCount;
        break;
      }
      default:
        break;
    }
  }
  return true;
}

LONG CSimpleObject::DropEffects() {
  constexpr LONG kCopyMoveLink = 7;
  return kCopyMoveLink;
}

// Works once and only for true; false does not revive an element. Operands and pins are marked
// deleted before they are dropped, since clients may still hold them. A clone leaves the
// condition's registration alone unless it is a target. From then on HandOut and HandOutPin answer
// E_UNEXPECTED.
void CSimpleObject::SetDeleted(bool deleted) {
  if (!deleted || deleted_) return;
  // std::addressof: the smart pointer's own & would release it.
  for (auto* op : {std::addressof(operator_), std::addressof(instance_), std::addressof(operand1_),
                   std::addressof(operand2_)}) {
    if (*op) (*op)->SetDeleted(true);
    *op = nullptr;
  }
  for (auto* pin : {std::addressof(connect1_), std::addressof(connect2_)}) {
    if (*pin) (*pin)->SetDeleted(true);
    *pin = nullptr;
  }
  if (Condition() && (!clone_ || IsBase(this, zemTargetElement)))
    Condition()->UnregisterElement(Id(), Face());
  deleted_ = true;
  DetachLinks();
}

// The order of the checks decides the error: E_UNEXPECTED for a deleted element, E_POINTER for a
// null result pointer, E_FAIL when the operand is missing or the element's type has none. In the
// last case the result is already null. On success QueryInterface adds the reference the caller
// has to release.
HRESULT CSimpleObject::HandOut(const ComPtr<COperand>& op, bool has, IOperand** pVal) {
  if (deleted_) return E_UNEXPECTED;
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  if (!op || !has) return E_FAIL;
  return op->QueryInterface(IOperand::iid, reinterpret_cast<void**>(pVal));
}

HRESULT CSimpleObject::get_Operator(IOperand** p) {
  return Guarded(ISimpleObject::iid, [&] { return HandOut(operator_, HasOperator(), p); });
}
HRESULT CSimpleObject::get_Instance(IOperand** p) {
  return Guarded(ISimpleObject::iid, [&] { return HandOut(instance_, HasInstance(), p); });
}
HRESULT CSimpleObject::get_Operand1(IOperand** p) {
  return Guarded(ISimpleObject::iid, [&] { return HandOut(operand1_, HasOperand1(), p); });
}
HRESULT CSimpleObject::get_Operand2(IOperand** p) {
  return Guarded(ISimpleObject::iid, [&] { return HandOut(operand2_, HasOperand2(), p); });
}

HRESULT CSimpleObject::HandOutPin(CKopConnect* pin, bool has, IKopConnect** pp) {
  if (deleted_) return E_UNEXPECTED;
  if (!pp) return E_POINTER;
  *pp = nullptr;
  if (!pin || !has) return E_FAIL;
  return pin->QueryInterface(IKopConnect::iid, reinterpret_cast<void**>(pp));
}

HRESULT CSimpleObject::get_Connect1(IKopConnect** pp) {
  return Guarded(ISimpleObject::iid, [&] { return HandOutPin(connect1_.Get(), HasOperand1(), pp); });
}
HRESULT CSimpleObject::get_Connect2(IKopConnect** pp) {
  return Guarded(ISimpleObject::iid, [&] { return HandOutPin(connect2_.Get(), HasOperand2(), pp); });
}

// A contact in the second row of a parallel structure right behind the start has the lower open
// element on its left. The walk goes up to the top of that column, then left to the start element,
// and the answer is true. The guard bounds the number of nested columns.
bool CSimpleObject::IsFromPowerRail() const {
  // Through the open columns of nested parallel structures to the start.
  const CElement* l = left;
  for (int guard = 0; IsBase(l, zemKOPOpenElement) && guard < 100000; ++guard) {
    while (l->up) l = l->up;
    l = l->left;
  }
  return IsBase(l, zemKOPStartElement);
}

// Decides whether logic is to be nested in the element's LineIn. A target directly behind an open
// element counts as having a neighbour, unlike a midline or negation there, because its LineIn
// must stay open for the branch value that WriteXmlEnd may put in.
bool CSimpleObject::HasRealLeftNeighbour() const {
  if (IsBase(left, zemKOPStartElement)) return false;
  if (IsBase(this, zemTargetElement)) return true;
  return !IsBase(left, zemKOPOpenElement);
}

void CSimpleObject::SetOnlineStateSelf(LONG s) {
  CElement::SetOnlineStateSelf(s);
  // Pins that are not Boolean show the state of the element; Boolean pins are left as they are.
  for (CKopConnect* pin : {connect1_.Get(), connect2_.Get()})
    if (pin && !pin->IsBoolPin()) pin->SetOnlineStateSelf(s);
}

LONG CSimpleObject::UpdateOnlineState(LONG in) {
  if (!Condition() || Condition()->GetLanguage() != zemKOP) return CElement::UpdateOnlineState(in);
  // A contact combines its input with its own state. Negation swaps 1 and 2 and turns every other
  // state into 0. The output is 0 when either side is 0, 1 when both are 1, else 2: input 1 and
  // instance state 1 give 1, but on a negated contact the own state becomes 2 and so does the
  // output.
  if (GetBaseType() == zemKOPContactElement) {
    SetOnlineStateIn(in);
    LONG self = OnlineSelf();
    if (instance_) {
      self = instance_->UpdateOnlineState(in);
      if (IsNegatedContact()) self = self == 1 ? 2 : self == 2 ? 1 : 0;
    }
    SetOnlineStateSelf(self);
    SetOnlineStateOut(OnlineIn() == 0 || self == 0 ? 0 : OnlineIn() == 1 && self == 1 ? 1 : 2);
    return OnlineOut();
  }
  // The in operands are brought up to date for their own sake; their answers do not enter the
  // state that is passed on.
  for (const auto* op : {std::addressof(operand1_), std::addressof(operand2_)})
    if (*op) (*op)->UpdateOnlineState(in);
  return PropagateKopOnlineState(in);
}

CElement* CSimpleObject::WriteOwnText(std::string& out, CElement*& next) {
  const CStringOptions& o = OptionsOf(this);
  const bool oldForms = o.OldForms != 0;
  switch (GetBaseType()) {
    case zemKOPContactElement:
      if (IsNegatedContact()) out += Op(this, 0);
      if (instance_) instance_->WriteOperandText(out, o);
      break;
    case zemKOPEdgeElementPos:
    // In the new form an edge gives `EDGE ( op, in, inst) ` and a midline `MIDLINE ( op, inst ) `.
    // The blank before the bracket differs between the two. With the IDs option `@` and the id
    // follow the bracket, and the old form wraps the text in #"..."#.
    case zemMidlineElement: {
      const bool edge = GetBaseType() == zemKOPEdgeElementPos;
      if (oldForms) out += "#\"";
      out += edge ? "EDGE ( " : "MIDLINE ( ";
      out += OperatorText();
      out += ", ";
      if (edge) {
        if (operand1_) operand1_->WriteOperandText(out, o);
        out += ", ";
      }
      if (instance_) instance_->WriteOperandText(out, o);
      out += edge ? ")" : " )";
      if (oldForms) out += "\"#";
      out += o.IDs ? "@" + std::to_string(Id()) + " " : " ";
      break;
    }
    // The new form wraps everything written so far, so `A` becomes `NOT(A)`. For that reason
    // SeriesDue sets no operator in front of a negation. The old form just appends its mark.
    case zemKOPNegationElement:
      if (oldForms)
        out += "#\"NOT\"#";
      else
        out = "NOT(" + out + ")";
      break;
    case zemTargetElement: {
      // A coil writes itself only into an empty string. The start element first writes the last
      // element of the top row that way; when the same coil is reached again behind its logic, it
      // adds nothing.
      if (!out.empty()) return WriteRightText(next);
      if (ElementId() == zemTargetElementEMPTY) {
        if (IsBase(left, zemKOPStartElement)) out += "COIL()";
        return WriteRightText(next);
      }
      // An operand whose id is 0 counts as absent, just like a null one.
      const bool hasInstance = instance_ && instance_->Id() != 0;
      const bool hasOperand1 = operand1_ && operand1_->Id() != 0;
      const std::string op = OperatorText();
      // The old form, instance followed by the coil kind in brackets, has no place for an extra
      // operand, so a coil with operand 1 uses the COIL form even then.
      if (!oldForms || hasOperand1) {
        out += "COIL ( ";
        AppendCoilKindText(out, op);
        if (hasInstance) {
          out += ", ";
          instance_->WriteOperandText(out, o);
        }
        if (hasOperand1) {
          out += ", ";
          operand1_->WriteOperandText(out, o);
        }
        out += ")";
        if (o.IDs) out += "@" + std::to_string(Id()) + " ";
      } else {
        if (hasInstance)
          instance_->WriteOperandText(out, o);
        else if (Condition())
          out += Condition()->DefaultBinOpndText();
        if (!op.empty()) {
          out += "(";
          AppendCoilKindText(out, op);
          out += ")";
        }
      }
      out += " ";
      // In the new form a coil directly behind the start element has no logic to be joined to, so
      // the operator is left out; the old form writes it in either case.
      if (!(IsBase(left, zemKOPStartElement) && !oldForms)) out += Op(this, 4);
      return WriteRightText(next);
    }
    default:
      break;
  }
  if (SeriesDue(this)) out += Op(this, 1);
  return WriteRightText(next);
}

// Names, types and required marks are left out of core-only XML, except for dynamic elements,
// which keep them.
bool CSimpleObject::Described() const {
  return !(Condition() && Condition()->Options().XmlCoreOnly) || dynamic;
}

// WriteXml and WriteXmlEnd must both ask this, or the Assign element would be closed without
// having been opened, or the reverse.
bool CSimpleObject::SkipsXml() const {
  return ElementId() == zemTargetElementEMPTY &&
         (IsBase(left, zemFunctionElement) || IsBase(left, zemMidlineElement));
}

void CSimpleObject::WriteInstance(xml::XmlWriter& w) {
  if (!HasInstance() || !instance_) return;
  w.Start(xml::kInstance);
  if (Described()) {
    w.Attribute(xml::kType, instance_->DataType());
    if (!instance_->IsRequiredNow()) w.AttributeWord(xml::kIsRequired, xml::kNo);
  }
  w.EndStart();
  instance_->WriteXml(w);
  w.End(xml::kInstance);
}

// Does nothing without an operand; the pin may be null, and then only the id and host data are
// missing.
void CSimpleObject::WriteInParam(xml::XmlWriter& w, COperand* operand, const CKopConnect* pin) {
  if (!operand) return;
  w.Start(operand->Specifier() == zemMetaInOutParam ? xml::kInOutParam : xml::kInParam);
  if (Described()) {
    tk::com::Bstr name;
    operand->get_FormalName(&name);
    w.Attribute(xml::kName, tk::com::BstrToUtf8(name));
    w.Attribute(xml::kType, operand->DataType());
    if (!operand->IsRequiredNow()) w.AttributeWord(xml::kIsRequired, xml::kNo);
  }
  // The parameter element carries the id and host data of its pin.
  if (pin) pin->AddUidAndHostData(w);
  w.EndStart();
  operand->WriteXml(w);
  w.End(operand->Specifier() == zemMetaInOutParam ? xml::kInOutParam : xml::kInParam);
}

// Contacts and edges are finished here. A midline, negation or target writes only its opening
// half, and WriteXmlEnd must follow to close it after the feeding logic.
void CSimpleObject::WriteXml(xml::XmlWriter& w) {
  lineInOpen_ = false;
  const auto lineIn = [&](const std::string& name, bool open) {
    w.Start(xml::kLineIn);
    if (Described()) w.Attribute(xml::kName, name);
    // A LineIn without logic is closed at once as an empty element; otherwise it stays open, and
    // lineInOpen_ tells WriteXmlEnd to close it.
    w.EndStart(!open);
    lineInOpen_ = open;
  };
  switch (GetBaseType()) {
    case zemKOPContactElement:
      w.Start(xml::kContact);
      if (IsNegatedContact()) w.AttributeWord(xml::kIsNegated, xml::kYes);
      if (IsFromPowerRail()) w.AttributeWord(xml::kIsFromPowerRail, xml::kYes);
      AddUidAndHostData(w);
      w.EndStart();
      if (HasInstance() && instance_) instance_->WriteXml(w);
      w.End(xml::kContact);
      break;
    case zemKOPEdgeElementPos:
      w.Start(xml::kBoxContact);
      w.Attribute(xml::kName, OperatorText());
      AddUidAndHostData(w);
      w.EndStart();
      lineIn("", false);
      w.Start(xml::kLineOut);
      if (Described()) w.Attribute(xml::kName, lineOutName_);
      w.EndStart(true);
      WriteInstance(w);
      if (HasOperand1()) WriteInParam(w, operand1_.Get(), connect1_.Get());
      w.End(xml::kBoxContact);
      break;
    case zemMidlineElement:
      w.Start(xml::kMidline);
      w.Attribute(xml::kName, OperatorText());
      AddUidAndHostData(w);
      w.EndStart();
      lineIn(lineInName_, HasRealLeftNeighbour());
      break;
    case zemKOPNegationElement:
      w.Start(xml::kNot);
      AddUidAndHostData(w);
      w.EndStart();
      break;
    case zemTargetElement:
      if (SkipsXml()) return;
      w.Start(xml::kAssign);
      w.Attribute(xml::kName, ElementId() == zemTargetElementEMPTY ? std::string() : OperatorText());
      AddUidAndHostData(w);
      w.EndStart();
      lineIn(lineInName_, HasRealLeftNeighbour());
      break;
    default:
      break;
  }
}

void CSimpleObject::WriteXmlEnd(xml::XmlWriter& w) {
  switch (GetBaseType()) {
    case zemMidlineElement:
      if (lineInOpen_) w.End(xml::kLineIn);
      w.Start(xml::kLineOut);
      if (Described()) w.Attribute(xml::kName, lineOutName_);
      w.EndStart(true);
      WriteInstance(w);
      w.End(xml::kMidline);
      break;
    case zemKOPNegationElement:
      w.End(xml::kNot);
      break;
    case zemTargetElement:
      if (SkipsXml()) return;
      if (lineInOpen_) {
        // A coil below a branch point takes the branch point's value.
        if (IsBase(left, zemKOPOpenElement) && left->up) {
          w.Start(xml::kBranchValue);
          w.AttributeNumber(xml::kBPRef, branchPointRef_);
          w.EndStart(true);
        }
        w.End(xml::kLineIn);
      }
      if (ElementId() == zemTargetElementEMPTY) {
        w.Start(xml::kOpenAssign);
        w.EndStart(true);
      } else {
        WriteInstance(w);
        if (HasOperand1()) WriteInParam(w, operand1_.Get(), connect1_.Get());
      }
      w.End(xml::kAssign);
      break;
    default:
      break;
  }
  lineInOpen_ = false;
}

LONG CSimpleObject::GetXmlBranchCount() {
  switch (GetBaseType()) {
    case zemMidlineElement:
    case zemKOPNegationElement:
    case zemTargetElement:
      return HasRealLeftNeighbour() ? 1 : 0;
    default:
      return 0;
  }
}

bool CSimpleObject::WriteXmlBranchEnd(LONG index, xml::XmlWriter&) {
  switch (GetBaseType()) {
    case zemMidlineElement:
    case zemKOPNegationElement:
    case zemTargetElement:
      // With a real left neighbour only branch 0 is accepted, matching the count of 1 above;
      // without one the answer is true for any index.
      return !(HasRealLeftNeighbour() && index != 0);
    default:
      return false;
  }
}

// ---- CKopElement ----------------------------------------------------------------

void CKopElement::SetDeleted(bool deleted) {
  if (!deleted || deleted_) return;
  deleted_ = true;
  DetachLinks();
}

LONG CKopElement::UpdateOnlineState(LONG in) {
  switch (GetBaseType()) {
    case zemKOPStartElement:
    case zemKOPOpenElement:
      SetOnlineStateIn(in);
      CElement::SetOnlineStateSelf(in);
      SetOnlineStateOut(in);
      return OnlineOut();
    // Joins the row ending here with the one below, whose output must already be up to date.
    // Either side at 1 gives 1; failing that, either side at 0 gives 0; else 2. So 2 and 1 give 1,
    // while 2 and 0 give 0. Without a lower row the input passes through unchanged.
    case zemKOPCloseElement: {
      SetOnlineStateIn(in);
      const LONG second = down ? down->OnlineOut() : OnlineIn();
      CElement::SetOnlineStateSelf(down ? second : 0);
      const LONG a = OnlineIn();
      SetOnlineStateOut(a == 1 || second == 1 ? 1 : a == 0 || second == 0 ? 0 : 2);
      return OnlineOut();
    }
    default:
      ResetOnlineState();
      return 0;
  }
}

// Only the lowest element of the column answers, with the right neighbour of the topmost one,
// which is where the network goes on. Null means that rows below are still to be written.
CElement* CKopElement::CloseAnswer() {
  if (down) return nullptr;
  CElement* top = this;
  while (top->up) top = top->up;
  return top->right;
}

namespace {
bool Reaches(CElement* from, CElement* target) {
  for (CElement* e = from; e; e = e->right)
    if (e == target) return true;
  return false;
}
// True when no structural element from `open` downwards is still waiting to be written.
bool ColumnWritten(CElement* open) {
  for (CElement* e = open; e; e = e->down)
    if (auto* k = dynamic_cast<CKopElement*>(e); k && !k->written) return false;
  return true;
}
}  // namespace

CElement* CKopElement::WriteOwnText(std::string& out, CElement*& next) {
  switch (GetBaseType()) {
    case zemKOPStartElement: {
      // The last element of the top row goes first, so that a coil stands ahead of the logic that
      // drives it.
      CElement* last = this;
      while (last->right) last = last->right;
      if (last != this) last->WriteText(out);
      std::string second;
      CElement* answer = right ? right->WriteText(second) : nullptr;
      // In a network of only a start and a coil, the coil is both the last element and the right
      // neighbour and is written twice with equal text; one copy is dropped.
      if (!(out.size() && second.size() && second == out)) out += second;
      return answer;
    }
    case zemKOPCloseElement:
      return CloseAnswer();
    case zemKOPOpenBranchElement:
      if (up) out += "#1# ";
      return CloseAnswer();
    case zemKOPOpenElement:
      break;
    default:
      return WriteRightText(next);
  }
  // An open element: the rows of its parallel structure.
  written = true;
  // The flags of the lower rows are left over from an earlier run and must be reset, or those rows
  // would be skipped.
  for (CElement* e = down; e; e = e->down)
    if (auto* k = dynamic_cast<CKopElement*>(e)) k->written = false;
  // `a` holds the rows gathered since the last join, `b` the finished text before them. `n` is the
  // element where writing continues, `l` the next lower row to look at.
  std::string a, b;
  CElement* n = right ? right->WriteText(a) : nullptr;
  CElement* l = down;
  const std::string series = Op(this, 1);
  const std::string parallel = Op(this, 2);
  for (;;) {
    bool nextLower = false;
    if (!n) {
      if (!l) break;
      nextLower = true;
    } else if (IsBase(n, zemTargetElement)) {
      // The structure leads straight to a coil, which has nothing to add here, so only the
      // remaining rows matter.
      n = nullptr;
      nextLower = true;
    } else if (!Reaches(right, n)) {
      // The answer is not on this row, so it belongs to an enclosing or upper open element; the
      // text goes back to that caller together with the answer.
      b += a;
      if (down && !up && !b.empty())
        out += "(" + b + ")";
      else
        out += b;
      return n;
    } else if (ColumnWritten(this)) {
      // All rows are joined. With rows A and B before C, `b` becomes A, parallel operator, B; it
      // is bracketed, the series operator follows, and C continues in `out`. The brackets are
      // spared when a negation or function takes the whole text as its input.
      b += a;
      if (!out.empty() || !TakesInput(n))
        out += "(" + b + ")";
      else
        out += b;
      if (SeriesAfterParallel(n)) out += series;
      a.clear();
      b.clear();
      n = n->WriteText(out);
    } else {
      // Some rows join before the rest of the column. If A and B meet before C and D runs parallel
      // to all of them, the first two are bracketed and C is added to `b`; D follows as a lower
      // row in a later pass.
      if (!TakesInput(n)) b = "(" + b;
      b += a;
      if (!TakesInput(n)) b += ")";
      if (SeriesAfterParallel(n)) b += series;
      a.clear();
      n = n->WriteText(b);
    }
    if (nextLower) {
      if (!l) continue;
      auto* lk = dynamic_cast<CKopElement*>(l);
      // A lower open element writes the rows below itself too, so with three rows the third may
      // already be done when the loop gets to it; the flag keeps it from appearing twice.
      if (lk && !lk->written) {
        std::string t;
        n = l->WriteText(t);
        a += parallel + t;
      }
      l = l->down;
    }
  }
  b += a;
  // Directly behind the start nothing precedes the rows, so they need no brackets; behind another
  // element the brackets keep the parallel rows together.
  if (left && !IsBase(left, zemKOPStartElement) && !b.empty())
    out += "(" + b + ")";
  else
    out += b;
  return nullptr;
}

void CKopElement::WriteXml(xml::XmlWriter& w) {
  if (GetBaseType() != zemKOPOpenBranchElement) return;
  w.Start(xml::kOpenBranch);
  w.EndStart(true);
}

// ---- network writers ------------------------------------------------------------

std::string WriteKopText(CElement* start) {
  std::string out;
  if (start) start->WriteText(out);
  return out;
}

}  // namespace zem
