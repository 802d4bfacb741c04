// Operand tables: entering, deduplicating, finding and sorting operands,
// the refill protocol with the document, and the lookup through the real
// compiler library.
#include "model/operand_table.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/model_doc.h"
#include "model/op_update_cache.h"
#include "tests/model/compiler_fixture.h"
#include "tests/model/fixture.h"

namespace operand_table_test {

// A front whose signal list is a table: text -> description; every lookup
// is recorded as "mode text".
class CSignalFront : public CCompiler {
 public:
  CSignalFront() : CCompiler(ModelLock()) {}
  // Each call is logged before the map is searched, so a miss leaves a trace too. The mode decides
  // what becomes of the comment: for "Level", whose flag is 1, mode 2 returns it empty and mode 0
  // returns "tank level", while mode 1 drops the comment for any text.
  int32_t GetSignalListDesc(const std::string& text, int mode, CSignalDesc& desc) override {
    lookups.push_back(std::to_string(mode) + " " + text);
    // Resetting first means that a miss returns 420 together with an empty description, not with
    // whatever the caller's variable held before.
    desc = CSignalDesc{};
    auto it = signals.find(text);
    if (it == signals.end()) return 420;
    desc = it->second;
    if (mode == 2 && desc.flag) desc.comment.clear();  // interface comments come on demand
    if (mode == 1) desc.comment.clear();
    return 0;
  }
  // The map key is the exact text, case included, so each spelling that a test wants to be known
  // needs an entry of its own. Defining the same text twice replaces the first description.
  void Define(const std::string& text, const std::string& address, const std::string& symbol,
              const std::string& type = "BOOL", const std::string& comment = "", uint8_t flag = 0) {
    CSignalDesc d;
    d.absolute = address;
    d.symbolic = symbol;
    d.dataType = type;
    d.comment = comment;
    d.flag = flag;
    signals[text] = d;
  }
  std::map<std::string, CSignalDesc> signals;
  // Grows over the whole test, including the lookups made by constructors and Add; a test clears
  // it just before the call it wants to measure.
  std::vector<std::string> lookups;
};

// Takes a sample of the table inside each notice. The row count and the filling flag have to be
// read there, because both may have changed again by the time the call that caused the notice
// returns.
class CTableObserver : public Observer<COperandTable> {
 public:
  void OnSubjectUpdate(COperandTable* t) override {
    updates.push_back(t->GetCount());
    // FillFromStep lowers this flag before it returns, so sampling it in the callback is how a
    // test sees it raised.
    fillingSeen.push_back(IsOperandTableFilling());
  }
  void OnSubjectGone(COperandTable*) override { ++gone; }
  std::vector<int> updates;
  std::vector<bool> fillingSeen;
  int gone = 0;
};

class OperandTableTest : public ::testing::Test {
 protected:
  // Several texts lead to one operand on purpose. "M1.0" and "m1.0" both give address M1.0 with no
  // symbol, and "Start" and "E0.0" both give E0.0 with Start. Entries that agree in address and
  // symbol must end up as one row.
  void SetUp() override {
    front.Define("M1.0", "M1.0", "");
    front.Define("m1.0", "M1.0", "");
    front.Define("Start", "E0.0", "Start", "BOOL", "start button");
    front.Define("E0.0", "E0.0", "Start", "BOOL", "start button");
    front.Define("5", "5", "CONST", "INT");
    // The symbols pump and PUMP differ in case only, which the sorting test relies on; their
    // addresses A4.0 and A4.1 keep them separate operands.
    front.Define("pump", "A4.0", "pump");
    front.Define("PUMP_2", "A4.1", "PUMP");
    // The last argument sets the flag, which makes Level an interface operand whose comment is
    // withheld at construction.
    front.Define("Level", "DB5.DBW2", "Level", "INT", "tank level", 1);
  }
  // Reads the rows until GetAt returns null, so it needs no count. Asking GetAt for a column also
  // makes the table sort by it, so a call here changes what GetSortColumn reports. The symbols
  // argument picks the text returned and has no influence on the order.
  static std::vector<std::string> Column(COperandTable& t, int column, bool symbols = false) {
    std::vector<std::string> out;
    for (int i = 0; COperand* o = t.GetAt(i, column); ++i) out.push_back(symbols ? o->GetSymbol() : o->GetAddress());
    return out;
  }
  CSignalFront front;
};

// The cases share one table and build on each other: the expected counts hold in this order only.
// TRUE means that the operand is in the table afterwards, not that a row was added, as the second
// "M1.0" and "E0.0" show.
TEST_F(OperandTableTest, AddEntersEachOperandOnceAndRefusesWhatIsNoOperand) {
  struct Case {
    const char* text;
    BOOL result;
    int count;       // rows afterwards
    bool looksUp;    // whether the front was asked
  };
  // The key is the address followed by the symbol. M1.0 has no symbol, so its key is "M1.0" and
  // the second Add finds it without asking the front. Start has the key "E0.0Start", so adding
  // "E0.0" must look up first and then meets the existing row.
  const Case cases[] = {
      {"M1.0", TRUE, 1, true},
      {"M1.0", TRUE, 1, false},  // the text itself is a key now
      {"m1.0", TRUE, 1, true},   // another spelling of the same operand
      {"", FALSE, 1, false},
      {"??.?", FALSE, 1, false},
      {"5", FALSE, 1, true},       // a constant
      {"XYZ", FALSE, 1, true},     // unknown to the front
      {"Start", TRUE, 2, true},
      {"E0.0", TRUE, 2, true},     // address and symbol of Start
      {"pump", TRUE, 3, true},
  };
  COperandTable table;
  for (const Case& c : cases) {
    // Cleared for each case, so that lookups[0] below is the first question asked by this Add and
    // not by an earlier one.
    front.lookups.clear();
    EXPECT_EQ(c.result, table.Add(c.text, &front)) << c.text;
    EXPECT_EQ(c.count, table.GetCount()) << c.text;
    EXPECT_EQ(c.looksUp, !front.lookups.empty()) << c.text;
    if (c.looksUp) {
      EXPECT_EQ(std::string("2 ") + c.text, front.lookups[0]) << "construction looks up with mode 2";
    }
  }
  // Find looks up with mode 1, for which the front drops the comment. That "start button" is still
  // there shows that Find returns the operand stored by Add and not one built from its own lookup.
  COperand* start = table.Find("Start", &front);
  ASSERT_NE(nullptr, start);
  EXPECT_EQ("E0.0", start->GetAddress());
  EXPECT_EQ("Start", start->GetSymbol());
  EXPECT_EQ("BOOL", start->GetDataType());
  EXPECT_EQ("start button", start->GetComment());
  EXPECT_EQ("Start", start->GetTypedText()) << "the first text that entered it";
  EXPECT_EQ("E0.0Start", start->GetKey());
  EXPECT_EQ("-", start->GetValue());
  EXPECT_TRUE(start->IsNotConstant());
  EXPECT_TRUE(start->IsLookedUp());
}

TEST_F(OperandTableTest, AnOperandThatIsNotLookedUpKeepsItsText) {
  COperand unknown("XYZ", &front);
  EXPECT_EQ("XYZ", unknown.GetAddress());
  EXPECT_EQ("XYZ", unknown.GetTypedText());
  EXPECT_EQ("", unknown.GetSymbol());
  // False for an unknown text as well as for a constant. IsLookedUp is what tells the two apart:
  // it is false for "XYZ" and true for "5".
  EXPECT_FALSE(unknown.IsNotConstant());
  EXPECT_FALSE(unknown.IsLookedUp());
  COperand constant("5", &front);
  EXPECT_TRUE(constant.IsLookedUp());
  EXPECT_FALSE(constant.IsNotConstant());

  // Without a front of its own the operand asks the active document's.
  CCompilerDoc doc;
  // The front is set before the document becomes the active one, since the operand constructor
  // asks for it at once.
  doc.compiler = &front;
  SetActiveModelDoc(&doc);
  COperand viaActive("pump", nullptr);
  // Taken back before the address is read, so the lookup must have happened in the constructor. It
  // also keeps the pointer to this local document from staying behind, and gives the next operand
  // the case of no front at all.
  SetActiveModelDoc(nullptr);
  EXPECT_EQ("A4.0", viaActive.GetAddress());
  COperand noFront("pump", nullptr);
  EXPECT_FALSE(noFront.IsLookedUp());
  EXPECT_EQ("pump", noFront.GetAddress());
}

// Construction uses mode 2, which leaves the comment of a flagged signal empty.
// LoadInterfaceComment fetches it with mode 0 and remembers that it did, so a second call costs no
// lookup.
TEST_F(OperandTableTest, InterfaceCommentsLoadOnDemandOnce) {
  COperand level("Level", &front);
  ASSERT_TRUE(level.IsInterfaceOperand());
  EXPECT_EQ("", level.GetComment());
  // Removes the "2 Level" entry of the constructor, so that the comparison below sees just the
  // loads.
  front.lookups.clear();
  level.LoadInterfaceComment();
  EXPECT_EQ("tank level", level.GetComment());
  EXPECT_TRUE(level.IsCommentLoaded());
  level.LoadInterfaceComment();
  EXPECT_EQ(std::vector<std::string>{"0 Level"}, front.lookups) << "mode 0, and only once";

  // Start has flag 0 and got its comment at construction. Loading is therefore a no-op, and
  // IsCommentLoaded stays false although a comment is present: it reports the on-demand load, not
  // whether there is a comment.
  COperand plain("Start", &front);
  front.lookups.clear();
  plain.LoadInterfaceComment();
  EXPECT_TRUE(front.lookups.empty());
  EXPECT_FALSE(plain.IsCommentLoaded());
}

TEST_F(OperandTableTest, FindByKeyOrByLookup) {
  COperandTable table;
  table.Add("Start", &front);
  table.Add("M1.0", &front);
  struct Case {
    const char* text;
    const char* address;  // null: not found
    const char* lookup;   // the lookup made, "" none
  };
  // "Start" is no key, so it is looked up, becomes "E0.0Start" and is found. "pump" goes the same
  // way to "A4.0pump", but that operand was not entered: known to the front does not mean present
  // in the table.
  const Case cases[] = {
      {"E0.0Start", "E0.0", ""},  // a key
      {"M1.0", "M1.0", ""},       // key M1.0 + empty symbol
      {"Start", "E0.0", "1 Start"},
      {"m1.0", "M1.0", "1 m1.0"},
      {"E0.0", "E0.0", "1 E0.0"},
      {"pump", nullptr, "1 pump"},
      {"XYZ", nullptr, "1 XYZ"},
      {"", nullptr, ""},
      {"??.?", nullptr, ""},
  };
  for (const Case& c : cases) {
    front.lookups.clear();
    COperand* o = table.Find(c.text, &front);
    if (c.address) {
      ASSERT_NE(nullptr, o) << c.text;
      EXPECT_EQ(c.address, o->GetAddress()) << c.text;
    } else {
      EXPECT_EQ(nullptr, o) << c.text;
    }
    const std::string made = front.lookups.empty() ? "" : front.lookups[0];
    EXPECT_EQ(c.lookup, made) << c.text;
  }
  // Without any front the text itself is the key.
  EXPECT_EQ(nullptr, table.Find("Start", nullptr));
  EXPECT_NE(nullptr, table.Find("M1.0", nullptr));
}

TEST_F(OperandTableTest, SortByAddressOrSymbolIgnoresCase) {
  // Compared by character code, the small a would come after M and put this address last; ignoring
  // case it comes first, since a2.0 precedes A4.0.
  front.Define("a2.0", "a2.0", "Zeta");  // a front that leaves the case
  COperandTable table;
  // Entered in an order that matches neither addresses nor symbols, so a missing sort cannot pass
  // by chance.
  for (const char* t : {"pump", "Start", "PUMP_2", "M1.0", "a2.0"}) table.Add(t, &front);
  // Has to be checked before the first GetAt, because GetAt does the sorting and sets the column.
  EXPECT_EQ(COperandTable::kUnsorted, table.GetSortColumn());
  EXPECT_EQ((std::vector<std::string>{"a2.0", "A4.0", "A4.1", "E0.0", "M1.0"}), Column(table, 0));
  EXPECT_EQ(COperandTable::kByAddress, table.GetSortColumn());
  // Column 1 orders by symbol. M1.0 has none and its empty text comes first; then the two pumps,
  // Start and Zeta.
  const std::vector<std::string> symbols = Column(table, 1, true);
  ASSERT_EQ(5u, symbols.size());
  EXPECT_EQ("", symbols[0]);
  EXPECT_EQ("Start", symbols[3]);
  EXPECT_EQ("Zeta", symbols[4]);
  // With case ignored the two symbols are equal, so either order between them is accepted; what
  // matters is that nothing stands between them.
  EXPECT_TRUE((symbols[1] == "pump" && symbols[2] == "PUMP") || (symbols[1] == "PUMP" && symbols[2] == "pump"))
      << "symbols that differ in case only stand together";
  EXPECT_EQ((std::vector<std::string>{"A4.0", "E0.0", "A4.1", "M1.0", "a2.0"}), Column(table, 2))
      << "unsorted: the order they were entered";
  // With five rows, 5 is the first index past the end. Null here is also what ends the loop in
  // Column.
  EXPECT_EQ(nullptr, table.GetAt(5, 2));
  EXPECT_EQ(nullptr, table.GetAt(-1, 2));

  // A view of another size is rebuilt, even for the same column.
  ASSERT_NE(nullptr, table.GetAt(0, 0));
  // GetAt(0, 0) has just built a view by address with five rows. This sixth row must make the next
  // GetAt rebuild it although the column is the same, and DB5.DBW2 then lands at index 3, behind
  // a2.0, A4.0 and A4.1.
  table.Add("Level", &front);
  EXPECT_EQ("a2.0", table.GetAt(0, 0)->GetAddress());
  EXPECT_EQ("DB5.DBW2", table.GetAt(3, 0)->GetAddress());

  // After Clear the table starts unsorted and sorts afresh.
  table.Clear();
  EXPECT_EQ(COperandTable::kUnsorted, table.GetSortColumn());
  EXPECT_EQ(nullptr, table.GetAt(0, 0));
  // M1.0 is entered first, yet E0.0 is expected in row 0: the view from before Clear is not
  // reused.
  table.Add("M1.0", &front);
  table.Add("Start", &front);
  EXPECT_EQ("E0.0", table.GetAt(0, 0)->GetAddress());
}

// The table is held by pointer so that it can be destroyed while its observers still live, which
// is the only way to see OnSubjectGone.
TEST_F(OperandTableTest, ResetValuesAndObservers) {
  auto table = std::make_unique<COperandTable>();
  table->Add("M1.0", &front);
  table->Add("Start", &front);
  table->GetAt(0, 0)->SetValue("TRUE");
  table->ResetValues();
  EXPECT_EQ("-", table->GetAt(0, 0)->GetValue());
  EXPECT_EQ("-", table->GetAt(1, 0)->GetValue());

  CTableObserver first, second;
  table->Attach(&first);
  // Attaching the same observer again has no effect: the count is 2 and not 3, and each Notify
  // reaches it once.
  table->Attach(&first);
  table->Attach(&second);
  EXPECT_EQ(2u, table->GetObserverCount());
  table->Notify();
  // Detached between the two notices, so second gets one update instead of two and is not told
  // when the table goes.
  table->Detach(&second);
  table->Notify();
  EXPECT_EQ((std::vector<int>{2, 2}), first.updates);
  EXPECT_EQ((std::vector<int>{2}), second.updates);
  table.reset();
  EXPECT_EQ(1, first.gone);
  EXPECT_EQ(0, second.gone);
}

// A document that records the refill protocol.
class CProtocolDoc : public CTestDoc, public IDocCompileFront, public IDocOperandTables {
 public:
  // The document offers itself as both services, so a table that is given this document reaches
  // the recording methods below.
  CProtocolDoc() {
    ServicesToFill().compileFront = this;
    ServicesToFill().operandTables = this;
  }
  // The services go before the block of the base document does.
  ~CProtocolDoc() override {
    ServicesToFill().compileFront = nullptr;
    ServicesToFill().operandTables = nullptr;
  }
  CCompiler* GetCompiler() override { return compiler; }
  BOOL IsOperandUpdatePending() override { return pending; }
  void DeferOperandFill(const COperandFillRequest& r) override { deferred.push_back(r); }
  // Logs the row count at the moment of the call, or -1 when no table is watched, which shows
  // whether the clear has already run. The return value says whether a link was running and
  // decides whether the fill goes on to call SuspendStatus.
  BOOL StopCpuLink() override {
    calls.push_back("stop " + std::to_string(watched ? watched->GetCount() : -1));
    return linkRunning;
  }
  BOOL SuspendStatus() override {
    calls.push_back("suspend " + std::to_string(watched ? watched->GetCount() : -1));
    return TRUE;
  }
  CCompiler* compiler = nullptr;
  BOOL pending = FALSE;
  BOOL linkRunning = FALSE;
  COperandTable* watched = nullptr;
  std::vector<COperandFillRequest> deferred;
  std::vector<std::string> calls;
};

// Covers both outcomes of a fill. Without a pending update it stops the link, clears, suspends if
// needed, notifies and returns 1. With one it hands a request to the document, returns 0 and
// touches nothing.
TEST_F(OperandTableTest, FillStopsTheCpuLinkAroundTheClearAndDefersWhileAnUpdateRuns) {
  CProtocolDoc doc;
  doc.compiler = &front;
  // This step has no operands, so a completed fill leaves the table empty and the counts below
  // show the clear alone.
  CStep* step = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
  doc.GetBlock()->AddChain(step);
  COperandTable table;
  table.Add("M1.0", &front);
  // Without this the document would log -1 instead of the row count.
  doc.watched = &table;
  CTableObserver observer;
  table.Attach(&observer);

  doc.linkRunning = TRUE;
  EXPECT_EQ(1, table.FillFromStep(step, &doc));
  EXPECT_EQ((std::vector<std::string>{"stop 1", "suspend 0"}), doc.calls) << "stopped before, suspended after the clear";
  // One notice, sent when the table was already cleared and the filling flag was still up; the
  // flag is down again once the fill returns.
  EXPECT_EQ((std::vector<int>{0}), observer.updates);
  EXPECT_EQ((std::vector<bool>{true}), observer.fillingSeen);
  EXPECT_FALSE(IsOperandTableFilling());

  doc.calls.clear();
  doc.linkRunning = FALSE;
  // A null transition is accepted and the fill still runs its course: it stops the link, finds
  // zero rows left from before, and sends the second of the two notices counted further down.
  table.FillFromTransition(nullptr, &doc);
  EXPECT_EQ((std::vector<std::string>{"stop 0"}), doc.calls) << "no suspend when the link was not running";

  // Puts a row back, so that a fill which cleared the table in spite of the pending update would
  // be noticed.
  table.Add("M1.0", &front);
  doc.calls.clear();
  doc.pending = TRUE;
  EXPECT_EQ(0, table.FillFromStep(step, &doc));
  EXPECT_EQ(0, table.FillFromPreList(doc.GetBlock(), &doc));
  EXPECT_EQ(0, table.FillFromBlock(doc.GetBlock(), &doc));
  EXPECT_TRUE(doc.calls.empty());
  EXPECT_EQ(1, table.GetCount()) << "a deferred fill leaves the table alone";
  // A request names its kind, its table and the step or block it came from, which is all that is
  // needed to repeat the fill later.
  ASSERT_EQ(3u, doc.deferred.size());
  EXPECT_EQ(kFillStep, doc.deferred[0].kind);
  EXPECT_EQ(step, doc.deferred[0].step);
  EXPECT_EQ(&table, doc.deferred[0].table);
  EXPECT_EQ(kFillPreList, doc.deferred[1].kind);
  EXPECT_EQ(doc.GetBlock(), doc.deferred[1].block);
  EXPECT_EQ(kFillBlock, doc.deferred[2].kind);
  EXPECT_EQ(2u, observer.updates.size()) << "no notice for a deferred fill";
  // The observer is declared after the table and so is destroyed before it; once detached, it is
  // not reached by the notice the table sends when it goes.
  table.Detach(&observer);

  // A document without an operand update cache never defers, and one that
  // claims a pending update without a cache fails loudly.
  CTestDoc plain;
  // These are the answers of a document that did not install the service itself.
  EXPECT_FALSE(plain.Services().OperandTables().IsOperandUpdatePending());
  EXPECT_THROW(plain.Services().OperandTables().DeferOperandFill(COperandFillRequest{}), CNotBuiltError);
}

// A document whose operand update is its cache.
class CCachingDoc : public CTestDoc, public IDocCompileFront, public IDocOperandTables {
 public:
  CCachingDoc() {
    ServicesToFill().compileFront = this;
    ServicesToFill().operandTables = this;
  }
  ~CCachingDoc() override {
    ServicesToFill().compileFront = nullptr;
    ServicesToFill().operandTables = nullptr;
  }
  CCompiler* GetCompiler() override { return compiler; }
  // Pending follows from the cache's open updates, so Begin and End on the cache switch every fill
  // through this document between deferred and immediate.
  BOOL IsOperandUpdatePending() override { return cache.IsPending() ? TRUE : FALSE; }
  void DeferOperandFill(const COperandFillRequest& r) override { cache.Defer(r); }
  CCompiler* compiler = nullptr;
  COpUpdateCache cache{this};
};

// Records which table was refilled, in order.
class COrderObserver : public Observer<COperandTable> {
 public:
  // All observers of a test write to one log, which makes the order across different tables
  // visible. The log is held by reference and must outlive them.
  explicit COrderObserver(std::vector<std::string>& log, std::string name)
      : m_log(log), m_name(std::move(name)) {}
  void OnSubjectUpdate(COperandTable*) override { m_log.push_back(m_name); }
  void OnSubjectGone(COperandTable*) override {}

 private:
  std::vector<std::string>& m_log;
  std::string m_name;
};

// Begin and End nest. While at least one update is open, fills are collected, one per table; the
// End that closes the last one runs them, grouped by kind and not in the order they were asked
// for.
TEST_F(OperandTableTest, TheUpdateCacheKeepsOneRefillPerTableUntilTheOutermostUpdateEnds) {
  CCachingDoc doc;
  doc.compiler = &front;
  CBlock* block = doc.GetBlock();
  CStep* step = block->Create<CStep>(&doc, nullptr, nullptr, 1);
  block->AddChain(step);
  CTransition* trans = block->Create<CTransition>(&doc, nullptr, nullptr, 1);

  EXPECT_EQ(nullptr, doc.cache.DeferFillFromStep(step, nullptr))
      << "no update open: the table refills at once";
  COperandTable stepTable, transTable, blockTable, preTable, postTable;
  // One row that the refill will remove: a count of 1 means not yet refilled, 0 means delivered.
  stepTable.Add("M1.0", &front);
  std::vector<std::string> log;
  COrderObserver s(log, "step"), t(log, "transition"), b(log, "block"), pre(log, "pre"), post(log, "post");
  stepTable.Attach(&s);
  transTable.Attach(&t);
  blockTable.Attach(&b);
  preTable.Attach(&pre);
  postTable.Attach(&post);

  // Opened twice, so the first End lowers the nesting from 2 to 1 and delivers nothing, and the
  // second reaches 0.
  doc.cache.Begin();
  doc.cache.Begin();
  // Asked in an order the delivery does not keep, the step's table twice.
  EXPECT_EQ(0, transTable.FillFromTransition(trans, &doc));
  EXPECT_EQ(0, blockTable.FillFromBlock(block, &doc));
  EXPECT_EQ(0, postTable.FillFromPostList(block, &doc));
  EXPECT_EQ(0, stepTable.FillFromStep(step, &doc));
  EXPECT_EQ(0, preTable.FillFromPreList(block, &doc));
  // FillFromStep above has already entered this table, so this returns the entry it made and adds
  // none.
  const COperandFillRequest* first = doc.cache.DeferFillFromStep(step, &stepTable);
  ASSERT_NE(nullptr, first);
  // The later request carries a null step, and the kept entry must not take it over: same pointer,
  // same step.
  EXPECT_EQ(first, doc.cache.DeferFillFromStep(nullptr, &stepTable)) << "a table kept keeps its first entry";
  EXPECT_EQ(step, first->step);
  EXPECT_EQ(1u, doc.cache.Kept(kFillStep).size());
  EXPECT_EQ(1, stepTable.GetCount()) << "nothing refilled while the update is open";
  EXPECT_TRUE(log.empty());

  doc.cache.End();
  EXPECT_TRUE(log.empty()) << "an inner end delivers nothing";
  EXPECT_TRUE(doc.cache.IsPending());
  doc.cache.End();
  EXPECT_FALSE(doc.cache.IsPending());
  // Asked as transition, block, post, step, pre; delivered as step, pre, post, block, transition.
  // Each name appears once, although the step's table was requested three times.
  EXPECT_EQ((std::vector<std::string>{"step", "pre", "post", "block", "transition"}), log);
  EXPECT_EQ(0, stepTable.GetCount()) << "the step without operands refilled its table";
  for (COperandFillKind kind : {kFillPreList, kFillPostList, kFillBlock, kFillStep, kFillTransition})
    EXPECT_TRUE(doc.cache.Kept(kind).empty());

  doc.cache.End();  // an end without a begin changes nothing
  // The nesting must not drop to -1, or the next Begin would only bring it back to 0 and open
  // nothing.
  EXPECT_EQ(0, doc.cache.GetNesting());
  log.clear();
  // With no update open the fill runs at once again: it returns 1 and its notice is in the log
  // straight away.
  EXPECT_EQ(1, stepTable.FillFromStep(step, &doc));
  EXPECT_EQ((std::vector<std::string>{"step"}), log);
  // The observers are destroyed before the tables they watch, so they are all taken off first.
  stepTable.Detach(&s);
  transTable.Detach(&t);
  blockTable.Detach(&b);
  preTable.Detach(&pre);
  postTable.Detach(&post);
}

// Uses the compiler of the fixture in place of the signal table, so the spellings below are
// normalised by the real library.
class OperandLibraryTest : public CompilerTest {};

TEST_F(OperandLibraryTest, OperandTableWithTheCompilerLibrary) {
  // Step 6 named Fill gives the operand S6 an address and a symbol.
  ASSERT_EQ(0, compiler->DefineStep(6, "Fill"));
  // Four of the seven texts are accepted but make two rows: "m 1.0" is the same operand as "M1.0",
  // and "S006" the same as "S6".
  COperandTable table;
  EXPECT_TRUE(table.Add("M1.0", compiler.get()));
  EXPECT_TRUE(table.Add("m 1.0", compiler.get()));
  EXPECT_FALSE(table.Add("5", compiler.get())) << "a constant";
  EXPECT_FALSE(table.Add("NoSuchSymbol", compiler.get()));
  EXPECT_FALSE(table.Add("??.?", compiler.get()));
  EXPECT_TRUE(table.Add("S6", compiler.get()));
  EXPECT_TRUE(table.Add("S006", compiler.get()));
  ASSERT_EQ(2, table.GetCount());
  // Found in yet another spelling; the address comes back with three digits, whichever form was
  // entered.
  COperand* step = table.Find("s6", compiler.get());
  ASSERT_NE(nullptr, step);
  EXPECT_EQ("S006", step->GetAddress());
  EXPECT_EQ("Fill", step->GetSymbol());
  EXPECT_EQ("TqS", step->GetDataType());
  EXPECT_EQ("M1.0", table.GetAt(0, 0)->GetAddress());
  // Sorted by symbol the empty one of M1.0 precedes Fill. By address the order happens to be the
  // same, M before S.
  EXPECT_EQ("M1.0", table.GetAt(0, 1)->GetAddress()) << "no symbol sorts first";
  EXPECT_EQ("S006", table.GetAt(1, 1)->GetAddress());
}

}  // namespace operand_table_test
