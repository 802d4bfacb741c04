// LAD function boxes, their pins and the comparator.
//
// A box (CKopBox) is one element of a LAD network with a name (its
// operator operand), optionally an instance operand, a power-flow input and
// output, and one pin (CKopConnect) per in, in/out and out parameter of its
// type. The pins live in the box's two pin collections (CKopConnections);
// a pin either holds an operand or is fed by LAD logic on its left.
//
// Ownership: the condition owns the network's elements; a box owns its
// operands and its two collections, a collection owns its pins, a pin owns
// its operand. A pin names its box and the element that feeds it without
// holding them (the condition owns both).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "condition/model/catalogue/object_desc_entry.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/operand.h"

namespace zem {

class CKopBox;

// One pin of a box (or of a comparator, edge or target: the holder of one
// of its in operands).
class CKopConnect final : public KopObject<IKopConnect> {
 public:
  CKopConnect();
  ~CKopConnect() override;
  CKopConnect* AsKopConnect() override { return this; }

  // ---- IKopConnect ----
  HRESULT get_Operand(IOperand** pVal) override;
  HRESULT get_Left(IKopNavigator** pVal) override;
  HRESULT get_Right(IKopNavigator** pVal) override;
  HRESULT get_IsConnected(VARIANT_BOOL* pVal) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return Guarded(ISupportErrorInfo::iid, [&]() -> HRESULT {
      return riid == IKopConnect::iid || riid == IConditionElement::iid ? S_OK : S_FALSE;
    });
  }

  // ---- the feeding element and the box (not held) ----
  // The last element of the logic that drives the pin; null clears it.
  void SetLeft(CElement* element) { leftElement_ = element; }
  CElement* GetLeft() const { return leftElement_; }
  // The element the pin belongs to (a box, or a comparator, edge or target).
  void SetRight(CElement* box) { ownerBox_ = box; }
  CElement* GetBox() const { return ownerBox_; }
  // The owner when it is a box, else null.
  CKopBox* GetKopBox() const;
  bool IsConnected() const { return leftElement_ != nullptr; }

  // ---- the operand ----
  // Takes `operand` as the pin's operand (null drops it); the old one loses
  // its owner.
  void SetOperand(COperand* operand);
  COperand* Operand() const { return operand_.Get(); }

  // ---- the parameter description ----
  // Stores `desc`; with `redescribeOperand` the operand is initialised from
  // it again and takes the parameter name as its formal name.
  void SetParamDesc(const ParamDescEntry& desc, bool redescribeOperand);
  // Takes the description again from the box (after the XML reader built
  // it); false unless the pin is described and the box knows the pin.
  bool RefreshParamDesc();
  const ParamDescEntry& ParamDesc() const { return paramDesc_; }
  LONG Specifier() const { return described_ ? paramDesc_.specifier : -1; }
  const std::string& DataType() const;
  bool IsDescribed() const { return described_; }
  void MarkDescribed() { described_ = true; }
  bool IsBoolPin() const;
  // The German or the international name by the condition's mnemonic mode.
  std::string GetPinName() const;
  // Whether LAD logic may be pasted or dropped onto the pin.
  bool CanTakeConnection() const;

  // ---- element part ----
  void SetDeleted(bool deleted) override;
  LONG UpdateOnlineState(LONG in) override;
  CElement* WriteOwnText(std::string& out, CElement*& next) override;
  void WriteXml(xml::XmlWriter& w) override;
  // The place of `operand` (or of the pin's own operand when null) among
  // its box's operands, -1 when none.
  LONG GetOperandIndex(const COperand* operand) const;
  bool FindOperandSlot(const COperand* operand, ParamDescEntry* out) const;

  // ---- clone ----
  // A copy of the pin with a copy of its operand; a wired pin's copy gets
  // an empty operand instead. Null for an unwired pin without operand.
  tk::com::ComPtr<CKopConnect> ClonePin();
  tk::com::ComPtr<IUnknown> CreateClone() override;
  void JoinCondition(CCondition* condition) override;

  // ---- tooltip: the formal value by the box's checker, else the box's ----
  COperandChecker* GetOperandChecker() override;
  HRESULT BuildToolTip(BSTR* out, bool formal) override;

  // ---- clipboard ----
  bool CanCopyThis() override;
  HRESULT CopyThis(IDataObject** pp) override;
  bool CanCutThis() override;
  HRESULT CutThis(IDataObject** pp) override;
  // Logic may be pasted or dropped onto a pin that may take a connection.
  bool CanPasteHere(LONG format, const VARIANT& data, LONG insertMode) override;
  HRESULT PasteHere(LONG format, const VARIANT& data, LONG insertMode) override;
  LONG DragEffectsThis() override;
  LONG DropEffects() override;
  HRESULT DragDataThis(IDataObject** pp) override;
  bool CanDropHere(LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect) override;
  HRESULT DropHere(LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect) override;
  HRESULT DroppedHere(LONG effect, IConditionElement** ppElem) override;

 private:
  CElement* leftElement_ = nullptr;
  CElement* ownerBox_ = nullptr;
  tk::com::ComPtr<COperand> operand_;
  ParamDescEntry paramDesc_;
  bool described_ = false;
};

// One of a box's two pin lists; owns its pins.
class CKopConnections final : public tk::com::ComObject<ISupportErrorInfo, IKopConnections> {
 public:
  CKopConnections() { items_.reserve(10); }

  // ---- IKopConnections ----
  HRESULT get_Count(LONG* pVal) override;
  HRESULT get_Item(LONG Index, IKopConnect** ppItem) override;
  HRESULT get__NewEnum(IUnknown** ppUnk) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return Guarded(ISupportErrorInfo::iid, [&] { return riid == IKopConnections::iid ? S_OK : S_FALSE; });
  }

  // E_POINTER for null, else appended.
  HRESULT Add(CKopConnect* pin);
  // Takes the first entry equal to `pin` out of the list (the caller keeps
  // it alive as long as it needs it).
  void Remove(CKopConnect* pin);
  LONG GetCount() const { return static_cast<LONG>(items_.size()); }
  // Pin `index` (from 0), or null.
  CKopConnect* At(LONG index) const;
  // Index (from 0) of `pin`, or -1.
  LONG IndexOf(const CKopConnect* pin) const;
  void Clear() { items_.clear(); }
  const std::vector<tk::com::ComPtr<CKopConnect>>& Pins() const { return items_; }

  bool IsDeleted() const { return deleted_; }
  // Marks every pin deleted and empties the list.
  void SetDeleted(bool deleted);

 private:
  std::vector<tk::com::ComPtr<CKopConnect>> items_;
  bool deleted_ = false;
};

// A LAD function box.
class CKopBox final : public KopObject<IKopBox> {
 public:
  CKopBox();
  ~CKopBox() override;
  CKopBox* AsKopBox() override { return this; }
  HRESULT FinalConstruct() override;

  // ---- IKopBox ----
  HRESULT get_Operator(IOperand** pVal) override;
  HRESULT get_Instance(IOperand** pVal) override;
  HRESULT get_Outputs(IKopConnections** pVal) override;
  HRESULT get_Inputs(IKopConnections** pVal) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return Guarded(ISupportErrorInfo::iid, [&]() -> HRESULT {
      return riid == IKopBox::iid || riid == IKopNavigator::iid || riid == IConditionElement::iid ? S_OK
                                                                                                  : S_FALSE;
    });
  }

  // ---- type and pins ----
  // Builds operands and pins from the description of `elementId`; false
  // when the pins are built already or the id has no description.
  bool InitFromType(LONG elementId);
  // Empties both pin lists and drops the operands; true when both new
  // collections were made.
  bool ClearOperands();
  // Gives the built box type `newId` in place, keeping or moving its pins;
  // false (nothing changed) when it may not.
  bool ChangeType(LONG newId);
  // The texts a new box carries (insert command, paste).
  void SetOperandTexts(const std::string& operatorText, const std::string& instanceText,
                       const std::vector<std::string>& outputTexts,
                       const std::vector<std::string>& inputTexts);
  // Whether the box may take type `newId` (the type choices and ChangeType).
  bool IsCompatibleWith(LONG newId, bool sameBase);
  // The description of the box's type: its own copy for a dynamic box,
  // else the catalogue's; null when there is none.
  const ObjectDescEntry* Description() const;
  // The parameter description of a pin of this box.
  bool GetPinParamDesc(const CKopConnect* pin, ParamDescEntry* out) const;
  LONG GetOperandIndex(const COperand* operand) const;
  bool FindOperandSlot(const COperand* operand, ParamDescEntry* out) const;
  // The pins were built from a description (the XML reader built them).
  void MarkDescribed() { pinsBuilt_ = true; }
  bool PinsBuilt() const { return pinsBuilt_; }
  // The box's type has an instance parameter.
  bool RequiresInstance() const;
  // Takes a copy of a dynamic description as the box's own.
  void SetOwnDescription(const ObjectDescEntry& desc) override;
  const ObjectDescEntry* OwnDescription() const override { return ownDescription_.get(); }
  bool IsDynamicElement() const override { return dynamic; }
  // A dynamic box whose type the catalogue does not know (any more) and
  // that lives on its own description.
  bool UsesOwnDescription() const override;
  // A dynamic box whose own description describes the box `desc` does.
  bool HasSameDescription(const ObjectDescEntry& desc) const override;

  // A new pin from `desc`, appended to the inputs; answers the pin.
  CKopConnect* AddInputPin(const ParamDescEntry& desc);
  // A new pin from `desc`, appended to the outputs; answers its operand.
  COperand* AddOutputPin(const ParamDescEntry& desc);
  // Appends an existing pin (the box becomes its owner); with
  // `initOperand` its operand is described again from the box's type.
  void AppendInputPin(CKopConnect* pin, bool initOperand);
  void AppendOutputPin(CKopConnect* pin, bool initOperand);
  // The held operand loses its owner (and with `markOldDeleted` is marked
  // deleted); `operand` becomes the operator (instance), initialised from
  // its parameter with `initFromDesc`.
  void SetOperator(COperand* operand, bool initFromDesc, bool markOldDeleted);
  void SetInstance(COperand* operand, bool initFromDesc, bool markOldDeleted);
  COperand* OperatorOperand() const { return operator_.Get(); }
  COperand* InstanceOperand() const { return instance_.Get(); }
  CKopConnections* Inputs() const { return inputs_.Get(); }
  CKopConnections* Outputs() const { return outputs_.Get(); }
  const std::string& enName() const { return enName_; }
  const std::string& enoName() const { return enoName_; }
  void SetEnName(std::string name) { enName_ = std::move(name); }
  void SetEnoName(std::string name) { enoName_ = std::move(name); }

  // ---- the input pin list the XML writer walks ----
  // Rebuilds the list and the writer's counters; answers the number of
  // branches the box expects (fed power-flow input plus connected pins).
  LONG RebuildPinList();
  // Input pin `index` (from 0) of the list, or null.
  CKopConnect* GetPin(LONG index);
  bool HasConnectedPin();
  // Whether the power-flow input is fed by logic (set by RebuildPinList).
  bool EnConnected() const { return enConnected_; }

  // ---- element part ----
  void SetDeleted(bool deleted) override;
  void SetOnlineStateSelf(LONG s) override;
  LONG UpdateOnlineState(LONG in) override;
  CElement* WriteOwnText(std::string& out, CElement*& next) override;
  void WriteXml(xml::XmlWriter& w) override;
  LONG GetXmlBranchCount() override;
  bool WriteXmlBranchEnd(LONG index, xml::XmlWriter& w) override;
  void WriteXmlEnd(xml::XmlWriter& w) override;

  // ---- clone: with copies of its operands and of every pin ----
  tk::com::ComPtr<IUnknown> CreateClone() override;
  void JoinCondition(CCondition* condition) override;

  // ---- clipboard ----
  bool CanCopyThis() override;
  HRESULT CopyThis(IDataObject** pp) override;
  bool CanCutThis() override;
  HRESULT CutThis(IDataObject** pp) override;
  bool CanPasteHere(LONG format, const VARIANT& data, LONG insertMode) override;
  HRESULT PasteHere(LONG format, const VARIANT& data, LONG insertMode) override;
  // Copy, and move when the box may be cut.
  LONG DragEffectsThis() override;
  LONG DropEffects() override;
  HRESULT DragDataThis(IDataObject** pp) override;
  bool CanDropHere(LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect) override;
  HRESULT DropHere(LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect) override;
  HRESULT DroppedHere(LONG effect, IConditionElement** ppElem) override;

 private:
  bool NeedsPinMigration(LONG newId);
  bool Described() const;
  void WriteLineOutAndInstance(xml::XmlWriter& w);
  void WriteMiddle(xml::XmlWriter& w);
  void WritePinStart(xml::XmlWriter& w, CKopConnect* pin);
  void WritePinEnd(xml::XmlWriter& w, CKopConnect* pin);

  tk::com::ComPtr<COperand> operator_;
  tk::com::ComPtr<COperand> instance_;
  tk::com::ComPtr<CKopConnections> outputs_;
  tk::com::ComPtr<CKopConnections> inputs_;
  std::string enName_;
  std::string enoName_;
  std::unique_ptr<ObjectDescEntry> ownDescription_;

  bool pinsBuilt_ = false;
  bool enConnected_ = false;
  LONG connectedCount_ = 0;
  LONG xmlPinCursor_ = 0;
  LONG xmlBranchIndex_ = 0;
  std::vector<CKopConnect*> inputPinList_;
};

// The LAD comparator: a contact-like element with a comparison operator
// and two compared operands.
class CKopCompare final : public CSimpleObject {
 public:
  CKopCompare();
  CKopCompare* AsKopCompare() override { return this; }
  CElement* WriteOwnText(std::string& out, CElement*& next) override;
  void WriteXml(xml::XmlWriter& w) override;
  void WriteXmlEnd(xml::XmlWriter& w) override;
  // A copy with copies of its operator, its two operands and their pins;
  // null when one of these is missing.
  tk::com::ComPtr<IUnknown> CreateClone() override;
  // Copies and drags carry the comparator's clone.
  HRESULT CopyThis(IDataObject** pp) override;
};

// Whether some element of the network that `start` heads has a LAD pin as
// its right neighbour (logic that feeds a box pin); a walk over every link,
// bounded for networks of any shape.
bool HasKopPreConnection(CElement* start);

// The LAD rule whether a box of type `elementId` may stand at `element`:
// mode 1 replaces `element` (its own place, what ChangeType asks); mode 0
// appends a new box behind it.
bool KopCanInsertBox(CElement* element, LONG mode, LONG elementId);
// Whether an element of base type `type` may stand at `element` while the
// condition checks incrementally (negations, boxes and midlines stay out of
// parallel connections).
bool KopIsTypeAllowed(CElement* element, LONG type);

}  // namespace zem
