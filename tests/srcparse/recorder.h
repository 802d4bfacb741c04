// Callback objects that write down every call the parser makes, as
// "Method(argument)" lines, and can stop the parse at a chosen call.
#pragma once

#include <string>
#include <vector>

#include "host/srcparse/srcparse.h"

namespace srcparse_test {

// Writes each callback of a parse or of a condition text down as one line in `calls`, so a test
// can compare a whole run with a list of strings. The macros generate the plain methods of the
// first recorder; these and the hand-written ones pass through Note, which stores the line and
// then picks the answer. The second recorder does the same for condition expressions, with short
// words in place of method names. A test sets the answering fields before the run and reads the
// vectors after it.
class CAsciiRecorder : public tk::com::ComObject<ITqAsciiInput> {
 public:
  std::vector<std::string> calls;
  // The call (by its line) that answers `stopWith`.
  std::string stopAt;
  // With stopAt left empty this answer is never given, because every recorded line holds at least
  // a name and parentheses.
  HRESULT stopWith = S_FALSE;
  // Asked for its position at every step name.
  ITqSourceParser* parser = nullptr;
  // Filled only while `parser` is set, one entry per step name in the form line:column percent,
  // such as "3:1 38%".
  std::vector<std::string> positions;

// #name turns the method's name into a literal that joins the one beside it, so EndBlock is
// recorded as "EndBlock()".
#define TK_REC0(name)                 \
  HRESULT name() override { return Note(#name "()"); }
// The text is kept as UTF-8, whatever code page the source had. An empty text gives the same line
// as a method without argument, as with "BeginUserInterface()".
#define TK_REC1(name)                                                                  \
  HRESULT name(BSTR text) override { return Note(#name "(" + tk::com::BstrToUtf8(text) + ")"); }
// The flag is written as a number, so a VARIANT_TRUE shows as -1, as in "BeginStep(-1)".
#define TK_RECF(name)                                                                  \
  HRESULT name(SHORT flag) override { return Note(#name "(" + std::to_string(flag) + ")"); }
  TK_REC0(EndBlock)
  TK_REC0(Abort)
  TK_REC0(CreateJumps)
  TK_REC1(SetBlockComment)
  TK_REC1(SetBlockNumber)
  TK_REC1(SetBlockName)
  TK_REC0(BeginPermCondition)
  TK_RECF(EndPermCondition)
  TK_REC1(SetPermConditionOperand)
  TK_REC1(SetPermConditionTarget)
  TK_REC0(BeginPermCall)
  TK_RECF(EndPermCall)
  TK_RECF(BeginStep)
  TK_REC0(SetDeleted)
  HRESULT SetStepName(BSTR text) override {
    // Asks the parser from inside its own callback, so the entry tells where the parse stands at
    // this very call. GetPosition takes the column first, while the entry puts the line first.
    if (parser) {
      LONG column = 0, line = 0, percent = -1;
      parser->GetPosition(&column, &line);
      parser->GetProgress(&percent);
      positions.push_back(std::to_string(line) + ":" + std::to_string(column) + " " + std::to_string(percent) + "%");
    }
    return Note("SetStepName(" + tk::com::BstrToUtf8(text) + ")");
  }
  TK_REC1(SetStepNumber)
  TK_REC1(SetStepComment)
  TK_REC0(EndStep)
  TK_REC0(BeginSupervision)
  TK_REC0(EndSupervision)
  TK_REC0(BeginInterlock)
  TK_REC0(EndInterlock)
  TK_REC1(BeginAction)
  TK_REC1(SetActionOperand2)
  TK_REC0(EndAction)
  TK_REC0(EndCallAction)
  TK_REC1(AddToken)
  TK_REC1(AddTokenFirst)
  TK_REC1(AppendToFirstToken)
  TK_REC1(AddTokenFirstRaw)
  TK_REC1(AddTokenLast)
  TK_REC0(BeginTransition)
  TK_REC0(SetTransitionDeleted)
  TK_REC1(SetTransitionName)
  TK_REC1(SetTransitionNumber)
  TK_REC0(BeginFrom)
  TK_REC0(EndFrom)
  TK_REC0(BeginTo)
  TK_REC0(EndTo)
  TK_REC0(BeginCondition)
  TK_REC0(EndCondition)
  TK_REC0(EndTransition)
  TK_REC1(AddFromToItem)
  HRESULT AddConditionText(BSTR text, SHORT quoted) override {
    // The flag is folded into the name: a quoted text is recorded as "AddQuotedText(odd name)",
    // and a stopAt meant for it has to use that spelling.
    return Note(std::string(quoted ? "AddQuotedText(" : "AddConditionText(") + tk::com::BstrToUtf8(text) + ")");
  }
  TK_REC0(BeginSettings)
  TK_REC1(SetSettingsVersion)
  TK_REC1(SetWarningLevel)
  TK_REC1(SetFBInterface)
  TK_REC1(SetDataLayout)
  TK_REC1(SetAckMode)
  TK_REC1(SetTargetMachine)
  TK_REC1(SetTargetNumber)
  TK_REC1(SetCritAvail)
  TK_REC1(SetSSkipOn)
  TK_REC1(SetAckReq)
  TK_REC1(SetSyncAvail)
  TK_REC1(SetPermILMan)
  TK_REC1(SetSWMLocked)
  TK_REC1(SetInitVarStat)
  TK_REC0(EndSettings)
  TK_REC1(BeginUserInterface)
  TK_REC1(EndUserInterface)
  TK_REC1(AddLinkListText)
  TK_REC0(EndLinkList)
  TK_REC0(Progress)
  TK_REC0(BeginSimpleAction)
  TK_REC1(SetActionText)
  TK_REC0(Ignore)
  TK_REC1(SetSaveSwitching)
  TK_REC1(AppendUserText)
  TK_REC0(BeginCondLanguage)
  TK_REC0(EndCondLanguage)
  TK_REC1(SetCondLanguage)
  TK_REC1(UnknownOption)
  TK_REC1(UnknownLanguage)
#undef TK_REC0
#undef TK_REC1
#undef TK_RECF

 private:
  HRESULT Note(std::string call) {
    // Stored before the comparison, so a refused call is still the last line of `calls`. The whole
    // line has to match: "SetStepName(S1)" stops at S1 and lets other steps pass.
    calls.push_back(call);
    return call == stopAt ? stopWith : S_OK;
  }
};

class CKopRecorder : public tk::com::ComObject<ITqKopInput> {
 public:
  std::vector<std::string> calls;
  // The answer of EndExpression alone; the other methods answer S_OK.
  HRESULT endResult = S_OK;

  HRESULT SetOperandAddress(BSTR text, VARIANT_BOOL set) override {
    return Note("address " + tk::com::BstrToUtf8(text) + (set ? " set" : ""));
  }
  HRESULT SetOperandPart(BSTR text, VARIANT_BOOL set) override {
    return Note("part " + tk::com::BstrToUtf8(text) + (set ? " set" : ""));
  }
  HRESULT PushOperandPart() override { return Note("push"); }
  HRESULT JoinOperandParts(BSTR text) override { return Note("join " + tk::com::BstrToUtf8(text)); }
  HRESULT MakeIndexedOperand() override { return Note("indexed"); }
  HRESULT StartOperandBase() override { return Note("base"); }
  HRESULT AppendMember() override { return Note("member"); }
  HRESULT AppendBlankPart() override { return Note("blank"); }
  HRESULT SetOperandText(BSTR text) override { return Note("operand " + tk::com::BstrToUtf8(text)); }
  HRESULT StoreOperand(LONG index) override { return Note("store " + std::to_string(index)); }
  HRESULT EndElement() override { return Note("element"); }
  HRESULT AddOperandToElement() override { return Note("text"); }
  HRESULT SetComparator() override { return Note("compare"); }
  HRESULT BeginSubExpression() override { return Note("("); }
  HRESULT EndSubExpression() override { return Note(")"); }
  HRESULT Reset() override { return Note("reset"); }
  HRESULT BeginExpression() override { return Note("begin"); }
  HRESULT SetOperator(BSTR word) override { return Note(tk::com::BstrToUtf8(word)); }
  HRESULT EndExpression() override {
    // Note's own answer is dropped here, so "end" is recorded even when endResult is a failure.
    Note("end");
    return endResult;
  }

 private:
  HRESULT Note(std::string call) {
    calls.push_back(std::move(call));
    return S_OK;
  }
};

}  // namespace srcparse_test
