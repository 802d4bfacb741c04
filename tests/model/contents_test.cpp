// The contents of steps and transitions: conditions, action lists,
// comments, the object iterators and the visitors.
#include <string>
#include <vector>

#include "model/act_list.h"
#include "model/check_job.h"
#include "model/comment.h"
#include "model/kop.h"
#include "model/lobject_iterator.h"
#include "model/op_list.h"
#include "model/visitor.h"
#include "tests/model/fixture.h"

namespace {

// Names every visit it gets, in order.
class RecordingVisitor : public CModelVisitor {
 public:
  // Each override adds a fixed literal, so the expectations can check both which Visit method an
  // Accept call reached and in what order. The literals drop the leading C of the class, and
  // CTqNetwork is recorded as plain "Network".
  void VisitActItem(CActItem*) override { seen.push_back("ActItem"); }
  void VisitActList(CActList*) override { seen.push_back("ActList"); }
  void VisitBlockComment(CBlockComment*) override { seen.push_back("BlockComment"); }
  void VisitStepComment(CStepComment*) override { seen.push_back("StepComment"); }
  void VisitFunctionCall(CFunctionCall*) override { seen.push_back("FunctionCall"); }
  void VisitKop(CKop*) override { seen.push_back("Kop"); }
  void VisitPermanentKop(CPermanentKop*) override { seen.push_back("PermanentKop"); }
  void VisitAltBranchBegin(CAltBranchBegin*) override { seen.push_back("AltBranchBegin"); }
  void VisitAltBranchEnd(CAltBranchEnd*) override { seen.push_back("AltBranchEnd"); }
  void VisitDestOfJump(CDestOfJump*) override { seen.push_back("DestOfJump"); }
  void VisitJump(CJump*) override { seen.push_back("Jump"); }
  void VisitPitTransition(CPitTransition*) override { seen.push_back("PitTransition"); }
  void VisitSimBranchBegin(CSimBranchBegin*) override { seen.push_back("SimBranchBegin"); }
  void VisitSimBranchEnd(CSimBranchEnd*) override { seen.push_back("SimBranchEnd"); }
  void VisitStep(CStep*) override { seen.push_back("Step"); }
  void VisitTransition(CTransition*) override { seen.push_back("Transition"); }
  void VisitOpList(COpList*) override { seen.push_back("OpList"); }
  void VisitNetwork(CTqNetwork*) override { seen.push_back("Network"); }
  // Grows over all calls and is never cleared by the visitor itself; a test that reuses one
  // visitor for a second pass has to clear it first.
  std::vector<std::string> seen;
};

// Fills four fields with marker values before asking for the location, so a check can tell a field
// that GetLocation wrote from one it left alone. For example, a condition keeps lead at 77 but
// replaces sub 66 by -1. The number field gets no marker.
CLocation Located(const CLObject& obj) {
  CLocation loc;
  loc.lead = 77;
  loc.kind = 55;
  loc.sub = 66;
  loc.last = 88;
  obj.GetLocation(loc);
  return loc;
}

// An action line "operator operand".
CActItem* AddAction(CStep* s, const std::string& text) {
  // Splits at the first blank: "N A1.0" gives "N" and "A1.0". The text must contain a blank;
  // without one, find returns npos, npos + 1 wraps to 0, and the whole text becomes both operator
  // and operand.
  const size_t blank = text.find(' ');
  // Position -1 appends. The list takes over the item, and the pointer returned is only for
  // looking at it.
  return s->GetActList()->InsertItem(
      std::make_unique<CActItem>(s->GetDocument(), text.substr(0, blank), text.substr(blank + 1), ""), -1);
}

}  // namespace

TEST_F(ModelTest, NewStepAndTransitionHoldEmptyContents) {
  CStep* s;
  NewChain(&s, 4);
  CTransition* t = AddTrans(s, 9);

  // A fresh condition already holds its head up to ":=", so its text is not an empty string. The
  // Has... checks below show that a head alone does not count as content.
  EXPECT_EQ(s->GetSupervision()->GetConditionText(), "Ueberwachung ( V ) := ");
  EXPECT_EQ(s->GetInterlock()->GetConditionText(), "Verriegelung ( C ) := ");
  EXPECT_EQ(t->GetCondition()->GetConditionText(), "CONDITION :=");
  EXPECT_EQ(s->GetActList()->GetCount(), 0);
  EXPECT_FALSE(s->HasContent());
  EXPECT_FALSE(s->HasSupervision());
  EXPECT_FALSE(s->HasInterlock());
  EXPECT_FALSE(t->HasContent());
  EXPECT_EQ(s->GetComment(), "");

  // Roles come from the owner node; locations follow the role.
  struct Case {
    CKop* kop;
    // The role is compared with GetRole; kind and number are compared with the location, where
    // number is that of the owning step or transition (4 or 9 here).
    int role, kind, number;
    CNode* owner;
  } cases[] = {
      {s->GetSupervision(), kKopSupervision, 600, 4, s},
      {s->GetInterlock(), kKopInterlock, 700, 4, s},
      {t->GetCondition(), kKopTransition, 500, 9, t},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(c.kop->GetRole(), c.role);
    EXPECT_EQ(c.kop->GetOwnerNode(), c.owner);
    EXPECT_EQ(c.kop->GetType(), kTypeCondition);
    EXPECT_EQ(c.kop->GetPasteType(), 3);
    // The markers show what a condition writes: lead stays 77, while kind, sub and last lose their
    // 55, 66 and 88.
    CLocation loc = Located(*c.kop);
    EXPECT_EQ(loc.lead, 77);
    EXPECT_EQ(loc.kind, c.kind);
    EXPECT_EQ(loc.number, c.number);
    EXPECT_EQ(loc.sub, -1);
    EXPECT_EQ(loc.last, 0);
  }
  // A condition the step does not hold has no role there.
  CKop stray(&doc);
  EXPECT_EQ(s->GetKopRole(&stray), kKopNone);
  EXPECT_EQ(t->GetKopRole(&stray), kKopNone);
  // A null pointer is a permitted argument and gets the same answer as an unknown condition.
  EXPECT_EQ(s->GetKopRole(nullptr), kKopNone);
}

TEST_F(ModelTest, ContentMakesAStepOrTransitionNonEmpty) {
  CStep* s;
  NewChain(&s, 1);
  CTransition* t = AddTrans(s, 1);

  // Content is what follows the head, so the text is set with the head in place and "E1.0" behind
  // it.
  s->GetSupervision()->SetConditionText("Ueberwachung ( V ) := E1.0");
  EXPECT_TRUE(s->HasSupervision());
  EXPECT_TRUE(s->HasContent());
  // Blanks after the head count as nothing, and the step is empty again. That also clears the way
  // for the interlock check, which needs the supervision to add no content of its own.
  s->GetSupervision()->SetConditionText("Ueberwachung ( V ) :=   ");
  EXPECT_FALSE(s->HasContent());

  s->GetInterlock()->SetConditionText("Verriegelung ( C ) := M2.0");
  EXPECT_TRUE(s->HasInterlock());
  EXPECT_TRUE(s->HasContent());
  s->SetInterlock(std::make_unique<CKop>(&doc));  // replaced by an empty one
  EXPECT_FALSE(s->HasContent());
  // The new condition was built with the document alone and was never told its role; it answers as
  // interlock because the step now holds it in that place.
  EXPECT_EQ(s->GetInterlock()->GetRole(), kKopInterlock);

  // Both conditions are empty at this point, so the content reported next can only come from the
  // action line.
  AddAction(s, "N A1.0");
  EXPECT_TRUE(s->HasContent());

  // A text without a head gets one.
  t->GetCondition()->SetConditionText("E1.0");
  EXPECT_EQ(t->GetCondition()->GetConditionText(), "CONDITION := E1.0");
  EXPECT_TRUE(t->HasContent());
  // Null is allowed here and leaves the transition without content, even though its former
  // condition had some.
  t->SetCondition(nullptr);
  EXPECT_FALSE(t->HasContent());
}

TEST_F(ModelTest, ConditionsAreCreatedWhenAskedFor) {
  CStep* s;
  NewChain(&s, 2);
  // Null drops the condition the step holds. The getter then has to make a new one, which must
  // know its role and start out empty.
  s->SetSupervision(nullptr);
  s->SetInterlock(nullptr);
  CKop* sup = s->GetSupervision();
  ASSERT_NE(sup, nullptr);
  EXPECT_EQ(sup->GetRole(), kKopSupervision);
  EXPECT_TRUE(sup->IsEmpty());
  // A second call returns the same object, so the getter creates a condition only when there is
  // none and pointers to it stay usable between calls.
  EXPECT_EQ(s->GetSupervision(), sup);
  EXPECT_EQ(s->GetInterlock()->GetRole(), kKopInterlock);
}

TEST_F(ModelTest, AttachedFlagReachesOnlyConditionsWithContent) {
  CStep* s;
  NewChain(&s, 1);
  CTransition* t = AddTrans(s, 1);
  EXPECT_TRUE(s->IsAttached());
  EXPECT_TRUE(s->GetSupervision()->IsAttached());
  // The supervision gets content while the interlock stays empty, so a single SetAttached call
  // shows both outcomes.
  s->GetSupervision()->SetConditionText("Ueberwachung ( V ) := E1.0");
  s->SetAttached(FALSE);
  EXPECT_FALSE(s->IsAttached());
  EXPECT_FALSE(s->GetSupervision()->IsAttached());
  EXPECT_TRUE(s->GetInterlock()->IsAttached());  // empty: left as it was

  t->SetAttached(FALSE);
  EXPECT_FALSE(t->GetCondition()->IsAttached());
  // The last constructor argument makes the step detached. Here both conditions report detached
  // although they are empty, unlike after SetAttached, which passes empty ones by.
  CStep detached(&doc, nullptr, nullptr, 3, TRUE, FALSE);
  EXPECT_FALSE(detached.IsAttached());
  EXPECT_FALSE(detached.GetInterlock()->IsAttached());
  EXPECT_FALSE(detached.GetSupervision()->IsAttached());
}

TEST_F(ModelTest, ActionListLinesAndLocations) {
  CStep* s;
  NewChain(&s, 6);
  CActList* list = s->GetActList();
  EXPECT_EQ(list->GetOwnerNode(), s);
  // An empty list offers nothing to copy; the same call is true once there are lines.
  EXPECT_FALSE(list->CanCopy());
  CActItem* b = AddAction(s, "S M1.0");
  // Insert positions count from 1, so position 1 goes in front of everything. The list grows from
  // b to a, b, and then -1 appends c, giving a, b, c.
  CActItem* a = list->InsertItem(std::make_unique<CActItem>(&doc, "N", "A1.0", ""), 1);
  CActItem* c = list->InsertItem(std::make_unique<CActItem>(&doc, "R", "M1.0", ""), -1);
  EXPECT_EQ(list->GetAt(0), a);
  EXPECT_EQ(list->GetAt(1), b);
  EXPECT_EQ(list->GetAt(2), c);
  EXPECT_EQ(list->GetAt(3), nullptr);
  // Reading counts from 0, and -1 has no special meaning here as it has for inserting: any index
  // outside 0 to 2 gives null.
  EXPECT_EQ(list->GetAt(-1), nullptr);
  EXPECT_TRUE(list->CanCopy());

  // The list itself is located with sub -1, which sets it apart from its lines, whose sub is the
  // line number. Kind and step number are the same for both.
  CLocation loc = Located(*list);
  EXPECT_EQ(loc.kind, 400);
  EXPECT_EQ(loc.number, 6);
  EXPECT_EQ(loc.sub, -1);
  EXPECT_EQ(loc.last, 0);
  for (int i = 0; i < 3; ++i) {
    CActItem* item = list->GetAt(i);
    EXPECT_EQ(item->GetLineNumber(), i + 1);
    EXPECT_EQ(item->GetOwnerNode(), s);
    EXPECT_EQ(item->GetType(), kTypeAction);
    loc = Located(*item);
    EXPECT_EQ(loc.kind, 400);
    EXPECT_EQ(loc.number, 6);
    EXPECT_EQ(loc.sub, i + 1);
  }

  // Paste into the list: kinds 6 and 7 with mode flag 1 or 2, not while
  // the list is locked, nor with flag 2 while one of its actions is.
  EXPECT_TRUE(list->CanPaste(6, 1, 2));
  EXPECT_TRUE(list->CanPaste(7, 2, 2));
  EXPECT_FALSE(list->CanPaste(3, 1, 2));
  EXPECT_FALSE(list->CanPaste(6, 4, 2));
  // Locking a single line turns down flag 2 but leaves flag 1 allowed; locking the list afterwards
  // turns down flag 1 too.
  b->SetLocked(TRUE);
  EXPECT_FALSE(list->CanPaste(6, 2, 2));
  EXPECT_TRUE(list->CanPaste(6, 1, 2));
  list->SetLocked(TRUE);
  EXPECT_FALSE(list->CanPaste(6, 1, 2));
}

TEST_F(ModelTest, StepCommentIsAModelObject) {
  CStep* s;
  NewChain(&s, 3);
  // One reference is kept through the whole test, so later changes made through the step must show
  // up in this same object, and changes made through the object must show up in the step.
  CStepComment& comment = s->GetCommentObject();
  EXPECT_EQ(comment.GetType(), kTypeStepComment);
  EXPECT_EQ(comment.GetOwnerNode(), s);
  CLocation loc = Located(comment);
  EXPECT_EQ(loc.kind, 920);
  EXPECT_EQ(loc.number, 3);
  // The comment writes 0 into sub, not the -1 that conditions and action lists use.
  EXPECT_EQ(loc.sub, 0);
  EXPECT_EQ(loc.last, 0);

  s->SetComment("Fill tank@opens valve V1");
  EXPECT_EQ(comment.GetText(), "Fill tank@opens valve V1");
  std::string text;
  EXPECT_TRUE(comment.GetSearchText(0, text));
  EXPECT_EQ(text, "Fill tank@opens valve V1");
  // A step comment has a single search field, number 0. The call for field 1 must also leave text
  // as it was, because the next line passes it back as the unchanged comment.
  EXPECT_FALSE(comment.GetSearchText(1, text));
  // The result tells whether the text was changed, not whether the field exists; replacing a text
  // by itself is therefore false, just like a wrong field.
  EXPECT_FALSE(comment.ReplaceSearchText(0, text));  // unchanged
  EXPECT_FALSE(comment.ReplaceSearchText(1, "x"));
  EXPECT_TRUE(comment.ReplaceSearchText(0, "Drain@ü"));
  // The "@" divides the stored text into head and body and belongs to neither of them: "Drain@ü"
  // yields "Drain" and "ü".
  EXPECT_EQ(s->GetCommentHead(), "Drain");
  EXPECT_EQ(s->GetCommentBody(), "ü");
  // Start values that no valid end position has, so both outputs must really be written.
  int field = -5, ch = -5;
  comment.GetSearchEnd(field, ch);
  EXPECT_EQ(field, 0);
  // Drain has 5 characters, "@" is the sixth and "ü" the seventh. In UTF-8 the "ü" takes two
  // bytes, so a byte count would give 8.
  EXPECT_EQ(ch, 7);  // characters, not bytes
  CSearchPos pos;
  // The search cursor lives in the object itself; GetSearchPos reports it together with the
  // object, its owner and the kind.
  comment.m_searchField = 0;
  comment.m_searchChar = 2;
  comment.GetSearchPos(pos);
  EXPECT_EQ(pos.kind, kSearchStepComment);
  EXPECT_EQ(pos.object, &comment);
  EXPECT_EQ(pos.owner, s);
  EXPECT_EQ(pos.character, 2);

  CBlockComment block(&doc);
  EXPECT_EQ(block.GetType(), kTypeComment);
  // A block comment belongs to no node, so its owner is null and its location has number 0.
  EXPECT_EQ(block.GetOwnerNode(), nullptr);
  loc = Located(block);
  EXPECT_EQ(loc.kind, 910);
  EXPECT_EQ(loc.number, 0);
  EXPECT_EQ(loc.sub, 0);
  // An overlong text is cut, not refused. The limit has to be below 3000 for this line to show it.
  block.SetText(std::string(3000, 'b'));
  EXPECT_EQ(block.GetText().size(), kMaxCommentLength);
  // pos still holds the step as owner from the earlier call, so the null expected below shows that
  // the owner is overwritten even when there is none.
  block.GetSearchPos(pos);
  EXPECT_EQ(pos.kind, kSearchBlockComment);
  EXPECT_EQ(pos.owner, nullptr);
}

TEST_F(ModelTest, NameSearchOfStepsAndTransitions) {
  CStep* s;
  NewChain(&s, 1);
  CTransition* t = AddTrans(s, 2);
  struct Case {
    CNode* node;
    int kind;
  } cases[] = {{s, kSearchStep}, {t, kSearchTransition}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The node is held as a CNode, so IsStep picks the class to cast to before the search method
    // is called. The same choice is made in replace and for the end and position calls below.
    auto search = [&](int field, std::string& text) {
      return c.node->IsStep() ? static_cast<CStep*>(c.node)->GetSearchText(field, text)
                              : static_cast<CTransition*>(c.node)->GetSearchText(field, text);
    };
    auto replace = [&](int field, const std::string& text) {
      return c.node->IsStep() ? static_cast<CStep*>(c.node)->ReplaceSearchText(field, text)
                              : static_cast<CTransition*>(c.node)->ReplaceSearchText(field, text);
    };
    std::string text;
    EXPECT_TRUE(search(0, text));
    EXPECT_EQ(text, c.node->GetName());
    EXPECT_FALSE(search(1, text));
    // The current name counts as no change and gives false, so a true result means the node was
    // really renamed.
    EXPECT_FALSE(replace(0, c.node->GetName()));
    EXPECT_FALSE(replace(1, "Other"));
    EXPECT_TRUE(replace(0, "Füllen"));
    EXPECT_EQ(c.node->GetName(), "Füllen");

    int field = -1, ch = -1;
    CSearchPos pos;
    // Set on the node before GetSearchPos is called, which must hand it on as the character.
    c.node->m_searchChar = 3;
    if (c.node->IsStep()) {
      static_cast<CStep*>(c.node)->GetSearchEnd(field, ch);
      static_cast<CStep*>(c.node)->GetSearchPos(pos);
    } else {
      static_cast<CTransition*>(c.node)->GetSearchEnd(field, ch);
      static_cast<CTransition*>(c.node)->GetSearchPos(pos);
    }
    EXPECT_EQ(field, 0);
    // "Füllen" has 6 characters but 7 bytes in UTF-8, so the end is counted in characters.
    EXPECT_EQ(ch, 6);
    EXPECT_EQ(pos.kind, c.kind);
    EXPECT_EQ(pos.object, c.node);
    // A step or transition is its own owner in a search position, whereas a comment or condition
    // names the node that holds it.
    EXPECT_EQ(pos.owner, c.node);
    EXPECT_EQ(pos.character, 3);
  }
  CSearchPos pos;
  // One class serves all three conditions, and the kind reported follows from where the condition
  // is held.
  s->GetSupervision()->GetSearchPos(pos);
  EXPECT_EQ(pos.kind, kSearchSupervision);
  s->GetInterlock()->GetSearchPos(pos);
  EXPECT_EQ(pos.kind, kSearchInterlock);
  t->GetCondition()->GetSearchPos(pos);
  EXPECT_EQ(pos.kind, kSearchTransCondition);
  EXPECT_EQ(pos.owner, t);
}

TEST_F(ModelTest, CheckSyntaxOfEmptyContentsAndWhatIsNotBuilt) {
  CStep detached(&doc, nullptr, nullptr, 5, TRUE, FALSE);
  CTransition trans(&doc, nullptr, nullptr, 8, TRUE, FALSE);
  CCheckJob job;
  // The result of the name check alone is taken as the yardstick: with empty contents, the step's
  // check must come to the same result, whichever it is.
  const BOOL nameOk = detached.GetNameString().Check(&job);
  EXPECT_EQ(detached.CheckSyntax(&job), nameOk);
  // The record keeps the location set last, and 700 is the kind of an interlock. The order of the
  // checks inside the step therefore matters here.
  EXPECT_EQ(job.GetMessageRecord().locationClass, 700);  // the interlock came last
  EXPECT_EQ(job.GetMessageRecord().locationWord, 5);
  EXPECT_EQ(trans.CheckSyntax(&job), trans.GetNameString().Check(&job));
  EXPECT_EQ(job.GetMessageRecord().locationClass, 500);
  EXPECT_EQ(job.GetMessageRecord().locationWord, 8);

  // Contents whose check is not built fail loudly, never pass quietly;
  // conditions are checked by their condition object.
  detached.GetSupervision()->SetConditionText("Ueberwachung ( V ) := E1.0");
  EXPECT_NO_THROW(detached.CheckSyntax(&job));
  // Set back to the bare head so that the next result depends on the action line alone.
  detached.GetSupervision()->SetConditionText("Ueberwachung ( V ) := ");
  AddAction(&detached, "N A1.0");
  EXPECT_EQ(detached.CheckSyntax(&job), nameOk) << "without a front an action line passes as it stands";
  trans.GetCondition()->SetConditionText("CONDITION := E1.0");
  EXPECT_NO_THROW(trans.CheckSyntax(&job));

  // A deleted transition passes at once.
  trans.SetDeleted(TRUE);
  // The condition still holds "E1.0" from above, so deletion decides the result before any content
  // is looked at.
  EXPECT_TRUE(trans.CheckSyntax(&job));

  // Operand tables: an attached step updates them after its check; the
  // figures of the tables and of the local references are not built.
  CStep* s;
  NewChain(&s, 1);
  EXPECT_NO_THROW(s->CheckSyntax(&job));
  EXPECT_NO_THROW(detached.UpdateOperandTables(&doc, TRUE));
  EXPECT_NO_THROW(s->UpdateOperandTables(&doc, FALSE));
  EXPECT_NE(s->GetOperandTable(&doc), nullptr);
  EXPECT_NE(s->GetLocalReferences(&doc), nullptr);
  // Asking for the tables themselves works, as the lines above show; only making their figures
  // throws.
  EXPECT_THROW(s->CreateGrOperandTable(0, 0, 0, &doc), CNotBuiltError);
  EXPECT_THROW(s->CreateGrLocalReferences(FALSE, 0, 0, nullptr), CNotBuiltError);
  // Figures of the parts go through the document's figures.
  EXPECT_THROW(s->CreateGrActList(nullptr, 0, 0, 0), CNotBuiltError);
  EXPECT_THROW(s->CreateGrStepComment(0, 0, nullptr), CNotBuiltError);
  EXPECT_NE(trans.GetOperandTable(&doc), nullptr);
  EXPECT_EQ(s->GetSupervision()->AddStatusRequests(nullptr), 0);
}

TEST_F(ModelTest, SuccessorIndexesForTheDiagnosticStructures) {
  // S1, alternative branch T1 | T2, both into S2; T3 below S2 jumps to S1.
  CStep* s1;
  NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  // The chain already has T1 below S1, so opening a branch adds a column on its right and returns
  // the new transition there.
  CTransition* t2 = T(s1->OpenBranch());
  CStep* s2 = Block()->Create<CStep>(&doc, nullptr, nullptr, 2);
  // Puts a branch end below each transition and links the ends as a row. Only the leftmost end
  // points to S2, so T2 reaches it by way of that row.
  CloseRow({t1, t2}, s2);
  CTransition* t3 = AddTrans(s2, 3);
  CJump* jump = static_cast<CJump*>(t3->AppendJump());
  // Gives the jump its target. Without it the successor of T3 could not be resolved to S1, hence
  // the ASSERT.
  ASSERT_NE(s1->AttachJump(jump, nullptr), nullptr);

  // These must be set before anything is collected: collecting copies the indexes of the
  // successors, and setting a new index throws away what a node has collected.
  s1->SetDiagnosticIndex(4);
  s2->SetDiagnosticIndex(5);
  t1->SetDiagnosticIndex(11);
  t2->SetDiagnosticIndex(12);
  t3->SetDiagnosticIndex(13);

  s1->CollectSuccessorIndexes(100, 10);
  // Position is base plus own index times entry size: 100 + 4 * 10 = 140. In the same way T3 below
  // gets 0 + 13 * 2 = 26.
  EXPECT_EQ(s1->GetDiagnosticPosition(), 140);
  EXPECT_EQ(s1->GetSuccessorCount(), 2);
  // The array has its full length whatever the number of successors, and unused places hold 0.
  // GetSuccessorCount tells how many entries count.
  ASSERT_EQ(s1->GetSuccessorIndexes().size(), kMaxSuccessorIndexes);
  EXPECT_EQ(s1->GetSuccessorIndexes()[0], 11);
  EXPECT_EQ(s1->GetSuccessorIndexes()[1], 12);
  EXPECT_EQ(s1->GetSuccessorIndexes()[2], 0);
  EXPECT_EQ(s1->GetSuccessorIndexes()[3], 0);

  t1->CollectSuccessorIndexes(0, 1);
  EXPECT_EQ(t1->GetDiagnosticPosition(), 11);
  EXPECT_EQ(t1->GetSuccessorCount(), 1);
  // The branch end between T1 and S2 is passed over; the entry is the index of the step behind it.
  EXPECT_EQ(t1->GetSuccessorIndexes()[0], 5);

  t3->CollectSuccessorIndexes(0, 2);
  EXPECT_EQ(t3->GetDiagnosticPosition(), 26);
  EXPECT_EQ(t3->GetSuccessorCount(), 1);  // the jump's target
  EXPECT_EQ(t3->GetSuccessorIndexes()[0], 4);

  // A new index frees the array.
  s1->SetDiagnosticIndex(7);
  EXPECT_EQ(s1->GetSuccessorCount(), 0);
  EXPECT_TRUE(s1->GetSuccessorIndexes().empty());
}

TEST_F(ModelTest, ObjectsOfAStepWithAndWithoutTheStructureBelow) {
  CStep* s;
  NewChain(&s, 1);
  CTransition* t = AddTrans(s, 1);
  CKop* sup = s->GetSupervision();
  CKop* il = s->GetInterlock();
  // Starts with First, so an iterator can be collected whatever its current position is.
  auto collect = [](CLObjectIterator& it) {
    std::vector<CLObject*> out;
    for (it.First(); !it.IsDone(); it.Next()) out.push_back(it.Current());
    return out;
  };

  CObjectsOfStep plain(s, FALSE);
  EXPECT_EQ(plain.Current(), s->GetActList());  // filled and at its first
  EXPECT_EQ(collect(plain), (std::vector<CLObject*>{s->GetActList(), sup, il}));
  CObjectsOfStep below(s, TRUE);
  // With TRUE, the transition below the step and then its condition follow the step's own
  // contents.
  EXPECT_EQ(collect(below), (std::vector<CLObject*>{s->GetActList(), sup, il, t, t->GetCondition()}));

  CActItem* a1 = AddAction(s, "N A1.0");
  CActItem* a2 = AddAction(s, "N A2.0");
  CObjectsOfStep withActions(s, FALSE);
  // Action lines come directly after their list and before the conditions.
  EXPECT_EQ(collect(withActions), (std::vector<CLObject*>{s->GetActList(), a1, a2, sup, il}));
  EXPECT_EQ(withActions.GetCount(), 5);

  CObjectsOfTrans ofTrans(t);
  EXPECT_EQ(collect(ofTrans), (std::vector<CLObject*>{t->GetCondition()}));
  // The transition now has no condition, and the iterator neither makes a new one nor delivers a
  // null entry: it is done from the start.
  t->SetCondition(nullptr);
  CObjectsOfTrans none(t);
  EXPECT_TRUE(none.IsDone());
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(ModelTest, StructureBelowAStepFollowsBranchesToTheirTransitions) {
  // S1 with an alternative branch T1 | T2 | T3.
  CStep* s1;
  NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  CTransition* t2 = T(s1->OpenBranch());
  // The branch heads form a row: S1 points to the leftmost, and m_right leads to the further
  // columns.
  CNode* ab1 = s1->m_succ;
  CNode* ab2 = ab1->m_right;
  // Opening a branch on the last head adds one more column to the same row instead of nesting a
  // new branch.
  CTransition* t3 = T(ab2->OpenBranch());
  CNode* ab3 = ab2->m_right;
  CObjectsOfStep alt(s1, TRUE);
  std::vector<CLObject*> got;
  for (alt.First(); !alt.IsDone(); alt.Next()) got.push_back(alt.Current());
  // The heads come from left to right, but the transitions come from right to left, each followed
  // by its condition. The test pins this order.
  std::vector<CLObject*> want{s1->GetActList(), s1->GetSupervision(), s1->GetInterlock(),
                              ab1, ab2, ab3, t3, t3->GetCondition(), t2, t2->GetCondition(), t1, t1->GetCondition()};
  EXPECT_EQ(got, want);

  // The right column of a simultaneous branch: through the end row to the
  // transition below it.
  CStep* left = S(t1->AppendSuccessor());
  CStep* right = Block()->Create<CStep>(&doc, nullptr, nullptr, 9);
  CNode* below = Block()->Create<CTransition>(&doc, nullptr, nullptr, 7);
  // Returns the leftmost end, the only one linked to the transition below.
  CNode* leftEnd = CloseRow({left, right}, below);
  CObjectsOfStep fromRight(right, TRUE);
  got.clear();
  for (fromRight.First(); !fromRight.IsDone(); fromRight.Next()) got.push_back(fromRight.Current());
  // The way down from the right column is its own end, then left to the first end, then the
  // transition with its condition. The left step is not part of it.
  want = {right->GetActList(), right->GetSupervision(), right->GetInterlock(),
          leftEnd->m_right, leftEnd, below, T(below)->GetCondition()};
  EXPECT_EQ(got, want);
}

TEST_F(ModelTest, AllObjectsAndPermanentLists) {
  CStep* s1;
  NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  CStep* s2 = AddStep(t1, 2);
  CActItem* a = AddAction(s2, "N A1.0");
  // TRUE selects the list before the chains and FALSE the one after them, as IsAtEnd confirms.
  COpList* pre = Block()->GetPermanentList(TRUE);
  COpList* post = Block()->GetPermanentList(FALSE);
  EXPECT_FALSE(pre->IsAtEnd());
  EXPECT_TRUE(post->IsAtEnd());
  EXPECT_EQ(pre->GetType(), kTypePermList);
  EXPECT_FALSE(pre->HasContent());
  EXPECT_FALSE(pre->CanCopy());
  // Add takes over the condition and returns its index, which GetAt turns back into a pointer.
  CLObject* p1 = pre->GetAt(pre->Add(std::make_unique<CKop>(&doc)));
  CLObject* p2 = post->GetAt(post->Add(std::make_unique<CKop>(&doc)));
  CLObject* p3 = post->GetAt(post->Add(std::make_unique<CKop>(&doc)));
  EXPECT_TRUE(pre->HasContent());
  EXPECT_EQ(pre->GetAt(1), nullptr);

  // Lists and their conditions locate themselves by list and index.
  CLocation loc = Located(*post);
  EXPECT_EQ(loc.kind, 900);
  EXPECT_EQ(loc.number, -1);
  // A permanent list leaves sub and last alone, so the markers 66 and 88 are still there; an
  // action list writes both.
  EXPECT_EQ(loc.sub, 66);
  EXPECT_EQ(loc.last, 88);
  EXPECT_EQ(Located(*pre).kind, 800);
  loc = Located(*p3);
  EXPECT_EQ(loc.kind, 900);
  // p3 is the second entry, and number is its index counted from 0. Action lines, by contrast,
  // count from 1.
  EXPECT_EQ(loc.number, 1);
  EXPECT_EQ(loc.sub, -1);
  EXPECT_EQ(Located(*p1).kind, 800);
  CKop loose(&doc);
  loc = Located(loose);
  EXPECT_EQ(loc.kind, 55);  // in neither list: the kind stays
  EXPECT_EQ(loc.number, -1);
  // A condition without an owner node counts as permanent even when it is in no list.
  EXPECT_EQ(loose.GetRole(), kKopPermanent);
  EXPECT_EQ(loose.GetEmptyText(), "??.? (=)  := ");

  EXPECT_TRUE(post->CanPaste(4, 1, 2));
  EXPECT_TRUE(post->CanPaste(7, 2, 1));
  // Kind 6 is accepted by an action list but not here; kind 4 is accepted here, and kind 7 by
  // both.
  EXPECT_FALSE(post->CanPaste(6, 1, 2));
  EXPECT_FALSE(post->CanPaste(3, 4, 2));

  // Takes an rvalue reference so that an iterator can be built right in the call.
  auto collect = [](CLObjectIterator&& it) {
    std::vector<CLObject*> out;
    for (it.First(); !it.IsDone(); it.Next()) out.push_back(it.Current());
    return out;
  };
  EXPECT_EQ(collect(CPrePermOpsIter(Block())), (std::vector<CLObject*>{p1}));
  EXPECT_EQ(collect(CPostPermOpsIter(Block())), (std::vector<CLObject*>{p2, p3}));
  // The order is by group: the contents of every step first, then the conditions of the
  // transitions, then the leading and the trailing permanent list. Steps and transitions
  // themselves are not delivered.
  std::vector<CLObject*> want{s1->GetActList(), s1->GetSupervision(), s1->GetInterlock(),
                              s2->GetActList(), a, s2->GetSupervision(), s2->GetInterlock(),
                              t1->GetCondition(), p1, p2, p3};
  EXPECT_EQ(collect(CAllObjIter(Block())), want);
  // A null block is allowed and gives an empty iteration.
  EXPECT_TRUE(CAllObjIter(nullptr).IsDone());
}

TEST_F(ModelTest, VisitorsSeeEachClassOnce) {
  // S1, T1, simultaneous branch S2 | S3 closed above T2, alternative branch
  // below T2 into a jump and a chain end.
  CStep* s1;
  NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  CStep* s2 = S(t1->OpenBranch());
  CNode* sb1 = t1->m_succ;
  // The right column of the new branch has no step yet. It is appended here, since the row below
  // needs a last node in each column.
  sb1->m_right->AppendSuccessor();
  CTransition* t2 = Block()->Create<CTransition>(&doc, nullptr, nullptr, 2);
  CNode* se = CloseRow({s2, sb1->m_right->m_succ}, t2);
  CStep* s4 = AddStep(t2, 4);
  CTransition* t4 = AddTrans(s4, 4);
  CTransition* t5 = T(s4->OpenBranch());
  CNode* ab = s4->m_succ;
  CNode* jump = t4->AppendJump();
  CNode* pit = t5->AppendChainEnd();
  // Stands alone and is not linked into the chart; it is only needed to see which method its
  // Accept calls.
  CNode* ae = Block()->Create<CAltBranchEnd>(&doc, nullptr, nullptr);
  s1->AttachJump(static_cast<CJump*>(jump), nullptr);
  // Must be read after AttachJump, which puts the jump destination in front of S1.
  CNode* dest = s1->m_pred;
  AddAction(s1, "N A1.0");
  CBlockComment blockComment(&doc);

  // The order here must match the names expected below, one visit for each object.
  std::vector<CLObject*> objects{s1->GetActList()->GetAt(0), s1->GetActList(), &blockComment,
                                 &s1->GetCommentObject(), s1->GetSupervision(), ab, ae, dest, jump, pit, sb1, se, s1,
                                 t1, Block()->GetPermanentList(TRUE)};
  RecordingVisitor visitor;
  for (CLObject* obj : objects) {
    obj->Accept(nullptr);  // nothing without a visitor
    obj->Accept(&visitor);
  }
  EXPECT_EQ(visitor.seen, (std::vector<std::string>{"ActItem", "ActList", "BlockComment", "StepComment", "Kop",
                                                    "AltBranchBegin", "AltBranchEnd", "DestOfJump", "Jump",
                                                    "PitTransition", "SimBranchBegin", "SimBranchEnd", "Step",
                                                    "Transition", "OpList"}));

  // Over all objects: the contents only, and an empty visitor changes nothing.
  visitor.seen.clear();
  CAllObjIter all(Block());
  all.AcceptAll(&visitor);
  // Each object delivered by the iterator leads to exactly one visit; the lists do not visit their
  // lines a second time.
  EXPECT_EQ(static_cast<int>(visitor.seen.size()), all.GetCount());
  EXPECT_EQ(visitor.seen[0], "ActList");
  EXPECT_EQ(visitor.seen[1], "ActItem");
  // A sample of the contents, one condition text and one operand, taken before the empty visitor
  // runs and compared afterwards.
  const std::string before =
      s1->GetSupervision()->GetConditionText() + "|" + s1->GetActList()->GetAt(0)->GetOperand1().GetText();
  CEmptyModelVisitor empty;
  all.AcceptAll(&empty);
  // A null visitor is allowed for the whole iteration too, as it is for a single Accept.
  all.AcceptAll(nullptr);
  EXPECT_EQ(
      s1->GetSupervision()->GetConditionText() + "|" + s1->GetActList()->GetAt(0)->GetOperand1().GetText(),
      before);
  // A newly built iterator finds as many objects as the old one, so the visits neither added nor
  // removed any.
  EXPECT_EQ(CAllObjIter(Block()).GetCount(), all.GetCount());
}
