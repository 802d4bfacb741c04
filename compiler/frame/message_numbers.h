// The compiler library's message numbers and the location kinds of its
// messages (the first of the four values of a message record). One table for
// the whole library: the editor turns the numbers into texts.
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

// ---- chart, limits and registration -------------------------------------------
constexpr int32_t kNoChart = 5;                 // the chart record or its root node is missing
constexpr int32_t kOutOfMemory = 6;
constexpr int32_t kUnknownNodeKind = 10;
constexpr int32_t kInternal = 49;               // host or internal failure; the detail says which
constexpr int32_t kTooManySequences = 100;     // more than 90 in the sequence relation analysis
constexpr int32_t kTooManySteps = 101;          // or the step table is full
constexpr int32_t kTooManyTransitions = 102;    // or the transition table is full
constexpr int32_t kTooManyChainsOrSimBranches = 103;
constexpr int32_t kTooManyAltBranchesOrJumps = 104;  // also jump destinations and chain ends
constexpr int32_t kTooManyInitialSteps = 105;   // or more initial steps than parallel branches
constexpr int32_t kTooManyPermanent = 117;      // more than 250 permanent operations on one side
constexpr int32_t kPermanentInVersion2 = 120;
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

// ---- interface link ------------------------------------------------------------
constexpr int32_t kSwitchModes = 60;            // the switch's modes do not fit the interface
constexpr int32_t kDisplayModes = 61;
constexpr int32_t kUnresolved = 62;
constexpr int32_t kCreateFailed = 251;
constexpr int32_t kStructEnd = 449;             // END_STRUCT at the outer level
constexpr int32_t kEditorError = 559;           // an entry of the interface editor's error list
constexpr int32_t kTextLeftOver = 7655;         // text after an item of a declaration
constexpr int32_t kAskDeleteOperand = 7639;     // the question text sent to the editor window
// Details of kInternal from the interface editor's collections.
constexpr int32_t kDetailNoParent = 1207;
constexpr int32_t kDetailUnreadable = 1208;
constexpr int32_t kDetailNoCollection = 1209;

// ---- alarm message classes and the block's text library --------------------------
constexpr int32_t kInterlockClass = 12;         // the interlock class cannot be registered
constexpr int32_t kSupervisionClass = 13;       // the supervision class cannot be registered
constexpr int32_t kAlarmObjectSet = 114;        // the instance data block cannot be entered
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
