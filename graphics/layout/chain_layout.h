// The chain layout builders: the chain view (one chain, transition
// conditions in a column at its left, action lists at its right), the
// overview (compact figures, or one row per chain in a side panel) and the
// step detail view (one step with its conditions, the branch nodes above
// it and the transitions below it).
//
// Nodes are placed strictly downwards in the order the walk visits them,
// so no two transitions share a height in the conditions column; branch
// pieces are stretched afterwards so that branch lines stay horizontal.
#pragma once

#include <array>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/layout/grid_factory.h"
#include "graphics/layout/layout_settings.h"
#include "model/node.h"

class CKop;
class CStep;
class IGrTreeView;

// Stretches a figure down to `bottom` (never shrinks it).
inline void StretchBottom(CGrObj* f, int bottom) {
  if (f && bottom > f->GetBottom()) f->SetBottom(bottom);
}
// Widens a figure leftwards to `left`, its right edge staying.
inline void WidenLeft(CGrObj* f, int left) { f->SetLeft(left); }

// What printing every chain of a block asks of the print manager: the
// manager prints the pages of the view as the builder holds them.
class IGrChainPrinter {
 public:
  virtual ~IGrChainPrinter() = default;
  // Whether the job running now prints the whole block.
  virtual bool PrintsWholeBlock() const = 0;
  // Prints the pages of the builder's current layout; the zoom (percent)
  // the view printed them at.
  virtual int PrintPages(CGridFactory& builder, CDC* dc, const CRect& pageArea) = 0;
  // The print information records the zoom the view printed at.
  virtual void RecordZoom(int zoom) = 0;
};

// One vertical path while a chain is laid out.
struct _branch_rail {
  CGrList figures;  // borrowed
  CRect rect;
  CNode* last = nullptr;
  bool done = false;
  bool closed = false;
  int branch = 0;
  CNode* next = nullptr;  // the node the path goes on with
};

class CGridFactorySingleView : public CGridFactory {
 public:
  static constexpr int kColumns = 255;

  CGridFactorySingleView(CModelDoc* doc, CWnd* view, CLObject* start = nullptr);
  ~CGridFactorySingleView() override;

  CRect Build(int x, int y, CGrDrawInfo* info, BOOL showComment) override;
  CRect PlaceChain(CTakroNet* chain, int x, int y, CNode*& last, CGrDrawInfo* info) override;
  void Clear(bool destroy) override;
  int GetStartFigure(int direction, CGrObj*& figure) override;
  // Moves the closed rails of a column that overlap another rail of it
  // one column to the right, with their child paths.
  virtual void ResolveColumn(int column, int& columns, _branch_rail* rail, int top, int bottom);

  // Lays out chain `index` alone (the block comment with it when asked);
  // the rectangle of the layout, (x, y, x, y) when there is no such chain.
  virtual CRect BuildChain(size_t index, int x, int y, CGrDrawInfo* info, BOOL showComment);
  // While the job prints the whole block: every chain laid out alone at
  // (1, 1) with `dc` current in the drawing information (the block comment
  // with the first chain only) and its pages printed by `printer`. The
  // answer is the smallest zoom any chain printed at, which the print
  // information then records; 0 when nothing was printed.
  int PrintAllChains(CDC* dc, IGrChainPrinter& printer, const CRect& pageArea, CGrDrawInfo* info,
                     BOOL showComment);

  // The settings as the last build read them from its drawing information
  // (the action-list placement is read again by every alignment pass).
  const CChainLayoutSettings& GetSettings() const { return m_settings; }

  // The page height (layout units) that chains start on in print with a
  // page break at each chain end.
  void SetChainPageHeight(int height) { m_pageHeightForChains = height; }

  const CGrListEx& GetNodeFigures() const { return m_nodes; }
  const CGrListEx& GetConditionFigures() const { return m_conditions; }
  const CGrListEx& GetActionFigures() const { return m_actions; }
  CGrObj* GetBlockCommentFigure() const { return m_blockComment; }

 protected:
  // A run of nodes from `node` at (x, y), stopping before a branch piece;
  // the rectangle it covers, `next` the node it stopped at (none at the end).
  CRect PlaceRun(CNode* node, int x, int y, _branch_rail* rail, CNode*& next, CGrDrawInfo* info);
  CGrObj* PlaceNode(CNode* node, int x, int y, CGrDrawInfo* info);
  // The step's action table at (x, y), its rows and then the table in the
  // action figures; none when the step has no table.
  CGrObj* PlaceActList(CStep* step, CGrObj* stepFigure, int x, int y, CGrDrawInfo* info);
  CGrObj* NodeFigure(const CNode* node) const { return node ? m_nodes.Lookup(node) : nullptr; }
  CGrObj* ActListFigure(const CStep* step) const;
  // Moves the nodes from `from` down by d with their conditions and action
  // lists, into the further paths of a branch begin and along the linked
  // piece of a branch end.
  void MoveNodesDown(CNode* from, int d, int depth = 0);
  void MoveNodesDownOnce(CNode* from, int d, std::set<CNode*>& seen, int depth);
  // The alignment rules of one branch piece; whether nodes moved.
  bool AlignPiece(CGrObj* figure, CNode* node, bool combined);
  bool JoinPiece(CGrObj* figure, CNode* node, int tolerance);
  // At most 20 passes over the branch pieces, another only when one moved nodes.
  void RunPasses(bool vertical, bool join, bool combined, int tolerance);
  void CheckColumns();
  // With the action lists beside their steps: moves every column that a
  // step's action list would cover to the list's right edge (with the
  // columns right of it that stand beside it) and joins the branch lines
  // again. Runs while the chain's rails exist.
  void SpaceColumnsForActionLists();
  // Moves `first` and the rails at or right of it that meet it (or one
  // that meets it) vertically by dx.
  void MoveRailsRight(_branch_rail* first, int dx);
  int FreeHeight(CGrObj* linked, CGrObj* piece, int tolerance) const;
  void ConditionsColumn(int x, CGrDrawInfo* info, int extra);
  void PlaceActionLists();
  CRect FinishBuild(int dx, int dy);
  // Reads the settings from the drawing information of a build.
  void ReadSettings(CGrDrawInfo* info);
  // The block comment at (x, y); the height below it plus `gap`, y without one.
  int PlaceBlockComment(int x, int y, CGrDrawInfo* info, int gap);
  // The chain that holds the start object; 0 without one.
  size_t StartChainIndex() const;
  // Laid out for print: a print grid while the job prints the whole
  // block, or any builder of a view the documentation host started.
  bool IsPrinting() const { return (m_printMode && GetPrintJob().blockPrint) || GetPrintJob().startedByHost; }
  void WalkRightToLeft(CGrDrawInfo* info);
  void WalkLeftToRight(CGrDrawInfo* info);
  // Advances one rail by one step (a run, a branch begin or a branch end).
  // The new rails of a branch begin are answered in `opened`.
  void Advance(_branch_rail& rail, std::vector<_branch_rail*>& opened, bool leftToRight, CGrDrawInfo* info);
  void SetBranchLineOffset(CNode* piece, CGrObj* figure, int extra);

  CGrListEx m_conditions;
  CGrListEx m_nodes;
  CGrListEx m_actions;
  CGrObj* m_blockComment = nullptr;
  int m_placement = 1;
  int m_pendingStepBottom = 0;
  CLObject* m_start;
  std::array<std::list<_branch_rail*>, kColumns> m_columns;
  std::vector<std::unique_ptr<_branch_rail>> m_rails;
  int m_columnCount = 0;
  int m_chainCursor = 0;
  int m_conditionCursor = 0;
  int m_chainX = 0;
  bool m_compact = false;  // the overview's compact figures
  CChainLayoutSettings m_settings;
  int m_pageHeightForChains = 0;
  CGrDrawInfo* m_info = nullptr;  // the drawing information of the build running
};

class CGridFactoryOverView : public CGridFactorySingleView {
 public:
  // `panel`: the overview stands beside the main view of its frame and
  // shows one row per chain between the pre- and post-processing lists.
  CGridFactoryOverView(CModelDoc* doc, CWnd* view, CLObject* start = nullptr, bool panel = false);
  CRect Build(int x, int y, CGrDrawInfo* info, BOOL showComment) override;
  CRect BuildChain(size_t index, int x, int y, CGrDrawInfo* info, BOOL showComment) override;
  void Clear(bool destroy) override;
  int GetStartFigure(int direction, CGrObj*& figure) override;
  // Lays a chain out like PlaceChain, handing the new figures to `list`
  // (the builder keeps owning them) and leaving the builder's own lists as
  // they were; the rectangle of the chain. The chain rows of the panel
  // draw their chains this way.
  CRect PlaceChainInto(CTakroNet* chain, int x, int y, CGrDrawInfo* info, std::vector<CGrObj*>& list);

  bool IsPanel() const { return m_panel; }
  // The tree overview whose rows the panel makes (none: the rows keep
  // their expanded state themselves).
  void SetTreeView(IGrTreeView* tree) { m_tree = tree; }
  CGrObj* GetPreListFigure() const { return m_pre; }
  CGrObj* GetPostListFigure() const { return m_post; }
  // The panel's chain rows, in chain order.
  const std::vector<CGrObj*>& GetChainRows() const { return m_rows; }

 protected:
  void OverviewPass();

 private:
  // The figure of the pre- (atBegin) or post-processing list in the panel:
  // the list figure in print, its row on the screen.
  CGrObj* PlacePanelList(BOOL atBegin, int x, int y, CGrDrawInfo* info, bool print);
  bool m_panel;
  IGrTreeView* m_tree = nullptr;
  CGrObj* m_pre = nullptr;
  CGrObj* m_post = nullptr;
  std::vector<CGrObj*> m_rows;
};

// The chain overview pane: every chain of the block side by side in the
// overview's compact figures, 10 units apart, the whole picture 20 units in.
class CGridChainOverView : public CGridFactoryOverView {
 public:
  static constexpr int kChainGap = 10;
  CGridChainOverView(CModelDoc* doc, CWnd* view, CLObject* start = nullptr);
  CRect Build(int x, int y, CGrDrawInfo* info, BOOL showComment) override;
  // The left edge of each chain's figures in the last build.
  const std::vector<int>& GetChainLefts() const { return m_chainLefts; }

 private:
  std::vector<int> m_chainLefts;
};

class CGridFactoryDetailView : public CGridFactorySingleView {
 public:
  CGridFactoryDetailView(CModelDoc* doc, CWnd* view, CLObject* step = nullptr);
  CRect Build(int x, int y, CGrDrawInfo* info, BOOL showComment) override;
  void NumberPages(int first) override;
  int GetStartFigure(int direction, CGrObj*& figure) override;
  virtual CRect BuildAroundStep(int x, int y, CNode* node, CGrDrawInfo* info, BOOL showComment);
  virtual CRect PlaceSuccessors(CNode* node, int x, int y, CNode*& last, int columnX, CGrDrawInfo* info);
  virtual CRect PlaceBranch(CNode* node, int x, int y, CNode*& last, int columnX, CGrDrawInfo* info);

  // The size the detail layout of the step of `node` would take (with the
  // step comment as the last build had it); the current figures stay.
  CSize MeasureStep(CNode* node, CGrDrawInfo* info);
  // Lays the step of `node` (without one: the view's own step) out at
  // (x, y) as well, keeping the current figures; the rectangle it covers.
  CRect AddStep(int x, int y, CNode* node, CGrDrawInfo* info, BOOL showComment);

  // "T1, T2": the transitions that lead into the step; "S3, S4" the steps after a transition.
  static std::string PredecessorLabel(CStep* step);
  static std::string SuccessorLabel(CNode* from);
  const std::vector<CGrObj*>& GetLabels() const { return m_labels; }
  // In print: the step's operand table and its local references.
  const std::vector<CGrObj*>& GetPrintTables() const { return m_tables; }
  CGrObj* GetStepFigure() const { return m_stepFigure; }

 private:
  // A label at (left, top), `width` wide, 50 high or a line of its font
  // when that is higher.
  CGrObj* AddLabel(const std::string& text, int left, int top, int width, CGrDrawInfo* info);
  // In print, below the lowest figure: the step's operand table and its
  // local references, as the drawing information asks.
  void PlacePrintTables(int x, CGrDrawInfo* info);
  // A builder like this one (document, view, figures, print mode and job).
  std::unique_ptr<CGridFactoryDetailView> Sibling() const;
  // What a transition condition is adjusted with when conditions are of
  // equal width: 200 left of the node figure beside its transition.
  int AdjustmentOf(const CGrObj& condition) const;

  CStep* m_step = nullptr;
  BOOL m_showComment = FALSE;
  CGrObj* m_stepComment = nullptr;
  CGrObj* m_stepFigure = nullptr;
  std::vector<CGrObj*> m_labels;
  std::vector<CGrObj*> m_tables;  // in print: operand table, local references
};
