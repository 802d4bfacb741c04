// The chart figures as the chart model makes them. The figures belong to the
// graphics above the model; the model reaches them only through
// IFigureFactory, which its document hands down (IDocNeighbours::GetFigureFactory).
// A figure is owned by the caller of the creating operation.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/types.h"

class CActItem;
class CActList;
class CBlockComment;
class CFunctionCall;
class CKop;
class CLayoutContext;
class CLocalReferences;
class CModelDoc;
class CNode;
class COpList;
class COperandTable;
class CStep;
class CStepComment;
class CTqNetwork;
class CTransition;
class CWnd;

// A figure as the model holds it (CGrObj): owned, handed on, destroyed.
class IGrObj {
 public:
  IGrObj() = default;
  virtual ~IGrObj() = default;
  IGrObj(const IGrObj&) = delete;
  IGrObj& operator=(const IGrObj&) = delete;
};

// The graphic operand table (CGrOperandTable): a step's table followed by
// the tables of the transitions that follow the step.
class IGrOperandTable : public IGrObj {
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
class IFigureFactory {
 public:
  virtual ~IFigureFactory() = default;
  virtual std::unique_ptr<IGrObj> CreateNodeFigure(NodeFigure kind, CNode* node, int x, int y,
                                                   CLayoutContext* ctx) = 0;
  // CGrStep
  virtual std::unique_ptr<IGrObj> CreateStepFigure(CStep* step, int x, int y, BOOL initial,
                                                   CLayoutContext* ctx) = 0;
  // CGrTransition
  virtual std::unique_ptr<IGrObj> CreateTransitionFigure(CTransition* trans, int x, int y,
                                                         CLayoutContext* ctx) = 0;
  // CGrNetListItem: the list figure of a chain, titled with string 241
  // formatted with the chain's index plus one.
  virtual std::unique_ptr<IGrObj> CreateNetListItem(CTqNetwork* entry, int x, int y, CLayoutContext* ctx,
                                                    CWnd* window) = 0;
  // CGrActList beside the step figure `stepFigure` (may be null); appends
  // the row figures and then the list figure to parts when given (the
  // rows stay owned by the list figure).
  virtual std::unique_ptr<IGrObj> CreateActListFigure(CActList* list, CLayoutContext* ctx, int x, int y,
                                                      IGrObj* stepFigure, std::vector<IGrObj*>* parts) = 0;
  // The line figure of one action, outside an action table.
  virtual std::unique_ptr<IGrObj> CreateActItemFigure(CActItem* item, int x, int y, CLayoutContext* ctx) = 0;
  // CGrBlockComment, CGrStepComment
  virtual std::unique_ptr<IGrObj> CreateBlockCommentFigure(CBlockComment* comment, int x, int y,
                                                           CLayoutContext* ctx) = 0;
  virtual std::unique_ptr<IGrObj> CreateStepCommentFigure(CStepComment* comment, int x, int y,
                                                          CLayoutContext* ctx) = 0;
  // CGrOperandTable
  virtual std::unique_ptr<IGrOperandTable> CreateOperandTableFigure(COperandTable* table, int x, int y,
                                                                    CLayoutContext* ctx, CModelDoc* doc) = 0;
  // CGrFunctionCall: a block call of a permanent list.
  virtual std::unique_ptr<IGrObj> CreateFunctionCallFigure(CFunctionCall* call, int x, int y,
                                                           CLayoutContext* ctx) = 0;
  // CGrOpList with the figures of its operations.
  virtual std::unique_ptr<IGrObj> CreateOpListFigure(COpList* list, int x, int y, CLayoutContext* ctx) = 0;
  // CGrOpList without frame whose parent link is the given figure (a row
  // of the tree overview); the parent adds it to its children itself.
  virtual std::unique_ptr<IGrObj> CreateOpListFigureUnder(COpList* list, IGrObj* parent, int x, int y,
                                                          CLayoutContext* ctx);
  // CGrOpListItem: the row of a permanent list in the tree overview the
  // context names.
  virtual std::unique_ptr<IGrObj> CreateOpListItem(COpList* list, int x, int y, CLayoutContext* ctx,
                                                   CWnd* window) = 0;
  // CGrCondition, hosted by the view the layout context names.
  virtual std::unique_ptr<IGrObj> CreateConditionFigure(CKop* condition, int x, int y, CLayoutContext* ctx) = 0;
  // CGrLocalReferences
  virtual std::unique_ptr<IGrObj> CreateLocalReferencesFigure(CLocalReferences* refs, BOOL flag, int x, int y,
                                                              CLayoutContext* ctx) = 0;
};
