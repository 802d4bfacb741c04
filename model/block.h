// The part of the block root that chains, nodes and number setters use: the
// chain array, the ownership of every node, and the next free numbers.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "model/node.h"
#include "model/op_list.h"
#include "model/operand_table.h"
#include "model/takro_net.h"

class CModelDoc;

// A message of the last import: its number, a value (a node number) and the
// kind of place it refers to.
struct CImportMessage {
  int number = 0;
  int value = 0;
  int kind = 0;
};

class CBlock {
 public:
  explicit CBlock(CModelDoc* doc) : m_doc(doc) {}
  ~CBlock();
  CBlock(const CBlock&) = delete;
  CBlock& operator=(const CBlock&) = delete;

  CModelDoc* GetDocument() const { return m_doc; }

  // Creates a node owned by the block. Nodes live until the block goes, so
  // that a removed node can be linked in again.
  template <class T, class... A>
  T* Create(A&&... args) {
    auto node = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = node.get();
    m_nodes.push_back(std::move(node));
    return raw;
  }
  // Creates a node directly below another one, between it and its former
  // successor; the arguments after the document, successor and predecessor
  // are passed on.
  template <class T, class... A>
  T* CreateBelow(CNode* above, A&&... extra) {
    T* node = Create<T>(above->GetDocument(), above->m_succ, above, std::forward<A>(extra)...);
    above->m_succ = node;
    return node;
  }

  // Chains in block order. The chains are those up to the first empty slot.
  size_t GetChainCount() const;
  CTakroNet* GetChain(size_t i) const { return i < m_chains.size() ? m_chains[i].get() : nullptr; }
  // Stores the chain in the slot at index, growing the array with empty
  // slots as needed; a chain held there before is deleted, null empties the
  // slot. An index of kMaxChainSlots or more throws CModelLimitError.
  static constexpr size_t kMaxChainSlots = 65535;
  void SetNetAt(size_t index, std::unique_ptr<CTakroNet> chain);
  int IndexOf(const CTakroNet* chain) const;
  CTakroNet* AddChain(CNode* first);
  // A new chain with its default content.
  CTakroNet* NewChain();
  CTakroNet* FindChainByHead(const CNode* first) const;
  void RemoveChain(CTakroNet* chain);

  // Number after the last one set; the search for a free number starts there.
  void SetNextStepNumber(int n) { m_nextStep = n; }
  void SetNextTransitionNumber(int n) { m_nextTrans = n; }
  int GetFirstFreeStepNumber() const { return FirstFree(kTypeStep, m_nextStep); }
  int GetFirstFreeTransitionNumber() const { return FirstFree(kTypeTransition, m_nextTrans); }

  void AddImportMessage(int number, int value, int kind) { m_importMessages.push_back({number, value, kind}); }
  const std::vector<CImportMessage>& GetImportMessages() const { return m_importMessages; }

  // The permanent instruction list at the begin (TRUE) or at the end.
  COpList* GetPermanentList(BOOL atBegin) { return atBegin ? &m_prePermOps : &m_postPermOps; }

  // Operand tables of the permanent list at the begin, at the end and of
  // the whole block, made and filled on first use (with the document's
  // compiler front; the block's document when null).
  COperandTable* GetPreOperandTable(CModelDoc* doc);
  COperandTable* GetPostOperandTable(CModelDoc* doc);
  COperandTable* GetBlockOperandTable(CModelDoc* doc);
  // Refills the tables that exist, begin, end, block; the result of the
  // last refill, 0 when none exists. Nothing (0) while the given
  // document's operand update runs.
  int UpdateOperandTables(CModelDoc* doc);

 private:
  int FirstFree(int type, int start) const;

  CModelDoc* m_doc;
  COpList m_prePermOps{m_doc, FALSE};
  COpList m_postPermOps{m_doc, TRUE};
  std::vector<std::unique_ptr<CNode>> m_nodes;
  std::vector<std::unique_ptr<CTakroNet>> m_chains;
  int m_nextStep = 1;
  int m_nextTrans = 1;
  std::vector<CImportMessage> m_importMessages;
  std::unique_ptr<COperandTable> m_preOperands;
  std::unique_ptr<COperandTable> m_postOperands;
  std::unique_ptr<COperandTable> m_blockOperands;
};
