// The model's calls into its neighbours, through doubles of the interfaces
// the model owns (delete commands, command base, figures, chain tree views,
// status request list) handed down by the document; and the upper layers'
// implementations of those interfaces.
#include <map>
#include <optional>
#include <set>
#include <typeinfo>

#include "edit/commands/cmd_delete.h"
#include "graphics/figures.h"
#include "model/comment.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/op_list.h"
#include "model/status_req_list.h"
#include "online/status_req_list.h"
#include "tests/model/fixture.h"

namespace {

// Records the arguments it was created with and the target it was given, so a test can read back
// what the model asked for. With accepts false it refuses its target and target stays null.
struct FakeCommand : ITqCommand {
  FakeCommand(DeleteCmdKind k, CModelDoc* d, CNode* n, bool accepts) : kind(k), doc(d), node(n), accepts(accepts) {}
  BOOL SetTargetModel(CLObject* t) override {
    if (!accepts) return FALSE;
    target = t;
    return TRUE;
  }
  CLObject* GetTargetModel() const override { return target; }
  void Do() override { ADD_FAILURE() << "the model runs no delete command itself"; }
  DeleteCmdKind kind;
  CModelDoc* doc;
  CNode* node;
  bool accepts;
  CLObject* target = nullptr;
};

// Checks answer TRUE only for the (kind, node) pairs in allowed.
struct FakeDeleteCommands : IDeleteCommands {
  // Notes the question before answering it, so a test sees refused checks too. As asked is a set,
  // the same question put twice shows up once.
  BOOL CanExecute(DeleteCmdKind kind, CNode* node) override {
    asked.emplace(kind, node);
    return allowed.count({kind, node}) ? TRUE : FALSE;
  }
  // Writes partner only when one is entered for the node; on a miss the caller's variable keeps
  // its value.
  BOOL FindPartner(CNode* node, CNode*& partner) override {
    auto it = partners.find(node);
    if (it == partners.end()) return FALSE;
    partner = it->second;
    return TRUE;
  }
  // Hands out a command for every kind. A refusal comes only later, when the model sets the target
  // of a command whose kind is in refusedTargets.
  std::unique_ptr<ITqCommand> Create(DeleteCmdKind kind, CModelDoc* doc, CNode* node) override {
    return std::make_unique<FakeCommand>(kind, doc, node, !refusedTargets.count(kind));
  }
  std::set<std::pair<DeleteCmdKind, CNode*>> allowed, asked;
  std::map<CNode*, CNode*> partners;
  std::set<DeleteCmdKind> refusedTargets;
};

// Holds the arguments of the call that made it and draws nothing. The pointers are not owned. kind
// stays empty unless CreateNodeFigure made the figure, which is how the tests tell node figures
// from steps and transitions.
struct FakeFigure : IGrObj {
  std::string what;
  CLObject* obj = nullptr;
  int x = 0, y = 0;
  CLayoutContext* ctx = nullptr;
  std::optional<NodeFigure> kind;
  BOOL initial = FALSE;
  CWnd* window = nullptr;
  std::vector<IGrObj*>* parts = nullptr;
  IGrObj* stepFigure = nullptr;
};

// Every figure it returns comes from Make, so the static_casts to FakeFigure, here and in the
// tests, are valid as long as this factory is the document's.
struct FakeFigures : IFigureFactory {
  static std::unique_ptr<IGrObj> Make(const char* what, CLObject* obj, int x, int y, CLayoutContext* ctx) {
    auto f = std::make_unique<FakeFigure>();
    f->what = what;
    f->obj = obj;
    f->x = x;
    f->y = y;
    f->ctx = ctx;
    return f;
  }
  std::unique_ptr<IGrObj> CreateNodeFigure(NodeFigure kind, CNode* node, int x, int y, CLayoutContext* ctx) override {
    auto f = Make("node", node, x, y, ctx);
    static_cast<FakeFigure&>(*f).kind = kind;
    return f;
  }
  std::unique_ptr<IGrObj> CreateStepFigure(CStep* step, int x, int y, BOOL initial, CLayoutContext* ctx) override {
    auto f = Make("step", step, x, y, ctx);
    static_cast<FakeFigure&>(*f).initial = initial;
    return f;
  }
  std::unique_ptr<IGrObj> CreateTransitionFigure(CTransition* t, int x, int y, CLayoutContext* ctx) override {
    return Make("transition", t, x, y, ctx);
  }
  std::unique_ptr<IGrObj> CreateNetListItem(CTqNetwork* e, int x, int y, CLayoutContext* ctx, CWnd* w) override {
    auto f = Make("list item", e, x, y, ctx);
    static_cast<FakeFigure&>(*f).window = w;
    return f;
  }
  // The figures of a step's parts, comments and permanent instructions:
  // each is made with its place and the layout context.
  std::unique_ptr<IGrObj> CreateActListFigure(CActList*, CLayoutContext* ctx, int x, int y, IGrObj* stepFigure,
                                              std::vector<IGrObj*>* parts) override {
    // The object is passed as null because the list parameter is not used; a test recognises this
    // figure by its parts vector and step figure instead.
    auto f = Make("action list", nullptr, x, y, ctx);
    static_cast<FakeFigure&>(*f).parts = parts;
    static_cast<FakeFigure&>(*f).stepFigure = stepFigure;
    return f;
  }
  std::unique_ptr<IGrObj> CreateActItemFigure(CActItem* item, int x, int y, CLayoutContext* ctx) override {
    return Make("action", item, x, y, ctx);
  }
  std::unique_ptr<IGrObj> CreateBlockCommentFigure(CBlockComment* comment, int x, int y,
                                                   CLayoutContext* ctx) override {
    return Make("block comment", comment, x, y, ctx);
  }
  std::unique_ptr<IGrObj> CreateStepCommentFigure(CStepComment* comment, int x, int y, CLayoutContext* ctx) override {
    return Make("step comment", comment, x, y, ctx);
  }
  std::unique_ptr<IGrOperandTable> CreateOperandTableFigure(COperandTable*, int, int, CLayoutContext*,
                                                            CModelDoc*) override {
    // A non-fatal failure: the test is marked as failed but runs on with the null figure returned
    // below.
    ADD_FAILURE() << "operand tables are not built in the model yet";
    return nullptr;
  }
  std::unique_ptr<IGrObj> CreateFunctionCallFigure(CFunctionCall* call, int x, int y, CLayoutContext* ctx) override {
    return Make("call", call, x, y, ctx);
  }
  std::unique_ptr<IGrObj> CreateOpListFigure(COpList* list, int x, int y, CLayoutContext* ctx) override {
    return Make("permanent list", list, x, y, ctx);
  }
  std::unique_ptr<IGrObj> CreateOpListItem(COpList* list, int x, int y, CLayoutContext* ctx,
                                           CWnd* w) override {
    auto f = Make("permanent list item", list, x, y, ctx);
    static_cast<FakeFigure&>(*f).window = w;
    return f;
  }
  std::unique_ptr<IGrObj> CreateConditionFigure(CKop* condition, int x, int y, CLayoutContext* ctx) override {
    return Make("condition", condition, x, y, ctx);
  }
  std::unique_ptr<IGrObj> CreateLocalReferencesFigure(CLocalReferences*, BOOL, int, int, CLayoutContext*) override {
    ADD_FAILURE() << "local references are not built in the model yet";
    return nullptr;
  }
};

struct FakeTreeView : ITreeOverView {
  // Keeps the entry's address for comparison only; the entry is going away, so the tests must not
  // look into it later.
  void OnNetworkGone(CTqNetwork* entry) noexcept override { gone.push_back(entry); }
  std::vector<CTqNetwork*> gone;
};

// What is kept of a request after the request itself is gone. The type pointer stays valid because
// type_info objects live until the program ends.
struct Request {
  const std::type_info* type;
  int number, extra, kind;
  BYTE addrByte;
  WORD addrWord;
};

struct FakeRequestList : IStatusReqList {
  // Takes ownership, and the request is destroyed on return, so its facts are copied out here. A
  // refusing list answers before it records anything.
  BOOL Add(std::unique_ptr<CStatusReq> req, int kind, BYTE b, WORD w) override {
    if (refuse) return FALSE;
    const CStatusReq& r = *req;
    // Number and extra are read only from requests of the numbered kind; -1 marks any other, so a
    // test that expects extra 0 also proves the kind. typeid on the reference gives the request's
    // real class, not the base.
    auto* n = dynamic_cast<const CNumberStatusReq*>(&r);
    added.push_back({&typeid(r), n ? n->GetNumber() : -1, n ? n->GetExtra() : -1, kind, b, w});
    return TRUE;
  }
  bool refuse = false;
  std::vector<Request> added;
};

// A model object that is neither a node nor a chain entry.
struct OtherObject : CLObject {
  using CLObject::CLObject;
  // Together with the null owner node below, this makes a valid, non-null object that the real
  // chain command still has to refuse as its target.
  int GetType() const override { return kTypeAction; }
  CNode* GetOwnerNode() override { return nullptr; }
  void GetLocation(CLocation&) const override {}
  BOOL GetSearchText(int, std::string&, int) const override { return FALSE; }
  BOOL ReplaceSearchText(int, const std::string&) override { return FALSE; }
  void GetSearchPos(CSearchPos&) override {}
};

// Makes a tag in the form of a pointer. It must only be passed through and compared, never
// dereferenced; a different number at each call shows that the model hands on exactly the context
// it got.
auto* Layout(int n) { return reinterpret_cast<CLayoutContext*>(static_cast<uintptr_t>(n)); }

}  // namespace

// Chain A: S1, an alternative branch of three columns (T1 | T2 | T3), S2,
// T5, a simultaneous branch (S3 | S4), T6, a jump to S1.
// Chain B: S9 (deleted) above T9 and nothing else.
class NeighbourTest : public ModelTest {
 protected:
  // Installs the doubles first and then builds both chains by hand. Rows are opened from the node
  // above, filled, and closed with a node that was created without neighbours.
  void SetUp() override {
    ModelTest::SetUp();
    doc.deleteCommands = &commands;
    doc.figures = &figures;
    chainA = NewChain(&s1, 1);
    t1 = AddTrans(s1, 1);
    // T1 already hangs below S1, so opening the branch leaves it in the first column under ab1 and
    // returns the new transition of the second column under ab2.
    t2 = T(s1->OpenBranch());
    t2->SetNumber(2, FALSE);
    ab1 = s1->m_succ;
    ab2 = ab1->m_right;
    t3 = T(ab2->OpenBranch());
    t3->SetNumber(3, FALSE);
    ab3 = ab2->m_right;
    s2 = Block()->Create<CStep>(&doc, nullptr, nullptr, 2);
    // Ties the three columns together above S2 and returns the leftmost branch end; the others are
    // reached through m_right.
    ae1 = CloseRow({t1, t2, t3}, s2);
    ae2 = ae1->m_right;
    ae3 = ae2->m_right;
    t5 = AddTrans(s2, 5);
    // Unlike S1, T5 has nothing below it yet. The step returned here stands in the second column,
    // and the first one stays empty until sb1 gets S3 below. This is why S4 is made before S3.
    s4 = S(t5->OpenBranch());
    s4->SetNumber(4, FALSE);
    sb1 = t5->m_succ;
    sb2 = sb1->m_right;
    s3 = S(sb1->AppendSuccessor());
    s3->SetNumber(3, FALSE);
    t6 = Block()->Create<CTransition>(&doc, nullptr, nullptr, 6);
    se1 = CloseRow({s3, s4}, t6);
    se2 = se1->m_right;
    jump = static_cast<CJump*>(t6->AppendJump());
    // Setting the target also puts the destination node above S1, which is the leading D in the
    // walk below.
    ASSERT_TRUE(jump->SetTarget(1, nullptr));
    dest = jump->GetDestination();
    ASSERT_TRUE(dest);
    // Guards the links made by hand. A fatal failure in SetUp keeps the test body from running on
    // a wrong structure.
    ASSERT_EQ(Describe(Walk(chainA)), "D S1 AB T1 AE AB T2 AE AB T3 AE S2 T5 SB S3 SE SB S4 SE T6 J");

    // The second chain also keeps chain A from being the block's only one, since the entry of an
    // only chain gives no delete command. With S9 deleted, T9 is the only live node here.
    NewChain(&s9, 9);
    t9 = AddTrans(s9, 9);
    s9->SetDeleted(TRUE);
  }

  // Valid only for commands made by FakeDeleteCommands; after a test installs the editor's
  // commands, dynamic_cast has to be used instead.
  FakeCommand* Cmd(const std::unique_ptr<ITqCommand>& cmd) { return static_cast<FakeCommand*>(cmd.get()); }

  FakeDeleteCommands commands;
  FakeFigures figures;
  CTakroNet* chainA = nullptr;
  CStep *s1, *s2, *s3, *s4, *s9;
  CTransition *t1, *t2, *t3, *t5, *t6, *t9;
  CNode *ab1, *ab2, *ab3, *ae1, *ae2, *ae3, *sb1, *sb2, *se1, *se2;
  CJump* jump;
  CDestOfJump* dest;
};

// Each object asks for its own check, if it has one, creates the command of its kind and sets
// itself as the target. A refused check must end in null, not in another kind of command.
TEST_F(NeighbourTest, DeleteCommandsOfStructuralNodesAndChainEntries) {
  CNode* end = t9->AppendChainEnd();
  struct Case {
    const char* name;
    CLObject* obj;
    std::optional<DeleteCmdKind> check;  // the check the model asks first
    bool allowed;
    std::optional<DeleteCmdKind> expect;
    // The node passed to Create. Only the branch commands get one; the other kinds learn their
    // object through SetTargetModel alone.
    CNode* nodeArg;
  } cases[] = {
      {"alt begin", ab1, DeleteCmdKind::kBranch, true, DeleteCmdKind::kBranch, ab1},
      {"alt begin refused", ab2, DeleteCmdKind::kBranch, false, std::nullopt, nullptr},
      {"sim begin", sb1, DeleteCmdKind::kBranch, true, DeleteCmdKind::kBranch, sb1},
      {"sim begin refused", sb2, DeleteCmdKind::kBranch, false, std::nullopt, nullptr},
      {"sim end", se2, DeleteCmdKind::kSimEnd, true, DeleteCmdKind::kSimEnd, nullptr},
      {"sim end refused", se1, DeleteCmdKind::kSimEnd, false, std::nullopt, nullptr},
      {"alt end", ae3, DeleteCmdKind::kAltEnd, true, DeleteCmdKind::kAltEnd, nullptr},
      {"alt end refused", ae1, DeleteCmdKind::kAltEnd, false, std::nullopt, nullptr},
      {"jump with destination", jump, std::nullopt, false, DeleteCmdKind::kJump, nullptr},
      {"jump destination", dest, std::nullopt, false, DeleteCmdKind::kJump, nullptr},
      {"chain end", end, std::nullopt, false, DeleteCmdKind::kPitTrans, nullptr},
      {"chain entry", chainA->GetNetwork(), std::nullopt, false, DeleteCmdKind::kChain, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    commands.allowed.clear();
    commands.asked.clear();
    // Null for the chain entry, which is no node. That does no harm, as its case has no check and
    // the value is then not used.
    CNode* node = dynamic_cast<CNode*>(c.obj);
    if (c.check && c.allowed) commands.allowed.insert({*c.check, node});
    auto cmd = c.obj->CreateDeleteCmd(&doc);
    if (c.check) {
      // Compares the whole set, so a question about another kind or another node fails the case as
      // well as a missing one.
      EXPECT_EQ(commands.asked, (std::set<std::pair<DeleteCmdKind, CNode*>>{{*c.check, node}}));
    } else {
      EXPECT_TRUE(commands.asked.empty());
    }
    if (!c.expect) {
      EXPECT_EQ(cmd, nullptr);
      continue;
    }
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(Cmd(cmd)->kind, *c.expect);
    EXPECT_EQ(Cmd(cmd)->doc, &doc);
    EXPECT_EQ(Cmd(cmd)->node, c.nodeArg);
    EXPECT_EQ(cmd->GetTargetModel(), c.obj);
  }
}

TEST_F(NeighbourTest, NodesThatCannotBeDeletedOnTheirOwnGiveNoCommand) {
  // A jump without destination.
  ASSERT_TRUE(jump->SetTarget(-1, nullptr));
  // The same jump gave a command in the test above while it had its destination; SetTarget with -1
  // has taken that away.
  EXPECT_EQ(jump->CreateDeleteCmd(&doc), nullptr);
  // The chain command refuses the chain entry as its target.
  commands.refusedTargets.insert(DeleteCmdKind::kChain);
  // The double does create a command here, but its SetTargetModel answers FALSE, and the model
  // then returns null instead of a command without a target.
  EXPECT_EQ(chainA->GetNetwork()->CreateDeleteCmd(&doc), nullptr);
  // Without this the next null could still come from the refused target and would say nothing
  // about the chain count.
  commands.refusedTargets.clear();
  // The only chain of a block.
  Block()->RemoveChain(Block()->GetChain(1));
  ASSERT_EQ(Block()->GetChainCount(), 1u);
  EXPECT_EQ(chainA->GetNetwork()->CreateDeleteCmd(&doc), nullptr);
}

// Walks through the choice between three commands. The step or transition check comes first and
// its refusal ends everything. A partner then leads to a branch command, a node alone in its chain
// to a chain command, and the rest to the plain step or transition command.
TEST_F(NeighbourTest, DeleteCommandsOfStepsAndTransitions) {
  // A lone step under a jump destination; a step whose deleted successor
  // is followed by a chain end; a last step under a transition.
  CStep *lone = nullptr, *s21 = nullptr, *s23 = nullptr, *s24 = nullptr;
  NewChain(&lone, 20);
  NewChain(&s21, 21);
  CTransition* t21 = AddTrans(s21, 21);
  t21->AppendChainEnd();
  // The deleted transition and the chain end do not count as content, so S21 is treated as alone
  // in its chain.
  t21->SetDeleted(TRUE);
  NewChain(&s23, 23);
  ASSERT_TRUE(static_cast<CJump*>(AddTrans(s23, 23)->AppendJump())->SetTarget(20, nullptr));
  // Confirms that the jump in chain 23 put a destination above the lone step; otherwise its cases
  // would test a plain head step.
  ASSERT_EQ(lone->m_pred->GetType(), kTypeDestOfJump);
  NewChain(&s24, 24);
  // S25 is the last step, but the live T24 stands above it, so deleting it must not take the whole
  // chain.
  CStep* s25 = AddStep(AddTrans(s24, 24), 25);

  using K = DeleteCmdKind;
  // stAllowed answers the node's own check. branchAllowed counts only together with a partner and
  // applies to the partner. chainAllowed answers the chain check, and chainTakesTarget decides
  // whether the chain command accepts the node afterwards. With K::kBranch the target is the
  // partner and nodeArg the node itself: for S3 they are sb1 and s3.
  struct Case {
    const char* name;
    CNode* node;
    bool stAllowed;
    CNode* partner;
    bool branchAllowed, chainAllowed, chainTakesTarget;
    std::optional<K> expect;
    CLObject* target;
    CNode* nodeArg;
  } cases[] = {
      {"step refused", s2, false, nullptr, true, true, true, std::nullopt, nullptr, nullptr},
      {"partner refused", s3, true, sb1, false, true, true, std::nullopt, nullptr, nullptr},
      {"partner", s3, true, sb1, true, true, true, K::kBranch, sb1, s3},
      {"transition partner", t2, true, ab2, true, true, true, K::kBranch, ab2, t2},
      {"middle step", s2, true, nullptr, true, true, true, K::kStepOrTransition, s2, nullptr},
      {"lone step under a destination", lone, true, nullptr, true, true, true, K::kChain, lone, nullptr},
      {"deleted successor before chain end", s21, true, nullptr, true, true, true, K::kChain, s21, nullptr},
      {"chain check refused", lone, true, nullptr, true, false, true, K::kStepOrTransition, lone, nullptr},
      {"chain command refuses target", lone, true, nullptr, true, true, false, K::kStepOrTransition, lone, nullptr},
      {"last step under a transition", s25, true, nullptr, true, true, true, K::kStepOrTransition, s25, nullptr},
      {"step in a branch column", s4, true, nullptr, true, true, true, K::kStepOrTransition, s4, nullptr},
      {"transition below a deleted head", t9, true, nullptr, true, true, true, K::kChain, t9, nullptr},
      {"transition below a live step", t5, true, nullptr, true, true, true, K::kStepOrTransition, t5, nullptr},
      {"transition refused", t5, false, nullptr, true, true, true, std::nullopt, nullptr, nullptr},
  };
  // Two refusals end differently in this table. A refused branch check gives no command at all,
  // while a refused chain check or chain target falls back to the step or transition command.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    commands.allowed.clear();
    commands.partners.clear();
    commands.refusedTargets.clear();
    if (c.stAllowed) commands.allowed.insert({K::kStepOrTransition, c.node});
    if (c.partner) commands.partners[c.node] = c.partner;
    // Entered under the partner, so a model that asked about the node itself would be refused and
    // the partner cases would fail.
    if (c.branchAllowed && c.partner) commands.allowed.insert({K::kBranch, c.partner});
    if (c.chainAllowed) commands.allowed.insert({K::kChain, c.node});
    if (!c.chainTakesTarget) commands.refusedTargets.insert(K::kChain);
    auto cmd = c.node->CreateDeleteCmd(&doc);
    if (!c.expect) {
      EXPECT_EQ(cmd, nullptr);
      continue;
    }
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(Cmd(cmd)->kind, *c.expect);
    EXPECT_EQ(Cmd(cmd)->node, c.nodeArg);
    EXPECT_EQ(cmd->GetTargetModel(), c.target);
  }
}

// The figure depends on the place in the row: no left neighbour gives the left form, no right
// neighbour the right form, and both neighbours the middle one. The three alternative columns show
// all three forms; the two simultaneous columns have no middle.
TEST_F(NeighbourTest, FiguresByKindAndPlaceInTheRow) {
  struct Case {
    CNode* node;
    std::optional<NodeFigure> kind;
    const char* what;
  } cases[] = {
      {ab1, NodeFigure::kAltBegLeft, "node"},   {ab2, NodeFigure::kAltBegMid, "node"},
      {ab3, NodeFigure::kAltBegRight, "node"},  {ae1, NodeFigure::kAltEndLeft, "node"},
      {ae2, NodeFigure::kAltEndMid, "node"},    {ae3, NodeFigure::kAltEndRight, "node"},
      {sb1, NodeFigure::kSimBegLeft, "node"},   {sb2, NodeFigure::kSimBegRight, "node"},
      {se1, NodeFigure::kSimEndLeft, "node"},   {se2, NodeFigure::kSimEndRight, "node"},
      {jump, NodeFigure::kJump, "node"},        {dest, NodeFigure::kDestOfJump, "node"},
      {s2, std::nullopt, "step"},               {t5, std::nullopt, "transition"},
  };
  // For steps and transitions the expected kind is empty, and two empty optionals compare equal,
  // so the same checks also prove that CreateNodeFigure was not used for them.
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe({c.node}));
    auto fig = c.node->CreateGrObj(7, 9, Layout(3));
    ASSERT_NE(fig, nullptr);
    auto& f = static_cast<FakeFigure&>(*fig);
    EXPECT_EQ(f.what, c.what);
    EXPECT_EQ(f.obj, c.node);
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.x, 7);
    EXPECT_EQ(f.y, 9);
    EXPECT_EQ(f.ctx, Layout(3));
  }
  // Appended after the table has run, so the chain end is checked separately with its own kind.
  CNode* end = t9->AppendChainEnd();
  auto endFig = end->CreateGrObj(0, 0, nullptr);
  ASSERT_NE(endFig, nullptr);
  EXPECT_EQ(static_cast<FakeFigure&>(*endFig).kind, NodeFigure::kPitTransition);

  // A single node row is its own leftmost.
  CStep* s30 = nullptr;
  NewChain(&s30, 30);
  // This node has no neighbour on either side, so it would fit both the left and the right form;
  // the left one wins.
  auto* lonely = Block()->Create<CSimBranchBegin>(&doc, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(static_cast<FakeFigure&>(*lonely->CreateGrObj(0, 0, nullptr)).kind, NodeFigure::kSimBegLeft);

  // The step passes its initial flag; the chain entry draws only through its list item.
  s1->m_initial = TRUE;
  // The temporary figure lives until the end of the whole statement, so reading through the
  // reference is valid here; it must not be kept for a later line.
  EXPECT_EQ(static_cast<FakeFigure&>(*s1->CreateGrObj(0, 0, nullptr)).initial, TRUE);
  EXPECT_EQ(static_cast<FakeFigure&>(*s2->CreateGrObj(0, 0, nullptr)).initial, FALSE);
  CTqNetwork* entry = chainA->GetNetwork();
  // Null is the proper answer for a chain entry, not a failure: the factory is there and still
  // nothing is drawn in the chart.
  EXPECT_EQ(entry->CreateGrObj(0, 0, nullptr), nullptr);
  // A tag like Layout's: it is only stored and compared, never used as a window.
  auto* window = reinterpret_cast<CWnd*>(static_cast<uintptr_t>(64));
  auto item = entry->CreateListItem(window, 4, 5, Layout(6));
  ASSERT_NE(item, nullptr);
  auto& f = static_cast<FakeFigure&>(*item);
  EXPECT_EQ(f.what, "list item");
  EXPECT_EQ(f.obj, entry);
  EXPECT_EQ(f.window, window);
  EXPECT_EQ(f.x, 4);
  EXPECT_EQ(f.y, 5);
  EXPECT_EQ(f.ctx, Layout(6));
  // A permanent list makes its row the same way.
  COpList* pre = Block()->GetPermanentList(TRUE);
  auto row = pre->CreateGrListItem(window, 7, 8, Layout(9));
  ASSERT_NE(row, nullptr);
  auto& r = static_cast<FakeFigure&>(*row);
  EXPECT_EQ(r.what, "permanent list item");
  EXPECT_EQ(r.obj, pre);
  EXPECT_EQ(r.window, window);
  EXPECT_EQ(r.ctx, Layout(9));
}

// Figures of parts get more than a place. The step hands its parts vector and its own figure
// through to the action list, and both must arrive as the same addresses, not as copies.
TEST_F(NeighbourTest, FiguresOfPartsAndCommentsComeFromTheDocumentsFactory) {
  std::vector<IGrObj*> parts;
  FakeFigure stepFigure;
  auto list = s2->CreateGrActList(Layout(2), 3, 4, &stepFigure, &parts);
  ASSERT_NE(list, nullptr);
  auto& l = static_cast<FakeFigure&>(*list);
  EXPECT_EQ(l.what, "action list");
  EXPECT_EQ(l.ctx, Layout(2));
  EXPECT_EQ(l.x, 3);
  EXPECT_EQ(l.y, 4);
  EXPECT_EQ(l.parts, &parts);
  EXPECT_EQ(l.stepFigure, &stepFigure);

  auto comment = s2->CreateGrStepComment(5, 6, Layout(7));
  ASSERT_NE(comment, nullptr);
  auto& c = static_cast<FakeFigure&>(*comment);
  EXPECT_EQ(c.what, "step comment");
  // The figure belongs to the step's comment object, not to the step itself.
  EXPECT_EQ(c.obj, &s2->GetCommentObject());
  EXPECT_EQ(c.x, 5);
  EXPECT_EQ(c.y, 6);
  EXPECT_EQ(c.ctx, Layout(7));

  // Stands outside any block; the document given to it here is what leads it to the factory.
  CBlockComment blockComment(&doc);
  auto block = blockComment.CreateGrObj(8, 9, Layout(10));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(static_cast<FakeFigure&>(*block).what, "block comment");
  EXPECT_EQ(static_cast<FakeFigure&>(*block).obj, &blockComment);
  EXPECT_EQ(static_cast<FakeFigure&>(*block).ctx, Layout(10));
}

// For a delete command null already means that the object cannot be deleted, so a document without
// the services has to throw to be told apart from that.
TEST_F(NeighbourTest, WithoutNeighboursTheModelFailsLoudly) {
  doc.deleteCommands = nullptr;
  doc.figures = nullptr;
  CLObject* objects[] = {s2, t5, ab1, se1, jump, dest, chainA->GetNetwork()};
  for (CLObject* obj : objects) {
    EXPECT_THROW(obj->CreateDeleteCmd(&doc), CNotBuiltError);
    EXPECT_THROW(obj->CreateDeleteCmd(nullptr), CNotBuiltError);
  }
  // The chain entry is left out on purpose: its CreateGrObj answers null even with a factory. Its
  // list item does need one and is checked below.
  CNode* nodes[] = {s2, t5, ab1, se1, jump, dest};
  for (CNode* node : nodes) EXPECT_THROW(node->CreateGrObj(0, 0, nullptr), CNotBuiltError);
  EXPECT_THROW(chainA->GetNetwork()->CreateListItem(nullptr, 0, 0, nullptr), CNotBuiltError);
}

// Uses the editor's real factory, first directly and then through the document. Only non-null
// results are checked, since these figures are not FakeFigure objects and must not be cast to it.
TEST_F(NeighbourTest, TheEditorsUnbuiltFiguresThrow) {
  CChartFigureFactory real;
  // The node figures are built.
  EXPECT_NE(real.CreateNodeFigure(NodeFigure::kJump, jump, 0, 0, nullptr), nullptr);
  EXPECT_NE(real.CreateStepFigure(s1, 0, 0, FALSE, nullptr), nullptr);
  EXPECT_NE(real.CreateTransitionFigure(t1, 0, 0, nullptr), nullptr);
  EXPECT_NE(real.CreateLocalReferencesFigure(nullptr, FALSE, 0, 0, nullptr), nullptr);
  // Handed down to the model, the real figures come back or fail loudly.
  doc.figures = &real;
  EXPECT_NE(s2->CreateGrObj(0, 0, nullptr), nullptr);
  EXPECT_NE(s2->CreateGrStepComment(0, 0, nullptr), nullptr);
  EXPECT_NE(s2->CreateGrActList(nullptr, 0, 0, nullptr), nullptr);
  EXPECT_NE(s2->CreateGrLocalReferences(FALSE, 0, 0, nullptr), nullptr);
  COpList* pre = doc.GetBlock()->GetPermanentList(TRUE);
  EXPECT_NE(pre->CreateGrListWithParent(nullptr, 0, 0, nullptr), nullptr);
  // Puts the double back, which also takes the pointer to the local factory out of the document
  // before the test ends. The double has no maker for this list, so the call throws.
  doc.figures = &figures;
  EXPECT_THROW(pre->CreateGrListWithParent(nullptr, 0, 0, nullptr), CNotBuiltError)
      << "a factory without lists";

  // The online test's request list takes the step's request as its item.
  CStatusReqList requests;
  CStatusReqContext ctx;
  ctx.list = &requests;
  // The result counts the requests the list accepted, so it must agree with the list's own count
  // below.
  EXPECT_EQ(1, s2->AddStatusRequests(&ctx));
  EXPECT_EQ(1u, requests.GetCount());
}

TEST_F(NeighbourTest, TheEditorsBuiltParts) {
  CEditDeleteCommands edit;
  using K = DeleteCmdKind;
  // The jump check: a jump or destination that has its partner.
  EXPECT_TRUE(edit.CanExecute(K::kJump, jump));
  EXPECT_TRUE(edit.CanExecute(K::kJump, dest));
  // A node of another type and a null node are both answered with FALSE, not with an exception.
  EXPECT_FALSE(edit.CanExecute(K::kJump, s1));
  EXPECT_FALSE(edit.CanExecute(K::kJump, nullptr));

  // Every kind is made with its document as the delete tool of its kind;
  // the branch command keeps its node.
  const std::pair<K, int> kinds[] = {{K::kChain, 2},   {K::kStepOrTransition, 4}, {K::kBranch, 26}, {K::kJump, 20},
                                     {K::kPitTrans, 20}, {K::kSimEnd, 16},        {K::kAltEnd, 16}};
  // The tool number does not identify the kind: jump and chain end share 20, and the two branch
  // ends share 16. The cast is to a reference, so a command of another class throws and fails the
  // test.
  for (const auto& [kind, tool] : kinds) {
    auto cmd = edit.Create(kind, &doc, s3);
    ASSERT_NE(cmd, nullptr);
    auto& del = dynamic_cast<CTqCommand&>(*cmd);
    EXPECT_EQ(del.GetToolKind(), tool);
    EXPECT_EQ(del.GetDocument(), &doc);
  }
  auto branch = edit.Create(K::kBranch, &doc, s3);
  EXPECT_EQ(dynamic_cast<CCmdDeleteBranch&>(*branch).GetNode(), s3);

  // The chain command takes chain nodes and chain entries only.
  OtherObject other(&doc);
  CCmdDeleteChain chain(&doc);
  // Refused targets must leave the command without one, which is checked before any valid target
  // is set.
  EXPECT_FALSE(chain.SetTargetModel(nullptr));
  EXPECT_FALSE(chain.SetTargetModel(&other));
  EXPECT_EQ(chain.GetTargetModel(), nullptr);
  // The list type is spelled out because the pointers have different classes. Each accepted target
  // replaces the one before it.
  for (CLObject* obj : std::initializer_list<CLObject*>{s1, t1, ab1, jump, chainA->GetNetwork()}) {
    EXPECT_TRUE(chain.SetTargetModel(obj));
    EXPECT_EQ(chain.GetTargetModel(), obj);
  }

  // With the editor's commands in place, the model's delete command of a
  // chain entry is the real chain command.
  doc.deleteCommands = &edit;
  auto real = chainA->GetNetwork()->CreateDeleteCmd(&doc);
  ASSERT_NE(real, nullptr);
  // The class is asked for at run time because the command no longer comes from the double and Cmd
  // would be wrong for it.
  EXPECT_NE(dynamic_cast<CCmdDeleteChain*>(real.get()), nullptr);
  EXPECT_EQ(real->GetTargetModel(), chainA->GetNetwork());
}

TEST_F(NeighbourTest, ChainTreeViewsHearThatAnEntryGoes) {
  FakeTreeView first, second;
  doc.treeViews = {&first, &second};
  // Fetched before the removal, since the chain cannot be relied on afterwards; from then on the
  // pointer is only compared.
  CTqNetwork* gone = chainA->GetNetwork();
  Block()->RemoveChain(chainA);
  EXPECT_EQ(first.gone, std::vector<CTqNetwork*>{gone});
  EXPECT_EQ(second.gone, std::vector<CTqNetwork*>{gone});
  // A new chain with default content keeps the entry it was made with.
  CTakroNet* fresh = Block()->NewChain();
  // Still one: had NewChain swapped the entry while filling in the default content, the views
  // would have heard of a second one going.
  EXPECT_EQ(first.gone.size(), 1u);
  EXPECT_EQ(fresh->GetNetwork()->GetChain(), fresh);
  // The views are locals of this test, so the document must not keep their addresses once they are
  // gone.
  doc.treeViews.clear();
}

TEST_F(NeighbourTest, StatusRequestsOfStepsAndTransitions) {
  FakeRequestList list;
  {
    // Full status asks the transition's condition first (as a whole while
    // element-level status is off), then the transition's flags.
    CStatusReqContext ctx;
    ctx.list = &list;
    ctx.fullStatus = TRUE;
    // Two requests, one for the condition and one for the flags, are counted together; the context
    // is left holding the transition's number 5.
    EXPECT_EQ(t5->AddStatusRequests(&ctx), 2);
    EXPECT_EQ(ctx.number, 5);
    ASSERT_EQ(list.added.size(), 2u);
    EXPECT_EQ(*list.added[0].type, typeid(CStatusReqTKop));
    EXPECT_EQ(list.added[0].kind, kReqTKop);
    list.added.clear();
  }
  // Without a condition only the transition's own flags are requested.
  t5->SetCondition(nullptr);
  // Full status changes the request class only for steps, from CStatusStepFlags to CStatusReqStep;
  // a transition without a condition asks for its flags either way.
  struct Case {
    const char* name;
    CLObject* obj;
    BOOL full;
    const std::type_info* type;
    int number, kind;
  } cases[] = {
      {"step flags", s2, FALSE, &typeid(CStatusStepFlags), 2, kReqStepFlags},
      {"step full status", s2, TRUE, &typeid(CStatusReqStep), 2, kReqStep},
      {"transition flags", t5, FALSE, &typeid(CStatusTransFlags), 5, kReqTransFlags},
      {"transition full status", t5, TRUE, &typeid(CStatusTransFlags), 5, kReqTransFlags},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.added.clear();
    CStatusReqContext ctx;
    ctx.list = &list;
    ctx.fullStatus = c.full;
    // Two different values of different width, so that a swapped, shortened or dropped address
    // would show in the recorded request.
    ctx.addrByte = 0x12;
    ctx.addrWord = 0x3456;
    EXPECT_EQ(c.obj->AddStatusRequests(&ctx), 1);
    ASSERT_EQ(list.added.size(), 1u);
    const Request& r = list.added[0];
    EXPECT_EQ(*r.type, *c.type);
    EXPECT_EQ(r.number, c.number);
    EXPECT_EQ(r.extra, 0);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.addrByte, 0x12);
    EXPECT_EQ(r.addrWord, 0x3456);

    // No context, no list, or a list that refuses: nothing counted.
    list.added.clear();
    EXPECT_EQ(c.obj->AddStatusRequests(nullptr), 0);
    CStatusReqContext noList;
    EXPECT_EQ(c.obj->AddStatusRequests(&noList), 0);
    // The object does offer its request this time, but one the list refuses must not be counted.
    list.refuse = true;
    EXPECT_EQ(c.obj->AddStatusRequests(&ctx), 0);
    list.refuse = false;
    EXPECT_TRUE(list.added.empty());
  }
  // Other objects add nothing.
  CStatusReqContext ctx;
  ctx.list = &list;
  // The list is set and accepts again, so zero here comes from the kind of object alone.
  EXPECT_EQ(ab1->AddStatusRequests(&ctx), 0);
  EXPECT_EQ(chainA->GetNetwork()->AddStatusRequests(&ctx), 0);
  EXPECT_TRUE(list.added.empty());
}
