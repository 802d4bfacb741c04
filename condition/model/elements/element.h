// The shared part of every condition element: type, id, owning condition,
// online states, host data, lock options; the COM faces IConditionElement
// and IConditionElementPriv; and the LAD navigator links.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "condition/model/com/com_guard.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/com_ptr.h"
#include "platform/com/data_object.h"
#include "platform/com/object.h"

namespace zem {

class CCondition;
struct ObjectDescEntry;
class CKopTreeNode;
namespace xml {
class XmlWriter;
}

// The private element interface lives in the public header now; the
// element code names it as before.
using ::IConditionElementPriv;

class CElement;

// In-process access from an element's COM face to its element part.
struct IElementAccess : IUnknown {
  TK_COM_INTERFACE(IElementAccess, IUnknown, "{5B0E9C41-2F7A-4E55-9C1B-6A43D0B1E7A2}")
  virtual CElement* Element() = 0;
};

// The element part of a COM object, or null for foreign objects.
CElement* ElementOf(IUnknown* unknown);

class COperand;
class CKopConnect;
class CKopBox;
class CKopCompare;
class CFupConnect;
class CFupBoxImpl;
class CSimpleObject;

// One finding of a syntax check: the id of an element or operand and the
// client's code for it.
struct CheckError {
  LONG id;
  LONG code;
  bool operator==(const CheckError&) const = default;
};
using CheckErrorList = std::vector<CheckError>;

// The operand checker of an element: describes the element's operands to
// the client's operand checker (ICheckOperands2), writes the client's
// answers back and forms the tooltip texts. The kinds live in
// operand_checker.h; nothing is checked while the condition has no client.
class COperandChecker {
 public:
  COperandChecker() = default;
  explicit COperandChecker(CElement* owner) : owner_(owner) {}
  virtual ~COperandChecker() = default;
  COperandChecker(const COperandChecker&) = delete;
  COperandChecker& operator=(const COperandChecker&) = delete;

  // The element the checker belongs to (null for a checker of no element).
  CElement* Owner() const { return owner_; }
  // Checks one operand after its text changed.
  virtual void CheckSingleOperand(COperand* operand) { CheckIfClient(operand, nullptr, false); }
  // Checks every operand of the element; findings go to `list` when given.
  virtual void CheckElement(CheckErrorList* list, bool xmlPaste) { CheckIfClient(nullptr, list, xmlPaste); }
  void CheckElementNoPaste(CheckErrorList* list) { CheckElement(list, false); }
  // The client's description of `object` (an operand or pin of the
  // checker's element; null or the element itself: the element) as a
  // tooltip; `text` receives a new string. E_FAIL without a client.
  virtual HRESULT GetOperandDescription(CElement* object, BSTR* text, bool formal);
  // One call of the client for the element; false when the element data
  // cannot be determined (nothing changed then).
  virtual bool Check(COperand* /*operand*/, CheckErrorList* /*list*/, bool /*xmlPaste*/) { return false; }
  // Check when the condition has a client, else nothing.
  virtual void CheckIfClient(COperand* operand, CheckErrorList* list, bool xmlPaste);

 private:
  CElement* owner_ = nullptr;
};

class CElement {
 public:
  explicit CElement(LONG elementId) : elementId_(elementId) {}
  virtual ~CElement() = default;
  CElement(const CElement&) = delete;
  CElement& operator=(const CElement&) = delete;

  // The COM identity and the IConditionElement face (no reference added).
  virtual IUnknown* Unknown() = 0;
  virtual IConditionElement* Face() = 0;

  // ---- mix-ins ----
  bool IsDeleted() const { return deleted_; }
  virtual void SetDeleted(bool deleted);
  bool IsClone() const { return clone_; }
  void SetClone() { clone_ = true; }
  // A copy of the element for the clipboard, marked as clone, with copies
  // of its operands and pins, in no condition; null when the class makes
  // none or the copy lacks an operand it needs.
  virtual tk::com::ComPtr<IUnknown> CreateClone() { return nullptr; }
  // The element base data of a clone: type, id, dynamic flag and host
  // data; no condition and no online state.
  void CopyFrom(const CElement& other);
  // Gives the element and its operands and pins the condition.
  virtual void JoinCondition(CCondition* condition) { SetCondition(condition); }
  // What AllowedDragEffects answers for a clone (copy, move and link until
  // the clone operation stores the source's answer).
  LONG cloneDragEffects = 7;
  // Set while the element's drag data are out.
  bool dragSource = false;

  // ---- identity and type ----
  LONG ElementId() const { return elementId_; }
  void SetElementId(LONG id) { elementId_ = id; }
  LONG Id() const { return id_; }
  // Re-registers the element in its condition under the new id.
  void SetID(LONG newId);
  // Stores the id without touching the condition's index.
  void StoreId(LONG id) { id_ = id; }
  ElementConstants GetBaseType() const;
  // The description of the element's type: the catalogue's, or for a
  // dynamic element whose type the catalogue does not know, its own.
  const ObjectDescEntry* TypeDesc() const;
  virtual const ObjectDescEntry* OwnDescription() const { return nullptr; }
  // Dynamic boxes follow the catalogue's dynamic descriptions: whether the
  // element is a dynamic one, lives on its own description (its type is
  // unknown to the catalogue), whether that description describes the
  // same box as `desc`, and taking a copy of `desc` as its own.
  virtual bool IsDynamicElement() const { return false; }
  virtual bool UsesOwnDescription() const { return false; }
  virtual bool HasSameDescription(const ObjectDescEntry&) const { return false; }
  virtual void SetOwnDescription(const ObjectDescEntry&) {}
  LONG GetPowerflowAlgorithm() const;
  // Number of parameters of the element's type with that specifier.
  LONG CountParams(ZemMetaParamSpecifier specifier) const;
  CCondition* Condition() const { return condition_; }
  void SetCondition(CCondition* condition) { condition_ = condition; }
  virtual CElement* GetOwnerElement() { return this; }
  // The element as one of the classes that the checks tell apart, null
  // when it is none of them: one virtual call where a cast would walk the
  // class graph for every operand of a condition.
  virtual CKopConnect* AsKopConnect() { return nullptr; }
  virtual CKopBox* AsKopBox() { return nullptr; }
  virtual CKopCompare* AsKopCompare() { return nullptr; }
  virtual CSimpleObject* AsSimpleObject() { return nullptr; }
  virtual CFupConnect* AsFupConnect() { return nullptr; }
  virtual CFupBoxImpl* AsFupBox() { return nullptr; }
  virtual const COperand* AsOperand() const { return nullptr; }

  // ---- validity, lock, host data ----
  virtual bool IsValid() const { return valid_; }
  virtual void SetValid(bool valid) { valid_ = valid; }
  // Validity from the condition's object set.
  void UpdateAvailability();
  LONG LockOptions() const { return lockOptions_; }
  void SetLockOptions(LONG options) { lockOptions_ = options; }
  const std::string& HostData() const { return hostData_; }
  void SetHostData(std::string text) { hostData_ = std::move(text); }

  // ---- online ----
  LONG OnlineIn() const { return onlineIn_; }
  LONG OnlineSelf() const { return onlineSelf_; }
  LONG OnlineOut() const { return onlineOut_; }
  void SetOnlineStateIn(LONG s) { onlineIn_ = Clamp(s); }
  void SetOnlineStateOut(LONG s) { onlineOut_ = Clamp(s); }
  virtual void SetOnlineStateSelf(LONG s) { onlineSelf_ = Clamp(s); }
  void SetOnlineString(std::string text) { onlineString_ = std::move(text); }
  const std::string& OnlineString() const { return onlineString_; }
  void ResetOnlineState();
  // Takes the in-state, computes the element's self- and out-state and
  // answers the out-state.
  virtual LONG UpdateOnlineState(LONG in);
  LONG PropagateKopOnlineState(LONG in);
  // The power flow of one element by its type's algorithm.
  static void ApplyPowerflow(LONG algorithm, LONG in, LONG* self, LONG* out);

  // ---- writers ----
  virtual void WriteXml(xml::XmlWriter&) {}
  virtual void WriteXmlEnd(xml::XmlWriter&) {}
  // Appends the element's condition text and that of the elements to its
  // right; answers the element at which the caller continues, or null. A row
  // is written element after element, not by recursion, so that the stack
  // does not grow with the length of a row.
  CElement* WriteText(std::string& out) {
    for (CElement* e = this;;) {
      CElement* next = nullptr;
      CElement* answer = e->WriteOwnText(out, next);
      if (!next) return answer;
      e = next;
    }
  }
  // Appends this element's own text; answers the element at which the caller
  // continues, or sets `next` to the element whose text follows.
  virtual CElement* WriteOwnText(std::string& /*out*/, CElement*& /*next*/) { return nullptr; }
  // UID and HostData attributes as the condition's options say.
  void AddUidAndHostData(xml::XmlWriter& w) const;
  // The series/parallel tree writes the logic that feeds an element inside
  // the element's XML, one branch after the other: the number of branches
  // the element expects, and the close of branch `index` once its logic is
  // written (false, writing nothing, when that branch is not the next one).
  virtual LONG GetXmlBranchCount() { return 0; }
  virtual bool WriteXmlBranchEnd(LONG /*index*/, xml::XmlWriter&) { return false; }
  // The node of the condition's kept series/parallel tree that stands for
  // this element; null while the condition keeps no tree.
  CKopTreeNode* treeNode = nullptr;

  // ---- LAD links (not counted: the condition owns the network) ----
  CElement* left = nullptr;
  CElement* right = nullptr;
  CElement* up = nullptr;
  CElement* down = nullptr;
  // Clears the four links (and the neighbours' links back to this element)
  // and marks the right neighbour deleted, so that the row to the right goes
  // with a deleted element.
  void DetachLinks();
  // Continues with the right neighbour (WriteOwnText's tail).
  CElement* WriteRightText(CElement*& next) {
    next = right;
    return nullptr;
  }

  // ---- tooltips ----
  virtual COperandChecker* GetOperandChecker() { return operandChecker_.get(); }
  void SetOperandChecker(std::unique_ptr<COperandChecker> checker) { operandChecker_ = std::move(checker); }
  // The tooltip text (the formal value or the actual one); E_FAIL without
  // an operand checker.
  virtual HRESULT BuildToolTip(BSTR* out, bool formal);

  // ---- the IConditionElement and IConditionElementPriv bodies ----
  HRESULT GetType(ElementConstants* p);
  HRESULT GetID(LONG* p);
  HRESULT GetOnline(LONG which, OnlineStateConstants* p);
  HRESULT GetOwner(IConditionElement** pp);
  HRESULT GetConcreteType(LONG* p);
  HRESULT GetToolTipText(VARIANT_BOOL formal, BSTR* p);
  HRESULT GetOnlineStateString(BSTR* p);
  HRESULT GetValid(VARIANT_BOOL* p);
  HRESULT GetHostdata(BSTR* p);
  HRESULT PutHostdata(BSTR v);
  HRESULT GetLockOptions(LONG* p);
  HRESULT PutLockOptions(LONG v);
  HRESULT CheckEditable();
  HRESULT CanEdit(VARIANT_BOOL* pb);
  HRESULT CanDoCommand(LONG cmdId, LONG insertMode, VARIANT_BOOL* pbCanDo);
  HRESULT DoCommand(LONG cmdId, LONG insertMode, IConditionElement** ppNew);
  HRESULT GetTypeChoices(LONG* pCount, BSTR** ppNames);
  // Whether the insertion of `elementId` in `insertMode` may run at this
  // element (the rule of its insert command, with room for the element).
  bool CanInsertHere(LONG elementId, LONG insertMode);
  HRESULT GetObjectDesc(ZemMetaObjectDesc* desc);
  HRESULT GetParamDesc(LONG index, ZemMetaParamDesc* desc);

  // ---- the IClipboardActions bodies ----
  HRESULT ClipCanCopy(const VARIANT& selection, VARIANT_BOOL* pb);
  HRESULT ClipCopy(const VARIANT& selection, IDataObject** pp);
  HRESULT ClipCanCut(const VARIANT& selection, VARIANT_BOOL* pb);
  HRESULT ClipCut(VARIANT* selection, IDataObject** pp);
  HRESULT ClipCanPaste(const VARIANT& selection, LONG format, const VARIANT& data, LONG insertMode,
                       VARIANT_BOOL* pb);
  HRESULT ClipPaste(VARIANT* selection, LONG format, const VARIANT& data, LONG insertMode);
  HRESULT ClipDragEffects(const VARIANT& selection, LONG* p);
  HRESULT ClipDropEffects(LONG* p);
  HRESULT ClipDragData(const VARIANT& selection, IDataObject** pp);
  HRESULT ClipCanDrop(LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect,
                      IConditionElement** ppElem, VARIANT_BOOL* pb);
  HRESULT ClipDrop(LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect);
  HRESULT ClipDropped(LONG effect, const VARIANT& selection, IConditionElement** ppElem);
  HRESULT ClipClose();

  // ---- the clipboard hooks of the element classes ----
  // The bodies above check their arguments and hand the element itself
  // (an empty selection) to these.
  virtual bool CanCopyThis();
  virtual HRESULT CopyThis(IDataObject** pp);
  virtual bool CanCutThis();
  virtual HRESULT CutThis(IDataObject** pp);
  virtual bool CanPasteHere(LONG format, const VARIANT& data, LONG insertMode);
  virtual HRESULT PasteHere(LONG format, const VARIANT& data, LONG insertMode);
  virtual LONG DragEffectsThis();
  virtual LONG DropEffects();
  virtual HRESULT DragDataThis(IDataObject** pp);
  virtual bool CanDropHere(LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect);
  virtual HRESULT DropHere(LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect);
  // On the drag source once the drop is done.
  virtual HRESULT DroppedHere(LONG effect, IConditionElement** ppElem);

  LONG insertBeforeMark = 0;
  bool dynamic = false;

 protected:
  static LONG Clamp(LONG s) { return s >= 0 && s <= 2 ? s : 0; }
  bool OnlineValid() const;
  bool deleted_ = false;
  bool clone_ = false;

 private:
  LONG elementId_;
  LONG id_ = 0;
  CCondition* condition_ = nullptr;
  bool valid_ = true;
  LONG onlineIn_ = 0;
  LONG onlineSelf_ = 0;
  LONG onlineOut_ = 0;
  std::string onlineString_;
  std::string hostData_;
  LONG lockOptions_ = 0;
  std::unique_ptr<COperandChecker> operandChecker_;
};

// The COM faces shared by every element class.
template <class... Extra>
class ElementObject : public tk::com::ComObject<IConditionElement, IConditionElementPriv, IElementAccess,
                                                ISupportErrorInfo, IClipboardActions, Extra...>,
                      public CElement {
 public:
  explicit ElementObject(LONG elementId) : CElement(elementId) {}
  IUnknown* Unknown() override { return this->GetUnknown(); }
  IConditionElement* Face() override { return this; }
  CElement* Element() override { return this; }

  HRESULT get_Type(ElementConstants* p) override {
    return Guarded(IConditionElement::iid, [&] { return GetType(p); });
  }
  HRESULT get_ID(LONG* p) override {
    return Guarded(IConditionElement::iid, [&] { return GetID(p); });
  }
  HRESULT get_OnlineStateIn(OnlineStateConstants* p) override {
    return Guarded(IConditionElement::iid, [&] { return GetOnline(0, p); });
  }
  HRESULT get_OnlineStateSelf(OnlineStateConstants* p) override {
    return Guarded(IConditionElement::iid, [&] { return GetOnline(1, p); });
  }
  HRESULT get_OnlineStateOut(OnlineStateConstants* p) override {
    return Guarded(IConditionElement::iid, [&] { return GetOnline(2, p); });
  }
  HRESULT get_Owner(IConditionElement** pp) override {
    return Guarded(IConditionElement::iid, [&] { return GetOwner(pp); });
  }
  HRESULT get_ConcreteType(LONG* p) override {
    return Guarded(IConditionElement::iid, [&] { return GetConcreteType(p); });
  }
  HRESULT get_ToolTipText(VARIANT_BOOL f, BSTR* p) override {
    return Guarded(IConditionElement::iid, [&] { return GetToolTipText(f, p); });
  }
  HRESULT get_OnlineStateString(BSTR* p) override {
    return Guarded(IConditionElement::iid, [&] { return GetOnlineStateString(p); });
  }
  HRESULT get_Valid(VARIANT_BOOL* p) override {
    return Guarded(IConditionElement::iid, [&] { return GetValid(p); });
  }
  HRESULT get_Hostdata(BSTR* p) override {
    return Guarded(IConditionElement::iid, [&] { return GetHostdata(p); });
  }
  HRESULT put_Hostdata(BSTR v) override {
    return Guarded(IConditionElement::iid, [&] { return PutHostdata(v); });
  }
  HRESULT get_LockOptions(LONG* p) override {
    return Guarded(IConditionElement::iid, [&] { return GetLockOptions(p); });
  }
  HRESULT put_LockOptions(LONG v) override {
    return Guarded(IConditionElement::iid, [&] { return PutLockOptions(v); });
  }

  HRESULT CheckEditable(LONG) override { return CElement::CheckEditable(); }
  HRESULT CanEdit(LONG, VARIANT_BOOL* pb) override { return CElement::CanEdit(pb); }
  HRESULT CanDoCommand(LONG c, LONG m, VARIANT_BOOL* pb) override { return CElement::CanDoCommand(c, m, pb); }
  HRESULT DoCommand(LONG c, LONG m, IConditionElement** pp) override { return CElement::DoCommand(c, m, pp); }
  HRESULT GetTypeChoices(LONG* n, BSTR** pp) override { return CElement::GetTypeChoices(n, pp); }
  HRESULT GetObjectDesc(ZemMetaObjectDesc* d) override { return CElement::GetObjectDesc(d); }
  HRESULT GetParamDesc(LONG i, ZemMetaParamDesc* d) override { return CElement::GetParamDesc(i, d); }
  HRESULT get_IsDynamic(VARIANT_BOOL* pb) override {
    if (!pb) return E_POINTER;
    *pb = dynamic ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT SetInsertBeforeMark(LONG mark) override {
    insertBeforeMark = mark;
    return S_OK;
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return Guarded(ISupportErrorInfo::iid,
                   [&]() -> HRESULT { return riid == IConditionElement::iid ? S_OK : S_FALSE; });
  }

  HRESULT CanCopy(VARIANT s, VARIANT_BOOL* pb) override {
    return Guarded(IClipboardActions::iid, [&] { return ClipCanCopy(s, pb); });
  }
  HRESULT Copy(VARIANT s, IDataObject** pp) override {
    return Guarded(IClipboardActions::iid, [&] { return ClipCopy(s, pp); });
  }
  HRESULT CanCut(VARIANT s, VARIANT_BOOL* pb) override {
    return Guarded(IClipboardActions::iid, [&] { return ClipCanCut(s, pb); });
  }
  HRESULT Cut(VARIANT* s, IDataObject** pp) override {
    return Guarded(IClipboardActions::iid, [&] { return ClipCut(s, pp); });
  }
  HRESULT CanPaste(VARIANT s, LONG f, VARIANT d, InsertModeConstants m, VARIANT_BOOL* pb) override {
    return Guarded(IClipboardActions::iid, [&]() -> HRESULT { return ClipCanPaste(s, f, d, m, pb); });
  }
  HRESULT Paste(VARIANT* s, LONG f, VARIANT d, InsertModeConstants m) override {
    return Guarded(IClipboardActions::iid, [&] { return ClipPaste(s, f, d, m); });
  }
  HRESULT get_AllowedDragEffects(VARIANT s, LONG* p) override {
    return Guarded(IClipboardActions::iid, [&] { return ClipDragEffects(s, p); });
  }
  HRESULT get_AllowedDropEffects(LONG* p) override {
    return Guarded(IClipboardActions::iid, [&] { return ClipDropEffects(p); });
  }
  HRESULT get_DragDropData(VARIANT s, IDataObject** pp) override {
    return Guarded(IClipboardActions::iid, [&] { return ClipDragData(s, pp); });
  }
  HRESULT CanDrop(LONG f, VARIANT d, VARIANT_BOOL i, LONG e, IConditionElement** pe,
                  VARIANT_BOOL* pb) override {
    return Guarded(IClipboardActions::iid, [&]() -> HRESULT { return ClipCanDrop(f, d, i, e, pe, pb); });
  }
  HRESULT Drop(LONG f, VARIANT d, VARIANT_BOOL i, LONG e) override {
    return Guarded(IClipboardActions::iid, [&] { return ClipDrop(f, d, i, e); });
  }
  HRESULT Dropped(LONG e, VARIANT s, IConditionElement** pe) override {
    return Guarded(IClipboardActions::iid, [&] { return ClipDropped(e, s, pe); });
  }
  HRESULT Close() override {
    return Guarded(IClipboardActions::iid, [&] { return ClipClose(); });
  }
};

}  // namespace zem
