// Identities, enumerations and interfaces of the runtime chart components
// (the block object with its nodes and document factory, the recompiler and
// the monitor manager they call), shared by the servers and their clients.
// Every interface here derives from IUnknown; methods are in table order.
#pragma once

#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

// ---- classes --------------------------------------------------------------
inline constexpr CLSID CLSID_TqBlock = tk::com::MakeGuid("{C30A7DB2-8F8C-46A2-B59D-61A5206F7256}");
// The first string carries a version number and the second does not; both lead to CLSID_TqBlock,
// and the block's server table registers them side by side. A client that must not depend on a
// version uses kViProgIdTqBlock.
inline constexpr const char* kProgIdTqBlock = "qorblock.TqBlock.1";
inline constexpr const char* kViProgIdTqBlock = "qorblock.TqBlock";
// Nodes and the document factory have class ids of their own, but the block server's class table
// lists just CLSID_TqBlock. A client therefore gets these objects from a block and cannot create
// them through that server.
inline constexpr CLSID CLSID_TqStep = tk::com::MakeGuid("{D15E6E48-E6C1-43F6-A032-CA5DAF60218C}");
inline constexpr CLSID CLSID_TqTransition = tk::com::MakeGuid("{43934665-67A4-43BC-9EA6-34F1D4436F86}");
inline constexpr CLSID CLSID_TqBranch = tk::com::MakeGuid("{C14EBAE4-08B8-481A-96E7-7E5C78115055}");
inline constexpr CLSID CLSID_TqJump = tk::com::MakeGuid("{4C31C141-FABC-42D4-B5AF-00BA4ECF231A}");
inline constexpr CLSID CLSID_TqChainEnd = tk::com::MakeGuid("{E151F3FF-5270-43DC-B338-8976622150C8}");
inline constexpr CLSID CLSID_TqDocFactory = tk::com::MakeGuid("{3DC844CD-57A6-4E86-8DF6-A43869CA9797}");
inline constexpr CLSID CLSID_TqRecompiler = tk::com::MakeGuid("{A2633423-F9AB-4005-810D-00F9F40E444A}");
inline constexpr const char* kProgIdTqRecompiler = "qorrecomp.TqRecompiler.1";
inline constexpr const char* kViProgIdTqRecompiler = "qorrecomp.TqRecompiler";
inline constexpr CLSID CLSID_TqMonitorManager = tk::com::MakeGuid("{84D92B9A-CB62-4A20-A0B6-6659AC798ADC}");
inline constexpr const char* kProgIdTqMonitorManager = "qoronline.TqMonitorManager.1";
inline constexpr const char* kViProgIdTqMonitorManager = "qoronline.TqMonitorManager";
inline constexpr CLSID CLSID_TqDB = tk::com::MakeGuid("{3DDA4D3E-8341-4FC4-ACF3-1C52EAEC5586}");
inline constexpr const char* kProgIdTqDB = "qoronline.TqDB.1";
inline constexpr const char* kViProgIdTqDB = "qoronline.TqDB";
inline constexpr GUID LIBID_qoronlineLib = tk::com::MakeGuid("{A3572E0E-F982-4DD1-86AF-8A479F0DBA85}");
inline constexpr GUID LIBID_qorblockLib = tk::com::MakeGuid("{C7ECBEEA-3FCD-436C-A104-392A56A3147E}");
inline constexpr GUID LIBID_qorrecompLib = tk::com::MakeGuid("{B87E6CE6-10C1-4687-84A7-6BCCD1EE736F}");

// The class context the block creates its recompiler and monitor manager in.
inline constexpr DWORD kQorClassContext = 23;

// ---- enumerations ---------------------------------------------------------
enum TqElementTypes : LONG {
  // CNodeBase::UpType and DownType also return 0 when there is no neighbour, so a 0 from them does
  // not prove that a node is there.
  tqUnknown = 0,
  tqStep = 1,
  tqTransition = 2,
  // CTqBranch serves whichever branch type it is constructed with, and ITqBranch adds no methods,
  // so GetElementType is what tells an opening node from a closing one.
  tqAltBranchOpen = 3,
  tqAltBranchClose = 4,
  tqSimBranchOpen = 5,
  tqSimBranchClose = 6,
  tqJumpSource = 7,
  tqJumpDestination = 8,
  tqChainEnd = 9,
};
// Consecutive codes, not bits: a link has one of them, passed as LinkType to LinkTransitionToStep.
enum LinkTypeConstants : LONG { tqLinkNormal = 0, tqLinkByJump = 1, tqLinkEnd = 2 };
// Bits for AttributesToSet in ChangeStepAttributes. Number and long name together are 1 | 8 = 9.
// The five named bits add up to 31, while tqStepAllAttributes is 255 and also sets 32, 64 and 128,
// so test single bits and do not compare with the sum.
enum SetStepAttributeConstants : LONG {
  tqStepNumber = 1,
  tqStepName = 2,
  tqStepInitFlag = 4,
  tqStepLongName = 8,
  tqStepComment = 16,
  tqStepAllAttributes = 255,
};
enum SetTransitionAttributeConstants : LONG {
  tqTransitionNumber = 1,
  tqTransitionName = 2,
  tqTransitionAllAttributes = 255,
};
// Bits that combine: a step with an interlock and an action has 1 | 4 = 5. StepNoContents is the
// absence of bits, so it needs a comparison with 0; a test with & cannot find it.
enum StepContentsFlags : LONG { StepNoContents = 0, StepInterlock = 1, StepSupervision = 2, StepAction = 4 };
// Bits of a step's online state (not the condition model's enumeration).
enum OnlineStateConstants : LONG { StateUnknown = 0, StateActive = 1, StateFault = 2 };
// Bits again, kept in the step's sync word apart from its state word. The value 1 means
// SyncPossible here but StateActive there, so the two words must not be mixed.
enum SyncStateConstants : LONG { SyncUnknown = 0, SyncPossible = 1, SyncSelect = 2 };
enum TypedEventConstants : LONG { TEGotoStepID = 1, TEGotoTransID = 2, TEDataEvent = 4, TEErrorEvent = 8 };
// Each value is a separate bit, so one number can hold several events, such as redraw and data as
// 1 | 2 = 3. put_MonitorEvent has a single EData1/EData2 pair, however, which combined events
// would have to share.
enum MonitorEventConstants : LONG {
  MonitorEventRedraw = 1,
  MonitorEventData = 2,
  MonitorEventPosStepByID = 4,
  MonitorEventPosStepByNum = 8,
  MonitorEventPosTransByID = 16,
  MonitorEventPosTransByNum = 32,
  MonitorEventErrorReport = 64,
  MonitorEventSyncDone = 128,
};
enum MonitorActionConstants : LONG { MonitorResetOnlineState = 0 };
enum TqMonitorMode : LONG { TqStopMonitoring = 0, TqCyclic = 1 };
// Plain codes that must not be or-ed: TqModeAuto | TqModeManual gives 3, which reads as TqModeTAP.
enum TqRuntimeMode : LONG {
  TqModeUnknown = 0,
  TqModeAuto = 1,
  TqModeManual = 2,
  TqModeTAP = 3,
  TqModeTOP = 4
};
// Unlike the runtime modes these are bits: monitor and sync output together are 1 | 2 = 3, all
// three are 7, and DebugReset leaves none set.
enum TqDebugLevel : LONG { DebugReset = 0, DebugMonitor = 1, DebugSync = 2, DebugModify = 4 };
enum MonitorIdleFlags : LONG { IdleNoAction = 0, IdleAbort = 1 };

// ---- nodes ----------------------------------------------------------------
struct ITqNodeNavigator : IUnknown {
  // Nodes implement this next to their own interface, so a client walks the chart here and asks a
  // node for ITqStep, ITqTransition and so on by QueryInterface. The order of the methods is the
  // binary contract: inserting or moving one shifts the slots that built clients call.
  TK_COM_INTERFACE(ITqNodeNavigator, IUnknown, "{A48096DD-E94E-44FA-B3CB-90A3E673D4C0}")
  virtual HRESULT GetElementType(LONG* pType) = 0;
  // The nodes answer S_FALSE and a null pointer when there is no neighbour. SUCCEEDED accepts
  // S_FALSE, so check the pointer or compare with S_OK before using it. A node that is returned
  // has been AddRef'd and the caller releases it. This holds for all the Get calls that hand out a
  // navigator.
  virtual HRESULT GetLeft(ITqNodeNavigator** ppNodeNav) = 0;
  virtual HRESULT GetRight(ITqNodeNavigator** ppNodeNav) = 0;
  virtual HRESULT GetUp(ITqNodeNavigator** ppNodeNav) = 0;
  virtual HRESULT GetDown(ITqNodeNavigator** ppNodeNav) = 0;
  virtual HRESULT GetRightmost(ITqNodeNavigator** ppNodeNav) = 0;
  virtual HRESULT GetLeftmost(ITqNodeNavigator** ppNodeNav) = 0;
  virtual HRESULT GetUpmost(ITqNodeNavigator** ppNodeNav) = 0;
  virtual HRESULT GetDownmost(ITqNodeNavigator** ppNodeNav) = 0;
  // Has calls return S_OK whether or not the neighbour exists; the answer is in the VARIANT_BOOL,
  // and no reference is taken. VARIANT_TRUE is -1, so test for nonzero and not for 1.
  virtual HRESULT HasLeft(VARIANT_BOOL* bYesNo) = 0;
  virtual HRESULT HasRight(VARIANT_BOOL* bYesNo) = 0;
  virtual HRESULT HasUp(VARIANT_BOOL* bYesNo) = 0;
  virtual HRESULT HasDown(VARIANT_BOOL* bYesNo) = 0;
  // Branch nodes, jump ends and chain ends are constructed with id 0, so an id of 0 does not
  // identify one node.
  virtual HRESULT GetNodeID(LONG* nNodeID) = 0;
};

// What a step is (name, number, contents) is read-only here, because the document factory sets it
// while the chart is built. What can be written is the online part: state, sync, interlock and
// supervision.
struct ITqStep : IUnknown {
  TK_COM_INTERFACE(ITqStep, IUnknown, "{DED3C257-0C20-4CC1-A228-67888FDE3962}")
  virtual HRESULT get_StepName(BSTR* pVal) = 0;
  virtual HRESULT get_StepNumber(LONG* pVal) = 0;
  virtual HRESULT get_Comment(BSTR* pVal) = 0;
  // Strings come back as BSTRs, which by COM rules the caller frees with SysFreeString.
  virtual HRESULT get_LongName(BSTR* pVal) = 0;
  virtual HRESULT get_InitialStep(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT get_StepContentsFlags(LONG* pVal) = 0;
  virtual HRESULT get_StepStateFlags(LONG* pVal) = 0;
  // Replaces the whole flag word, while the Active, NotActive, Fault and NotFault calls below are
  // there for one aspect at a time. With active and fault both set the word is 1 | 2 = 3.
  virtual HRESULT put_StepStateFlags(LONG newVal) = 0;
  virtual HRESULT put_StepStateActive(LONG newVal) = 0;
  virtual HRESULT put_StepStateNotActive(LONG newVal) = 0;
  virtual HRESULT put_StepStateFault(LONG newVal) = 0;
  virtual HRESULT put_StepStateNotFault(LONG newVal) = 0;
  virtual HRESULT get_StepSyncFlags(LONG* pVal) = 0;
  virtual HRESULT put_StepSyncFlags(LONG newVal) = 0;
  virtual HRESULT put_StepSyncFlagOR(LONG newVal) = 0;
  virtual HRESULT put_StepSyncFlagNOT(LONG newVal) = 0;
  // The id and get_StepNumber are separate values, and the block has a lookup for each:
  // GetStepByID and GetStepByNum. Passing one for the other may find a different step.
  virtual HRESULT get_StepID(LONG* pVal) = 0;
  // Interlock and supervision each have a state and a separate valid value, so a client can tell a
  // false state from one that is not valid. Read both before showing either.
  virtual HRESULT SetStatInterlock(LONG newVal) = 0;
  virtual HRESULT get_IsStatInterlockTrue(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT SetInterlockValid(LONG newVal) = 0;
  virtual HRESULT get_IsInterlockValid(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT SetStatSupervision(LONG newVal) = 0;
  virtual HRESULT get_IsStatSupervisionTrue(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT SetSupervisionValid(LONG newVal) = 0;
  virtual HRESULT get_IsSupervisionValid(VARIANT_BOOL* pVal) = 0;
};

struct ITqTransition : IUnknown {
  TK_COM_INTERFACE(ITqTransition, IUnknown, "{168EDBA0-34D6-4136-9DF5-7A162012B67A}")
  virtual HRESULT get_TransitionNumber(LONG* pVal) = 0;
  virtual HRESULT get_TransitionName(BSTR* pVal) = 0;
  virtual HRESULT get_HasContent(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT get_TransitionID(LONG* pVal) = 0;
  virtual HRESULT SetTransitionStateTrue(LONG newVal) = 0;
  virtual HRESULT get_IsTransitionStateTrue(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT SetTransitionStateValid(LONG newVal) = 0;
  virtual HRESULT get_IsTransitionStateValid(VARIANT_BOOL* pVal) = 0;
};

// Has no methods of its own: it lets QueryInterface recognise a branch node, whose links are
// reached through ITqNodeNavigator.
struct ITqBranch : IUnknown {
  TK_COM_INTERFACE(ITqBranch, IUnknown, "{BAADE86B-E735-4E11-BA95-8671E38CBA88}")
};

// The two ends of a jump are joined by their own pointer, apart from the four navigator links, so
// GetConnectedJump is the way across. That pointer is not counted; the node table keeps both ends
// alive.
struct ITqJump : IUnknown {
  TK_COM_INTERFACE(ITqJump, IUnknown, "{0CB057DE-ED58-4DD4-9E52-8F3209E330C9}")
  virtual HRESULT GetConnectedJump(ITqJump** ppJump) = 0;
  virtual HRESULT GetLabel(BSTR* pLabel) = 0;
};

struct ITqChainEnd : IUnknown {
  TK_COM_INTERFACE(ITqChainEnd, IUnknown, "{665C27E4-6178-41D6-9D85-56923755520A}")
};

// ---- building a chart -----------------------------------------------------
struct ITqDocFactory : IUnknown {
  // The recompiler receives this interface and calls it to build the chart, so control runs from
  // the block to the recompiler and back into the block's factory.
  TK_COM_INTERFACE(ITqDocFactory, IUnknown, "{6C5F66F6-B944-41C3-BBE6-29106FDD7EC3}")
  virtual HRESULT CreateSteps(LONG nCount, LONG* nLastIndex) = 0;
  virtual HRESULT CreateTransitions(LONG nCount, LONG* nLastIndex) = 0;
  // The attribute calls address a step or transition by index, whereas the link and contents calls
  // take an id; keep the two apart. Every argument has to be passed even if AttributesToSet
  // selects a single one.
  virtual HRESULT ChangeStepAttributes(LONG nStepIndex, LONG AttributesToSet, BSTR bstrStepName,
                                       LONG nStepNumber, VARIANT_BOOL vbInitStep, BSTR bstrLongName,
                                       BSTR bstrComment) = 0;
  virtual HRESULT ChangeTransitionAttributes(LONG nTransIndex, LONG AttributesToSet, BSTR bstrTransName,
                                             LONG nTransNumber) = 0;
  virtual HRESULT IssueMessage(BSTR bstrMessage) = 0;
  virtual HRESULT LinkStepToTransition(LONG nStepID, LONG nTransID) = 0;
  // This direction alone has a LinkType, so a jump or an end can be expressed between a transition
  // and the following step but not between a step and its transition.
  virtual HRESULT LinkTransitionToStep(LONG nTransID, LONG nStepID, LONG LinkType) = 0;
  virtual HRESULT SetStepContents(LONG nStepID, LONG ContentsFlags) = 0;
  virtual HRESULT SetTransitionContents(LONG nTransID, VARIANT_BOOL vbTransitionHasCondition) = 0;
};

struct ITqRecompiler : IUnknown {
  TK_COM_INTERFACE(ITqRecompiler, IUnknown, "{4FD068CD-E61D-4112-A825-446A4C63B3CD}")
  virtual HRESULT OpenTakroBlock(ITqDocFactory* pFactory, LONG ObjType, LONG ObjID, LONG UnitType,
                                 LONG UnitID, LONG EnvType, LONG EnvID) = 0;
  // The six numbers go by pointer here, unlike in OpenTakroBlock, so the callee can write them;
  // the caller must pass variables and not rely on their old values afterwards.
  virtual HRESULT OpenTakroBlockPath(ITqDocFactory* pFactory, LONG* ObjType, LONG* ObjID, LONG* UnitType,
                                     LONG* UnitID, LONG* EnvType, LONG* EnvID, BSTR PhysicalPath) = 0;
};

// ---- the block ------------------------------------------------------------
struct ITqBlock : IUnknown {
  TK_COM_INTERFACE(ITqBlock, IUnknown, "{D16C53F4-7D06-4864-9C26-662BFEB83401}")
  virtual HRESULT OpenFromOvrin(LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID, LONG EnvType,
                                LONG EnvID) = 0;
  virtual HRESULT GetStepByID(LONG nStepID, ITqStep** pStep) = 0;
  virtual HRESULT GetTransitionByID(LONG nTransitionID, ITqTransition** pTrans) = 0;
  // Hands out an array of start nodes, one navigator for each net, with its length in a short.
  // Each net is then walked from its start node.
  virtual HRESULT GetNets(short* pcNetCount, ITqNodeNavigator*** ppStartNode) = 0;
  virtual HRESULT OpenBlock(ITqRecompiler* recompiler) = 0;
  virtual HRESULT Monitor(LONG mode) = 0;
  virtual HRESULT RefreshSyncPoints() = 0;
  virtual HRESULT ClearActivationList() = 0;
  // Ids are gathered one call at a time, while the monitor manager's Activate takes a count and an
  // array. The list lives in the block between these calls, so clear it before starting a new
  // selection.
  virtual HRESULT AddToActivationList(LONG nStepID) = 0;
  virtual HRESULT Activate() = 0;
  virtual HRESULT Tq_Init_SQ() = 0;
  virtual HRESULT Tq_Off_SQ() = 0;
  virtual HRESULT Tq_S_On(LONG nStepID) = 0;
  virtual HRESULT Tq_S_Off(LONG nStepID) = 0;
  virtual HRESULT Tq_T_Push() = 0;
  // The monitor manager has Tq_S_On and Tq_S_Off but no toggle, so the choice between them has to
  // be made on the block's side.
  virtual HRESULT Tq_S_OnOff_Toggle(LONG nStepID) = 0;
  virtual HRESULT Tq_Ack_EF() = 0;
  virtual HRESULT get_TqMode(LONG* pVal) = 0;
  virtual HRESULT put_TqMode(LONG newVal) = 0;
  virtual HRESULT get_SyncMode(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_SyncMode(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_MonitorMode(LONG* pVal) = 0;
  virtual HRESULT put_DebugLevel(LONG newVal) = 0;
  virtual HRESULT put_MonitorDelay(LONG newVal) = 0;
  // BeginMonitoring gives the manager a pointer to the block, and this is the block's entry for
  // MonitorEventConstants values coming in.
  virtual HRESULT put_MonitorEvent(LONG newVal, LONG EData1, LONG EData2) = 0;
  virtual HRESULT MonitorAction(LONG newVal) = 0;
  virtual HRESULT OnIdle() = 0;
  virtual HRESULT GetPrevTransToStepByID(LONG nStepID, LONG* pcTransCount, LONG** ppTransID) = 0;
  virtual HRESULT GetNextTransToStepByID(LONG nStepID, LONG* pcTransCount, LONG** ppTransID) = 0;
  virtual HRESULT GetStepByNum(LONG nStepNum, ITqStep** pStep) = 0;
  virtual HRESULT GetTransitionByNum(LONG nTransitionNum, ITqTransition** pTrans) = 0;
  virtual HRESULT IsSyncDone(VARIANT_BOOL* pVal, LONG* SyncCount, LONG* SyncStepID) = 0;
  // Takes no environment numbers, unlike OpenFromOvrin: the path stands in their place.
  virtual HRESULT OpenFromOvrinPath(LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID,
                                    BSTR PhysicalPath) = 0;
};

// Sinks with a function table implement this; dispatch sinks receive the same three events by the
// ids below.
struct ITqBlock_Events : IUnknown {
  TK_COM_INTERFACE(ITqBlock_Events, IUnknown, "{4675AEF1-B817-4A45-A727-ED4D3648AE09}")
  virtual HRESULT ModelChanged() = 0;
  virtual HRESULT OnlineStateChanged() = 0;
  virtual HRESULT TypedEvent(LONG EType, LONG EData1, LONG EData2) = 0;
};
// The dispatch event interface carries the same events by these ids.
inline constexpr IID DIID_IVBTqBlock_Events = tk::com::MakeGuid("{42AEF71E-C4D6-42C7-978B-2FBEE1AE1355}");
// Dispatch sinks see just these numbers, so renumbering would send existing clients the wrong
// event.
enum TqBlockEventDispids : DISPID {
  dispidModelChanged = 1,
  dispidOnlineStateChanged = 2,
  dispidTypedEvent = 3
};

// ---- the monitor manager, as the block calls it ---------------------------
struct ITqMonitorManager : IUnknown {
  TK_COM_INTERFACE(ITqMonitorManager, IUnknown, "{CA076E2D-7912-4422-A825-0FF1AA89079D}")
  virtual HRESULT BeginMonitoring(ITqBlock* block, LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID,
                                  LONG EnvType, LONG EnvID) = 0;
  virtual HRESULT StopMonitoring() = 0;
  // The result comes back through flags, with values from MonitorIdleFlags, and not through the
  // HRESULT alone.
  virtual HRESULT OnIdle(LONG* flags) = 0;
  virtual HRESULT get_TqMode(LONG* pVal) = 0;
  virtual HRESULT put_TqMode(LONG newVal) = 0;
  virtual HRESULT Tq_Init_SQ() = 0;
  virtual HRESULT Tq_Off_SQ() = 0;
  virtual HRESULT Tq_S_On(LONG nStepID) = 0;
  virtual HRESULT Tq_S_Off(LONG nStepID) = 0;
  virtual HRESULT Tq_T_Push() = 0;
  virtual HRESULT Tq_Ack_EF() = 0;
  virtual HRESULT get_SyncMode(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_SyncMode(VARIANT_BOOL newVal) = 0;
  virtual HRESULT RefreshSyncPoints() = 0;
  virtual HRESULT Activate(LONG count, LONG* stepIds) = 0;
  virtual HRESULT BeginMonitoringPath(ITqBlock* block, LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID,
                                      LONG EnvType, LONG EnvID, BSTR PhysicalPath) = 0;
};

struct ITqDB : IUnknown {
  TK_COM_INTERFACE(ITqDB, IUnknown, "{158B2A46-2238-4C1C-A15F-5E7FCD554F42}")
  virtual HRESULT Parse(LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID, LONG EnvType, LONG EnvID) = 0;
};
