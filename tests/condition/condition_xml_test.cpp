// Condition XML read back into LAD networks: round trips of a table of
// networks, the problems reported for refused texts, undo and redo through
// the undo manager with real commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/com.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace {

using tk::com::Bstr;
using tk::com::ComPtr;

// Records the problems a condition reports.
class ProblemSink final : public tk::com::ComObject<_IConditionEvents3> {
 public:
  // Counted rather than just noted, so a test can set the counter to zero, do one call and then
  // demand that no change was announced.
  HRESULT ContentChanged() override {
    ++contentChanged;
    return S_OK;
  }
  HRESULT LanguageChanged() override { return S_OK; }
  HRESULT OnlineStateChanged() override { return S_OK; }
  HRESULT SyntaxCheckFinished() override { return S_OK; }
  // The info text is converted to a UTF-8 std::string at once, so the record stays readable after
  // the call has returned.
  HRESULT ReportProblem(ProblemType type, BSTR info, LONG detail) override {
    problems.push_back({type, tk::com::BstrToUtf8(info), detail});
    return S_OK;
  }
  HRESULT BeforeCmdExecution() override { return S_OK; }
  HRESULT AfterCmdExecution() override { return S_OK; }
  HRESULT ObjectDeleted(LONG) override { return S_OK; }
  HRESULT CanceledCmdExecution() override { return S_OK; }

  struct Problem {
    ProblemType type;
    std::string text;
    LONG detail;
  };
  std::vector<Problem> problems;
  int contentChanged = 0;
};

using zem::test::kShortCore;

// Wraps one network in the short-form document tags. The round trip test compares whole strings,
// so this frame, including the empty Co attribute, has to match the writer's output character for
// character.
std::string Doc(const std::string& network) { return "<DC Co=\"\"><Z9>" + network + "</Z9></DC>"; }

// Zero or a negative n gives an empty string.
std::string Repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// Fixture with one condition whose events go to a recording sink, plus helpers that turn COM
// results into std::string so that tests can compare them directly.
class ConditionXmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink has to exist before the condition, because NewCondition subscribes it right after
    // creating the object.
    sink_ = tk::com::MakeComObject<ProblemSink>();
    cond_ = NewCondition(sink_.Get());
  }

  // Without a sink the condition gets no subscriber, which suits the extra conditions of the round
  // trip. The checks are EXPECT because the ASSERT macros can't be used in a function that returns
  // a value.
  static ComPtr<ICondition3> NewCondition(ProblemSink* sink = nullptr) {
    ComPtr<ICondition3> c;
    EXPECT_EQ(CCondition::Create(ICondition3::iid, c.PutVoid()), S_OK);
    if (sink) {
      ComPtr<IConnectionPointContainer> container = c.As<IConnectionPointContainer>();
      ComPtr<IConnectionPoint> point;
      EXPECT_EQ(container->FindConnectionPoint(_IConditionEvents3::iid, &point), S_OK);
      DWORD cookie = 0;
      EXPECT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
    }
    return c;
  }
  // The XML, or "" for a condition without network (which has none).
  static std::string Xml(ICondition3* c, LONG options) {
    Bstr text;
    ComPtr<IConditionElement> start;
    // S_FALSE from get_StartElement means there is no network. That decides which result the next
    // line demands: E_FAIL for an empty condition, S_OK otherwise. A call of this helper therefore
    // also checks that both methods agree about emptiness.
    const bool empty = c->get_StartElement(&start) == S_FALSE;
    EXPECT_EQ(c->GetXmlString(static_cast<StringOptionsConstants>(options), &text), empty ? E_FAIL : S_OK);
    return tk::com::BstrToUtf8(text);
  }
  // Hands the HRESULT back unchecked, since some tests expect S_OK and the refusal test expects
  // E_FAIL.
  static HRESULT SetXml(ICondition3* c, LONG options, const std::string& xml) {
    return c->SetXmlString(static_cast<StringOptionsConstants>(options), Bstr(xml));
  }
  static std::string Text(ICondition3* c) {
    Bstr text;
    // A failure becomes a marker text, which then shows up in the message of a comparison that
    // doesn't match.
    if (FAILED(c->GetBoolString(zemNewForms, &text))) return "<no text>";
    return tk::com::BstrToUtf8(text);
  }
  // The operand with that text, found through the condition's operands.
  ComPtr<IOperand> Operand(const std::string& text) {
    ComPtr<IOperands> all;
    EXPECT_EQ(cond_->get_AllOperands(&all), S_OK);
    // Starts at 0 so that a failing get_Count leaves the loop without a pass and ends in the
    // failure below.
    LONG n = 0;
    all->get_Count(&n);
    // The collection counts from 1, so n itself is a valid index. If several operands have the
    // same text, the one with the lowest index is returned.
    for (LONG i = 1; i <= n; ++i) {
      ComPtr<IOperand> op;
      all->get_Item(i, &op);
      Bstr t;
      op->get_Text(&t);
      if (tk::com::BstrToUtf8(t) == text) return op;
    }
    ADD_FAILURE() << "no operand " << text;
    return nullptr;
  }

  ComPtr<ICondition3> cond_;
  ComPtr<ProblemSink> sink_;
};

// Networks in the short core form without ids, as the writer writes them.
const char* const kNetworks[] = {
    // one contact
    "<A N=\"=\"><LI><C IF=\"y\"><O N=\"E1\"/></C></LI><I><O N=\"A1\"/></I></A>",
    // series with a normally closed contact
    "<A N=\"=\"><LI><AN><C IF=\"y\"><O N=\"E1\"/></C><C IN=\"y\"><O N=\"E2\"/></C></AN></LI><I><O N=\"A1\"/></I></A>",
    // parallel branch, then a contact in series
    "<A N=\"=\"><LI><AN><OR><C IF=\"y\"><O N=\"E1\"/></C><C IF=\"y\"><O N=\"E2\"/></C></OR>"
    "<C><O N=\"E3\"/></C></AN></LI><I><O N=\"A1\"/></I></A>",
    // three rows, one of them a series
    "<A N=\"S\"><LI><OR><C IF=\"y\"><O N=\"E1\"/></C><AN><C IF=\"y\"><O N=\"E2\"/></C><C IN=\"y\"><O N=\"E4\"/></C>"
    "</AN><C IF=\"y\"><O N=\"E3\"/></C></OR></LI><I><O N=\"A2\"/></I></A>",
    // a parallel branch at the start of a row of another one (at the power rail)
    "<A N=\"=\"><LI><OR><AN><OR><C IF=\"y\"><O N=\"E2\"/></C><C IF=\"y\"><O N=\"E3\"/></C></OR><C><O N=\"E1\"/>"
    "</C></AN><C IF=\"y\"><O N=\"E4\"/></C></OR></LI><I><O N=\"A1\"/></I></A>",
    // a parallel branch at the end of a row of another one
    "<A N=\"=\"><LI><OR><AN><C IF=\"y\"><O N=\"E1\"/></C><OR><C><O N=\"E2\"/></C><C><O N=\"E3\"/></C></OR></AN>"
    "<C IF=\"y\"><O N=\"E4\"/></C></OR></LI><I><O N=\"A1\"/></I></A>",
    // negation of a series
    "<A N=\"R\"><LI><NO><AN><C IF=\"y\"><O N=\"E1\"/></C><C><O N=\"E2\"/></C></AN></NO></LI><I><O N=\"A3\"/></I></A>",
    // edge detector, then a contact
    "<A N=\"=\"><LI><AN><BC N=\"POS\"><LI/><LO/><I><O N=\"M1.0\"/></I><IP><O N=\"E1\"/></IP></BC>"
    "<C><O N=\"E2\"/></C></AN></LI><I><O N=\"A1\"/></I></A>",
    // empty coil at the power rail
    "<A N=\"\"><LI/><OA/></A>",
    // a midline ends the network
    "<M N=\"#\"><LI><C IF=\"y\"><O N=\"E1\"/></C></LI><LO/><I><O N=\"M2.0\"/></I></M>",
};

// Three conditions are chained per network: the first reads the short form, the copy reads the
// long form written by the first, the third reads the long form written by the copy. Comparing
// short forms shows that the structure survives; comparing the last two long forms shows that the
// ids survive too.
TEST_F(ConditionXmlTest, NetworksReadBackAsTheyWereWritten) {
  for (const char* network : kNetworks) {
    SCOPED_TRACE(network);
    const std::string xml = Doc(network);
    // A fresh condition for each network, so nothing left from the one before can influence the
    // result.
    ComPtr<ICondition3> c = NewCondition();
    ASSERT_EQ(SetXml(c.Get(), kShortCore, xml), S_OK);
    EXPECT_EQ(Xml(c.Get(), kShortCore), xml);
    // The long form with ids and descriptive attributes reads back alike,
    // with the checks against the element descriptions on.
    const std::string full = Xml(c.Get(), 0);
    ComPtr<ICondition3> copy = NewCondition();
    ASSERT_EQ(SetXml(copy.Get(), 0, full), S_OK) << full;
    EXPECT_EQ(Xml(copy.Get(), kShortCore), xml);
    // Elements read with UID "0" get provisional ids, which read back too.
    const std::string withIds = Xml(copy.Get(), 0);
    // Looks for the attribute with its quotes, so ids such as 10 don't match.
    EXPECT_EQ(withIds.find("UID=\"0\""), std::string::npos) << withIds;
    ComPtr<ICondition3> third = NewCondition();
    ASSERT_EQ(SetXml(third.Get(), 0, withIds), S_OK);
    // Equality here includes the ids: provisional ids that are already in the text have to be
    // kept, not handed out anew.
    EXPECT_EQ(Xml(third.Get(), 0), withIds);
    EXPECT_EQ(Text(third.Get()), Text(copy.Get()));
  }
}

// The text mixes fixed ids (7 and 12) with UID "0" and puts escaped characters into a comment,
// host data and an operand name, so that decoding on reading and escaping on writing are both
// exercised.
TEST_F(ConditionXmlTest, IdsAndTextsComeFromTheText) {
  const std::string xml =
      "<DOCUMENT SyntaxVersion=\"V1.0.0.0\" Comment=\"a &lt;&amp;&quot; &#xE4;\"><Z9ZEMNETWORK>"
      "<ASSIGN Name=\"=\" UID=\"7\" HostData=\"h&amp;1\"><LINEIN><CONTACT UID=\"0\"><OPERAND Name=\"E&lt;1\" "
      "SName=\"Start\" UID=\"12\"/></CONTACT></LINEIN><INSTANCE><OPERAND Name=\"A1\" UID=\"0\"/></INSTANCE>"
      "</ASSIGN></Z9ZEMNETWORK></DOCUMENT>";
  // Set before the load, so that the check of the name can tell whether reading the text overwrote
  // it.
  ASSERT_EQ(cond_->put_Name(Bstr("T1")), S_OK);
  ASSERT_EQ(SetXml(cond_.Get(), 0, xml), S_OK);
  // The document's comment is kept as the comment, not as the name.
  Bstr name;
  cond_->get_Name(&name);
  EXPECT_EQ(tk::com::BstrToUtf8(name), "T1");
  // A find result of 0 means the output begins with this text. It also fixes the escaping: the
  // character reference comes out as a reference again.
  EXPECT_EQ(Xml(cond_.Get(), zemXMLShortForm).find("<DC SV=\"V1.0.0.0\" Co=\"a &lt;&amp;&quot; &#xE4;\">"), 0u);
  ComPtr<IConditionElement> e;
  ASSERT_EQ(cond_->LookUp(7, &e), S_OK);
  ElementConstants type{};
  e->get_Type(&type);
  EXPECT_EQ(type, zemTargetElement);
  Bstr host;
  e->get_Hostdata(&host);
  // The text has h&amp;1; the property returns the decoded form, and the written text further down
  // must have it escaped again.
  EXPECT_EQ(tk::com::BstrToUtf8(host), "h&1");
  ComPtr<IConditionElement> op;
  ASSERT_EQ(cond_->LookUp(12, &op), S_OK);
  Bstr symbolic;
  op.As<IOperand>()->get_Symbolic(&symbolic);
  EXPECT_EQ(tk::com::BstrToUtf8(symbolic), "Start");
  // UID "0" gives provisional negative ids; the written text keeps the rest.
  LONG id = 0;
  Operand("A1").As<IConditionElement>()->get_ID(&id);
  // Negative values can't coincide with the positive ids 7 and 12 given in the text.
  EXPECT_LT(id, 0);
  const std::string written = Xml(cond_.Get(), 0);
  EXPECT_NE(written.find("UID=\"7\" HostData=\"h&amp;1\""), std::string::npos) << written;
  EXPECT_NE(written.find("Name=\"E&lt;1\""), std::string::npos) << written;
}

// One loaded condition serves all cases. Each refusal is checked against the same starting text
// and operand id, so a case that changed the condition would also make the later ones fail.
TEST_F(ConditionXmlTest, RefusedTextsReportTheProblemAndChangeNothing) {
  ASSERT_EQ(SetXml(cond_.Get(), kShortCore, Doc(kNetworks[2])), S_OK);
  const std::string before = Xml(cond_.Get(), 0);
  LONG idBefore = 0;
  Operand("E1").As<IConditionElement>()->get_ID(&idBefore);
  // The options have to fit the form of the text: 0 for long tag names, kShortCore for short ones.
  // The case with a short text and options 0 breaks this on purpose and expects a refusal without
  // a report.
  struct Case {
    const char* what;
    LONG options;
    std::string xml;
    LONG detail;  // 0: refused without a report
    // Only the beginning of the reported text is compared; what follows it is left open. Not used
    // when detail is 0.
    const char* textStart;
  } cases[] = {
      {"not XML", 0, "E1 AND E2", zemXMLSyntax, "0x"},
      {"unclosed element", 0, "<DOCUMENT><Z9ZEMNETWORK>", zemXMLSyntax, "0x"},
      {"other syntax version", 0,
       "<DOCUMENT SyntaxVersion=\"V2\"><Z9ZEMNETWORK/></DOCUMENT>", zemXMLVersion, "V2"},
      {"other root", 0, "<ROOT><Z9ZEMNETWORK/></ROOT>", 0, ""},
      {"short text read in the long form", 0, Doc(kNetworks[0]), 0, ""},
      {"operand as the network", kShortCore, Doc("<O N=\"E1\"/>"), zemXMLTagSeq, "O && "},
      {"operand where logic is expected", kShortCore, Doc("<A N=\"=\"><LI><AN><O N=\"x\"/></AN></LI></A>"),
       zemXMLTagSeq, "O && "},
      {"contact without operand", kShortCore, Doc("<A N=\"=\"><LI><C/></LI><I><O N=\"A1\"/></I></A>"),
       zemXMLTagSeq, "OPERAND && "},
      {"empty series", kShortCore, Doc("<A N=\"=\"><LI><AN/></LI></A>"), zemXMLTagSeq, "<AN"},
      {"open branch first in a parallel", kShortCore,
       Doc("<A N=\"=\"><LI><OR><OB/><C><O N=\"E1\"/></C></OR></LI></A>"), zemXMLTagSeq, "OPENBRANCH && "},
      {"negation later in a series", 0,
       "<DOCUMENT><Z9ZEMNETWORK><ASSIGN Name=\"=\"><LINEIN><AND><CONTACT><OPERAND Name=\"E1\"/></CONTACT><NOT/>"
       "</AND></LINEIN></ASSIGN></Z9ZEMNETWORK></DOCUMENT>",
       zemXMLLangNotSupported, "AND"},
      {"negation without input later in a series (short form)", kShortCore,
       Doc("<A N=\"=\"><LI><AN><C><O N=\"E1\"/></C><NO/></AN></LI></A>"), zemXMLLangNotSupported, "AND"},
      {"virtual input in LAD", kShortCore, Doc("<A N=\"=\"><VL><LI/></VL></A>"), zemXMLLangNotSupported,
       "VIRTUALLINEIN"},
      {"XOR in LAD", kShortCore, Doc("<A N=\"=\"><LI><X><C><O N=\"E1\"/></C></X></LI></A>"),
       zemXMLLangNotSupported, "XOR"},
      {"box with its own description without LINEOUT", kShortCore, Doc("<BX N=\"MYBOX\" ID=\"y\"><LI/></BX>"),
       zemXMLParam, "LINEOUT && <BX"},
      {"comparator with one input", 0,
       "<DOCUMENT><Z9ZEMNETWORK><ASSIGN Name=\"=\"><LINEIN><BOXCONTACT Name=\"&gt;I\"><LINEIN/><LINEOUT/>"
       "<INPARAM><OPERAND Name=\"1\"/></INPARAM></BOXCONTACT></LINEIN><INSTANCE><OPERAND Name=\"A1\"/>"
       "</INSTANCE></ASSIGN></Z9ZEMNETWORK></DOCUMENT>",
       zemXMLTagSeq, "INPARAM && "},
      {"midline without line-out", kShortCore, Doc("<M N=\"#\"><LI/><I><O N=\"M1\"/></I></M>"), zemXMLTagSeq,
       "LINEOUT && "},
      {"wrong instance type", 0,
       "<DOCUMENT><Z9ZEMNETWORK><ASSIGN Name=\"=\"><LINEIN/><INSTANCE Type=\"INT\"><OPERAND Name=\"A1\"/>"
       "</INSTANCE></ASSIGN></Z9ZEMNETWORK></DOCUMENT>",
       zemXMLDataType, "INSTANCE && "},
      {"unknown parameter name", 0,
       "<DOCUMENT><Z9ZEMNETWORK><ASSIGN Name=\"=\"><LINEIN><BOXCONTACT Name=\"POS\"><LINEIN/><LINEOUT/>"
       "<INSTANCE><OPERAND Name=\"M1\"/></INSTANCE><INPARAM Name=\"XY\"><OPERAND Name=\"E1\"/></INPARAM>"
       "</BOXCONTACT></LINEIN><INSTANCE><OPERAND Name=\"A1\"/></INSTANCE></ASSIGN></Z9ZEMNETWORK></DOCUMENT>",
       zemXMLParam, "XY && "},
      {"nested too deeply", kShortCore,
       Doc("<A N=\"=\"><LI>" + Repeat("<NO>", 300) + Repeat("</NO>", 300) + "</LI></A>"), zemXMLSyntax,
       "elements nested too deeply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both records are cleared per case, so the expected count of one problem refers to this call
    // alone.
    sink_->problems.clear();
    sink_->contentChanged = 0;
    EXPECT_EQ(SetXml(cond_.Get(), c.options, c.xml), E_FAIL);
    if (c.detail == 0) {
      EXPECT_TRUE(sink_->problems.empty());
    } else {
      // Has to be an ASSERT, because the next lines read element 0.
      ASSERT_EQ(sink_->problems.size(), 1u);
      EXPECT_EQ(sink_->problems[0].type, zemLangKop);
      EXPECT_EQ(sink_->problems[0].detail, c.detail);
      // rfind with position 0 can match only at the very start, so the result is 0 exactly when
      // the text has this prefix.
      EXPECT_EQ(sink_->problems[0].text.rfind(c.textStart, 0), 0u) << sink_->problems[0].text;
    }
    EXPECT_EQ(sink_->contentChanged, 0);
    EXPECT_EQ(Xml(cond_.Get(), 0), before);
    LONG id = 0;
    Operand("E1").As<IConditionElement>()->get_ID(&id);
    EXPECT_EQ(id, idBefore);
  }
}

// Two ways to empty a condition: a document whose network has no content, and an empty text. Both
// succeed, unlike the malformed texts. The network is loaded again in between so that the second
// way has something to remove.
TEST_F(ConditionXmlTest, EmptyNetworksAndTexts) {
  ASSERT_EQ(SetXml(cond_.Get(), kShortCore, Doc(kNetworks[0])), S_OK);
  ASSERT_EQ(SetXml(cond_.Get(), 0, "<DOCUMENT><Z9ZEMNETWORK/></DOCUMENT>"), S_OK);
  // Starts as VARIANT_FALSE so that the first check passes only if the getter really sets it.
  VARIANT_BOOL empty = VARIANT_FALSE;
  cond_->get_IsExpressionEmpty(&empty);
  EXPECT_EQ(empty, VARIANT_TRUE);
  EXPECT_EQ(Xml(cond_.Get(), 0), "");
  ASSERT_EQ(SetXml(cond_.Get(), kShortCore, Doc(kNetworks[0])), S_OK);
  ASSERT_EQ(SetXml(cond_.Get(), 0, ""), S_OK);
  cond_->get_IsExpressionEmpty(&empty);
  EXPECT_EQ(empty, VARIANT_TRUE);
}

// ---- undo and redo ----------------------------------------------------------------

class UndoTest : public ConditionXmlTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, since it creates the condition that is asked for its undo
    // manager.
    ConditionXmlTest::SetUp();
    ASSERT_EQ(cond_->get_UndoManager(&undo_), S_OK);
  }
  // Loads a network and gives every element an id, as a condition that
  // was saved and opened again has them.
  void Load(const char* network) {
    // Two passes are needed: the short core form carries no ids, and reading back the long form
    // replaces UID "0" by provisional ones. Both undo tests rely on position 0 being the first
    // Edit after this.
    ASSERT_EQ(SetXml(cond_.Get(), kShortCore, Doc(network)), S_OK);
    ASSERT_EQ(SetXml(cond_.Get(), 0, Xml(cond_.Get(), 0)), S_OK);
  }
  // The operand is looked up by its current text, so after an edit from E1 to E7 it has to be
  // addressed as E7. Setting the text through the interface is what creates the command that undo
  // and redo work on.
  void Edit(const std::string& from, const std::string& to) {
    ComPtr<IOperand> op = Operand(from);
    ASSERT_TRUE(op);
    ASSERT_EQ(op->put_Text(Bstr(to)), S_OK);
  }
  ComPtr<IZemUndoManager> undo_;
};

TEST_F(UndoTest, OperandEditsUndoAndRedoByPosition) {
  Load(kNetworks[2]);
  // states[0] is the loaded network and states[i + 1] the text after command i, so three edits
  // give four states.
  std::vector<std::string> states{Text(cond_.Get())};
  Edit("E1", "E7");
  states.push_back(Text(cond_.Get()));
  Edit("E3", "M4.1");
  states.push_back(Text(cond_.Get()));
  Edit("A1", "A9");
  states.push_back(Text(cond_.Get()));
  // Pins one state to a literal text, so the comparisons below don't rest solely on texts the
  // condition produced itself.
  ASSERT_EQ(states[1], "COIL ( =, #\"A1\"# ) :=(#\"E7\"# OR #\"E2\"# )AND #\"E3\"# ");
  // Position i holds the i-th command: undo gives the state before it,
  // redo the state after it, in any order.
  struct Step {
    bool redo;
    LONG position;
    // Index into states: equal to the position for an undo, position + 1 for a redo. Undo of
    // position 1 gives states[1], with E7 but still E3 and A1. The last two steps jump from the
    // loaded network straight to states[3], over all three commands.
    size_t state;
  } steps[] = {{false, 2, 2}, {false, 1, 1}, {false, 0, 0}, {true, 0, 1}, {true, 1, 2},
               {true, 2, 3},  {false, 0, 0}, {true, 2, 3}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << (s.redo ? "redo " : "undo ") << s.position);
    ASSERT_EQ(s.redo ? undo_->Redo(s.position) : undo_->Undo(s.position), S_OK);
    EXPECT_EQ(Text(cond_.Get()), states[s.state]);
  }
  // Restoring keeps the ids, so an element found before is found again.
  LONG id = 0;
  // E2 is not touched by the edits, so its text is the same in all states. Its id is taken after
  // the last redo and must still lead to it once everything is undone.
  Operand("E2").As<IConditionElement>()->get_ID(&id);
  ASSERT_EQ(undo_->Undo(0), S_OK);
  ComPtr<IConditionElement> again;
  ASSERT_EQ(cond_->LookUp(id, &again), S_OK);
  Bstr text;
  again.As<IOperand>()->get_Text(&text);
  EXPECT_EQ(tk::com::BstrToUtf8(text), "E2");
  // Three edits make positions 0 to 2 valid, so 3 lies just past the end and -1 just before the
  // start.
  EXPECT_EQ(undo_->Undo(3), E_INVALIDARG);
  EXPECT_EQ(undo_->Redo(-1), E_INVALIDARG);
  // A restore never reports problems.
  EXPECT_TRUE(sink_->problems.empty());
}

TEST_F(UndoTest, AFailingUndoLeavesTheConditionAsItWas) {
  Load(kNetworks[1]);
  Edit("E1", "E5");
  const std::string after = Xml(cond_.Get(), 0);
  struct Case {
    const char* what;
    WorkModeConstants mode;
    // Each case sets one obstacle and leaves the other setting permissive, so a refusal can be
    // traced to the online mode or to the lock.
    LONG lock;
  } cases[] = {{"online", zemOnline, zemLockNothing}, {"structure locked", zemEdit, zemLockStructure}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(cond_->put_WorkMode(c.mode), S_OK);
    ASSERT_EQ(cond_->put_Lock(c.lock), S_OK);
    // Any failure code is accepted here; what matters is that the condition stays unchanged.
    EXPECT_TRUE(FAILED(undo_->Undo(0)));
    EXPECT_TRUE(FAILED(undo_->Redo(0)));
    // Back to edit mode without a lock, so that the next case and the final undo start from the
    // same settings.
    ASSERT_EQ(cond_->put_WorkMode(zemEdit), S_OK);
    ASSERT_EQ(cond_->put_Lock(zemLockNothing), S_OK);
    EXPECT_EQ(Xml(cond_.Get(), 0), after);
    // A refused restore must not leave the condition in another language either, which is asked
    // for separately from the XML.
    ConditionConstants language{};
    cond_->get_Language(&language);
    EXPECT_EQ(language, zemKOP);
  }
  // The refused attempts must not use up the command: the same undo now succeeds and brings back
  // E1, which the edit had replaced by E5.
  ASSERT_EQ(undo_->Undo(0), S_OK);
  EXPECT_NE(Text(cond_.Get()).find("E1"), std::string::npos);
}

}  // namespace
}  // namespace zem
