// A chain of a block: its first and last node, its list entry, its walk
// with the program-wide rail table, the insert rules and its default content.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/object.h"

class CBlock;
class CNode;
class CTakroNet;

// The list entry that stands for a chain.
class CTqNetwork : public CLObject {
 public:
  CTqNetwork(CModelDoc* doc, CTakroNet* chain) : CLObject(doc), m_chain(chain) {}
  // Tells the document's chain tree views that the entry goes.
  ~CTqNetwork() override;
  int GetType() const override { return kTypeNetwork; }
  CNode* GetOwnerNode() override { return nullptr; }
  void GetLocation(CLocation&) const override {}
  BOOL CanCopy() const override { return TRUE; }
  BOOL CanDelete() const override;
  BOOL CanDeleteChain() const override { return CanDelete(); }
  CTakroNet* GetChain() const { return m_chain; }
  int GetIndex() const;
  void Accept(CModelVisitor* visitor) override;
  // The entry has no text; its search position is kind 1 with the chain's
  // index and nothing else.
  BOOL GetSearchText(int field, std::string& text, int variant = 0) const override { return FALSE; }
  BOOL ReplaceSearchText(int field, const std::string& text) override { return FALSE; }
  void GetSearchPos(CSearchPos& pos) override;
  BOOL IsSearchPosValid() const override { return FALSE; }
  // The chain is drawn through its list figure only.
  std::unique_ptr<IGrObj> CreateGrObj(int, int, CLayoutContext*) override { return nullptr; }
  // A chain delete command when the chain may go and the command takes it.
  std::unique_ptr<ITqCommand> CreateDeleteCmd(CModelDoc* doc) override;
  // The list figure of the chain.
  std::unique_ptr<IGrObj> CreateListItem(CWnd* window, int x, int y, CLayoutContext* ctx);

  std::string m_text;
  int m_syncPoints = 0;
  int m_activations = 0;

 private:
  CTakroNet* m_chain;
};

// Rails a walk may use: 0 to 254.
constexpr int kWalkRails = 255;

class CTakroNet {
 public:
  CTakroNet(CBlock* block, CNode* first);
  ~CTakroNet();
  CTakroNet(const CTakroNet&) = delete;
  CTakroNet& operator=(const CTakroNet&) = delete;

  CBlock* GetBlock() const { return m_block; }
  CNode* GetHead() const { return m_first; }
  CNode* GetTail() const { return m_last; }
  CTqNetwork* GetNetwork() const { return m_network.get(); }

  // Builds the first step and transition of a new chain.
  void CreateDefault(CBlock* block);
  CNode* SetTail(CNode* node);
  void SetHead(CNode* node);

  // The chain walk. Only one walk runs at a time in the program; a walk that
  // would need more than 255 columns throws CModelLimitError.
  void WalkBegin(CNode* start);
  CNode* WalkNext();
  BOOL Contains(CNode* start, CNode* node);
  // Kind 0 steps, kind 1 transitions, in walk order.
  CNode* FindByNumber(int kind, int number);
  void NumberNodes();

  static int CanInsertBelow(int above, int below);

  // After an import: puts the branch columns in order, then checks that
  // every step and transition of the chain is one of the imported ones
  // (found nodes are taken out of the arrays). 0 or the message number,
  // which is also recorded in the block.
  int CheckImported(std::vector<CNode*>& steps, std::vector<CNode*>& transitions);

 private:
  CBlock* m_block;
  CNode* m_first;
  CNode* m_last;
  std::unique_ptr<CTqNetwork> m_network;
};

// Clears the program-wide walk table (program start and end).
void ClearWalkTable();
