// Enumerations, records and identities of the condition server's type
// library, shared by the server and its clients.
#pragma once

#include "condition/model/include/zem_formats.h"
#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"

// ---- library and classes ---------------------------------------------------

inline constexpr GUID LIBID_pelmodelLib = tk::com::MakeGuid("{DC50A29A-70D1-4A16-9C4C-6AD3DE7114BA}");
// The type library named by the registration of ZemObjectTypes (not the
// library above).
inline constexpr GUID LIBID_ZemObjectTypesTypeLib =
    tk::com::MakeGuid("{E3914E0F-B432-43B4-BC7A-FAB210E689BC}");

// COM clients create the server's objects by these identities, so a changed value would break
// registrations and clients built against the old one.
inline constexpr CLSID CLSID_Condition3 = tk::com::MakeGuid("{8C6765CB-5F75-40F9-BEAB-35FDB8FD68A4}");
inline constexpr CLSID CLSID_ZemDataObject3 = tk::com::MakeGuid("{C07D610E-2125-4E47-8292-98A943FE205A}");
inline constexpr CLSID CLSID_ZemUndoManager3 = tk::com::MakeGuid("{D5152869-3E18-4FCA-8A2B-E1493ECFE78B}");
inline constexpr CLSID CLSID_ZemCheckStrings3 = tk::com::MakeGuid("{E1041DD0-9D88-47D7-8192-3D61E6E245E6}");
inline constexpr CLSID CLSID_ZemObjectTypes = tk::com::MakeGuid("{801ABD36-5212-48BE-BE29-FADAA30F0ADA}");

// ProgIDs come in pairs: the plain constant ends in the version suffix ".1", its kVi partner is
// the same text without it. Keep both halves in step when a version changes. The ZemObjectTypes
// pair uses a different prefix from the others.
inline constexpr const char* kProgIdCondition3 = "Korvath.Condition3.1";
inline constexpr const char* kViProgIdCondition3 = "Korvath.Condition3";
inline constexpr const char* kProgIdZemCheckStrings3 = "Korvath.ZemCheckStrings3.1";
inline constexpr const char* kViProgIdZemCheckStrings3 = "Korvath.ZemCheckStrings3";
inline constexpr const char* kProgIdZemObjectTypes = "pelmodel.ZemObjectTypes.1";
inline constexpr const char* kViProgIdZemObjectTypes = "pelmodel.ZemObjectTypes";

// ---- enumerations ----------------------------------------------------------

enum ProblemType : int {
  // Single bits, so several problems fit in one value: 1 | 4 = 5. The language bits here (LAD 2,
  // FBD 4) are not the ConditionConstants values (LAD 2, FBD 1) and must not be interchanged.
  zemMaxOpReached = 1,
  zemLangKop = 2,
  zemLangFup = 4,
};

// Bit set; 0 means that no option is chosen. zemSymbols with zemShortOPs gives 1 | 4 = 5.
enum StringOptionsConstants : int {
  zemDefaultOptions = 0,
  zemSymbols = 1,
  zemIDs = 2,
  zemShortOPs = 4,
  zemTypedCMPs = 8,
  zemNewForms = 16,
  zemLongParams = 32,
  // The XML options start at 256, so the low byte belongs to the plain text options; 64 and 128
  // are unassigned. zemXMLNoIDs with zemXMLCoreOnly gives 256 | 1024 = 1280.
  zemXMLNoIDs = 256,
  zemXMLShortForm = 512,
  zemXMLCoreOnly = 1024,
  zemXMLNoSymbols = 2048,
};

// The values also serve as bits in ZemMetaObjectDesc::Language, where a type usable in both
// languages carries 1 | 2 = 3.
enum ConditionConstants : int {
  zemFUP = 1,
  zemKOP = 2,
};

// Base types decide which class represents an element: CKopNetworkBuilder::Add switches on them.
// The numbers are plain ordinals, not bits. Zero is a real "undefined" type, which BaseTypeOf
// keeps apart from a null element by answering -1.
enum ElementConstants : int {
  zemUndefinedElement = 0,
  zemOperandElement = 1,
  zemKOPContactElement = 2,
  zemKOPNegContactElement = 3,
  zemKOPCompareElement = 4,
  zemKOPStartElement = 5,
  zemKOPOpenElement = 6,
  zemKOPCloseElement = 7,
  zemKOPNegationElement = 8,
  zemKOPOpenBranchElement = 9,
  zemKOPEdgeElementPos = 10,
  zemFUPOrElement = 11,
  zemFUPAndElement = 12,
  zemFUPEdgeElementPos = 13,
  zemFUPCompareElement = 14,
  zemFUPConnectElement = 15,
  zemFUPNegConnectElement = 16,
  zemTargetElement = 17,
  // The network builder compares this one with the element id, not the base type, and gives such
  // an element no negative ID.
  zemTargetElementEMPTY = 18,
  zemFunctionElement = 19,
  zemMidlineElement = 20,
  zemKOPConnectElement = 21,
  zemUndefinedLastElement = 22,
  zemEndOfBaseElements = 120,
};

// Not a boolean: inactive is 2, so a test for non-zero would take an inactive element for an
// active one.
enum OnlineStateConstants : int {
  zemUndefinedOnlState = 0,
  zemActiveOnlState = 1,
  zemInactiveOnlState = 2,
};

enum WorkModeConstants : int {
  zemEdit = 1,
  zemOnline = 2,
};

// Ordinals rather than bits: 3 means write-only, not the union of 1 and 2, so compare for equality
// instead of masking.
enum AccessModeConstants : int {
  zemReadOnly = 1,
  zemReadWrite = 2,
  zemWriteOnly = 3,
};

// There is no value 2.
enum MnemonicModeConstants : int {
  zemMnemonicGerman = 1,
  zemMnemonicEnglish = 3,
};

enum InsertModeConstants : int {
  zemAppend = 1,
  zemReplace = 2,
};

// Command numbers run from 0 to 255 with gaps between the groups. The base and
// zemID_INSERT_KOP_ITEM share 0, so 0 is a real command and cannot stand for "no command".
enum CommandConstants : int {
  zemBASE_OF_COMMAND_IDS = 0,
  zemID_INSERT_KOP_ITEM = 0,
  zemID_INSERT_KOP_CONTACT = 1,
  zemID_INSERT_KOP_CONTACT_NEG = 2,
  zemID_INSERT_KOP_COMPARE = 3,
  zemID_INSERT_KOP_OPEN = 4,
  zemID_INSERT_KOP_CLOSE = 5,
  zemID_INSERT_KOP_EDGE_POS = 6,
  zemID_INSERT_KOP_NEGATION = 7,
  zemID_INSERT_FUP_ITEM = 9,
  zemID_INSERT_FUP_ANDBOX = 10,
  zemID_INSERT_FUP_ORBOX = 11,
  zemID_INSERT_FUP_BINENTRY = 12,
  zemID_INSERT_FUP_NBINENTRY = 13,
  zemID_INSERT_FUP_COMPARE = 14,
  zemID_INSERT_FUP_EDGE_POS = 15,
  zemID_INSERT_ITEM = 21,
  zemID_INSERT_TARGET = 22,
  zemID_INSERT_FUNCTION = 23,
  zemID_INSERT_MIDLINE = 24,
  zemID_REMOVE_ELEMENTS = 32,
  zemID_CUT_ELEMENTS = 48,
  zemID_COPY_ELEMENTS = 49,
  zemID_PASTE_ELEMENTS = 50,
  zemEND_OF_COMMAND_IDS = 255,
};

// Each mask covers one byte, bits 8 to 15 for LAD and 16 to 23 for FBD. The online position bits
// of ZemMetaParamAttributes fall inside them: 256 | 512 | 1024 = 0x700 and 65536 | 131072 | 262144
// = 0x70000.
enum ZemOnlStrPosMasks : int {
  zemOnlStrPosKopMask = 0xFF00,
  zemOnlStrPosFupMask = 0xFF0000,
};

// Bits that combine: structure and operands together are 1 | 2 = 3.
enum ZemLockOptions : int {
  zemLockNothing = 0,
  zemLockStructure = 1,
  zemLockAllOperands = 2,
  zemLockAllNoRead = 4,
  zemLockAllNoSelect = 8,
};

// Same ideas as the last two ZemLockOptions but with other numbers: no-read is 1 here and 4 there,
// no-select 2 here and 8 there. Translate between the sets, never copy the bits.
enum ZemLockElementOptions : int {
  zemLockElemNothing = 0,
  zemLockElemNoRead = 1,
  zemLockElemNoSelect = 2,
};

enum ZemMetaParamSpecifier : int {
  // Undefined is -1 because 0 already means the instance; a zeroed record therefore reads as an
  // instance parameter, not as an unset one.
  zemMetaUndef = -1,
  zemMetaInstance = 0,
  zemMetaInParam = 1,
  zemMetaOutParam = 2,
  zemMetaInOutParam = 3,
  zemMetaLineIn = 4,
  zemMetaLineOut = 5,
  zemMetaIdentifier = 6,
};

enum ZemMetaParamAttributes : int {
  zemMetaNone = 0,
  zemMetaVisible = 1,
  zemMetaReadOnly = 2,
  zemMetaIsRequired = 4,
  zemMetaIsNumConnectable = 8,
  zemMetaIsPosEdgeDriven = 16,
  zemMetaIsNegEdgeDriven = 32,
  zemMetaIsBoolConnectable = 64,
  // The three LAD display positions repeat for FBD eight bits higher: 256 << 8 = 65536, 512 << 8 =
  // 131072, 1024 << 8 = 262144.
  zemMetaKopOnlineRight = 256,
  zemMetaKopOnlineUpLeft = 512,
  zemMetaKopOnlineUpRight = 1024,
  zemMetaFupOnlineRight = 65536,
  zemMetaFupOnlineUpLeft = 131072,
  zemMetaFupOnlineUpRight = 262144,
};

enum ZemPowerflowAlgorithm : int {
  // As with the parameter specifier, 0 is a real algorithm, so "not set" has to be written as -1.
  zemPfUndef = -1,
  zemPfInAndSelf = 0,
  zemPfInAndNotSelf = 1,
  zemPfSelf = 2,
  zemPfNotSelf = 3,
  zemPfIn = 4,
  zemPfNotIn = 5,
  zemPfNotInSelfActive = 6,
  zemPfSpecialCoded = 7,
};

// One bit per kind of problem, all within one byte: a parameter problem along with a data type
// problem is 2 | 8 = 10.
enum ZemXmlProblemDetail : int {
  zemXMLUnknownObject = 1,
  zemXMLParam = 2,
  zemXMLTagSeq = 4,
  zemXMLDataType = 8,
  zemXMLLangNotSupported = 16,
  zemXMLVersion = 32,
  zemXMLSyntax = 64,
  zemXMLOpenBranch = 128,
};

// ---- records ---------------------------------------------------------------

// Passed by pointer to ICheckOperands2; the pointer fields point into the
// caller's variables.
struct OperandDescription {
  LONG nIndex;
  SHORT nConnected;
  ZemMetaParamSpecifier specifier;
  BSTR bstrOperandTyped;
  BSTR bstrOldOperand;
  BSTR bstrFormalName;
  // From here on the fields are addresses of the caller's variables, so they are usable only while
  // those variables live.
  LONG* pID;
  BSTR* pbstrAbs;
  BSTR* pbstrAdditional;
  LONG* plValid;
};

// Description of one element type. Texts handed out are the receiver's to
// free.
struct ZemMetaObjectDesc {
  // A plain LONG, since an element id need not be one of the ElementConstants; baseElemId names
  // the built-in kind the type rests on.
  LONG elemId;
  ElementConstants baseElemId;
  LONG cmdId;
  BSTR bstrName;
  BSTR bstrIntName;
  LONG paramCount;
  LONG Language;   // bits: zemFUP, zemKOP
  LONG powerflow;  // ZemPowerflowAlgorithm
};

// Description of one parameter of an element type.
struct ZemMetaParamDesc {
  BSTR bstrName;
  BSTR bstrIntName;
  LONG attributes;  // ZemMetaParamAttributes bits
  BSTR bstrDatatype;
  ZemMetaParamSpecifier specifier;
};
