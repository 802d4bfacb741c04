// The node objects of a rebuilt chart: steps, transitions, branch nodes,
// jump ends and chain ends, all walked through one navigator.
//
// Links between nodes are plain pointers: a node does not keep its
// neighbours alive. The node table of the block owns every node of its
// network and cuts all links before it lets go of them, so a node that a
// client still holds afterwards stands alone.
#pragma once

#include <string>

#include "platform/com/object.h"
#include "runtime/include/qor_interfaces.h"

namespace qor {

// The navigator part that every node shares.
class CNodeBase {
 public:
  CNodeBase(LONG type, LONG id);
  virtual ~CNodeBase();
  CNodeBase(const CNodeBase&) = delete;
  CNodeBase& operator=(const CNodeBase&) = delete;

  virtual ITqNodeNavigator* Navigator() = 0;

  LONG Type() const { return m_type; }
  void SetType(LONG type) { m_type = type; }
  LONG Id() const { return m_id; }
  void SetId(LONG id) { m_id = id; }

  CNodeBase* Left() const { return m_left; }
  CNodeBase* Right() const { return m_right; }
  CNodeBase* Up() const { return m_up; }
  CNodeBase* Down() const { return m_down; }
  LONG DownType() const { return m_down ? m_down->m_type : 0; }
  LONG UpType() const { return m_up ? m_up->m_type : 0; }

  // Setting a link makes the neighbour point back (null clears this side
  // only and the old neighbour's link to this node).
  void SetDown(CNodeBase* node);
  void SetUp(CNodeBase* node);
  void SetRight(CNodeBase* node);
  void SetLeft(CNodeBase* node);

  CNodeBase* Leftmost();
  CNodeBase* Rightmost();

  // Cuts every link of this node (the neighbours keep theirs to it: the
  // table cuts all nodes of a network together).
  virtual void Cut();

  // Nodes alive in the process (tests check that a closed block leaves none).
  static long LiveCount();

 private:
  LONG m_type;
  LONG m_id;
  CNodeBase* m_left = nullptr;
  CNodeBase* m_right = nullptr;
  CNodeBase* m_up = nullptr;
  CNodeBase* m_down = nullptr;
};

// ITqNodeNavigator over CNodeBase for a COM class with the interfaces I.
template <class... I>
class CNodeObject : public tk::com::ComObject<I..., ITqNodeNavigator>, public CNodeBase {
 public:
  ITqNodeNavigator* Navigator() override { return this; }

  HRESULT GetElementType(LONG* pType) override {
    if (!pType) return E_POINTER;
    *pType = Type();
    return S_OK;
  }
  HRESULT GetLeft(ITqNodeNavigator** pp) override { return Hand(Left(), pp); }
  HRESULT GetRight(ITqNodeNavigator** pp) override { return Hand(Right(), pp); }
  HRESULT GetUp(ITqNodeNavigator** pp) override { return Hand(Up(), pp); }
  HRESULT GetDown(ITqNodeNavigator** pp) override { return Hand(Down(), pp); }
  HRESULT GetRightmost(ITqNodeNavigator** pp) override { return Hand(Rightmost(), pp); }
  HRESULT GetLeftmost(ITqNodeNavigator** pp) override { return Hand(Leftmost(), pp); }
  HRESULT GetUpmost(ITqNodeNavigator** pp) override { return Hand(Last(&CNodeBase::Up), pp); }
  HRESULT GetDownmost(ITqNodeNavigator** pp) override { return Hand(Last(&CNodeBase::Down), pp); }
  HRESULT HasLeft(VARIANT_BOOL* b) override { return Has(Left(), b); }
  HRESULT HasRight(VARIANT_BOOL* b) override { return Has(Right(), b); }
  HRESULT HasUp(VARIANT_BOOL* b) override { return Has(Up(), b); }
  HRESULT HasDown(VARIANT_BOOL* b) override { return Has(Down(), b); }
  HRESULT GetNodeID(LONG* id) override {
    if (!id) return E_POINTER;
    *id = Id();
    return S_OK;
  }

 protected:
  CNodeObject(LONG type, LONG id) : CNodeBase(type, id) {}

 private:
  static HRESULT Hand(CNodeBase* node, ITqNodeNavigator** pp) {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    if (!node) return S_FALSE;
    *pp = node->Navigator();
    (*pp)->AddRef();
    return S_OK;
  }
  static HRESULT Has(CNodeBase* node, VARIANT_BOOL* b) {
    if (!b) return E_POINTER;
    *b = node ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // Follows one direction to its end (a damaged ring ends after a bound).
  CNodeBase* Last(CNodeBase* (CNodeBase::*next)() const);
};

class CTqStep final : public CNodeObject<ITqStep> {
 public:
  explicit CTqStep(LONG id);

  HRESULT get_StepName(BSTR* pVal) override;
  HRESULT get_StepNumber(LONG* pVal) override;
  HRESULT get_Comment(BSTR* pVal) override;
  HRESULT get_LongName(BSTR* pVal) override;
  HRESULT get_InitialStep(VARIANT_BOOL* pVal) override;
  HRESULT get_StepContentsFlags(LONG* pVal) override;
  HRESULT get_StepStateFlags(LONG* pVal) override;
  HRESULT put_StepStateFlags(LONG newVal) override;
  HRESULT put_StepStateActive(LONG newVal) override;
  HRESULT put_StepStateNotActive(LONG newVal) override;
  HRESULT put_StepStateFault(LONG newVal) override;
  HRESULT put_StepStateNotFault(LONG newVal) override;
  HRESULT get_StepSyncFlags(LONG* pVal) override;
  HRESULT put_StepSyncFlags(LONG newVal) override;
  HRESULT put_StepSyncFlagOR(LONG newVal) override;
  HRESULT put_StepSyncFlagNOT(LONG newVal) override;
  HRESULT get_StepID(LONG* pVal) override;
  HRESULT SetStatInterlock(LONG newVal) override;
  HRESULT get_IsStatInterlockTrue(VARIANT_BOOL* pVal) override;
  HRESULT SetInterlockValid(LONG newVal) override;
  HRESULT get_IsInterlockValid(VARIANT_BOOL* pVal) override;
  HRESULT SetStatSupervision(LONG newVal) override;
  HRESULT get_IsStatSupervisionTrue(VARIANT_BOOL* pVal) override;
  HRESULT SetSupervisionValid(LONG newVal) override;
  HRESULT get_IsSupervisionValid(VARIANT_BOOL* pVal) override;

  std::string name;  // UTF-8
  LONG number = 0;
  LONG initial = 0;  // as passed (VARIANT_TRUE or VARIANT_FALSE)
  std::string comment;
  std::string longName;
  LONG contents = 0;
  LONG state = 0;
  LONG sync = 0;
  uint16_t interlock = 0, interlockValid = 0, supervision = 0, supervisionValid = 0;

  void ResetOnline();
};

class CTqTransition final : public CNodeObject<ITqTransition> {
 public:
  explicit CTqTransition(LONG id);

  HRESULT get_TransitionNumber(LONG* pVal) override;
  HRESULT get_TransitionName(BSTR* pVal) override;
  HRESULT get_HasContent(VARIANT_BOOL* pVal) override;
  HRESULT get_TransitionID(LONG* pVal) override;
  HRESULT SetTransitionStateTrue(LONG newVal) override;
  HRESULT get_IsTransitionStateTrue(VARIANT_BOOL* pVal) override;
  HRESULT SetTransitionStateValid(LONG newVal) override;
  HRESULT get_IsTransitionStateValid(VARIANT_BOOL* pVal) override;

  std::string name;
  LONG number = 0;
  bool hasContent = false;
  uint16_t stateTrue = 0, stateValid = 0;

  void ResetOnline() { stateTrue = stateValid = 0; }
};

class CTqBranch final : public CNodeObject<ITqBranch> {
 public:
  explicit CTqBranch(LONG type) : CNodeObject(type, 0) {}
};

class CTqJump final : public CNodeObject<ITqJump> {
 public:
  explicit CTqJump(LONG type) : CNodeObject(type, 0) {}
  HRESULT GetConnectedJump(ITqJump** ppJump) override;
  HRESULT GetLabel(BSTR* pLabel) override;
  void Connect(CTqJump* other) { m_connected = other; }
  CTqJump* Connected() const { return m_connected; }
  void Cut() override;

 private:
  CTqJump* m_connected = nullptr;  // not counted: the table owns both ends
};

class CTqChainEnd final : public CNodeObject<ITqChainEnd> {
 public:
  CTqChainEnd() : CNodeObject(tqChainEnd, 0) {}
};

}  // namespace qor
