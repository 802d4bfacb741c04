// The operation table of the model objects, reached through CLObject and
// CNode pointers only; the search cursor; the checked names of new nodes.
#include <string>
#include <vector>

#include "model/act_list.h"
#include "model/comment.h"
#include "model/kop.h"
#include "model/op_list.h"
#include "model/search_pos.h"
#include "model/syntax_string.h"
#include "model/visitor.h"
#include "tests/model/fixture.h"

namespace {

// Without a selection only steps and transitions write an element.
enum class Xml { Empty, Element };

// One object with the answers expected of it. The loop that uses the rows reaches the object
// through obj as a CLObject pointer, so each answer comes through virtual dispatch; name labels a
// failure.
struct Row {
  const char* name;
  CLObject* obj;
  Xml xml;
  bool updateNotBuilt;  // UpdateOperandTable belongs to the operand tables
  BOOL searchPosValid;
  int endField, endChar;  // GetSearchEnd
};

// Holds one model object of each kind under test. Step 4 and its transition form a real chain; the
// other nodes stand loose, with no neighbours, which is enough for questions a node answers about
// itself.
class ObjectTableTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    chain = NewChain(&step, 4);
    // The appended transition gets no number, so its name is "Trans?", six characters long. Rows
    // counts on that length.
    trans = T(step->AppendSuccessor());
    simBegin = Block()->Create<CSimBranchBegin>(&doc, nullptr, nullptr, nullptr, nullptr);
    altBegin = Block()->Create<CAltBranchBegin>(&doc, nullptr, nullptr, nullptr, nullptr);
    simEnd = Block()->Create<CSimBranchEnd>(&doc, nullptr, nullptr);
    altEnd = Block()->Create<CAltBranchEnd>(&doc, nullptr, nullptr);
    jump = Block()->Create<CJump>(&doc, nullptr);
    // The destination takes its jump in the constructor, so the jump has to be created first.
    dest = Block()->Create<CDestOfJump>(&doc, nullptr, nullptr, static_cast<CJump*>(jump));
    pit = Block()->Create<CPitTransition>(&doc, nullptr);
    blockComment.SetText("Tank");
  }

  // Built on call and not as a static table, because the pointers exist only after SetUp. The
  // lengths for the step comment and the action list are also counted from the step's texts at
  // that moment.
  std::vector<Row> Rows() {
    return {
        {"step", step, Xml::Element, false, TRUE, 0, 5},         // "Step4"
        {"transition", trans, Xml::Element, false, TRUE, 0, 6},  // "Trans?"
        {"sim begin", simBegin, Xml::Empty, false, TRUE, 0, -1},
        {"alt begin", altBegin, Xml::Empty, false, TRUE, 0, -1},
        {"sim end", simEnd, Xml::Empty, false, TRUE, 0, -1},
        {"alt end", altEnd, Xml::Empty, false, TRUE, 0, -1},
        {"jump", jump, Xml::Empty, false, TRUE, 0, -1},
        {"destination", dest, Xml::Empty, false, TRUE, 0, -1},
        {"chain end", pit, Xml::Empty, false, TRUE, 0, -1},
        {"block comment", &blockComment, Xml::Empty, false, TRUE, 0, 4},
        {"step comment", &step->GetCommentObject(), Xml::Empty, false, TRUE, 0,
         CountChars(step->GetComment())},
        {"action list", step->GetActList(), Xml::Empty, false, TRUE, 0, CountChars(step->GetCommentHead())},
        {"permanent list", Block()->GetPermanentList(TRUE), Xml::Empty, false, TRUE, 0, -1},
        {"chain entry", chain->GetNetwork(), Xml::Empty, false, FALSE, 0, -1},
    };
  }

  CStep* step = nullptr;
  CTakroNet* chain = nullptr;
  CTransition* trans = nullptr;
  // These have no initial value; SetUp assigns all seven before a test body runs.
  CNode *simBegin, *altBegin, *simEnd, *altEnd, *jump, *dest, *pit;
  CBlockComment blockComment{&doc};
};

TEST_F(ObjectTableTest, BaseAnswersThroughTheObjectTable) {
  for (const Row& r : Rows()) {
    SCOPED_TRACE(r.name);
    CLObject* o = r.obj;
    // The step answers FALSE because its conditions have no text yet, and the block comment does
    // so in spite of its "Tank".
    EXPECT_FALSE(o->HasContent());
    EXPECT_EQ(o->GetOperand(0), nullptr);
    COperandInfo info;
    // A marker value: the call reports success and must still leave the structure as it was, which
    // a default value could not show.
    info.area = 77;
    EXPECT_TRUE(o->GetOperandInfo(info, 5));
    EXPECT_EQ(info.area, 77);  // untouched
    EXPECT_EQ(o->GetParam(0), nullptr);
    EXPECT_EQ(o->GetParamCount(), 0);
    EXPECT_EQ(o->FindParam("IN1", "M1.0"), -1);
    EXPECT_FALSE(o->IsCall());
    EXPECT_EQ(o->GetCallString(), nullptr);
    // Neither call returns anything to compare. The test asks that they can be made on each kind
    // of object without an exception.
    o->SetParamValue("M1.0", 0);
    o->SetDisplayIndex(3);

    // Both start at 9, a value no row expects, so an output that is not written shows up. The
    // begin is character -1, one place before the first character.
    int field = 9, ch = 9;
    o->GetSearchBegin(field, ch);
    EXPECT_EQ(field, 0);
    EXPECT_EQ(ch, -1);
    field = ch = 9;
    // The end character is the length of the text: 5 for "Step4", 4 for "Tank". Objects without a
    // text to search stay at -1, the same place as their begin.
    o->GetSearchEnd(field, ch, 0);
    EXPECT_EQ(field, r.endField);
    EXPECT_EQ(ch, r.endChar);
    EXPECT_EQ(o->IsSearchPosValid(), r.searchPosValid);

    // Comparing two truth values lets one line check both kinds: the text must be empty exactly
    // when the row says Empty.
    EXPECT_EQ(o->GetXmlText(nullptr).empty(), r.xml == Xml::Empty);
    if (r.updateNotBuilt)
      EXPECT_THROW(o->UpdateOperandTable(), CNotBuiltError);
    else
      EXPECT_NO_THROW(o->UpdateOperandTable());
  }
}

TEST_F(ObjectTableTest, ContentAndConditionRolesThroughTheBase) {
  CLObject* s = step;
  CLObject* t = trans;
  step->GetSupervision()->SetConditionText("Ueberwachung ( V ) := E1.0");
  trans->GetCondition()->SetConditionText("CONDITION := E2.0");
  EXPECT_TRUE(s->HasContent());
  EXPECT_TRUE(t->HasContent());
  EXPECT_TRUE(static_cast<CLObject*>(step->GetSupervision())->HasContent());
  EXPECT_FALSE(static_cast<CLObject*>(step->GetInterlock())->HasContent());

  CKop stray(&doc);
  // The casts give the braced list one element type; with CStep, CTransition and CNode pointers
  // mixed, the loop would not compile.
  for (CNode* n : {static_cast<CNode*>(step), static_cast<CNode*>(trans), simBegin, jump, pit}) {
    EXPECT_EQ(n->GetKopRole(&stray), kKopNone);
    if (n != trans) {
      EXPECT_EQ(n->CreateGrObj2(1, 2, nullptr), nullptr) << n->GetType();
    }
  }
  // A transition draws itself there as well: without figures that fails
  // as CreateGrObj does.
  EXPECT_THROW(static_cast<CNode*>(trans)->CreateGrObj2(1, 2, nullptr), CNotBuiltError);
  CNode* sn = step;
  CNode* tn = trans;
  EXPECT_EQ(sn->GetKopRole(step->GetSupervision()), kKopSupervision);
  EXPECT_EQ(sn->GetKopRole(step->GetInterlock()), kKopInterlock);
  EXPECT_EQ(tn->GetKopRole(trans->GetCondition()), kKopTransition);
  // The role depends on the node that is asked: the step's interlock has a role for the step and
  // none for the transition.
  EXPECT_EQ(tn->GetKopRole(step->GetInterlock()), kKopNone);

  // The flag reaches the conditions through the node's operation.
  sn->SetAttached(FALSE);
  EXPECT_FALSE(step->IsAttached());
  EXPECT_FALSE(step->GetSupervision()->IsAttached());
  tn->SetAttached(FALSE);
  EXPECT_FALSE(trans->GetCondition()->IsAttached());
  simBegin->SetAttached(FALSE);  // nothing to hand on
}

TEST_F(ObjectTableTest, SearchFieldsAndPositionsThroughTheBase) {
  // The marker "x" must survive the refused reads below; it is compared after the loop.
  std::string text = "x";
  for (CNode* n : {simBegin, altEnd, jump, dest, pit}) {
    CLObject* o = n;
    EXPECT_FALSE(o->GetSearchText(0, text));
    EXPECT_FALSE(o->ReplaceSearchText(0, "y"));
    // The cursor is deliberately moved off zero: these nodes report field 0 and character 0
    // whatever it holds. The action list further down does report its cursor's character.
    o->m_searchField = 3;
    o->m_searchChar = 4;
    CSearchPos pos;
    o->GetSearchPos(pos);
    EXPECT_EQ(pos.kind, kSearchNode);
    EXPECT_EQ(pos.object, o);
    EXPECT_EQ(pos.owner, n);
    EXPECT_EQ(pos.field, 0);
    EXPECT_EQ(pos.character, 0);
  }
  EXPECT_EQ(text, "x");

  // A second chain: the entry's index is its place among the block's chains.
  CStep* other = nullptr;
  CTakroNet* second = NewChain(&other, 9);
  CSearchPos pos;
  // Preset to 7 so that the zeros expected below must have been written by the call.
  pos.field = pos.character = 7;
  CLObject* entry = second->GetNetwork();
  entry->GetSearchPos(pos);
  EXPECT_EQ(pos.kind, kSearchNode);
  EXPECT_EQ(pos.index, 1);
  EXPECT_EQ(pos.object, nullptr);
  EXPECT_EQ(pos.owner, nullptr);
  EXPECT_EQ(pos.field, 0);
  EXPECT_EQ(pos.character, 0);
  EXPECT_FALSE(entry->GetSearchText(0, text));

  CLObject* ops = Block()->GetPermanentList(FALSE);
  EXPECT_FALSE(ops->GetSearchText(0, text));
  // The position still holds the chain entry's values, so kind and object have to be overwritten
  // here.
  ops->GetSearchPos(pos);
  EXPECT_EQ(pos.kind, kSearchPermanent);
  EXPECT_EQ(pos.object, ops);
  EXPECT_EQ(pos.owner, nullptr);

  // The action list's one field is the step's title.
  step->SetComment("Fill@Open the valve");
  CLObject* list = step->GetActList();
  ASSERT_TRUE(list->GetSearchText(0, text));
  EXPECT_EQ(text, "Fill");
  EXPECT_FALSE(list->GetSearchText(1, text));
  // Replacing the title by the same text counts as no change and answers FALSE. Field 1 does not
  // exist and is refused too. "Drain" then replaces just the part before the "@", and "Open the
  // valve" stays.
  EXPECT_FALSE(list->ReplaceSearchText(0, "Fill"));
  EXPECT_FALSE(list->ReplaceSearchText(1, "Drain"));
  EXPECT_TRUE(list->ReplaceSearchText(0, "Drain"));
  EXPECT_EQ(step->GetComment(), "Drain@Open the valve");
  list->m_searchField = 0;
  list->m_searchChar = 2;
  list->GetSearchPos(pos);
  EXPECT_EQ(pos.kind, kSearchAction);
  EXPECT_EQ(pos.object, list);
  EXPECT_EQ(pos.owner, step);
  EXPECT_EQ(pos.character, 2);
}

TEST_F(ObjectTableTest, ActionsWithoutTheirNeighboursFailLoudly) {
  // The list takes over the item through the unique_ptr; the pointer kept here is borrowed and
  // must not be deleted.
  CActItem* item = step->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "N", "M1.0", ""), -1);
  CLObject* o = item;
  EXPECT_FALSE(o->HasContent());
  EXPECT_THROW(o->CreateGrObj(0, 0, nullptr), CNotBuiltError);
  EXPECT_THROW(o->CreateDeleteCmd(&doc), CNotBuiltError);
}

TEST_F(ObjectTableTest, ChainEntryAcceptsTheChainVisit) {
  struct Seen : CEmptyModelVisitor {
    void VisitNetwork(CTqNetwork* e) override { entries.push_back(e); }
    std::vector<CTqNetwork*> entries;
  } visitor;
  CLObject* entry = chain->GetNetwork();
  entry->Accept(&visitor);
  // A null visitor is accepted and does nothing, so the count below stays at one.
  entry->Accept(nullptr);
  ASSERT_EQ(visitor.entries.size(), 1u);
  EXPECT_EQ(visitor.entries[0], chain->GetNetwork());
}

TEST_F(ObjectTableTest, SearchCursorResetOnEnteringAnObject) {
  CLObject* comment = &blockComment;  // "Tank"
  // Entering forward puts the cursor before the first character, at -1; entering backward puts it
  // behind the last, at 4 for "Tank".
  comment->ResetSearchCursor(TRUE, 0);
  EXPECT_EQ(comment->m_searchField, 0);
  EXPECT_EQ(comment->m_searchChar, -1);
  comment->ResetSearchCursor(FALSE, 0);
  EXPECT_EQ(comment->m_searchField, 0);
  EXPECT_EQ(comment->m_searchChar, 4);
  CLObject* s = step;  // "Step4"
  s->ResetSearchCursor(FALSE, 1);
  EXPECT_EQ(s->m_searchChar, 5);
  s->ResetSearchCursor(TRUE, 1);
  EXPECT_EQ(s->m_searchChar, -1);
}

TEST_F(ObjectTableTest, SearchCursorPlacedAtASelection) {
  struct Case {
    int field, character, length;
    BOOL forward;
    int wantField, wantChar;
  };
  // Character -1 means no match in this field, so the field moves by one in the search direction
  // and the length no longer matters. The last row shows that the field is not held at 0: backward
  // from field 0 gives -1.
  const Case cases[] = {
      {2, 5, 3, TRUE, 2, 5},     // a selection: stays
      {2, 5, 0, TRUE, 2, 4},     // empty selection: one character back
      {2, 0, 0, TRUE, 2, -1},    // at the field's begin: no match yet
      {2, -1, 0, TRUE, 3, -1},   // no match in the field: the next one
      {2, -1, 3, TRUE, 3, -1},
      {2, 5, 0, FALSE, 2, 5},    // backward keeps the place
      {2, -1, 0, FALSE, 1, -1},  // no match: the field before
      {0, -1, 0, FALSE, -1, -1},
  };
  CLObject* o = step;
  // One step serves all cases, since each call has to set both cursor fields anew.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.field << "/" << c.character << "/" << c.length << "/" << c.forward);
    o->PlaceSearchCursor(c.field, c.character, c.length, c.forward);
    EXPECT_EQ(o->m_searchField, c.wantField);
    EXPECT_EQ(o->m_searchChar, c.wantChar);
  }
}

// Nodes that a chain operation creates get a checked name at once.
TEST_F(ObjectTableTest, AppendedStepsAndTransitionsAreCheckedAtOnce) {
  struct Made {
    const char* how;
    CNode* node;
  };
  CStep* s2 = S(trans->AppendSuccessor());
  // The family of the begin decides what its column starts with: a step below a simultaneous
  // begin, a transition below an alternative one.
  CNode* column = simBegin->AppendSuccessor();
  CNode* altColumn = altBegin->AppendSuccessor();
  CTransition* t3 = T(s2->AppendSuccessor());
  // The inner call puts a step below t3. A jump cannot hang directly below a step, so AppendJump
  // puts a transition between them, and that one is reached as jumped->m_pred.
  CNode* jumped = t3->AppendSuccessor()->AppendJump();
  const Made made[] = {
      {"step below a transition", s2},
      {"transition below a step", trans},
      {"transition below a step (2)", t3},
      {"step below a simultaneous begin", column},
      {"transition below an alternative begin", altColumn},
      {"transition above a jump", jumped->m_pred},
  };
  for (const Made& m : made) {
    SCOPED_TRACE(m.how);
    // ASSERT and not EXPECT, because the next line dereferences the node.
    ASSERT_NE(m.node, nullptr);
    if (m.node->IsStep()) {
      EXPECT_TRUE(S(m.node)->IsNameChecked());
      // The new step has no number yet, so its checked name carries a question mark in place of
      // one.
      EXPECT_EQ(m.node->GetName(), "Step?");
      EXPECT_TRUE(S(m.node)->IsAttached());
    } else {
      ASSERT_TRUE(m.node->IsTransition());
      EXPECT_TRUE(T(m.node)->IsNameChecked());
      EXPECT_EQ(m.node->GetName(), "Trans?");
    }
  }
  // The constructor's own default stays the deferred check.
  CStep* loose = Block()->Create<CStep>(&doc, nullptr, nullptr, 7);
  EXPECT_FALSE(loose->IsNameChecked());
}

}  // namespace
