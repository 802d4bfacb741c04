// The block source parser's readers on any input. The block reader drives a
// callback that checks the order of the calls: every construct that is
// opened is closed before the next one opens, the end of the block comes
// last and only once, and nothing follows a refusal. A faulty text must say
// where (line and column within the text). The same bytes read as a
// condition text must either make a well-nested call sequence ending in
// EndExpression or be refused with a column and no call at all.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "host/srcparse/cond_reader.h"
#include "host/srcparse/source_reader.h"

namespace {

using tkfuzz::Require;

class Checker : public tk::com::ComObject<ITqAsciiInput> {
 public:
  int open = 0;          // the construct open now (0: block level)
  bool ended = false;    // EndBlock came
  bool refused = false;  // a call answered S_FALSE
  long calls = 0;

  // Every call after the end or a refusal is a fault; every 97th call
  // refuses, so that stops are exercised as well.
  HRESULT Call() {
    Require(!ended, "a call after the end of the block");
    Require(!refused, "a call after a refusal");
    if (++calls % 97 == 0) {
      refused = true;
      return S_FALSE;
    }
    return S_OK;
  }
  HRESULT Open(int construct) {
    Require(open == 0, "a construct opened inside another");
    open = construct;
    return Call();
  }
  HRESULT Inside(int construct) {
    Require(open == construct, "a call outside its construct");
    return Call();
  }
  HRESULT Close(int construct) {
    Require(open == construct, "a construct closed that was not open");
    open = 0;
    return Call();
  }

  enum { kStep = 1, kTransition, kSettings, kLanguage, kInterface, kLinks, kPermCall, kPermCond, kCall };

  HRESULT EndBlock() override {
    Require(open == 0, "the block ends inside a construct");
    const HRESULT hr = Call();
    ended = hr == S_OK;
    return hr;
  }
  HRESULT Abort() override { return Call(); }
  HRESULT CreateJumps() override { return Call(); }
  HRESULT SetBlockComment(BSTR) override { return Inside(0); }
  HRESULT SetBlockNumber(BSTR) override { return Inside(0); }
  HRESULT SetBlockName(BSTR) override { return Inside(0); }
  HRESULT BeginPermCondition() override { return Open(kPermCond); }
  HRESULT EndPermCondition(SHORT) override {
    if (open == kPermCond) return Close(kPermCond);
    return Inside(0);
  }
  HRESULT SetPermConditionOperand(BSTR) override { return Inside(kPermCond); }
  HRESULT SetPermConditionTarget(BSTR) override { return Inside(kPermCond); }
  HRESULT BeginPermCall() override { return Open(kPermCall); }
  HRESULT EndPermCall(SHORT) override { return Close(kPermCall); }
  HRESULT BeginStep(SHORT) override { return Open(kStep); }
  HRESULT SetDeleted() override { return Inside(kStep); }
  HRESULT SetStepName(BSTR) override { return Inside(kStep); }
  HRESULT SetStepNumber(BSTR) override { return Inside(kStep); }
  HRESULT SetStepComment(BSTR) override { return Inside(kStep); }
  HRESULT EndStep() override { return Close(kStep); }
  HRESULT BeginSupervision() override { return Inside(kStep); }
  HRESULT EndSupervision() override { return Inside(kStep); }
  HRESULT BeginInterlock() override { return Inside(kStep); }
  HRESULT EndInterlock() override { return Inside(kStep); }
  HRESULT BeginAction(BSTR) override { return Inside(kStep); }
  HRESULT SetActionOperand2(BSTR) override { return Inside(kStep); }
  HRESULT EndAction() override { return Inside(kStep); }
  HRESULT EndCallAction() override { return Inside(kStep); }
  HRESULT AddToken(BSTR) override { return Call(); }
  HRESULT AddTokenFirst(BSTR) override { return Call(); }
  HRESULT AppendToFirstToken(BSTR) override { return Call(); }
  HRESULT AddTokenFirstRaw(BSTR) override { return Call(); }
  HRESULT AddTokenLast(BSTR) override { return Call(); }
  HRESULT BeginTransition() override { return Open(kTransition); }
  HRESULT SetTransitionDeleted() override { return Inside(kTransition); }
  HRESULT SetTransitionName(BSTR) override { return Inside(kTransition); }
  HRESULT SetTransitionNumber(BSTR) override { return Inside(kTransition); }
  HRESULT BeginFrom() override { return Inside(kTransition); }
  HRESULT EndFrom() override { return Inside(kTransition); }
  HRESULT BeginTo() override { return Inside(kTransition); }
  HRESULT EndTo() override { return Inside(kTransition); }
  HRESULT BeginCondition() override { return Inside(kTransition); }
  HRESULT EndCondition() override { return Inside(kTransition); }
  HRESULT EndTransition() override { return Close(kTransition); }
  HRESULT AddFromToItem(BSTR) override { return Inside(kTransition); }
  HRESULT AddConditionText(BSTR, SHORT) override { return Call(); }
  HRESULT BeginSettings() override { return Open(kSettings); }
  HRESULT SetSettingsVersion(BSTR) override { return Inside(kSettings); }
  HRESULT SetWarningLevel(BSTR) override { return Inside(kSettings); }
  HRESULT SetFBInterface(BSTR) override { return Inside(kSettings); }
  HRESULT SetDataLayout(BSTR) override { return Inside(kSettings); }
  HRESULT SetAckMode(BSTR) override { return Inside(kSettings); }
  HRESULT SetTargetMachine(BSTR) override { return Inside(kSettings); }
  HRESULT SetTargetNumber(BSTR) override { return Inside(kSettings); }
  HRESULT SetCritAvail(BSTR) override { return Inside(kSettings); }
  HRESULT SetSSkipOn(BSTR) override { return Inside(kSettings); }
  HRESULT SetAckReq(BSTR) override { return Inside(kSettings); }
  HRESULT SetSyncAvail(BSTR) override { return Inside(kSettings); }
  HRESULT SetPermILMan(BSTR) override { return Inside(kSettings); }
  HRESULT SetSWMLocked(BSTR) override { return Inside(kSettings); }
  HRESULT SetInitVarStat(BSTR) override { return Inside(kSettings); }
  HRESULT EndSettings() override { return Close(kSettings); }
  HRESULT BeginUserInterface(BSTR) override { return Open(kInterface); }
  HRESULT EndUserInterface(BSTR) override { return Close(kInterface); }
  HRESULT AddLinkListText(BSTR) override {
    if (open == 0) return Open(kLinks);
    return Inside(kLinks);
  }
  HRESULT EndLinkList() override { return Close(kLinks); }
  HRESULT Progress() override { return Call(); }
  HRESULT BeginSimpleAction() override { return Inside(kStep); }
  HRESULT SetActionText(BSTR) override { return Inside(kStep); }
  HRESULT Ignore() override { return Call(); }
  HRESULT SetSaveSwitching(BSTR) override { return Inside(kSettings); }
  HRESULT AppendUserText(BSTR) override { return Inside(kInterface); }
  HRESULT BeginCondLanguage() override { return Open(kLanguage); }
  HRESULT EndCondLanguage() override { return Close(kLanguage); }
  HRESULT SetCondLanguage(BSTR) override { return Inside(kLanguage); }
  HRESULT UnknownOption(BSTR) override { return Inside(kSettings); }
  HRESULT UnknownLanguage(BSTR) override { return Inside(kLanguage); }
};

class KopChecker : public tk::com::ComObject<ITqKopInput> {
 public:
  int depth = 0;
  bool begun = false, ended = false;
  long calls = 0;
  HRESULT Note() {
    Require(!ended, "a condition call after its end");
    ++calls;
    return S_OK;
  }
  HRESULT SetOperandAddress(BSTR, VARIANT_BOOL) override { return Note(); }
  HRESULT SetOperandPart(BSTR, VARIANT_BOOL) override { return Note(); }
  HRESULT PushOperandPart() override { return Note(); }
  HRESULT JoinOperandParts(BSTR) override { return Note(); }
  HRESULT MakeIndexedOperand() override { return Note(); }
  HRESULT StartOperandBase() override { return Note(); }
  HRESULT AppendMember() override { return Note(); }
  HRESULT AppendBlankPart() override { return Note(); }
  HRESULT SetOperandText(BSTR) override { return Note(); }
  HRESULT StoreOperand(LONG index) override {
    Require(index >= 0 && index <= 2, "an operand slot out of range");
    return Note();
  }
  HRESULT EndElement() override { return Note(); }
  HRESULT AddOperandToElement() override { return Note(); }
  HRESULT SetComparator() override { return Note(); }
  HRESULT BeginSubExpression() override {
    Require(begun, "a sub-expression outside an expression");
    Require(++depth <= tk::srcparse::kMaxConditionDepth + 1, "a sub-expression nested too deeply");
    return Note();
  }
  HRESULT EndSubExpression() override {
    Require(depth-- > 0, "a sub-expression closed that was not open");
    return Note();
  }
  HRESULT Reset() override { return Note(); }
  HRESULT BeginExpression() override {
    Require(!begun, "a second expression");
    begun = true;
    return Note();
  }
  HRESULT SetOperator(BSTR) override { return Note(); }
  HRESULT EndExpression() override {
    Require(depth == 0, "the expression ends inside a sub-expression");
    Note();
    ended = true;
    return begun ? S_OK : S_FALSE;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    auto checker = tk::com::MakeComObject<Checker>();
    tk::srcparse::SourceReader reader;
    const HRESULT hr = reader.Run(bytes, checker.Get());
    Require(hr == S_OK || hr == S_FALSE, "the reader answers S_OK or S_FALSE");
    Require((hr == S_OK) == checker->ended, "S_OK exactly when the block was ended");
    if (hr == S_FALSE && !checker->refused) {
      Require(reader.ErrorLine() >= 1, "a faulty text names its line");
      Require(reader.ErrorText().rfind("line " + std::to_string(reader.ErrorLine()) + ", column ", 0) == 0,
              "a faulty text says line and column");
    }
    Require(reader.Line() == 0 && reader.Column() == 0, "no position outside a parse");
  }
  {
    auto checker = tk::com::MakeComObject<KopChecker>();
    LONG value = -1;
    std::string error;
    const HRESULT hr = tk::srcparse::ReadCondition(bytes, checker.Get(), &value, &error);
    Require(hr == S_OK || hr == S_FALSE, "the condition reader answers S_OK or S_FALSE");
    if (hr == S_OK) {
      Require(checker->ended, "a read condition ends its expression");
    } else {
      Require(checker->calls == 0, "a refused condition makes no call");
      Require(error.rfind("column ", 0) == 0, "a refused condition names its column");
    }
  }
  return 0;
}
