// The chart figures as the chart model creates them. A figure is owned by
// the caller of the creating operation. The model reaches the figures only
// through CFigureFactory, which its document provides.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/types.h"

class CNode;
class CStep;
class CTransition;
class CTqNetwork;
class CLayoutContext;
class CWnd;
class CActList;
class CBlockComment;
class CStepComment;
class COperandTable;
class CLocalReferences;
class CModelDoc;

// The figure base.
class CGrObj {
 public:
  CGrObj() = default;
  virtual ~CGrObj() = default;
  CGrObj(const CGrObj&) = delete;
  CGrObj& operator=(const CGrObj&) = delete;
};

// The graphic operand table: a step's table followed by the tables of the
// transitions that follow the step.
class CGrOperandTable : public CGrObj {
 public:
  virtual void AddTable(COperandTable* table) = 0;
};

// Figures of the structural node kinds.
enum class NodeFigure {
  kSimBegLeft, kSimBegMid, kSimBegRight,  // CGrSimBegLeft ...
  kSimEndLeft, kSimEndMid, kSimEndRight,
  kAltBegLeft, kAltBegMid, kAltBegRight,
  kAltEndLeft, kAltEndMid, kAltEndRight,
  kJump,            // CGrJump
  kDestOfJump,      // CGrDestOfJump
  kPitTransition,   // CGrPitTransition
};

// Each operation answers null when the figure cannot be made.
class CFigureFactory {
 public:
  virtual ~CFigureFactory() = default;
  virtual std::unique_ptr<CGrObj> CreateNodeFigure(NodeFigure kind, CNode* node, int x, int y,
                                                   CLayoutContext* ctx) = 0;
  // CGrStep
  virtual std::unique_ptr<CGrObj> CreateStepFigure(CStep* step, int x, int y, BOOL initial,
                                                   CLayoutContext* ctx) = 0;
  // CGrTransition
  virtual std::unique_ptr<CGrObj> CreateTransitionFigure(CTransition* trans, int x, int y,
                                                         CLayoutContext* ctx) = 0;
  // CGrNetListItem: the list figure of a chain, titled with string 241
  // formatted with the chain's index plus one.
  virtual std::unique_ptr<CGrObj> CreateNetListItem(CTqNetwork* entry, int x, int y, CLayoutContext* ctx,
                                                    CWnd* window) = 0;

  // The figures of a step's parts and of comments. Not built yet: these
  // throw CNotBuiltError unless a factory provides them.
  // CGrActList; registers its parts in parts when given.
  virtual std::unique_ptr<CGrObj> CreateActListFigure(CActList* list, CLayoutContext* ctx, int a, int b, int c,
                                                      std::vector<CGrObj*>* parts);
  // CGrBlockComment, CGrStepComment
  virtual std::unique_ptr<CGrObj> CreateBlockCommentFigure(CBlockComment* comment, int a, int b, int c);
  virtual std::unique_ptr<CGrObj> CreateStepCommentFigure(CStepComment* comment, int a, int b, int c);
  // CGrOperandTable
  virtual std::unique_ptr<CGrOperandTable> CreateOperandTableFigure(COperandTable* table, int a, int b, int c,
                                                                    CModelDoc* doc);
  // CGrLocalReferences
  virtual std::unique_ptr<CGrObj> CreateLocalReferencesFigure(CLocalReferences* refs, BOOL flag, int x, int y,
                                                              CLayoutContext* ctx);
};

// The figures are not built yet: every operation throws CNotBuiltError.
class CChartFigureFactory : public CFigureFactory {
 public:
  std::unique_ptr<CGrObj> CreateNodeFigure(NodeFigure kind, CNode* node, int x, int y, CLayoutContext* ctx) override;
  std::unique_ptr<CGrObj> CreateStepFigure(CStep* step, int x, int y, BOOL initial, CLayoutContext* ctx) override;
  std::unique_ptr<CGrObj> CreateTransitionFigure(CTransition* trans, int x, int y, CLayoutContext* ctx) override;
  std::unique_ptr<CGrObj> CreateNetListItem(CTqNetwork* entry, int x, int y, CLayoutContext* ctx,
                                            CWnd* window) override;
};
