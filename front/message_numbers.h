// The editor's message numbers (module "TKR"), in one table: what the chart
// model, the compiler front, the recompiler, the online layer and the
// application report as CTqError, file in a message list or ask as a
// question. The texts come from the host's message files (tkmsg<letter>.xml).
// Codes that the compiler library defines itself (GC_E_... and the numbers
// of its messages) stay in compiler/tkcomp.h and
// compiler/frame/message_numbers.h.
#pragma once

#include <cstdint>

enum TqMessage : int32_t {
  // ---- resources and the compile session ----------------------------------------
  kMsgOutOfMemory = 6,
  kMsgNoBlockLink = 8,
  kMsgNoCompilerSettings = 9,  // or a setting the compiler library refuses
  // A condition element that cannot be turned into statements (shown number:
  // the element's code).
  kMsgElementNotConvertible = 11,
  // A compiler setting the compiler library refuses.
  kMsgWarningLevelRefused = 30,
  kMsgFbInterfaceRefused = 31,
  kMsgSsbLevelRefused = 32,
  kMsgCritAvailRefused = 33,
  kMsgStepSkipRefused = 34,
  kMsgAckRequiredRefused = 35,
  kMsgConditionEditorRefused = 36,
  kMsgTargetMachineRefused = 37,
  kMsgMessageUseRefused = 38,
  kMsgMnemonicUnknown = 51,  // a mnemonic set other than 'S' and 'I'
  kMsgCompilerRelease = 52,  // the compiler library is of another release
  // A permanent operation of another kind, or a list other than P and Q; a
  // permanent operation that is missing.
  kMsgPermanentKind = 119,
  kMsgPermanentMissing = 251,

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

  // ---- the application, the document and the host project ----------------------------
  kMsgNoMessageList = 1000,  // the compile message list cannot be made
  kMsgCompilerLibraryStart = 1003,
  kMsgObjectNotFound = 1043,
  kMsgOwnNumberUnreadable = 1045,  // the FB number of a block the link created
  kMsgAmbiguousObjects = 1047,
  kMsgNoSymbolTable = 1048,
  kMsgSeveralSymbolTables = 1049,
  kMsgStampsDiffer = 1059,
  kMsgNoRecompile = 1060,  // the block may not be recompiled
  kMsgFBMissing = 1069,
  kMsgStampUnreadable = 1071,
  kMsgNoElementRecord = 1075,  // a condition element without its record
  kMsgHostRegistration = 1076,
  kMsgNoObjectSet = 1077,
  kMsgNotApplicable = 1087,    // the verb does not apply to the object (insertion: the verb)
  kMsgLocationMissing = 1088,  // the step or transition of a location is not there
  kMsgBadEditOption = 1089,
  kMsgOverwriteFB = 1095,   // question: the source's FB exists (insertion: the FB)
  kMsgSaveModified = 1096,  // question: save the changes (insertion: the block)
  kMsgNoAccess = 1105,      // the host's access rights refuse the object
  kMsgSourceNotWritten = 7402,
  kMsgInvalidStepRange = 7610,
  kMsgInvalidZoom = 7617,
  kMsgCompareNotStarted = 7619,
  kMsgInterfaceServer = 7620,   // the block-interface editor cannot be created
  kMsgReleaseTooHigh = 7622,    // the block was compiled by a later release
  kMsgInterfaceEntries = 7634,  // an interface change at the first compile
  kMsgNumbersToRepair = 7635,   // question: step numbers to repair before saving
  kMsgTargetUnreadable = 7637,
  kMsgWriteProtectedCompile = 7638,
  kMsgBadDeferred = 7649,       // "make" with an invalid deferred argument
  kMsgNumberUnreadable = 7656,  // question: the FB number cannot be read
  kMsgNotOpened = 7657,         // the block did not open (also: its interface is cut short)
  kMsgSettingIgnored = 7690,    // a setting was ignored (insertions: where, why)

  // ---- the recompiler ---------------------------------------------------------------
  kMsgRecoAlarmClasses = 54,
  kMsgRecoInterfaceStamps = 1031,
  kMsgRecoBinaryInterface = 1033,
  kMsgRecoInterfaceText = 1034,
  kMsgRecoInitialSteps = 1035,
  kMsgRecoSettings = 1036,
  kMsgRecoNames = 1037,
  kMsgRecoBlockComment = 1038,
  kMsgRecoStepComments = 1039,
  kMsgRecoActions = 1040,
  kMsgRecoNetwork = 1041,
  kMsgRecoCodeStamps = 1042,
  kMsgRecoNotCompiledChart = 1079,
  kMsgRecoOpenBlock = 1091,
  kMsgRecoDamaged = 1092,
  kMsgRecoSession = 1093,
  kMsgRecoUnresolvedUdt = 7636,  // insertion: the interface item
  kMsgRecoMissingUdt = 7641,     // insertion: the type number

  // ---- block source import -------------------------------------------------------------
  // Settings the import refuses (notes; the insertion is the word of the
  // source).
  kMsgBadWarningLevel = 7007,
  kMsgBadInterface = 7008,
  kMsgBadDataLayout = 7009,
  kMsgBadCritAvail = 7010,
  kMsgBadSSkipOn = 7011,
  kMsgBadAckReq = 7012,
  kMsgSettingCount = 7013,
  kMsgBadAckMode = 7014,
  kMsgBadTargetMachine = 7015,
  kMsgBadSaveSwitching = 7017,
  kMsgBadLanguage = 7018,
  kMsgUnknownOption = 7019,
  kMsgBadTargetNumber = 7020,
  kMsgBadSyncAvail = 7021,
  kMsgBadPermILMan = 7022,
  kMsgBadSWMLocked = 7023,
  kMsgLanguageCount = 7024,
  // Errors (7100 and above).
  kMsgStepNotImported = 7101,  // a step of the chain that the import did not create
  kMsgTransitionNotImported = 7102,
  kMsgDuplicateStepName = 7103,
  kMsgDuplicateStepNumber = 7104,
  kMsgDuplicateTransitionName = 7105,
  kMsgDuplicateTransitionNumber = 7106,
  // Linking a transition: no FROM step; a second predecessor (successor)
  // of a step that is not a transition.
  kMsgNoSourceStep = 7109,
  kMsgNoSteps = 7110,
  kMsgTooManySteps = 7111,
  kMsgTooManyTransitions = 7112,
  kMsgSecondPredecessor = 7113,
  kMsgSecondSuccessor = 7114,
  // The branch structure does not fit: branch nodes that do not match, or
  // columns that cannot be put in order.
  kMsgBranchMismatch = 7115,
  kMsgNodeWithoutChain = 7116,
  kMsgNoTransitions = 7117,
  kMsgUnknownStep = 7118,
  kMsgConditionRefused = 7200,
  kMsgCannotOpen = 7401,
  kMsgNumberRefused = 7404,
  kMsgNoHeader = 7405,
  kMsgNameRefused = 7406,
  kMsgParserFailed = 7501,
  kMsgNotInThisVersion = 7502,  // also: a user-defined interface below settings version 5000
  kMsgNetworkTooLarge = 7504,   // a condition network the statement tree cannot take
  kMsgImportWarningOverflow = 7600,
  kMsgImportErrorOverflow = 7601,

  // ---- checks, editing and searching ------------------------------------------------------
  // Cancelled by the user (Escape during a check or an import).
  kMsgCancelled = 7602,
  // Question of a change command: discard the changes of the open edit.
  kMsgDiscardChanges = 7628,
  // A paste or drop would bring the block past 250 steps or transitions,
  // or the document is read-only or online.
  kMsgPasteLimit = 7629,
  kMsgPasteFailed = 7630,    // a condition cannot be pasted
  kMsgParamsRebuilt = 7647,  // a call's parameters were rebuilt (insertion: the callee)
  // A call does not match its block's interface; the call and its
  // parameters are marked, and the message is filed only once.
  kMsgInterfaceMismatch = 7648,
  // Find and replace: nothing found, back at the start, replaced several
  // times (insertion: the count), replaced once.
  kMsgSearchNotFound = 7650,
  kMsgSearchWrapped = 7651,
  kMsgSearchReplacedMany = 7652,
  kMsgSearchReplacedOne = 7653,
};
