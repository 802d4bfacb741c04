// LAD elements: the operand-carrying elements of a series chain (contacts,
// edges, midlines, negations, targets) and the structural elements (start,
// open, close, open branch); the condition text and XML of a LAD network.
#pragma once

#include <string>

#include "condition/model/com/com_guard.h"
#include "condition/model/elements/element.h"
#include "condition/model/elements/operand.h"

namespace zem {

// The LAD navigator over the element's links.
template <class... Extra>
class KopObject : public ElementObject<IKopNavigator, Extra...> {
 public:
  explicit KopObject(LONG elementId) : ElementObject<IKopNavigator, Extra...>(elementId) {}

  HRESULT GetLeft(IKopNavigator** pp) override {
    return Guarded(IKopNavigator::iid, [&] { return Hand(this->left, pp); });
  }
  HRESULT GetRight(IKopNavigator** pp) override {
    return Guarded(IKopNavigator::iid, [&] { return Hand(this->right, pp); });
  }
  HRESULT GetUp(IKopNavigator** pp) override {
    return Guarded(IKopNavigator::iid, [&] { return Hand(this->up, pp); });
  }
  HRESULT GetDown(IKopNavigator** pp) override {
    return Guarded(IKopNavigator::iid, [&] { return Hand(this->down, pp); });
  }
  HRESULT GetLeftmost(IKopNavigator** pp) override {
    return Guarded(IKopNavigator::iid, [&] { return Most(&CElement::left, pp); });
  }
  HRESULT GetRightmost(IKopNavigator** pp) override {
    return Guarded(IKopNavigator::iid, [&] { return Most(&CElement::right, pp); });
  }
  HRESULT GetUpmost(IKopNavigator** pp) override {
    return Guarded(IKopNavigator::iid, [&] { return Most(&CElement::up, pp); });
  }
  HRESULT GetDownmost(IKopNavigator** pp) override {
    return Guarded(IKopNavigator::iid, [&] { return Most(&CElement::down, pp); });
  }
  HRESULT HasLeft(VARIANT_BOOL* p) override {
    return Guarded(IKopNavigator::iid, [&] { return Has(this->left, p); });
  }
  HRESULT HasRight(VARIANT_BOOL* p) override {
    return Guarded(IKopNavigator::iid, [&] { return Has(this->right, p); });
  }
  HRESULT HasUp(VARIANT_BOOL* p) override {
    return Guarded(IKopNavigator::iid, [&] { return Has(this->up, p); });
  }
  HRESULT HasDown(VARIANT_BOOL* p) override {
    return Guarded(IKopNavigator::iid, [&] { return Has(this->down, p); });
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return Guarded(ISupportErrorInfo::iid, [&]() -> HRESULT {
      return riid == IKopNavigator::iid || riid == IConditionElement::iid ? S_OK : S_FALSE;
    });
  }

 private:
  HRESULT Hand(CElement* e, IKopNavigator** pp) {
    if (this->IsDeleted()) return E_UNEXPECTED;
    if (!pp) return E_POINTER;
    *pp = nullptr;
    if (!e) return S_FALSE;
    return e->Unknown()->QueryInterface(IKopNavigator::iid, reinterpret_cast<void**>(pp));
  }
  HRESULT Most(CElement* CElement::*link, IKopNavigator** pp) {
    if (this->IsDeleted()) return E_UNEXPECTED;
    if (!pp) return E_POINTER;
    CElement* e = this;
    while (e->*link) e = e->*link;
    return e->Unknown()->QueryInterface(IKopNavigator::iid, reinterpret_cast<void**>(pp));
  }
  HRESULT Has(CElement* e, VARIANT_BOOL* p) {
    if (this->IsDeleted()) return E_UNEXPECTED;
    if (!p) return E_POINTER;
    *p = e ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
};

class CKopConnect;

// Contacts, edges, midlines, negations and targets; the kind follows the
// base type of the element id. The comparator (kop_box.h) derives from it.
class CSimpleObject : public KopObject<ISimpleObject> {
 public:
  explicit CSimpleObject(LONG elementId);
  ~CSimpleObject() override;
  CSimpleObject* AsSimpleObject() override { return this; }

  // Builds the operands from the element id's parameters; false when the
  // catalogue does not know the id or the element is built already.
  bool InitFromType(LONG elementId);

  HRESULT get_Operator(IOperand** pVal) override;
  HRESULT get_Instance(IOperand** pVal) override;
  HRESULT get_Operand1(IOperand** pVal) override;
  HRESULT get_Operand2(IOperand** pVal) override;
  HRESULT get_Connect1(IKopConnect** ppConn) override;
  HRESULT get_Connect2(IKopConnect** ppConn) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return Guarded(ISupportErrorInfo::iid, [&]() -> HRESULT {
      return riid == ISimpleObject::iid || riid == IKopNavigator::iid || riid == IConditionElement::iid
                 ? S_OK
                 : S_FALSE;
    });
  }

  void SetDeleted(bool deleted) override;
  // Condition data dropped on a contact, edge, midline, negation or coil
  // go into the network there: copied, moved or linked.
  LONG DropEffects() override;
  void SetOnlineStateSelf(LONG s) override;
  LONG UpdateOnlineState(LONG in) override;
  CElement* WriteOwnText(std::string& out, CElement*& next) override;
  void WriteXml(xml::XmlWriter& w) override;
  void WriteXmlEnd(xml::XmlWriter& w) override;
  // Midlines, negations and coils hold the logic in front of them (one
  // branch, when there is a real left neighbour); contacts and edges none.
  LONG GetXmlBranchCount() override;
  bool WriteXmlBranchEnd(LONG index, xml::XmlWriter& w) override;
  // A coil below a branch point names it in its BRANCHVALUE.
  void SetBranchPointRef(LONG id) { branchPointRef_ = id; }

  COperand* OperatorOperand() const { return operator_.Get(); }
  COperand* InstanceOperand() const { return instance_.Get(); }
  COperand* Operand1() const { return operand1_.Get(); }
  COperand* Operand2() const { return operand2_.Get(); }
  // The pins that hold the in operands.
  CKopConnect* Connect1() const { return connect1_.Get(); }
  CKopConnect* Connect2() const { return connect2_.Get(); }
  bool HasOperator() const { return CountParams(zemMetaIdentifier) == 1 && operator_; }
  bool HasInstance() const { return CountParams(zemMetaInstance) == 1; }
  bool HasOperand1() const { return CountParams(zemMetaInParam) >= 1; }
  bool HasOperand2() const { return CountParams(zemMetaInParam) == 2; }
  bool IsNegatedContact() const { return ElementId() != zemKOPContactElement; }
  bool IsFromPowerRail() const;
  bool HasRealLeftNeighbour() const;
  const std::string& LineInName() const { return lineInName_; }
  const std::string& LineOutName() const { return lineOutName_; }
  // Hands the instance operand over (an operand contact that becomes a box
  // pin's operand); the element keeps none.
  tk::com::ComPtr<COperand> ReleaseInstance();
  // Fills this new element (a clone) from `source`: the element base data,
  // clones of the operands and pins the source has, the line names.
  void CopyElementFrom(CSimpleObject& source);
  void JoinCondition(CCondition* condition) override;

 protected:
  std::string OperatorText() const { return operator_ ? operator_->Text() : std::string(); }
  void WriteInParam(xml::XmlWriter& w, COperand* operand, const CKopConnect* pin = nullptr);
  bool Described() const;

 private:
  HRESULT HandOut(const tk::com::ComPtr<COperand>& op, bool has, IOperand** pVal);
  HRESULT HandOutPin(CKopConnect* pin, bool has, IKopConnect** pp);
  void WriteInstance(xml::XmlWriter& w);
  bool SkipsXml() const;

  tk::com::ComPtr<COperand> operator_, instance_, operand1_, operand2_;
  std::string lineInName_, lineOutName_;
  std::string negationText_ = "NOT";
  bool initialised_ = false;
  bool lineInOpen_ = false;
  tk::com::ComPtr<CKopConnect> connect1_, connect2_;
  LONG branchPointRef_ = 0;
};

// Start, open, close and open-branch elements.
class CKopElement final : public KopObject<> {
 public:
  explicit CKopElement(LONG elementId) : KopObject(elementId) {}

  void SetDeleted(bool deleted) override;
  LONG UpdateOnlineState(LONG in) override;
  CElement* WriteOwnText(std::string& out, CElement*& next) override;
  void WriteXml(xml::XmlWriter& w) override;

  bool written = false;  // the open element's rows are written in this text run

  // The clipboard: the start element stands for the whole network; the
  // end of an open branch is dragged to the place where it closes.
  tk::com::ComPtr<IUnknown> CreateClone() override;
  bool CanCopyThis() override;
  HRESULT CopyThis(IDataObject** pp) override;
  bool CanCutThis() override;
  HRESULT CutThis(IDataObject** pp) override;
  bool CanPasteHere(LONG format, const VARIANT& data, LONG insertMode) override;
  HRESULT PasteHere(LONG format, const VARIANT& data, LONG insertMode) override;
  LONG DragEffectsThis() override;
  LONG DropEffects() override;
  HRESULT DragDataThis(IDataObject** pp) override;
  HRESULT DroppedHere(LONG effect, IConditionElement** ppElem) override;

 private:
  CElement* CloseAnswer();
};

struct ParamDescEntry;

// The parameter's name in the condition's mnemonic language (the
// international name in English mode, when the parameter has one).
std::string KopParamName(const CCondition* condition, const ParamDescEntry& param);
// Whether the series operator follows `e` in the condition text: its right
// neighbour continues the series.
bool KopSeriesDue(const CElement* e);

// The condition text of the LAD network that `start` heads.
std::string WriteKopText(CElement* start);

}  // namespace zem
