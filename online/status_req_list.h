// The online test's status requests: each piece of status the editor shows
// is asked for by one status item. The list takes the model's requests
// (IStatusReqList) and the CPU link's own items, prepares them (each
// builds the request item that addresses its data), orders them, folds
// items that ask for the same data into one request and hands every answer
// item back to the item that asked for it.
#pragma once

#include <list>
#include <map>
#include <memory>

#include "model/status_req_list.h"
#include "online/status_job.h"

class CTqcpu;
class CLObject;
class CStatusReqList;

// Request classes: who added the item.
enum StatusReqClass : int {
  kClassUnit = 1,
  kClassActOperand = 2,
  kClassTransCriteria = 3,
  kClassStep = 4,
  kClassPermCriteria = 5,
  kClassTransFlags = 6,
  kClassStepFlags = 7,
  kClassCondOperand = 8,
  kClassOperandValue = 9,
};

// Request kind codes: byte 0 of an item key.
enum StatusKeyKind : BYTE {
  kKeyStep = 5,
  kKeyTransCriteria = 6,
  kKeyActOperand = 7,
  kKeyPermCriteria = 9,
  kKeyTransFlags = 12,
  kKeyStepFlags = 13,
  kKeyCondOperand = 14,
  kKeyOperandValue = 15,
};

class CStatusItem {
 public:
  CStatusItem();
  virtual ~CStatusItem() = default;
  CStatusItem(const CStatusItem&) = delete;
  CStatusItem& operator=(const CStatusItem&) = delete;

  // Evaluates the answer item (old: the previous answer's item of the same
  // request, empty before the first).
  virtual void Evaluate(const CAnswerItem& item, const CAnswerItem& old, CTqcpu& cpu) = 0;
  // Builds the request item; true when one was built.
  virtual BOOL Prepare(CTqcpu& cpu) = 0;
  virtual BOOL IsRequested() const { return !m_duplicate && m_prepared; }
  virtual void BeginCycle() {}
  // Evaluate (unless a duplicate that does not evaluate as one), then the
  // same for the item that takes this item's answer too.
  void Dispatch(const CAnswerItem& item, const CAnswerItem& old, CTqcpu& cpu);
  virtual void OnNotRequested() {}
  // The key of the item in a job; false when it goes into none.
  virtual BOOL GetItemKey(CTqcpu& cpu, CItemKey& key) = 0;
  virtual CLObject* GetObjectToRefresh() { return nullptr; }
  // Bit number of the operand items; -1 for the others.
  virtual int BitNumber() const { return -1; }

  bool SameAddress(const CStatusItem& other) const;
  bool SortsBefore(const CStatusItem& other) const;

  WORD Id() const { return m_id; }
  const CRequestItem& Request() const { return m_request; }
  int RequestClass() const { return m_class; }
  BOOL IsPrepared() const { return m_prepared; }
  BOOL IsDuplicate() const { return m_duplicate; }
  BOOL IsConstant() const { return m_constant; }
  DWORD GroupValue() const { return m_groupValue; }
  CStatusItem* Forward() const { return m_forward; }

 protected:
  void SetRequest(BYTE code, BYTE count, WORD db, WORD start);
  CItemKey Key(BYTE kind) const { return {kind, static_cast<BYTE>(m_id >> 8), static_cast<BYTE>(m_id)}; }

  BOOL m_prepared = TRUE;
  BOOL m_evaluateAsDuplicate = FALSE;
  BOOL m_constant = FALSE;
  DWORD m_constantValue = 0;

 private:
  friend class CStatusReqList;
  BOOL m_duplicate = FALSE;
  DWORD m_groupValue = 0;
  BYTE m_groupByte = 0;
  int m_class = 0;
  CStatusItem* m_forward = nullptr;
  bool m_retired = false;
  WORD m_id;
  CRequestItem m_request{};
};

// The context handed to the model objects and views while they add items.
struct CStatusParamBlock {
  CTqcpu* cpu = nullptr;
  CStatusReqList* list = nullptr;
  LONG nodeNumber = 0;
  DWORD groupValue = 1;
  BYTE groupByte = 0;
  BOOL detail = FALSE;
  BOOL conditionMode = FALSE;
  BOOL operandValues = FALSE;
};

class CStatusReqList : public IStatusReqList {
 public:
  CStatusReqList() = default;
  // Takes a model request and makes its status item.
  BOOL Add(std::unique_ptr<CStatusReq> req, int kind, BYTE addrByte, WORD addrWord) override;
  // Appends an item with its request class, group byte and group value.
  CStatusItem* AddItem(std::unique_ptr<CStatusItem> item, int requestClass, BYTE groupByte, DWORD groupValue);
  void PrepareAll(CTqcpu& cpu);
  void Sort();
  void MarkDuplicates();
  CStatusItem* FindById(WORD id) const;
  // Takes the duplicate off the item's forward link: it is asked for again.
  static void Unlink(CStatusItem& item, CStatusItem& duplicate);
  void Clear();
  // Clear for a list whose items an answer's walk may still reach: they
  // leave the list and its ids, stay alive and dispatch nothing more until
  // DropRetired.
  void Retire();
  void DropRetired() { m_retired.clear(); }
  size_t GetCount() const { return m_items.size(); }
  const std::list<std::unique_ptr<CStatusItem>>& Items() const { return m_items; }

 private:
  std::list<std::unique_ptr<CStatusItem>> m_items;
  std::list<std::unique_ptr<CStatusItem>> m_retired;
  std::map<WORD, CStatusItem*> m_ids;
};
