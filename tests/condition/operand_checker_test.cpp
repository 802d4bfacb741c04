// The operand checkers: the records the client sees per element kind, the
// write-back of its answers (ids, validity codes, texts), the error lists,
// the syntax check of the condition, the check after a text change and the
// tooltips.
#include "condition/model/elements/operand_checker.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/operand.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace operand_checker_test {

using tk::com::Bstr;
using tk::com::ComPtr;

constexpr LONG kShortWithIds = zemXMLShortForm | zemXMLCoreOnly;

std::string Doc(const std::string& network) { return "<DC Co=\"\"><Z9>" + network + "</Z9></DC>"; }

std::string Text(BSTR b) { return b ? tk::com::BstrToUtf8(b) : std::string("<null>"); }

// What the client saw of one record.
struct Seen {
  LONG index = 0;
  SHORT connected = 0;
  LONG specifier = 0;
  std::string typed, old, formal;
  LONG id = 0;
  LONG valid = 0;
  bool hasAbs = false;
  bool hasAdditional = false;
};

struct Call {
  VARIANT_BOOL paste = 0;
  LONG objType = 0, objId = 0, objValid = 0;
  SHORT changed = 0, m = 0;
  bool nullRecords = false;
  std::vector<Seen> records;
};

struct DescriptionCall {
  LONG objType = 0, objId = 0;
  bool withRecord = false;
  Seen record;
};

// A client operand checker that records what it is asked and answers from
// its tables: codes and texts by the typed text, new ids by the old ones.
class Client final : public tk::com::ComObject<ICheckOperands2> {
 public:
  HRESULT CheckOperand(VARIANT_BOOL paste, LONG objType, LONG* objID, LONG* objValid, SHORT changed, SHORT m,
                       OperandDescription* records) override {
    Call call{paste, objType, *objID, *objValid, changed, m, records == nullptr, {}};
    for (SHORT i = 0; i < m; ++i) {
      OperandDescription& r = records[i];
      Seen seen{r.nIndex,     r.nConnected,       r.specifier, Text(r.bstrOperandTyped), Text(r.bstrOldOperand),
                Text(r.bstrFormalName), r.pID ? *r.pID : 0, r.plValid ? *r.plValid : 0, r.pbstrAbs != nullptr,
                r.pbstrAdditional != nullptr};
      call.records.push_back(seen);
      if (!r.bstrOperandTyped) continue;
      const std::string typed = seen.typed;
      if (auto it = codes.find(typed); it != codes.end()) *r.plValid = it->second;
      if (auto it = newIds.find(*r.pID); it != newIds.end()) *r.pID = it->second;
      if (answerTexts && r.pbstrAbs) {
        auto it = absolute.find(typed);
        *r.pbstrAbs = tk::com::Utf8ToBstr(it != absolute.end() ? it->second : typed);
      }
      if (auto it = symbols.find(typed); it != symbols.end() && r.pbstrAdditional)
        *r.pbstrAdditional = tk::com::Utf8ToBstr(it->second);
    }
    if (auto it = newIds.find(*objID); it != newIds.end()) *objID = it->second;
    *objValid = verdict;
    calls.push_back(std::move(call));
    if (during) during();
    return result;
  }
  HRESULT GetOperandDescription(LONG objType, LONG objID, OperandDescription* r, BSTR* text) override {
    DescriptionCall call{objType, objID, r != nullptr, {}};
    if (r) {
      call.record = Seen{r->nIndex,           r->nConnected,       r->specifier,
                         Text(r->bstrOperandTyped), Text(r->bstrOldOperand), Text(r->bstrFormalName),
                         r->pID ? *r->pID : 0, r->plValid ? *r->plValid : 0, r->pbstrAbs != nullptr,
                         r->pbstrAdditional != nullptr};
    }
    descriptions.push_back(call);
    if (FAILED(descriptionResult)) return descriptionResult;
    *text = tk::com::Utf8ToBstr("about " + std::to_string(objID));
    return S_OK;
  }

  void Reset() {
    codes.clear();
    absolute.clear();
    symbols.clear();
    newIds.clear();
    verdict = 0;
    answerTexts = true;
    result = S_OK;
    descriptionResult = S_OK;
    calls.clear();
    descriptions.clear();
    during = nullptr;
  }

  // Runs inside each CheckOperand call, after the answers are in place.
  std::function<void()> during;
  std::map<std::string, LONG> codes;
  std::map<std::string, std::string> absolute;
  std::map<std::string, std::string> symbols;
  std::map<LONG, LONG> newIds;
  LONG verdict = 0;
  bool answerTexts = true;
  HRESULT result = S_OK;
  HRESULT descriptionResult = S_OK;
  std::vector<Call> calls;
  std::vector<DescriptionCall> descriptions;
};

class SyntaxSink final : public tk::com::ComObject<_IConditionEvents3> {
 public:
  HRESULT ContentChanged() override { return S_OK; }
  HRESULT LanguageChanged() override { return S_OK; }
  HRESULT OnlineStateChanged() override { return S_OK; }
  HRESULT SyntaxCheckFinished() override {
    ++finished;
    return S_OK;
  }
  HRESULT ReportProblem(ProblemType, BSTR, LONG) override { return S_OK; }
  HRESULT BeforeCmdExecution() override { return S_OK; }
  HRESULT AfterCmdExecution() override { return S_OK; }
  HRESULT ObjectDeleted(LONG) override { return S_OK; }
  HRESULT CanceledCmdExecution() override { return S_OK; }
  int finished = 0;
};

class OperandCheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CCondition::Create(ICondition3::iid, cond_.PutVoid()), S_OK);
    impl_ = static_cast<CCondition*>(cond_.Get());
    client_ = tk::com::MakeComObject<Client>();
    sink_ = tk::com::MakeComObject<SyntaxSink>();
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(cond_.As<IConnectionPointContainer>()->FindConnectionPoint(_IConditionEvents3::iid, &point), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink_->GetUnknown(), &cookie), S_OK);
  }
  void Read(const std::string& network, bool withClient = true) {
    client_->Reset();  // answers nothing special while the text is read
    if (withClient) {
      ASSERT_EQ(cond_->putref_OperandChecker2(client_->GetUnknown()), S_OK);
    }
    ASSERT_EQ(cond_->SetXmlString(static_cast<StringOptionsConstants>(kShortWithIds), Bstr(Doc(network))), S_OK)
        << network;
    client_->calls.clear();
  }
  CElement* First(ElementConstants base) {
    for (CElement* e : CCondElemIterator(impl_, true))
      if (e->GetBaseType() == base) return e;
    ADD_FAILURE() << "no element of base type " << base;
    return nullptr;
  }
  COperand* OperandWithText(const std::string& text) {
    for (CElement* e : CCondElemIterator(impl_))
      if (auto* op = dynamic_cast<COperand*>(e); op && op->Text() == text) return op;
    ADD_FAILURE() << "no operand " << text;
    return nullptr;
  }
  ComPtr<IOperand> Face(COperand* op) {
    ComPtr<IOperand> face;
    op->QueryInterface(IOperand::iid, face.PutVoid());
    return face;
  }

  ComPtr<ICondition3> cond_;
  CCondition* impl_ = nullptr;
  ComPtr<Client> client_;
  ComPtr<SyntaxSink> sink_;
};

// The box's last output pin loses its operand (a pin that carries none).
void DropLastOutputOperand(CElement* element) {
  auto* box = dynamic_cast<CKopBox*>(element);
  if (!box || box->Outputs()->GetCount() == 0) return;
  CKopConnect* pin = box->Outputs()->At(box->Outputs()->GetCount() - 1);
  if (COperand* op = pin->Operand()) op->SetDeleted(true);
  pin->SetOperand(nullptr);
}

// ---- the record -----------------------------------------------------------------

TEST(OperandCheckerRecord, FieldsInOrderAndRecordsConsecutive) {
  // The fields keep the order of the client's record; integers first, then
  // texts and answer pointers at natural alignment.
  EXPECT_EQ(offsetof(OperandDescription, nIndex), 0u);
  EXPECT_EQ(offsetof(OperandDescription, nConnected), 4u);
  EXPECT_EQ(offsetof(OperandDescription, specifier), 8u);
  EXPECT_LT(offsetof(OperandDescription, specifier), offsetof(OperandDescription, bstrOperandTyped));
  EXPECT_LT(offsetof(OperandDescription, bstrOperandTyped), offsetof(OperandDescription, bstrOldOperand));
  EXPECT_LT(offsetof(OperandDescription, bstrOldOperand), offsetof(OperandDescription, bstrFormalName));
  EXPECT_LT(offsetof(OperandDescription, bstrFormalName), offsetof(OperandDescription, pID));
  EXPECT_LT(offsetof(OperandDescription, pID), offsetof(OperandDescription, pbstrAbs));
  EXPECT_LT(offsetof(OperandDescription, pbstrAbs), offsetof(OperandDescription, pbstrAdditional));
  EXPECT_LT(offsetof(OperandDescription, pbstrAdditional), offsetof(OperandDescription, plValid));
  EXPECT_EQ(sizeof(OperandDescription), offsetof(OperandDescription, plValid) + sizeof(LONG*));
}

// ---- records and error lists per kind -----------------------------------------------

struct KindCase {
  const char* name;
  const char* network;
  ElementConstants base;
  // Typed texts in record order ("<null>" for none), with the records
  // that offer no slot for the additional text marked by a leading '!',
  // and wired pins by a leading '~'.
  std::vector<std::string> records;
  std::map<std::string, LONG> codes;
  LONG verdict;
  // The error list with ids shown as the text they belong to ("element"
  // for the element's id).
  std::vector<std::string> errors;
};

const KindCase kKinds[] = {
    {"contact", "<A N=\"=\" U=\"19\"><LI><C U=\"10\"><O N=\"E1\" U=\"11\"/></C></LI><I><O N=\"A1\" U=\"12\"/></I></A>",
     zemKOPContactElement, {"E1"}, {{"E1", 4}}, 0, {"E1:4"}},
    {"coil", "<A N=\"=\" U=\"19\"><LI><C U=\"10\"><O N=\"E1\" U=\"11\"/></C></LI><I><O N=\"A1\" U=\"12\"/></I></A>",
     zemTargetElement, {"!=", "A1"}, {{"=", 2}, {"A1", 3}}, 1, {"=:2", "A1:3"}},
    {"coil with kind, first and second operand",
     "<A N=\"SI\"><LI><C><O N=\"E1\" U=\"11\"/></C></LI><I><O N=\"T1\" U=\"12\"/></I>"
     "<IP><O N=\"T#2S\" U=\"13\"/></IP></A>",
     zemTargetElement, {"!SI", "T1", "T#2S"}, {{"T#2S", 6}, {"T1", 1}}, 0, {"T1:1", "T#2S:6"}},
    {"comparison",
     "<A N=\"=\"><LI><BC N=\"&lt;&gt;I\" U=\"20\"><LI/><LO/><IP><O N=\"MW1\" U=\"21\"/></IP>"
     "<IP><O N=\"MW2\" U=\"22\"/></IP></BC></LI><I><O N=\"A1\" U=\"12\"/></I></A>",
     zemKOPCompareElement, {"<>I", "MW1", "MW2"}, {{"<>I", 3}, {"MW1", 1}, {"MW2", 2}}, 5,
     {"MW1:1", "MW2:2", "<>I:3", "<>I:5"}},
    {"edge",
     "<A N=\"=\"><LI><BC N=\"POS\" U=\"30\"><LI/><LO/><I><O N=\"M1.0\" U=\"31\"/></I><IP><O N=\"E1\" U=\"32\"/>"
     "</IP></BC></LI><I><O N=\"A1\" U=\"12\"/></I></A>",
     zemKOPEdgeElementPos, {"!POS", "M1.0", "E1"}, {{"POS", 1}, {"M1.0", 2}, {"E1", 3}}, 4,
     {"E1:3", "POS:1", "M1.0:2", "POS:4"}},
    {"midline", "<M N=\"#\" U=\"40\"><LI><C><O N=\"E1\" U=\"11\"/></C></LI><LO/><I><O N=\"M2.0\" U=\"41\"/></I></M>",
     zemMidlineElement, {"!#", "M2.0"}, {{"#", 1}, {"M2.0", 2}}, 3, {"M2.0:2", "#:1", "#:3"}},
    {"negation",
     "<A N=\"=\"><LI><NO U=\"50\"><C><O N=\"E1\" U=\"11\"/></C></NO></LI><I><O N=\"A1\" U=\"12\"/></I></A>",
     zemKOPNegationElement, {}, {}, 5, {"element:5"}},
    {"box with instance, a wired input and an output without operand",
     "<A N=\"=\"><LI><BX N=\"S_IMPULS\" U=\"60\"><LI><C><O N=\"E1\" U=\"11\"/></C></LI><LO/>"
     "<I><O N=\"T1\" U=\"61\"/></I><IP><C><O N=\"T#1S\" U=\"62\"/></C></IP>"
     "<IP><AN><C><O N=\"E2\" U=\"63\"/></C><C><O N=\"E3\" U=\"64\"/></C></AN></IP>"
     "<OP><O N=\"MW10\" U=\"65\"/></OP><OP><O N=\"MW12\" U=\"66\"/></OP></BX></LI>"
     "<I><O N=\"A1\" U=\"12\"/></I></A>",
     zemFunctionElement, {"!S_IMPULS", "T1", "T#1S", "~<null>", "MW10", "<null>"}, {{"T1", 1}, {"MW10", 2}}, 7,
     {"T1:1", "MW10:2", "element:7"}},
};

TEST_F(OperandCheckerTest, RecordsAndErrorListPerKind) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    Read(c.network);
    client_->codes = c.codes;
    client_->verdict = c.verdict;
    CElement* element = First(c.base);
    ASSERT_NE(element, nullptr);
    ASSERT_NE(element->GetOperandChecker(), nullptr);
    DropLastOutputOperand(element);
    const LONG elementId = element->Id();
    CheckErrorList errors;
    element->GetOperandChecker()->CheckElement(&errors, false);

    ASSERT_EQ(client_->calls.size(), 1u);
    const Call& call = client_->calls[0];
    EXPECT_EQ(call.objType, element->ElementId());
    EXPECT_EQ(call.objId, elementId);
    EXPECT_EQ(call.objValid, 0);
    EXPECT_EQ(call.changed, -1);
    EXPECT_EQ(call.paste, VARIANT_FALSE);
    EXPECT_EQ(call.m, static_cast<SHORT>(c.records.size()));
    EXPECT_EQ(call.nullRecords, c.records.empty());
    std::map<LONG, std::string> names{{elementId, "element"}};
    for (size_t i = 0; i < c.records.size() && i < call.records.size(); ++i) {
      std::string expected = c.records[i];
      const bool noAdditional = expected[0] == '!';
      const bool wired = expected[0] == '~';
      if (noAdditional || wired) expected = expected.substr(1);
      const Seen& r = call.records[i];
      EXPECT_EQ(r.typed, expected) << "record " << i;
      EXPECT_TRUE(r.hasAbs) << "record " << i;
      EXPECT_EQ(r.hasAdditional, !noAdditional) << "record " << i;
      EXPECT_EQ(r.connected, wired ? 1 : 0) << "record " << i;
      if (expected != "<null>") {
        // The previous text is the typed one outside a text change.
        EXPECT_EQ(r.old, expected) << "record " << i;
        names[r.id] = expected;
      }
    }
    std::vector<std::string> shown;
    for (const CheckError& e : errors) shown.push_back(names[e.id] + ":" + std::to_string(e.code));
    EXPECT_EQ(shown, c.errors);
    // The verdict marks the element.
    EXPECT_EQ(element->IsValid(), c.verdict == 0);
  }
}

TEST_F(OperandCheckerTest, BoxRecordsDescribeTheirPins) {
  Read(kKinds[7].network);
  auto* box = dynamic_cast<CKopBox*>(First(zemFunctionElement));
  ASSERT_NE(box, nullptr);
  DropLastOutputOperand(box);
  box->GetOperandChecker()->CheckElement(nullptr, false);
  ASSERT_EQ(client_->calls.size(), 1u);
  const std::vector<Seen>& r = client_->calls[0].records;
  ASSERT_EQ(r.size(), 6u);
  // Type name, instance, the two inputs, the two outputs.
  EXPECT_EQ(r[0].index, 0);
  EXPECT_EQ(r[0].specifier, zemMetaIdentifier);
  EXPECT_EQ(r[1].index, 1);
  EXPECT_EQ(r[1].specifier, zemMetaInstance);
  EXPECT_EQ(r[2].index, 2);
  EXPECT_EQ(r[2].formal, "TW");
  // The wired pin: its own index, specifier, name and id; no texts.
  CKopConnect* wired = box->Inputs()->At(1);
  EXPECT_EQ(r[3].index, 3);
  EXPECT_EQ(r[3].specifier, zemMetaInParam);
  EXPECT_EQ(r[3].formal, "R");
  EXPECT_EQ(r[3].old, "<null>");
  EXPECT_EQ(r[3].id, wired->Id());
  EXPECT_EQ(r[3].valid, 0);
  EXPECT_EQ(r[4].index, 4);
  EXPECT_EQ(r[4].specifier, zemMetaOutParam);
  // The output without operand stays a zeroed record.
  EXPECT_EQ(r[5].index, 0);
  EXPECT_EQ(r[5].specifier, 0);
  EXPECT_EQ(r[5].id, 0);

  // A wired pin that is not valid goes as -1, and the code left in the
  // record decides its validity.
  wired->SetValid(false);
  client_->calls.clear();
  box->GetOperandChecker()->CheckElement(nullptr, false);
  ASSERT_EQ(client_->calls.size(), 1u);
  EXPECT_EQ(client_->calls[0].records[3].valid, -1);
  EXPECT_FALSE(wired->IsValid());
}

// ---- write-back ----------------------------------------------------------------

TEST_F(OperandCheckerTest, AnswersAreWrittenBack) {
  Read(kKinds[0].network);
  CElement* contact = First(zemKOPContactElement);
  COperand* e1 = OperandWithText("E1");
  ASSERT_TRUE(contact && e1);
  const LONG contactId = contact->Id();
  client_->absolute = {{"E1", "E1.0"}};
  client_->symbols = {{"E1", "Start"}};
  client_->newIds = {{contactId, 70}, {11, 71}};
  client_->verdict = 1;
  contact->GetOperandChecker()->CheckElement(nullptr, false);

  // The element is registered under its new id and marked by the verdict.
  EXPECT_EQ(contact->Id(), 70);
  ComPtr<IConditionElement> found;
  ASSERT_EQ(cond_->LookUp(70, &found), S_OK);
  EXPECT_EQ(ElementOf(found.Get()), contact);
  EXPECT_NE(cond_->LookUp(contactId, &found), S_OK);
  EXPECT_FALSE(contact->IsValid());
  // The operand takes its new id and the checked texts.
  EXPECT_EQ(e1->Id(), 71);
  ASSERT_EQ(cond_->LookUp(71, &found), S_OK);
  EXPECT_EQ(ElementOf(found.Get()), e1);
  EXPECT_EQ(e1->Text(), "E1.0");
  Bstr symbolic;
  ASSERT_EQ(Face(e1)->get_Symbolic(&symbolic), S_OK);
  EXPECT_EQ(Text(symbolic), "Start");

  // A code of the client marks the operand incorrect.
  client_->codes = {{"Start", 9}, {"E1.0", 9}};
  client_->newIds.clear();
  contact->GetOperandChecker()->CheckElement(nullptr, false);
  VARIANT_BOOL correct = VARIANT_TRUE;
  ASSERT_EQ(Face(e1)->get_IsCorrect(&correct), S_OK);
  EXPECT_EQ(correct, VARIANT_FALSE);
}

TEST_F(OperandCheckerTest, ComparisonVerdictBecomesTheComparatorsElementCode) {
  Read(kKinds[3].network);
  CElement* cmp = First(zemKOPCompareElement);
  ASSERT_NE(cmp, nullptr);
  client_->verdict = 5;
  cmp->GetOperandChecker()->CheckElement(nullptr, false);
  COperand* comparator = OperandWithText("<>I");
  ASSERT_NE(comparator, nullptr);
  EXPECT_FALSE(cmp->IsValid());
  EXPECT_EQ(comparator->SecondError(), 5);
  EXPECT_EQ(comparator->CheckError(), 0);
  // The operator text is not taken from the answer.
  EXPECT_EQ(comparator->Text(), "<>I");
}

// A client that fails or answers no text never wipes an operand's text.
TEST_F(OperandCheckerTest, NoAnswerKeepsTheText) {
  Read(kKinds[0].network);
  CElement* contact = First(zemKOPContactElement);
  COperand* e1 = OperandWithText("E1");
  ASSERT_TRUE(contact && e1);
  client_->answerTexts = false;
  client_->symbols = {{"E1", "Start"}};
  contact->GetOperandChecker()->CheckElement(nullptr, false);
  EXPECT_EQ(e1->Text(), "E1");
  EXPECT_EQ(e1->Symbol(), "Start");

  client_->answerTexts = true;
  client_->absolute = {{"E1", "JUNK"}};
  client_->codes = {{"E1", 3}};
  client_->result = E_FAIL;
  contact->GetOperandChecker()->CheckElement(nullptr, false);
  EXPECT_EQ(e1->Text(), "E1");
  EXPECT_EQ(e1->CheckError(), 3);  // what the client left in the record still counts
}

// ---- the condition's entry points ---------------------------------------------------

TEST_F(OperandCheckerTest, CheckSyntaxFillsTheErrorArray) {
  const std::string network =
      "<A N=\"=\"><LI><AN><C><O N=\"E1\" U=\"11\"/></C><C><O N=\"E2\" U=\"13\"/></C></AN></LI>"
      "<I><O N=\"A1\" U=\"12\"/></I></A>";
  // Without a client nothing is asked and nothing found.
  Read(network, false);
  tk::com::Variant errors;
  ASSERT_EQ(cond_->CheckSyntax(&errors), S_OK);
  ASSERT_EQ(errors.vt, VT_ARRAY | VT_I4);
  LONG upper = -1;
  ASSERT_EQ(SafeArrayGetUBound(errors.parray, 1, &upper), S_OK);
  EXPECT_EQ(upper, 0);
  EXPECT_EQ(sink_->finished, 0);

  // Reading XML checks the network once the client is set.
  client_->codes = {{"E2", 7}, {"A1", 8}};
  ASSERT_EQ(cond_->putref_OperandChecker2(client_->GetUnknown()), S_OK);
  ASSERT_EQ(cond_->SetXmlString(static_cast<StringOptionsConstants>(kShortWithIds), Bstr(Doc(network))), S_OK);
  EXPECT_EQ(client_->calls.size(), 3u);  // two contacts and the coil
  EXPECT_EQ(sink_->finished, 1);

  client_->calls.clear();
  ASSERT_EQ(cond_->CheckSyntax(&errors), S_OK);
  EXPECT_EQ(client_->calls.size(), 3u);
  EXPECT_EQ(sink_->finished, 2);
  ASSERT_EQ(errors.vt, VT_ARRAY | VT_I4);
  ASSERT_EQ(SafeArrayGetDim(errors.parray), 2u);
  LONG lower = 0;
  ASSERT_EQ(SafeArrayGetLBound(errors.parray, 1, &lower), S_OK);
  EXPECT_EQ(lower, 1);
  ASSERT_EQ(SafeArrayGetUBound(errors.parray, 1, &upper), S_OK);
  ASSERT_EQ(upper, 2);
  ASSERT_EQ(SafeArrayGetLBound(errors.parray, 2, &lower), S_OK);
  EXPECT_EQ(lower, 1);
  ASSERT_EQ(SafeArrayGetUBound(errors.parray, 2, &upper), S_OK);
  EXPECT_EQ(upper, 2);
  std::vector<std::pair<LONG, LONG>> pairs;
  for (LONG row = 1; row <= 2; ++row) {
    LONG id = 0, code = 0;
    LONG at[2] = {row, 1};
    ASSERT_EQ(SafeArrayGetElement(errors.parray, at, &id), S_OK);
    at[1] = 2;
    ASSERT_EQ(SafeArrayGetElement(errors.parray, at, &code), S_OK);
    pairs.emplace_back(id, code);
  }
  EXPECT_EQ(pairs, (std::vector<std::pair<LONG, LONG>>{{13, 7}, {12, 8}}));
}

TEST_F(OperandCheckerTest, TextChangeAsksTheClientForThatOperand) {
  Read(kKinds[5].network);  // midline
  COperand* m20 = OperandWithText("M2.0");
  ASSERT_NE(m20, nullptr);
  client_->absolute = {{"m3.1", "M3.1"}};
  const int finished = sink_->finished;
  ASSERT_EQ(Face(m20)->put_Text(Bstr("m3.1")), S_OK);
  // The operand only; the client then hears that the check is over.
  ASSERT_EQ(client_->calls.size(), 1u);
  EXPECT_EQ(sink_->finished, finished + 1);
  const Call& call = client_->calls[0];
  EXPECT_EQ(call.m, 2);
  EXPECT_EQ(call.changed, 1);  // kind first, then the operand
  EXPECT_EQ(call.records[1].typed, "m3.1");
  EXPECT_EQ(call.records[1].old, "M2.0");
  EXPECT_EQ(m20->Text(), "M3.1");
}

TEST_F(OperandCheckerTest, CheckOperandByIdentifier) {
  Read(kKinds[0].network);
  EXPECT_EQ(cond_->CheckOperand(999), E_FAIL);           // nothing under that id
  EXPECT_EQ(cond_->CheckOperand(First(zemKOPContactElement)->Id()), S_FALSE);  // no operand
  EXPECT_TRUE(client_->calls.empty());
  const int before = sink_->finished;
  ASSERT_EQ(cond_->CheckOperand(11), S_OK);
  ASSERT_EQ(client_->calls.size(), 1u);
  EXPECT_EQ(client_->calls[0].changed, 0);
  EXPECT_EQ(sink_->finished, before + 1);
}

TEST_F(OperandCheckerTest, TargetsTheUserDoesNotWriteAreCorrectWithoutAsking) {
  for (const bool editable : {false, true}) {
    SCOPED_TRACE(editable);
    Read(kKinds[1].network);
    ASSERT_EQ(cond_->put_NoExplicitTarget(editable ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
    ASSERT_EQ(cond_->put_EditableTarget(editable ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
    COperand* a1 = OperandWithText("A1");
    ASSERT_NE(a1, nullptr);
    a1->SetCheckError(4);
    client_->calls.clear();
    First(zemTargetElement)->GetOperandChecker()->CheckElement(nullptr, false);
    EXPECT_TRUE(client_->calls.empty());
    EXPECT_EQ(a1->CheckError(), 0);
  }
}

TEST_F(OperandCheckerTest, EmptyCoilIsNeverChecked) {
  Read("<A N=\"\"><LI/><OA/></A>");
  CElement* coil = First(zemTargetElement);
  ASSERT_NE(coil, nullptr);
  EXPECT_EQ(coil->ElementId(), zemTargetElementEMPTY);
  coil->GetOperandChecker()->CheckElement(nullptr, false);
  coil->GetOperandChecker()->CheckSingleOperand(nullptr);
  EXPECT_TRUE(client_->calls.empty());
}

TEST_F(OperandCheckerTest, SymbolicLeadingSendsTheSymbol) {
  Read(kKinds[0].network);
  client_->symbols = {{"E1", "Start"}};
  CElement* contact = First(zemKOPContactElement);
  contact->GetOperandChecker()->CheckElement(nullptr, false);
  ASSERT_EQ(cond_->put_SymbolicLeading(VARIANT_TRUE), S_OK);
  client_->calls.clear();
  First(zemKOPContactElement)->GetOperandChecker()->CheckElement(nullptr, true);
  ASSERT_EQ(client_->calls.size(), 1u);
  EXPECT_EQ(client_->calls[0].paste, VARIANT_TRUE);
  EXPECT_EQ(client_->calls[0].records[0].typed, "Start");
}

// A function box with a dynamic description takes the type its checked type
// name names.
TEST_F(OperandCheckerTest, DynamicBoxFollowsItsTypeName) {
  auto describe = [](const std::string& name) {
    return "<DOCUMENT><BOX Name=\"" + name + "\" IsDynamic=\"yes\"><LINEIN Name=\"EN\"/><LINEOUT Name=\"ENO\"/>"
           "<INPARAM Name=\"IN1\" Type=\"INT\"/><OUTPARAM Name=\"OUT\" Type=\"INT\"/></BOX></DOCUMENT>";
  };
  auto& catalog = CObjectTypeCatalog::Get();
  LONG problem = 0, mine = 0, yours = 0;
  // The descriptions leave the process-wide catalogue however the test ends.
  struct Remove {
    LONG* ids[2];
    ~Remove() {
      for (LONG* id : ids)
        if (*id) CObjectTypeCatalog::Get().RemoveObjectMetaDescription(*id);
    }
  } remove{{&mine, &yours}};
  ASSERT_EQ(catalog.AddObjectMetaDescription(Bstr(describe("MYBOX")), &problem, &mine), S_OK);
  ASSERT_EQ(catalog.AddObjectMetaDescription(Bstr(describe("YOURBOX")), &problem, &yours), S_OK);
  client_->Reset();
  ASSERT_EQ(cond_->putref_OperandChecker2(client_->GetUnknown()), S_OK);
  const std::string network =
      "<DOCUMENT Comment=\"\"><Z9ZEMNETWORK><ASSIGN Name=\"=\"><LINEIN><BOX Name=\"MYBOX\" IsDynamic=\"yes\">"
      "<LINEIN Name=\"EN\"><CONTACT IsFromPowerRail=\"yes\"><OPERAND Name=\"E1\"/></CONTACT></LINEIN>"
      "<LINEOUT Name=\"ENO\"/><INPARAM Name=\"IN1\" Type=\"INT\" OnlineString=\"no\" IsBoolConnectable=\"no\" "
      "IsNumConnectable=\"no\" IsEdgeDriven=\"none\"><CONTACT><OPERAND Name=\"MW1\"/></CONTACT></INPARAM>"
      "<OUTPARAM Name=\"OUT\" Type=\"INT\" OnlineString=\"no\"><OPERAND Name=\"MW3\"/></OUTPARAM></BOX></LINEIN>"
      "<INSTANCE><OPERAND Name=\"A1\"/></INSTANCE></ASSIGN></Z9ZEMNETWORK></DOCUMENT>";
  ASSERT_EQ(cond_->SetXmlString(static_cast<StringOptionsConstants>(zemXMLCoreOnly | zemXMLNoIDs), Bstr(network)),
            S_OK)
      << test::LastErrorText();
  client_->calls.clear();
  auto* box = dynamic_cast<CKopBox*>(First(zemFunctionElement));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->ElementId(), mine);
  // The client's answer for the type name is the text it was sent.
  box->OperatorOperand()->SetText("YOURBOX", false);
  box->GetOperandChecker()->CheckElement(nullptr, false);
  ASSERT_EQ(client_->calls.size(), 1u);
  EXPECT_EQ(client_->calls[0].objType, mine);
  EXPECT_EQ(box->ElementId(), yours);
  // A name no description has changes nothing.
  box->OperatorOperand()->SetText("NOBOX", false);
  box->GetOperandChecker()->CheckElement(nullptr, false);
  EXPECT_EQ(box->ElementId(), yours);
}

// An FBD box checker built on the box checker base with the FBD slots.
class FupBoxTestChecker final : public CBoxOperandChecker {
 public:
  explicit FupBoxTestChecker(CFupBoxImpl* box) : CBoxOperandChecker(box), box_(box) {}

 protected:
  std::vector<CheckSlot> Slots() override { return FupBoxCheckSlots(box_); }
  COperand* TypeNameOperand() override { return box_->OperatorOperand(); }
  void ChangeBoxType(LONG) override {}
  bool StoresElementCode(const CheckSlot& slot) const override { return slot.identifier; }

 private:
  CFupBoxImpl* box_;
};

TEST_F(OperandCheckerTest, FupBoxRecordsOverItsPins) {
  ASSERT_EQ(cond_->put_Language(zemFUP), S_OK);
  Read("<A N=\"=\"><LI><BX N=\"S_IMPULS\" U=\"60\"><LI><AN><C><O N=\"E1.0\"/></C><C><O N=\"E1.3\"/></C></AN>"
       "</LI><LO/><I><O N=\"T1\" U=\"61\"/></I><IP><C><O N=\"T#1S\" U=\"62\"/></C></IP>"
       "<IP><C><O N=\"E1.1\" U=\"63\"/></C></IP><OP><O N=\"MW10\" U=\"64\"/></OP><OP><O N=\"MW12\" U=\"65\"/></OP>"
       "</BX></LI><I><O N=\"A1.0\"/></I></A>");
  CFupBoxImpl* box = nullptr;
  for (CElement* e : CCondElemIterator(impl_, true))
    if (auto* b = dynamic_cast<CFupBoxImpl*>(e); b && b->GetBaseType() == zemFunctionElement) box = b;
  ASSERT_NE(box, nullptr);
  box->SetOperandChecker(std::make_unique<FupBoxTestChecker>(box));
  client_->codes = {{"T1", 1}};
  client_->verdict = 3;
  CheckErrorList errors;
  box->GetOperandChecker()->CheckElement(&errors, false);
  ASSERT_EQ(client_->calls.size(), 1u);
  const std::vector<Seen>& r = client_->calls[0].records;
  std::vector<std::string> typed;
  for (const Seen& seen : r) typed.push_back((seen.connected ? "~" : "") + seen.typed);
  EXPECT_EQ(typed, (std::vector<std::string>{"S_IMPULS", "T1", "~<null>", "T#1S", "E1.1", "MW10", "MW12"}));
  ASSERT_EQ(r.size(), 7u);
  // The line input fed by the AND box: a wired pin.
  EXPECT_EQ(r[2].formal, "S");
  EXPECT_EQ(r[2].specifier, zemMetaLineIn);
  EXPECT_EQ(r[2].index, box->GetPinIndex(box->Inputs()->At(0)));
  EXPECT_FALSE(r[0].hasAdditional);
  // The type name keeps the verdict as its element code.
  EXPECT_EQ(box->OperatorOperand()->SecondError(), 3);
  EXPECT_EQ(errors, (CheckErrorList{{61, 1}, {60, 3}}));
}

// A pasted network is checked as pasted.
TEST_F(OperandCheckerTest, PastedNetworkIsCheckedAsPasted) {
  // The clipboard carries the long form the condition writes.
  Read(kKinds[0].network, false);
  Bstr xml;
  ASSERT_EQ(cond_->GetXmlString(static_cast<StringOptionsConstants>(0), &xml), S_OK);
  // Pasted into an empty network, at its empty coil.
  ASSERT_EQ(cond_->SetXmlString(static_cast<StringOptionsConstants>(kShortWithIds), Bstr(test::kEmptyNetworkXml)),
            S_OK);
  ASSERT_EQ(cond_->putref_OperandChecker2(client_->GetUnknown()), S_OK);
  tk::com::Variant text;
  text.vt = VT_BSTR;
  text.bstrVal = xml.Detach();
  ASSERT_EQ(test::PasteIntoEmptyNetwork(cond_.Get(), ZemClipboardFormat(kZemFormatXml), text), S_OK);
  ASSERT_FALSE(client_->calls.empty());
  EXPECT_EQ(client_->calls[0].paste, VARIANT_TRUE);
  EXPECT_EQ(client_->calls[0].records[0].typed, "E1");
}

// A client that empties the condition while it is asked: the answers go
// nowhere, and the check ends without touching the elements that left.
TEST_F(OperandCheckerTest, ClientThatEditsTheConditionDuringTheCheck) {
  Read("<A N=\"=\" U=\"19\"><LI><AN><C U=\"10\"><O N=\"E1\" U=\"11\"/></C><C U=\"14\"><O N=\"E2\" U=\"13\"/></C>"
       "</AN></LI><I><O N=\"A1\" U=\"12\"/></I></A>");
  client_->newIds = {{10, 70}, {11, 71}};
  client_->codes = {{"E1", 5}};
  client_->during = [this] {
    client_->during = nullptr;
    EXPECT_EQ(cond_->SetXmlString(static_cast<StringOptionsConstants>(kShortWithIds), Bstr("")), S_OK);
  };
  tk::com::Variant errors;
  ASSERT_EQ(cond_->CheckSyntax(&errors), S_OK);
  EXPECT_EQ(client_->calls.size(), 1u);  // the other elements left with the network
  ComPtr<IConditionElement> found;
  EXPECT_NE(cond_->LookUp(70, &found), S_OK);
  EXPECT_NE(cond_->LookUp(71, &found), S_OK);
  LONG upper = -1;
  ASSERT_EQ(SafeArrayGetUBound(errors.parray, 1, &upper), S_OK);
  EXPECT_EQ(upper, 0);
}

// ---- tooltips ------------------------------------------------------------------

TEST_F(OperandCheckerTest, TooltipsComeFromTheClientsDescription) {
  Read(kKinds[7].network);
  auto* box = dynamic_cast<CKopBox*>(First(zemFunctionElement));
  ASSERT_NE(box, nullptr);
  Bstr text;
  // The element: no record.
  ASSERT_EQ(box->Face()->get_ToolTipText(VARIANT_FALSE, &text), S_OK);
  EXPECT_EQ(Text(text), "about 60");
  ASSERT_EQ(client_->descriptions.size(), 1u);
  EXPECT_EQ(client_->descriptions[0].objType, box->ElementId());
  EXPECT_FALSE(client_->descriptions[0].withRecord);

  // An operand: its absolute text or its text, its code.
  COperand* t1 = OperandWithText("T1");
  t1->SetCheckError(6);
  ComPtr<IConditionElement> t1Element;
  ASSERT_EQ(Face(t1)->QueryInterface(IConditionElement::iid, t1Element.PutVoid()), S_OK);
  ASSERT_EQ(t1Element->get_ToolTipText(VARIANT_FALSE, &text), S_OK);
  ASSERT_EQ(client_->descriptions.size(), 2u);
  const DescriptionCall& op = client_->descriptions[1];
  EXPECT_EQ(op.objId, 60);  // the box the operand belongs to
  ASSERT_TRUE(op.withRecord);
  EXPECT_EQ(op.record.typed, "T1");
  EXPECT_EQ(op.record.formal, "<null>");
  EXPECT_EQ(op.record.index, 1);
  EXPECT_EQ(op.record.id, 61);
  EXPECT_EQ(op.record.valid, 6);
  EXPECT_FALSE(op.record.hasAbs);
  EXPECT_FALSE(op.record.hasAdditional);

  // A named pin's formal value: the pin, its name and no text.
  CKopConnect* pin = box->Inputs()->At(0);
  ASSERT_EQ(pin->Face()->get_ToolTipText(VARIANT_TRUE, &text), S_OK);
  ASSERT_EQ(client_->descriptions.size(), 3u);
  const DescriptionCall& formal = client_->descriptions[2];
  EXPECT_EQ(formal.objId, 60);
  EXPECT_EQ(formal.record.typed, "<null>");
  EXPECT_EQ(formal.record.formal, "TW");
  EXPECT_EQ(formal.record.index, 2);
  EXPECT_EQ(formal.record.specifier, zemMetaInParam);
  EXPECT_EQ(formal.record.id, pin->Id());

  // A client that fails: its result, no text.
  client_->descriptionResult = E_NOTIMPL;
  text.Reset();
  EXPECT_EQ(box->Face()->get_ToolTipText(VARIANT_FALSE, &text), E_NOTIMPL);
  EXPECT_EQ(text.Get(), nullptr);
  // Without a client there is no description.
  ASSERT_EQ(cond_->putref_OperandChecker2(nullptr), S_OK);
  EXPECT_EQ(box->Face()->get_ToolTipText(VARIANT_FALSE, &text), E_FAIL);
  EXPECT_EQ(t1Element->get_ToolTipText(VARIANT_FALSE, &text), E_FAIL);
}

}  // namespace operand_checker_test
}  // namespace zem
