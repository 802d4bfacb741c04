// FBD elements: the pin (CFupConnect), the pin list (CFupConnections) and
// the boxes on the shared base CFupBoxImpl: assignment, comparator, AND/OR/
// XOR node, edge, midline and function box.
//
// An FBD network is a tree of boxes: the top box (normally an assignment)
// has input pins; a pin either holds an operand or is fed by the output of
// another box. The condition owns every box of its network; a box owns its
// operator and instance operands and its two pin lists, a pin list owns its
// pins, a pin owns its operand. A pin names its owner box and the box that
// feeds it without holding them, and a box names the pin its output feeds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "condition/model/catalogue/object_desc_entry.h"
#include "condition/model/elements/element.h"
#include "condition/model/elements/operand.h"
#include "condition/model/elements/operand_checker.h"
#include "condition/model/xml/xml_vocabulary.h"

namespace zem {

class CFupBoxImpl;

// The operand checker of every FBD box: one record per operand of the box
// and per pin it governs, asked of the client's operand checker; the
// type-name operand is the box's operator. It names its box without holding
// it (the box owns it).
class CFupBoxChecker final : public CBoxOperandChecker {
 public:
  explicit CFupBoxChecker(CFupBoxImpl* box);
  CFupBoxImpl* Box() const { return box_; }

 protected:
  std::vector<CheckSlot> Slots() override;
  COperand* TypeNameOperand() override;
  void ChangeBoxType(LONG elementId) override;
  bool StoresElementCode(const CheckSlot& slot) const override { return slot.identifier; }

 private:
  CFupBoxImpl* box_;
};

// Walks over FBD links spend from one budget, so that a network whose
// links run in a circle ends the walk instead of looping; `exhausted` tells
// the caller that the walk was cut.
struct FupWalk {
  // Boxes nested deeper than this are taken for links in a circle.
  static constexpr int kMaxDepth = 400;
  long left = 100000;
  int depth = 0;
  bool exhausted = false;
  bool Step() {
    if (left-- > 0) return true;
    exhausted = true;
    return false;
  }
  // Around the walk into the box that feeds a pin.
  bool Enter() {
    if (depth < kMaxDepth && Step()) {
      ++depth;
      return true;
    }
    exhausted = true;
    return false;
  }
  void Leave() { --depth; }
};

// One input or output of an FBD box.
class CFupConnect final : public ElementObject<IFupConnect> {
 public:
  CFupConnect() : ElementObject(zemFUPConnectElement) {}
  ~CFupConnect() override;
  CFupConnect* AsFupConnect() override { return this; }

  // ---- IFupConnect ----
  HRESULT get_Inverted(VARIANT_BOOL* pVal) override;
  HRESULT get_Operand(IOperand** pVal) override;
  HRESULT get_ConnectsTo(IFupNavigator** pVal) override;
  HRESULT get_ConnectsFrom(IFupNavigator** pVal) override;
  HRESULT get_IsConnected(VARIANT_BOOL* pVal) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return Guarded(ISupportErrorInfo::iid, [&]() -> HRESULT {
      return riid == IFupConnect::iid || riid == IConditionElement::iid ? S_OK : S_FALSE;
    });
  }

  // ---- links (not held) ----
  CFupBoxImpl* SourceBox() const { return sourceBox_; }
  CFupBoxImpl* OwnerBox() const { return ownerBox_; }
  // `box` feeds the pin from now on (its output names this pin); clears
  // the power-rail mark. Null only cuts the link.
  void SetSourceBox(CFupBoxImpl* box);
  void SetOwnerBox(CFupBoxImpl* box) { ownerBox_ = box; }
  bool IsConnected() const { return sourceBox_ != nullptr; }
  bool IsNegated() const { return ElementId() == zemFUPNegConnectElement; }
  // Nothing feeds the pin: no box, no negation, and no operand or only a
  // blank or placeholder one.
  bool IsEmptyInput() const;

  // ---- operand ----
  COperand* Operand() const { return operand_.Get(); }
  // Takes `operand` (null drops it); the old one loses its owner and with
  // `deleteOld` is marked deleted; with `applyDescription` the pin's
  // parameter description is applied to the new one.
  void AssignOperand(COperand* operand, bool applyDescription, bool deleteOld);
  // Hands the operand over without deleting it; the pin keeps none.
  tk::com::ComPtr<COperand> TakeOperand();

  // ---- parameter description ----
  void SetParamDesc(const ParamDescEntry& desc, bool apply);
  const ParamDescEntry& ParamDesc() const { return paramDesc_; }
  LONG Specifier() const { return described_ ? paramDesc_.specifier : -1; }
  const std::string& DataType() const;
  bool IsDescribed() const { return described_; }
  // The German or the international name by the condition's mnemonic mode.
  std::string GetPinName() const;

  // ---- building ----
  // With `withOperand` a new empty operand under a fresh id; then the pin
  // kind (15 plain, 16 negated).
  bool InitPin(LONG elementId, bool withOperand);
  // Stores the kind and takes the description from the owner box; false
  // unless the pin is described and the owner describes it.
  bool SetPinKind(LONG elementId);
  // Places the pin at an AND-family box (first input), an assignment
  // (appended, as virtual line input) or after a pin of an AND-family box.
  bool AttachTo(CElement* element);
  // Whether a box may be linked in at this pin.
  bool CanConnectTo() const;

  bool fromPowerRail = false;
  bool virtualLineIn = false;

  // ---- element part ----
  void SetDeleted(bool deleted) override;
  LONG UpdateOnlineState(LONG in) override;
  LONG FupOnlineState(LONG in, FupWalk& walk);
  void WriteFupText(std::string& out, FupWalk& walk);
  // The pin's condition XML; without `withUid` its UID and host data are
  // left to the element that encloses it.
  void WriteFupXml(xml::XmlWriter& w, bool inBranch, bool withUid, FupWalk& walk);
  LONG GetOperandIndex() const;
  bool FindOperandSlot(ParamDescEntry* out) const;

  // ---- copies and the clipboard ----
  // A copy of the pin with a copy of its operand; a pin fed by a box gets
  // an empty operand instead (the boxes behind it are not copied). Null for
  // a pin with neither.
  tk::com::ComPtr<CFupConnect> ClonePin();
  tk::com::ComPtr<IUnknown> CreateClone() override;
  void JoinCondition(CCondition* condition) override;
  bool CanCopyThis() override { return true; }
  // A pin holding an operand: its clone on an element payload. A pin fed by
  // a box hands over to the set of boxes behind it (copy, cut, drag, move).
  HRESULT CopyThis(IDataObject** pp) override;
  HRESULT DragDataThis(IDataObject** pp) override;
  bool CanCutThis() override;
  HRESULT CutThis(IDataObject** pp) override;
  LONG DragEffectsThis() override;
  HRESULT DroppedHere(LONG effect, IConditionElement** ppElem) override;
  // Takes the negation and the operand text of `source` (a pin that holds
  // an operand); false when nothing could be read.
  bool CopyFromPin(IFupConnect* source);

  // ---- tooltips ----
  // The element whose checker describes the pin: the assignment that feeds
  // it, else for a pin of an assignment the last assignment of the chain
  // its output feeds, else the owner box; null when there is none.
  CElement* GoverningElement() const;
  COperandChecker* GetOperandChecker() override;
  HRESULT BuildToolTip(BSTR* out, bool formal) override;

 private:
  CFupBoxImpl* sourceBox_ = nullptr;
  CFupBoxImpl* ownerBox_ = nullptr;
  tk::com::ComPtr<COperand> operand_;
  ParamDescEntry paramDesc_;
  bool described_ = false;
};

// The input or output pins of a box; owns its pins.
class CFupConnections final : public tk::com::ComObject<ISupportErrorInfo, IFupConnections> {
 public:
  CFupConnections() { items_.reserve(10); }

  HRESULT get_Count(LONG* pVal) override;
  HRESULT get_Item(LONG Index, IFupConnect** ppItem) override;
  HRESULT get__NewEnum(IUnknown** ppUnk) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return Guarded(ISupportErrorInfo::iid, [&] { return riid == IFupConnections::iid ? S_OK : S_FALSE; });
  }

  void Append(CFupConnect* pin);
  void InsertFront(CFupConnect* pin);
  // Inserts `pin` right after `after`: only when `after` belongs to no box
  // or to an AND-family box, and nothing when `after` is not in the list.
  bool InsertAfter(CFupConnect* after, CFupConnect* pin);
  void Remove(CFupConnect* pin);
  LONG GetCount() const { return static_cast<LONG>(items_.size()); }
  // Pin `index` (from 0), or null.
  CFupConnect* At(LONG index) const;
  LONG IndexOf(const CFupConnect* pin) const;
  const std::vector<tk::com::ComPtr<CFupConnect>>& Pins() const { return items_; }
  bool IsDeleted() const { return deleted_; }
  void SetDeleted(bool deleted);

 private:
  std::vector<tk::com::ComPtr<CFupConnect>> items_;
  bool deleted_ = false;
};

// The shared base of the FBD boxes.
class CFupBoxImpl : public ElementObject<IFupBox, IFupNavigator> {
 public:
  explicit CFupBoxImpl(LONG elementId) : ElementObject(elementId) {
    SetOperandChecker(std::make_unique<CFupBoxChecker>(this));
  }
  ~CFupBoxImpl() override;
  CFupBoxImpl* AsFupBox() override { return this; }
  HRESULT FinalConstruct() override;

  // ---- IFupBox, IFupNavigator ----
  HRESULT get_Operator(IOperand** pVal) override;
  HRESULT get_Instance(IOperand** pVal) override;
  HRESULT get_Outputs(IFupConnections** pVal) override;
  HRESULT get_Inputs(IFupConnections** pVal) override;
  HRESULT get_Output(IFupConnect** pVal) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return Guarded(ISupportErrorInfo::iid, [&]() -> HRESULT {
      return riid == IFupBox::iid || riid == IFupNavigator::iid || riid == IConditionElement::iid ? S_OK
                                                                                                  : S_FALSE;
    });
  }

  // ---- type and pins ----
  // Builds operands and pins from the description of `elementId`; false
  // when built already or the id has no description.
  virtual bool BuildPins(LONG elementId);
  // Drops operands and pins; true when both new pin lists were made.
  bool ResetPins();
  // Gives the built box type `newId` in place (keeping, moving or
  // rebuilding its pins); false when it may not, the box then changed only
  // in its valid mark. A box keeps its class: a type of another base is
  // refused.
  virtual bool ChangeType(LONG newId);
  // Whether the box may take type `otherId` (the type choices, and
  // ChangeType with `sameBase` off).
  virtual bool IsCompatibleWith(LONG otherId, bool sameBase) const;
  // Takes the negations and operand texts of the pins of `source` (the
  // box it replaces), pin by pin.
  virtual void AssignTexts(IFupBox* source);
  virtual bool GetPinParamDesc(const CFupConnect* pin, ParamDescEntry* out) const;
  LONG GetPinIndex(const CFupConnect* pin) const;
  LONG GetOperandIndex(const COperand* operand) const;
  virtual bool FindOperandSlot(const COperand* operand, ParamDescEntry* out) const;
  const ObjectDescEntry* Description() const;
  // A dynamic box that lives on a description of its own (one the catalogue
  // does not hold under its type); set before the pins are built.
  void SetOwnDescription(const ObjectDescEntry& desc) override {
    ownDescription_ = std::make_unique<ObjectDescEntry>(desc);
    dynamic = true;
  }
  const ObjectDescEntry* OwnDescription() const override { return ownDescription_.get(); }
  bool IsDynamicElement() const override { return dynamic; }
  bool UsesOwnDescription() const override;
  bool HasSameDescription(const ObjectDescEntry& desc) const override;
  bool PinsBuilt() const { return pinsBuilt_; }
  void MarkDescribed() { pinsBuilt_ = true; }

  CFupConnect* AddInputParam(const ParamDescEntry& desc);
  CFupConnect* AddOutputParam(const ParamDescEntry& desc);
  void AddInputPin(CFupConnect* pin);
  void AddOutputPin(CFupConnect* pin);
  void SetOperator(COperand* operand, bool initFromDesc, bool markOldDeleted);
  void SetInstance(COperand* operand, bool initFromDesc, bool markOldDeleted);
  COperand* OperatorOperand() const { return operator_.Get(); }
  COperand* InstanceOperand() const { return instance_.Get(); }
  CFupConnections* Inputs() const { return inputs_.Get(); }
  CFupConnections* Outputs() const { return outputs_.Get(); }
  // Input pin `i` from 1, or null.
  CFupConnect* Input(LONG i) const;
  // The pin this box's output feeds (not held), or null for the top box.
  CFupConnect* OutputPin() const { return output_; }
  void SetOutputPin(CFupConnect* pin) { output_ = pin; }
  const std::string& OutputName() const { return outputName_; }
  // Input 1 when the type has exactly one line-in parameter, else null.
  CFupConnect* GetLineInPin() const;
  bool IsAwayFromAssignments() const;

  // ---- element part ----
  void SetDeleted(bool deleted) override;
  void SetOnlineStateSelf(LONG s) override;
  LONG UpdateOnlineState(LONG in) override;
  virtual LONG FupOnlineState(LONG in, FupWalk& walk);
  // ---- copies and the clipboard ----
  // A copy of the box with copies of its operands and pins, in no
  // condition; null when it lacks its operator operand.
  tk::com::ComPtr<IUnknown> CreateClone() override;
  void JoinCondition(CCondition* condition) override;
  bool CanCopyThis() override { return true; }
  HRESULT CopyThis(IDataObject** pp) override;
  HRESULT DragDataThis(IDataObject** pp) override;
  HRESULT DroppedHere(LONG effect, IConditionElement** ppElem) override;
  // Appends the box's condition text.
  virtual void WriteFupText(std::string& out, FupWalk& walk) = 0;
  // Appends the box's condition XML (not written by this base: the classes
  // write their own element).
  virtual void WriteFupXml(xml::XmlWriter& w, bool inBranch, FupWalk& walk) = 0;
  // The line input: its LINEIN element with the network that feeds it.
  void WriteLineInPin(xml::XmlWriter& w, CFupConnect* pin, bool inBranch, FupWalk& walk);

 protected:
  std::string OperatorPlainText() const { return operator_ ? operator_->Text() : std::string(); }
  // Whether parameter elements carry their descriptions.
  bool XmlDescribed() const;
  void WriteLineOutParam(xml::XmlWriter& w);
  void WriteInstanceParam(xml::XmlWriter& w);
  // An input parameter: its operand, or the box that feeds it.
  void WriteInParam(xml::XmlWriter& w, CFupConnect* pin, FupWalk& walk);
  void WriteOutParams(xml::XmlWriter& w);
  // The BOXCONTACT element of comparators and edges.
  void WriteBoxContact(xml::XmlWriter& w, FupWalk& walk);
  std::string IdMarkOrBlank() const;
  std::string PinText(LONG i, FupWalk& walk);
  void SetOutputName(std::string name) { outputName_ = std::move(name); }
  tk::com::ComPtr<COperand> NewOperand(const ParamDescEntry& desc);
  // The first steps of every type change: the valid mark, the test, the
  // description of `newId` (answered; null when refused), the dynamic flag
  // and the element id.
  const ObjectDescEntry* BeginTypeChange(LONG newId);
  // The operator or instance operand takes the description `p` of the new
  // type `newId`; a missing one is made.
  void DescribeNameOperand(const ParamDescEntry& p, LONG newId, bool instance);
  // The element base data, operands and pins of `source` (a clone).
  void CopyFromBox(const CFupBoxImpl& source);

  bool pinsBuilt_ = false;

 private:
  tk::com::ComPtr<COperand> operator_;
  tk::com::ComPtr<COperand> instance_;
  tk::com::ComPtr<CFupConnections> inputs_;
  tk::com::ComPtr<CFupConnections> outputs_;
  CFupConnect* output_ = nullptr;
  std::string outputName_;
  std::unique_ptr<ObjectDescEntry> ownDescription_;
};

namespace detail {
inline CFupBoxImpl* AsBox(CElement* e) { return dynamic_cast<CFupBoxImpl*>(e); }
}  // namespace detail

// AND, OR and XOR box.
class CFupNode final : public CFupBoxImpl {
 public:
  void WriteFupXml(xml::XmlWriter& w, bool inBranch, FupWalk& walk) override;
  // Whether the XML leaves the box out and shows its only input in its
  // place.
  bool LeftOutInXml() const;
  CFupNode() : CFupBoxImpl(zemFUPAndElement) {}
  bool BuildPins(LONG elementId) override;
  bool GetPinParamDesc(const CFupConnect* pin, ParamDescEntry* out) const override;
  bool FindOperandSlot(const COperand* operand, ParamDescEntry* out) const override;
  LONG FupOnlineState(LONG in, FupWalk& walk) override;
  void WriteFupText(std::string& out, FupWalk& walk) override;
  // The inputs and their networks stay; each takes the new line-in
  // description.
  bool ChangeType(LONG newId) override;
  // Adds inputs while the source has more.
  void AssignTexts(IFupBox* source) override;
  // Inputs the next build makes (2 again after it).
  LONG initialInputCount = 2;
};

// Assignment (coil) and the empty assignment.
class CFupAssign final : public CFupBoxImpl {
 public:
  void WriteFupXml(xml::XmlWriter& w, bool inBranch, FupWalk& walk) override;
  CFupAssign() : CFupBoxImpl(zemTargetElement) {}
  bool BuildPins(LONG elementId) override;
  void WriteFupText(std::string& out, FupWalk& walk) override;
  // Any assignment type; to the empty assignment the box makes itself empty.
  bool ChangeType(LONG newId) override;
  bool IsCompatibleWith(LONG otherId, bool sameBase) const override;
  // The empty assignment shows no tooltip.
  HRESULT BuildToolTip(BSTR* out, bool formal) override;
  // Not the empty assignment, nor any assignment without explicit targets.
  bool CanCopyThis() override;

 private:
  // What the build of the empty assignment does: out of the index, id 0,
  // valid, no negation at its input.
  void MakeEmpty();
  bool HasOpenParamInput() const;
  void WriteVirtualLineIns(xml::XmlWriter& w, LONG k, FupWalk& walk);
};

class CFupCompare final : public CFupBoxImpl {
 public:
  void WriteFupXml(xml::XmlWriter& w, bool inBranch, FupWalk& walk) override;
  CFupCompare() : CFupBoxImpl(zemFUPCompareElement) {}
  LONG FupOnlineState(LONG in, FupWalk& walk) override;
  void WriteFupText(std::string& out, FupWalk& walk) override;
};

class CFupEdge final : public CFupBoxImpl {
 public:
  void WriteFupXml(xml::XmlWriter& w, bool inBranch, FupWalk& walk) override;
  CFupEdge() : CFupBoxImpl(zemFUPEdgeElementPos) {}
  void WriteFupText(std::string& out, FupWalk& walk) override;
};

class CFupMidline final : public CFupBoxImpl {
 public:
  void WriteFupXml(xml::XmlWriter& w, bool inBranch, FupWalk& walk) override;
  CFupMidline() : CFupBoxImpl(zemMidlineElement) {}
  void WriteFupText(std::string& out, FupWalk& walk) override;
};

// Function box: flip-flops, timers, counters, arithmetic and the rest.
class CFupBox final : public CFupBoxImpl {
 public:
  void WriteFupXml(xml::XmlWriter& w, bool inBranch, FupWalk& walk) override;
  CFupBox() : CFupBoxImpl(zemFunctionElement) {}
  void WriteFupText(std::string& out, FupWalk& walk) override;
  // The generic box takes the logic boxes and midlines, and edges and
  // comparators while no box feeds it; any other box the types of its
  // family that keep its connected inputs.
  bool IsCompatibleWith(LONG otherId, bool sameBase) const override;
};

// A new box of that element id (class by its base type) in `condition`,
// under a fresh negative id, with its pins built; null for an id the
// catalogue does not know or that is no FBD box. `inputs` raises the input
// count of an AND, OR or XOR box.
tk::com::ComPtr<CFupBoxImpl> CreateFupBox(CCondition* condition, LONG elementId, LONG inputs = 2);

// Whether `element` is an FBD box or pin.
bool IsFupElement(const CElement* element);
// Places the clone of an FBD element in `holder` (a new, empty condition)
// as the smallest FBD network around it: an assignment is its own start, a
// box feeds a new empty assignment, a pin becomes the input of one.
HRESULT PlaceFupClone(CCondition* holder, CElement* clone, const tk::com::ComPtr<IUnknown>& cloneObject);

// Links `newBox` in at `element` (an assignment: its input 1; a pin; another
// box: the pin its output feeds); whatever fed that pin moves to the new
// box's input 1.
bool FupLinkBox(CFupBoxImpl* newBox, CElement* element);

// The condition text of the FBD network under `top`; false when a walk
// found links that run in a circle.
bool WriteFupText(CFupBoxImpl* top, std::string* out);
// The condition XML body of the FBD network under `top`; false as above.
bool WriteFupXml(CFupBoxImpl* top, xml::XmlWriter& w);

}  // namespace zem
