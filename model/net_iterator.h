// Node collection of a chain or of a whole block, filtered by node kind.
#pragma once

#include <vector>

#include "platform/base/types.h"

class CBlock;
class CNode;
class CStep;

enum : int {
  kFilterAll = 1,
  kFilterSteps = 2,
  kFilterTransitions = 3,
  kFilterStepsAndTransitions = 4,
  kFilterJumps = 5,
  kFilterDestinations = 6,
  kFilterJumpsAndDestinations = 7,
  kFilterBranchNodes = 8,
};

enum : int {
  kModeColumnFirst = 1,
  kModeRowFirst = 2,
  kModeColumnFirstReversed = 3,
  kModeRowFirstReversed = 4,
};

class CNetItTest {
 public:
  virtual ~CNetItTest() = default;
  // Only an answer whose low byte is 1 accepts the node.
  virtual BOOL Test(CNode* node) = 0;
};

class CFindStepWithThisNumber : public CNetItTest {
 public:
  explicit CFindStepWithThisNumber(int number) : m_number(number) {}
  BOOL Test(CNode* node) override;

 private:
  int m_number;
};

class CNetIterator : public std::vector<CNode*> {
 public:
  // Every chain of the block, in block order. A filter or mode of 0 means 1.
  // Links that loop throw CModelLimitError.
  CNetIterator(CBlock* block, int filter, int mode, CNetItTest* test);
  CNetIterator(CNode* start, int filter, int mode);
  // The stop node is collected when accepted; nothing below or right of it.
  CNetIterator(CNode* start, CNode* stop, int filter, int mode);

  void Reset(CBlock* block, int filter, int mode);
  void ResetFromNode(CNode* node, int filter, int mode);

  // The node at the cursor moved on, or nullptr after the last one.
  CNode* First();
  CNode* Next();

 private:
  void Collect();
  void FromNode(CNode* node);
  bool Accepts(CNode* node) const;
  // Collects from the node on; throws CModelLimitError when the links
  // loop.
  void Walk(CNode* start, bool rowFirst);

  CBlock* m_block = nullptr;
  CNode* m_start = nullptr;
  CNode* m_stop = nullptr;
  int m_mode = 1;
  int m_filter = 1;
  size_t m_cursor = 0;
  CNetItTest* m_test = nullptr;
};

// First step with that number in the active document's block.
CStep* FindStepWithNumber(int number);
// First step with that number in `block` (none without a block).
CStep* FindStepWithNumber(CBlock* block, int number);
