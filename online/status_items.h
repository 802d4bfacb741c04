// The concrete status items: the sequencer's units (lists of active and
// faulty steps, valid and switching transitions, mode word, time counter,
// flag word, display value), the step and transition items addressed by
// the CPU link's node tables, and the operand items of actions,
// conditions and operand tables.
#pragma once

#include <memory>
#include <string>

#include "online/status_req_list.h"

class CActItem;
class CKop;
class CStep;
class COperand;

// Makes the status item of a model request of the given class; null for a
// request the list does not know.
std::unique_ptr<CStatusItem> MakeStatusItem(std::unique_ptr<CStatusReq> req, int requestClass);

// Sequencer unit kinds (the key kind equals the unit kind).
enum StatusUnitKind : int {
  kUnitActiveSteps = 1,
  kUnitFaultySteps = 2,
  kUnitValidTransitions = 3,
  kUnitSwitchingTransitions = 4,
  kUnitTicks = 8,
  kUnitMode = 10,
  kUnitFlags = 11,
  kUnitDisplay = 16,
};

class CUnitStatusItem : public CStatusItem {
 public:
  explicit CUnitStatusItem(int kind) : m_kind(kind) {}
  void Evaluate(const CAnswerItem& item, const CAnswerItem& old, CTqcpu& cpu) override;
  BOOL Prepare(CTqcpu& cpu) override;
  BOOL IsRequested() const override { return TRUE; }
  BOOL GetItemKey(CTqcpu& cpu, CItemKey& key) override;
  int Kind() const { return m_kind; }

 private:
  void EvaluateList(const CAnswerItem& item, const CAnswerItem& old, CTqcpu& cpu);
  int m_kind;
};

// A step or transition item: its number, turned into its index in the CPU
// link's node table at the first preparation.
class CNodeStatusItem : public CStatusItem {
 public:
  CNodeStatusItem(int node, BOOL isIndex) : m_node(node), m_isIndex(isIndex) {}
  int Index() const { return m_isIndex ? m_node : 0; }

 protected:
  // The index, converted once; 0 when the node is not in the table.
  int ResolveIndex(CTqcpu& cpu, int kind);
  int m_node;
  BOOL m_isIndex;
};

class CStepFlagsItem : public CNodeStatusItem {
 public:
  using CNodeStatusItem::CNodeStatusItem;
  void Evaluate(const CAnswerItem& item, const CAnswerItem& old, CTqcpu& cpu) override;
  BOOL Prepare(CTqcpu& cpu) override;
  BOOL GetItemKey(CTqcpu& cpu, CItemKey& key) override;
};

class CStepStatusItem : public CNodeStatusItem {
 public:
  using CNodeStatusItem::CNodeStatusItem;
  void Evaluate(const CAnswerItem& item, const CAnswerItem& old, CTqcpu& cpu) override;
  BOOL Prepare(CTqcpu& cpu) override;
  BOOL GetItemKey(CTqcpu& cpu, CItemKey& key) override;

 private:
  static void ShowStepTimes(CStep& step, DWORD t, DWORD u);
  BOOL m_lastRunning = FALSE;  // the sequencer's running flag at the last evaluation
};

class CTransFlagsItem : public CNodeStatusItem {
 public:
  using CNodeStatusItem::CNodeStatusItem;
  void Evaluate(const CAnswerItem& item, const CAnswerItem& old, CTqcpu& cpu) override;
  BOOL Prepare(CTqcpu& cpu) override;
  BOOL GetItemKey(CTqcpu& cpu, CItemKey& key) override;
};

class CTransCriteriaItem : public CNodeStatusItem {
 public:
  using CNodeStatusItem::CNodeStatusItem;
  void Evaluate(const CAnswerItem& item, const CAnswerItem& old, CTqcpu& cpu) override;
  BOOL Prepare(CTqcpu& cpu) override;
  BOOL GetItemKey(CTqcpu& cpu, CItemKey& key) override;
};

class CPermCriteriaItem : public CStatusItem {
 public:
  CPermCriteriaItem(int index, BOOL before) : m_index(index), m_before(before) {}
  void Evaluate(const CAnswerItem& item, const CAnswerItem& old, CTqcpu& cpu) override;
  BOOL Prepare(CTqcpu& cpu) override;
  BOOL GetItemKey(CTqcpu& cpu, CItemKey& key) override;

 private:
  int m_index;
  BOOL m_before;
};

// How an operand is read: its request and how its answer is shown.
struct COperandRead {
  int bit = 0;
  BOOL bitMode = FALSE, timer = FALSE, counter = FALSE;
  int typeCode = 0;
};

// The operand items: the operand described through the compiler front.
class COperandStatusItem : public CStatusItem {
 public:
  explicit COperandStatusItem(std::string operand) : m_operand(std::move(operand)) {
    m_evaluateAsDuplicate = TRUE;
  }
  int BitNumber() const override { return m_read.bit; }

 protected:
  // 1 when a request was built; the letter of the description in *letter.
  BOOL Describe(CTqcpu& cpu, BOOL action, char* letter);
  // The operand's bit state from the first data byte.
  BOOL BitState(const CAnswerItem& item) const;
  std::string m_operand;
  COperandRead m_read;
};

class CActOperandItem : public COperandStatusItem {
 public:
  CActOperandItem(std::string operand, CLObject* action)
      : COperandStatusItem(std::move(operand)), m_action(action) {}
  void Evaluate(const CAnswerItem& item, const CAnswerItem& old, CTqcpu& cpu) override;
  BOOL Prepare(CTqcpu& cpu) override;
  BOOL IsRequested() const override { return CStatusItem::IsRequested() && GroupValue() != 0; }
  BOOL GetItemKey(CTqcpu& cpu, CItemKey& key) override;

 private:
  CLObject* m_action;
};

class CCondOperandItem : public COperandStatusItem {
 public:
  CCondOperandItem(CKop* kop, LONG element, std::string operand, BOOL ofComparison, LONG comparison)
      : COperandStatusItem(std::move(operand)),
        m_kop(kop),
        m_element(element),
        m_ofComparison(ofComparison),
        m_comparison(comparison) {}
  void Evaluate(const CAnswerItem& item, const CAnswerItem& old, CTqcpu& cpu) override;
  BOOL Prepare(CTqcpu& cpu) override;
  BOOL GetItemKey(CTqcpu& cpu, CItemKey& key) override;
  void BeginCycle() override { m_refresh = FALSE; }
  void OnNotRequested() override;
  CLObject* GetObjectToRefresh() override;

 private:
  void SetValue(LONG value);
  CKop* m_kop;
  LONG m_element;
  BOOL m_ofComparison;
  LONG m_comparison;
  BOOL m_refresh = FALSE;
};

class COpValueItem : public COperandStatusItem {
 public:
  COpValueItem(COperand* entry, CLObject* owner);
  void Evaluate(const CAnswerItem& item, const CAnswerItem& old, CTqcpu& cpu) override;
  BOOL Prepare(CTqcpu& cpu) override;
  BOOL GetItemKey(CTqcpu& cpu, CItemKey& key) override;
  CLObject* GetObjectToRefresh() override { return m_changed ? m_owner : nullptr; }
  // The value text of an answer by the operand's reading ("-" when none).
  static std::string ValueText(const COperandRead& read, const CAnswerItem& item);

 private:
  COperand* m_entry;
  CLObject* m_owner;
  BOOL m_changed = FALSE;
};
