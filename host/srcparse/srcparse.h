// The block source parser: an in-process COM server that reads a block
// source text (Windows-1252, the text the editor's writer produces) and
// reports what it finds by calling the editor's callback objects, and that
// parses condition texts into expression callbacks. Shared by the server
// library and the editor's model (which serves the two callback interfaces).
//
// Methods are listed in the order of their interface's method table
// (position 1 is the first method after IUnknown).
#pragma once

#include "platform/com/com.h"

// ---- the callbacks of a block import ---------------------------------------
//
// Every method returns S_OK unless its description says otherwise; a text is
// a BSTR the callee reads (the caller frees it). A result other than S_OK
// stops the parse: the callee has reported the problem itself.
struct ITqAsciiInput : IUnknown {
  TK_COM_INTERFACE(ITqAsciiInput, IUnknown, "{4938AF0D-473C-449E-A28E-664F7F645A83}")
  virtual HRESULT EndBlock() = 0;                                   // 1
  virtual HRESULT Abort() = 0;                                      // 2
  virtual HRESULT CreateJumps() = 0;                                // 3
  virtual HRESULT SetBlockComment(BSTR text) = 0;                   // 4
  virtual HRESULT SetBlockNumber(BSTR text) = 0;                    // 5
  virtual HRESULT SetBlockName(BSTR text) = 0;                      // 6
  virtual HRESULT BeginPermCondition() = 0;                         // 7
  virtual HRESULT EndPermCondition(SHORT atBegin) = 0;              // 8
  virtual HRESULT SetPermConditionOperand(BSTR text) = 0;           // 9
  virtual HRESULT SetPermConditionTarget(BSTR text) = 0;            // 10
  virtual HRESULT BeginPermCall() = 0;                              // 11
  virtual HRESULT EndPermCall(SHORT atBegin) = 0;                   // 12
  virtual HRESULT BeginStep(SHORT initial) = 0;                     // 13
  virtual HRESULT SetDeleted() = 0;                                 // 14
  virtual HRESULT SetStepName(BSTR text) = 0;                       // 15
  virtual HRESULT SetStepNumber(BSTR text) = 0;                     // 16
  virtual HRESULT SetStepComment(BSTR text) = 0;                    // 17
  virtual HRESULT EndStep() = 0;                                    // 18
  virtual HRESULT BeginSupervision() = 0;                           // 19
  virtual HRESULT EndSupervision() = 0;                             // 20
  virtual HRESULT BeginInterlock() = 0;                             // 21
  virtual HRESULT EndInterlock() = 0;                               // 22
  virtual HRESULT BeginAction(BSTR firstOperand) = 0;               // 23
  virtual HRESULT SetActionOperand2(BSTR text) = 0;                 // 24
  virtual HRESULT EndAction() = 0;                                  // 25
  virtual HRESULT EndCallAction() = 0;                              // 26
  virtual HRESULT AddToken(BSTR text) = 0;                          // 27
  virtual HRESULT AddTokenFirst(BSTR text) = 0;                     // 28
  virtual HRESULT AppendToFirstToken(BSTR text) = 0;                // 29
  virtual HRESULT AddTokenFirstRaw(BSTR text) = 0;                  // 30
  virtual HRESULT AddTokenLast(BSTR text) = 0;                      // 31
  virtual HRESULT BeginTransition() = 0;                            // 32
  virtual HRESULT SetTransitionDeleted() = 0;                       // 33, the same as 14
  virtual HRESULT SetTransitionName(BSTR text) = 0;                 // 34
  virtual HRESULT SetTransitionNumber(BSTR text) = 0;               // 35
  virtual HRESULT BeginFrom() = 0;                                  // 36
  virtual HRESULT EndFrom() = 0;                                    // 37
  virtual HRESULT BeginTo() = 0;                                    // 38
  virtual HRESULT EndTo() = 0;                                      // 39
  virtual HRESULT BeginCondition() = 0;                             // 40
  virtual HRESULT EndCondition() = 0;                               // 41
  virtual HRESULT EndTransition() = 0;                              // 42
  virtual HRESULT AddFromToItem(BSTR text) = 0;                     // 43
  virtual HRESULT AddConditionText(BSTR text, SHORT quoted) = 0;    // 44
  virtual HRESULT BeginSettings() = 0;                              // 45
  virtual HRESULT SetSettingsVersion(BSTR text) = 0;                // 46
  virtual HRESULT SetWarningLevel(BSTR text) = 0;                   // 47
  virtual HRESULT SetFBInterface(BSTR text) = 0;                    // 48
  virtual HRESULT SetDataLayout(BSTR text) = 0;                     // 49
  virtual HRESULT SetAckMode(BSTR text) = 0;                        // 50
  virtual HRESULT SetTargetMachine(BSTR text) = 0;                  // 51
  virtual HRESULT SetTargetNumber(BSTR text) = 0;                   // 52
  virtual HRESULT SetCritAvail(BSTR text) = 0;                      // 53
  virtual HRESULT SetSSkipOn(BSTR text) = 0;                        // 54
  virtual HRESULT SetAckReq(BSTR text) = 0;                         // 55
  virtual HRESULT SetSyncAvail(BSTR text) = 0;                      // 56
  virtual HRESULT SetPermILMan(BSTR text) = 0;                      // 57
  virtual HRESULT SetSWMLocked(BSTR text) = 0;                      // 58
  virtual HRESULT SetInitVarStat(BSTR text) = 0;                    // 59
  virtual HRESULT EndSettings() = 0;                                // 60
  virtual HRESULT BeginUserInterface(BSTR text) = 0;                // 61
  virtual HRESULT EndUserInterface(BSTR text) = 0;                  // 62
  virtual HRESULT AddLinkListText(BSTR text) = 0;                   // 63
  virtual HRESULT EndLinkList() = 0;                                // 64
  virtual HRESULT Progress() = 0;                                   // 65
  virtual HRESULT BeginSimpleAction() = 0;                          // 66
  virtual HRESULT SetActionText(BSTR text) = 0;                     // 67
  virtual HRESULT Ignore() = 0;                                     // 68
  virtual HRESULT SetSaveSwitching(BSTR text) = 0;                  // 69
  virtual HRESULT AppendUserText(BSTR text) = 0;                    // 70
  virtual HRESULT BeginCondLanguage() = 0;                          // 71
  virtual HRESULT EndCondLanguage() = 0;                            // 72
  virtual HRESULT SetCondLanguage(BSTR text) = 0;                   // 73
  virtual HRESULT UnknownOption(BSTR text) = 0;                     // 74
  virtual HRESULT UnknownLanguage(BSTR text) = 0;                   // 75
};

// ---- the callbacks of a condition text -------------------------------------
//
// Every method returns S_OK except EndExpression (S_FALSE without a tree).
struct ITqKopInput : IUnknown {
  TK_COM_INTERFACE(ITqKopInput, IUnknown, "{29C5E1F7-7A1D-481C-9BEA-CFC09B2CC3C9}")
  virtual HRESULT SetOperandAddress(BSTR text, VARIANT_BOOL set) = 0;  // 1
  virtual HRESULT SetOperandPart(BSTR text, VARIANT_BOOL set) = 0;     // 2
  virtual HRESULT PushOperandPart() = 0;                               // 3
  virtual HRESULT JoinOperandParts(BSTR text) = 0;                     // 4
  virtual HRESULT MakeIndexedOperand() = 0;                            // 5
  virtual HRESULT StartOperandBase() = 0;                              // 6
  virtual HRESULT AppendMember() = 0;                                  // 7
  virtual HRESULT AppendBlankPart() = 0;                               // 8
  virtual HRESULT SetOperandText(BSTR text) = 0;                       // 9
  virtual HRESULT StoreOperand(LONG index) = 0;                        // 10
  virtual HRESULT EndElement() = 0;                                    // 11
  virtual HRESULT AddOperandToElement() = 0;                           // 12
  virtual HRESULT SetComparator() = 0;                                 // 13
  virtual HRESULT BeginSubExpression() = 0;                            // 14
  virtual HRESULT EndSubExpression() = 0;                              // 15
  virtual HRESULT Reset() = 0;                                         // 16
  virtual HRESULT BeginExpression() = 0;                               // 17
  virtual HRESULT SetOperator(BSTR word) = 0;                          // 18
  virtual HRESULT EndExpression() = 0;                                 // 19
};

// ---- the parser ------------------------------------------------------------

struct ITqSourceParser : IUnknown {
  TK_COM_INTERFACE(ITqSourceParser, IUnknown, "{BE6FA6F7-6073-48B8-BBA8-F3096F054E85}")
  // 1: parses the file and drives the callbacks. S_OK after EndBlock
  // answered S_OK; S_FALSE (1) when the text is faulty or a callback
  // answered anything but S_OK (errorText and line say where: the text
  // names line and column); a failure code when the parser itself cannot go
  // on (the file cannot be read, out of memory, a callback failed). The
  // callee frees errorText.
  virtual HRESULT Parse(BSTR fileName, ITqAsciiInput* callback, BSTR* errorText, LONG* line) = 0;
  // 2: how far the running parse is, 0 to 100.
  virtual HRESULT GetProgress(LONG* percent) = 0;
  // 3: parses the expression of a condition text (after its last ":=")
  // and drives the callbacks; value receives EndExpression's result. S_OK
  // when the text was read, S_FALSE when it is faulty.
  virtual HRESULT ParseCondition(BSTR text, ITqKopInput* callback, LONG* value) = 0;
  // 4: the place the running parse has reached: column and line (both
  // from 1; 0 and 0 outside a parse).
  virtual HRESULT GetPosition(LONG* column, LONG* line) = 0;
};

// {49CC5433-29F7-4CAD-B789-F8A525B58935}
inline constexpr CLSID CLSID_TqSourceParser = tk::com::MakeGuid("{49CC5433-29F7-4CAD-B789-F8A525B58935}");
inline constexpr const char* kTqSourceParserProgId = "srcparse.TqSourceParser.1";
inline constexpr const char* kTqSourceParserIndependentProgId = "srcparse.TqSourceParser";
