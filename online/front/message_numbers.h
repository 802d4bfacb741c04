// The message numbers of the chart model and its compiler front, in one
// table. A message number is what a check answers, what the message lists
// file and what CTqError reports; the texts come from the language
// resources. Codes that the compiler library defines itself (GC_E_...) stay
// in compiler/tkcomp.h.
#pragma once

#include <cstdint>

enum TqMessage : int32_t {
  // Call check: the instance data block of a called function block is
  // missing, belongs to another block, or does not fit its interface.
  kMsgInstanceDbMissing = 114,
  kMsgInstanceDbWrongBlock = 115,
  kMsgInstanceDbNotFitting = 116,

  // Step and transition symbol tables: the number is held already, the
  // name is held already, the number is out of range, the name is not valid.
  kMsgNumberUsed = 201,
  kMsgNameUsed = 202,
  kMsgNumberInvalid = 205,
  kMsgNameInvalid = 206,

  // The front has no session, or knows no description of the operand.
  kMsgNoOperandDesc = 420,

  // Taking over imported nodes: a step (transition) of the chain that the
  // import did not create.
  kMsgStepNotImported = 7101,
  kMsgTransitionNotImported = 7102,
  // Linking a transition: no FROM step; a second predecessor (successor)
  // of a step that is not a transition.
  kMsgNoSourceStep = 7109,
  kMsgSecondPredecessor = 7113,
  kMsgSecondSuccessor = 7114,
  // The branch structure does not fit: branch nodes that do not match, or
  // columns that cannot be put in order.
  kMsgBranchMismatch = 7115,

  // Cancelled by the user (Escape during a check or an import).
  kMsgCancelled = 7602,
  // A paste or drop would bring the block past 250 steps or transitions,
  // or the document is read-only or online.
  kMsgPasteLimit = 7629,
  // A call does not match its block's interface; the call and its
  // parameters are marked, and the message is filed only once.
  kMsgInterfaceMismatch = 7648,
};
