// The compiler library's message numbers and the location kinds of its
// messages (the first of the four values of a message record). One table for
// the whole library: every number the library files in its message lists or
// answers from an export is here, and the editor's message files give each
// its text. The location kinds (kAt...) and the details of kInternal
// (kDetail...) are no message numbers.
#pragma once

#include <cstdint>

#include "compiler/tkcomp.h"

namespace tk::comp::msg {

// ---- location kinds ----------------------------------------------------------
constexpr int32_t kAtLibrary = 0;               // no place in the chart (detail: internal code)
constexpr int32_t kAtPermanentBefore = 90;      // a permanent operation before the sequencer
constexpr int32_t kAtChart = 100;               // the chart as a whole
constexpr int32_t kAtPermanentAfter = 110;      // a permanent operation after the sequencer
constexpr int32_t kAtInterface = 120;           // an item of the block interface
constexpr int32_t kAtStep = 200;
constexpr int32_t kAtTransition = 300;
constexpr int32_t kAtTransitionCondition = 500;
constexpr int32_t kAtSupervision = 600;
constexpr int32_t kAtInterlock = 700;

// ---- instances and exports ---------------------------------------------------------
constexpr int32_t kNoInstance = GC_E_NO_INSTANCE;  // no free instance, or the instance cannot be opened
constexpr int32_t kHostOpen = GC_E_HOST;           // no container, or the host session cannot be opened
constexpr int32_t kSymbolCache = 53;               // the program session's symbols cannot be saved

// ---- chart, limits and registration -------------------------------------------
constexpr int32_t kNoChart = 5;                 // the chart record or its root node is missing
constexpr int32_t kOutOfMemory = 6;
constexpr int32_t kNoBlock = 7;  // the chart record names no block
constexpr int32_t kUnknownNodeKind = 10;
constexpr int32_t kInternal = 49;               // host or internal failure; the detail says which
constexpr int32_t kTooManySequences = 100;     // more than 90 in the sequence relation analysis
constexpr int32_t kTooManySteps = 101;          // or the step table is full
constexpr int32_t kTooManyTransitions = 102;    // or the transition table is full
constexpr int32_t kTooManyChainsOrSimBranches = 103;
constexpr int32_t kTooManyAltBranchesOrJumps = 104;  // also jump destinations and chain ends
constexpr int32_t kTooManyInitialSteps = 105;   // or more initial steps than parallel branches
// More than 250 permanent operations on one side, or more than 999 networks.
constexpr int32_t kTooManyPermanent = 117;
// Not allowed in this block or in this form (also: a bad argument).
constexpr int32_t kNotAllowed = 120;
constexpr int32_t kPermanentInVersion2 = kNotAllowed;
constexpr int32_t kNoTransition = 151;          // warning: no transition besides the fixed head
constexpr int32_t kNoInitialStep = 152;         // warning
constexpr int32_t kNumberUsed = 201;            // step or transition number already used
constexpr int32_t kNameUsed = 202;              // also the name of an interface item
// A topology walk of the interface builder found no node where the chart
// promises one; which of the two a walk reports depends on its direction.
constexpr int32_t kTopologyBefore = 203;
constexpr int32_t kTopologyAfter = 204;
constexpr int32_t kNumberOutOfRange = 205;      // outside 1..999
constexpr int32_t kInvalidName = 206;
constexpr int32_t kConditionFaultMark = 501;    // marked faulty by the condition editor
constexpr int32_t kNoInitialStepOpenStandard = 7631;
// The reduced step and transition records of step-state levels 265 and 266
// serve only the runtime function (target machine 235); an inline sequencer
// body is refused (location 100, the step-state level as detail).
constexpr int32_t kReducedRecordsInline = 78;

// Details of kInternal.
constexpr int32_t kDetailFrontierExceeded = 1010;  // the node walk exceeded its frontier
constexpr int32_t kDetailStepNotRegistered = 1011;
constexpr int32_t kDetailTransitionNotRegistered = 1012;
constexpr int32_t kDetailNotBuilt = 1090;       // a generating step of this build is missing

// ---- the compile driver and the block ---------------------------------------------
constexpr int32_t kPrepareFailed = 23;  // the block cannot be prepared or opened again
constexpr int32_t kStoreFailed = 24;    // the block cannot be stamped, stored or closed
constexpr int32_t kBlockTooLarge = 107;
constexpr int32_t kFirstCompileInterface = 7634;  // an interface change at the first compile
// The runtime function of target machine 235 (detail: its number): not
// found or unreadable, not a runtime function, and the kinds that do not
// fit the options.
constexpr int32_t kRuntimeMissing = 70;
constexpr int32_t kRuntimeNotRuntime = 71;
constexpr int32_t kRuntimeNotMini = 72;   // step-state level 265 or 266
constexpr int32_t kRuntimeNotMulti = 73;  // user-defined interface
constexpr int32_t kRuntimeVersion5Alarms = 74;
constexpr int32_t kRuntimeVersion5 = 75;
constexpr int32_t kRuntimeAlarms = 76;
constexpr int32_t kRuntimePlain = 77;

// ---- interface builder and declaration writer ---------------------------------------
// Step-state level 260: no records (also: the option refused).
constexpr int32_t kStepStateRefused = 32;
constexpr int32_t kDataTooLong = 108;         // warning: the instance data exceed 65535 bytes
constexpr int32_t kDeclarationTooLong = 109;  // the declaration text does not fit
constexpr int32_t kInterfaceNotStored = 110;  // the interface cannot be serialised

// ---- statements and networks ----------------------------------------------------------
constexpr int32_t kUnknownStatement = 11;  // a condition statement the criteria coder does not know
// More than 32 elements in a condition, or its criteria list too long.
constexpr int32_t kTooManyElements = 118;
// A permanent operation of another kind, or a list other than P and Q.
constexpr int32_t kBadPermanent = 119;
// No actions, no condition, no interlock or supervision where one is needed.
constexpr int32_t kMissing = 251;
constexpr int32_t kNotCodable = 422;  // the condition cannot be coded as criteria
constexpr int32_t kNilContact = 502;
constexpr int32_t kUnknownAssignment = 503;  // the mnemonic "?"
constexpr int32_t kConditionEmpty = 551;     // warning: a transition without condition
// Warning: the event asks for an interlock or supervision the step lacks.
constexpr int32_t kEventNeedsCondition = 553;
constexpr int32_t kSuffixNeedsInterlock = 554;  // warning: "C" on a step without interlock
constexpr int32_t kStatementRefused = 7658;     // the block library's assembler refuses a statement

// ---- action operators and action lines -------------------------------------------------
constexpr int32_t kQualifierRefused = 401;  // N, R, S or CALL with an event that is refused
constexpr int32_t kEventRequired = 402;     // ON, OFF, timer or counter operation without event
constexpr int32_t kEventNotAllowed = 403;   // D, L or TF with an event
constexpr int32_t kSuffixRefused = 404;     // "C" after an event of the second group
constexpr int32_t kUnknownOperator = 410;
constexpr int32_t kAllStepsNeedsOff = 411;  // S_ALL only with OFF
constexpr int32_t kAssignmentNeedsN = 413;
constexpr int32_t kOperandRefused = 420;  // the operand does not fit (also block, interface or actual)
constexpr int32_t kNotAStep = 421;
constexpr int32_t kSurplusText = 423;  // text after the expression, or a surplus operand
constexpr int32_t kOperandMissing = 424;
constexpr int32_t kNotBoolean = 425;  // not Boolean, or not writable
constexpr int32_t kNoTimeValue = 426;
constexpr int32_t kTypeMismatch = 427;
constexpr int32_t kSurplusParameter = 428;  // an instance for a function, or an actual too many
constexpr int32_t kNoTimer = 430;
constexpr int32_t kNoTimerValue = 431;
constexpr int32_t kNoCounter = 435;
constexpr int32_t kNoCounterValue = 436;

// ---- assignments ---------------------------------------------------------------------
constexpr int32_t kDestinationRefused = 440;  // the destination may not be written
constexpr int32_t kUnknownFunction = 441;
constexpr int32_t kUnknownArithmetic = 442;  // unknown arithmetic operator
constexpr int32_t kResultType = 444;         // the destination does not take the result's type
constexpr int32_t kFunctionType = 445;       // no row of the function takes the operand's type
constexpr int32_t kOperatorTypes = 446;      // no row of the operator takes the operands' types
constexpr int32_t kNothingToDo = 449;        // no assignment, no operation in the line
constexpr int32_t kSameType = 7642;          // a type that cannot be assigned to itself

// ---- condition operands ------------------------------------------------------------------
constexpr int32_t kNotAContact = 525;
constexpr int32_t kComparatorInt = 526;  // the operand does not fit an I comparison
constexpr int32_t kComparatorDint = 527;
constexpr int32_t kComparatorReal = 528;
constexpr int32_t kNotComparable = 529;
constexpr int32_t kComparatorFamily = 530;  // a comparator of no family
constexpr int32_t kNoComparator = 531;

// ---- block calls ------------------------------------------------------------------------
// The called SFC is not in the project (also: a call the assembler refuses).
constexpr int32_t kNoSystemFunction = 106;
constexpr int32_t kNoSystemBlock = 111;       // SFB
constexpr int32_t kNoFunction = 112;          // FC
constexpr int32_t kNoFunctionBlock = 113;     // FB
constexpr int32_t kInstanceMissing = 114;     // no instance, or no instance data block of that number
constexpr int32_t kInstanceOtherBlock = 115;  // the instance belongs to another block
constexpr int32_t kInstanceStale = 116;       // the instance data block is older than the interface

// ---- interface link ------------------------------------------------------------
constexpr int32_t kSwitchModes = 60;            // the switch's modes do not fit the interface
constexpr int32_t kDisplayModes = 61;
constexpr int32_t kUnresolved = 62;
constexpr int32_t kCreateFailed = kMissing;     // an interface item cannot be created
constexpr int32_t kStructEnd = kNothingToDo;    // END_STRUCT at the outer level
constexpr int32_t kEditorError = 559;           // an entry of the interface editor's error list
constexpr int32_t kTextLeftOver = 7655;         // text after an item of a declaration
constexpr int32_t kAskDeleteOperand = 7639;     // the question text sent to the editor window
// Why an instance cannot be opened (the open result's reason).
constexpr int32_t kOpenNoEditor = 1200;  // no interface editor, or its event sink cannot be made
constexpr int32_t kOpenNoInterface = 1201;
constexpr int32_t kOpenNoSection = 1202;
constexpr int32_t kOpenNoChild = 1203;
constexpr int32_t kOpenUnreadable = 1208;
// Details of kInternal from the interface editor's collections.
constexpr int32_t kDetailNoParent = 1207;
constexpr int32_t kDetailUnreadable = 1208;
constexpr int32_t kDetailNoCollection = 1209;

// ---- alarm message classes and the block's text library --------------------------
constexpr int32_t kInterlockClass = 12;         // the interlock class cannot be registered
constexpr int32_t kSupervisionClass = 13;       // the supervision class cannot be registered
constexpr int32_t kAlarmObjectSet = kInstanceMissing;  // the instance data block cannot be entered
constexpr int32_t kTextLibraryFailed = 7632;    // the text library cannot be created or filled
constexpr int32_t kTextLibraryMissing = 7633;   // warning: the text library cannot be found

// ---- standard library copy of a called block (gc_copy_called_block) -----------------
constexpr int32_t kLibraryPathMissing = GC_LIB_NO_PATH;
constexpr int32_t kLibraryMissing = GC_LIB_NO_LIBRARY;
constexpr int32_t kLibraryProgramMissing = GC_LIB_NO_PROGRAM;
constexpr int32_t kLibraryBlockMissing = GC_LIB_NO_BLOCK;
constexpr int32_t kLibraryNameTaken = GC_LIB_NAME_TAKEN;
constexpr int32_t kLibraryCopyFailed = GC_LIB_COPY_FAILED;

}  // namespace tk::comp::msg
