// Identities and interfaces of the condition UI library, shared by the
// library and its clients.
#pragma once

#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

inline constexpr CLSID CLSID_PropertyPropagator = tk::com::MakeGuid("{13C65AA4-212F-418D-8BF1-E2B1F994C49E}");
inline constexpr const char* kProgIdPropertyPropagator = "Korvath.PropertyPropagator.1";
inline constexpr const char* kViProgIdPropertyPropagator = "Korvath.PropertyPropagator";

// Dispatch ids of IPropertyPropagator's own members.
enum PropertyPropagatorDispids : DISPID {
  dispidResetExcludes = 1,
  dispidExclude = 2,
  dispidInterfaceType = 3,
  dispidPPAdvise = 4,
  dispidPPUnadvise = 5,
};

// Repeats every IDispatch call made on it on each advised sink. With the
// interface type IDispatch (the initial state) calls are matched to the
// sinks' members by name; with any other interface type the sinks share
// that interface's dispatch ids and calls pass by id.
//
// Cookies are ids of the propagator's own, never pointers.
struct IPropertyPropagator : IDispatch {
  TK_COM_INTERFACE(IPropertyPropagator, IDispatch, "{26727EFA-E39E-4491-93E1-5FFBB65735E9}")
  virtual HRESULT ResetExcludes() = 0;
  virtual HRESULT Exclude(BSTR bstrMethodName) = 0;
  virtual HRESULT get_InterfaceType(BSTR* pVal) = 0;
  virtual HRESULT put_InterfaceType(BSTR newVal) = 0;
  virtual HRESULT PPAdvise(IUnknown* pUnkSink, LONG* plCookie) = 0;
  virtual HRESULT PPUnadvise(LONG lCookie) = 0;
};

// ---- operation sets ------------------------------------------------------------------

inline constexpr CLSID CLSID_OpSet = tk::com::MakeGuid("{B6408A2E-E9C4-4829-ACE9-6C1E01B968E8}");
inline constexpr const char* kProgIdOpSet = "Korvath.OpSet.1";
inline constexpr const char* kViProgIdOpSet = "Korvath.OpSet";

// The operations of the condition language a client allows in an editor.
// Every operation has its own code: the assignment box takes 7, the one code
// that no other operation uses, so that it is enabled apart from the OR box.
enum OpConstants : LONG {
  zemKopContact = 0,
  zemKopCompare = 1,
  zemKopContactNeg = 2,
  zemKopCoil = 3,
  zemKopCoilS = 4,
  zemFupAnd = 5,
  zemFupOr = 6,
  zemFupAssign = 7,
  zemFupCmp = 8,
};
inline constexpr LONG kFirstOp = zemKopContact;
inline constexpr LONG kLastOp = zemFupCmp;

// Predefined sets; each adds one operation (see COpSet::EnableMultiOps).
enum MultiOpConstants : LONG {
  zemTakroTrans = 0,
  zemTakroIL = 1,
  zemTakroSV = 2,
  zemTakroPerm = 3,
  zemAndElements = 4,
  zemOrElements = 5,
};

enum OpSetDispids : DISPID {
  dispidIsOpEnabled = 1,
  dispidEnableOp = 101,
  dispidEnableMultiOps = 102,
  dispidDisableOp = 103,
  dispidEnableAll = 104,
  dispidDisableAll = 105,
  dispidClone = 106,
};

struct IOpSet : IDispatch {
  TK_COM_INTERFACE(IOpSet, IDispatch, "{34298B7F-09A8-4511-A9ED-C9F42A3F2299}")
  virtual HRESULT get_IsOpEnabled(OpConstants eOp, BOOL* pbEnabled) = 0;
};

struct ISelectOpSet : IDispatch {
  TK_COM_INTERFACE(ISelectOpSet, IDispatch, "{6986231D-3A97-40E8-8676-261EFF61F6AD}")
  virtual HRESULT EnableOp(OpConstants eOp) = 0;
  virtual HRESULT EnableMultiOps(MultiOpConstants eMOp) = 0;
  virtual HRESULT DisableOp(OpConstants eOp) = 0;
  virtual HRESULT EnableAll() = 0;
  virtual HRESULT DisableAll() = 0;
  virtual HRESULT Clone(ISelectOpSet** ppSelectOpSet) = 0;
};

// The insert commands of the condition control (its command numbering) and
// the operation that allows each; the commands that insert no operation of
// their own (branches, Boolean inputs) are not listed and depend on no set.
struct InsertCommandOp {
  LONG command;
  OpConstants op;
};
inline constexpr InsertCommandOp kInsertCommandOps[] = {
    {1, zemKopContact}, {2, zemKopContactNeg}, {3, zemKopCompare}, {6, zemKopCoil},
    {17, zemFupAnd},    {18, zemFupOr},        {21, zemFupCmp},    {22, zemFupAssign},
};

// Whether `ops` allows the insert command `command`: TRUE for a command that
// depends on no operation; the set's answer otherwise (FALSE without a set).
inline BOOL InsertCommandAllowed(IOpSet* ops, LONG command) {
  for (const InsertCommandOp& entry : kInsertCommandOps) {
    if (entry.command != command) continue;
    BOOL enabled = FALSE;
    return ops && SUCCEEDED(ops->get_IsOpEnabled(entry.op, &enabled)) && enabled ? TRUE : FALSE;
  }
  return TRUE;
}

// ---- UI manager --------------------------------------------------------------------------

inline constexpr CLSID CLSID_UIManager = tk::com::MakeGuid("{1A5F6D3C-587C-474C-A2AD-1AAA60057D24}");
inline constexpr const char* kProgIdUIManager = "Korvath.UIManager.1";
inline constexpr const char* kViProgIdUIManager = "Korvath.UIManager";

enum LanguageConstants : LONG {
  zemDefaultLanguage = 0,
  zemGerman = 1,
  zemEnglish = 2,
  zemItalian = 3,
  zemFrench = 4,
  zemSpanish = 5,
};
enum CategoryConstants : LONG { zemCategoryKOP = 0, zemCategoryFUP = 1, zemCategoryUndefined = 2 };
enum UIItemConstants : LONG {
  zemKOPContactItem = 0,
  zemKOPCompareItem = 1,
  zemKOPStartItem = 2,
  zemKOPOpenItem = 3,
  zemKOPCloseItem = 4,
  zemKOPTargetItem = 5,
  zemFUPAndBoxItem = 6,
  zemFUPOrBoxItem = 7,
  zemFUPAssignItem = 8,
  zemFUPBinEntryItem = 9,
  zemFUPNotBinEntryItem = 10,
  zemFUPCompareItem = 11,
  zemUndefinedItem = 12,
};
enum ZemUtxConstants : LONG { zemcnCategories = 2, zemcnKOPUIItems = 6, zemcnFUPUIItems = 6 };

enum UIManagerDispids : DISPID {
  dispidUICategories = 1,
  dispidLanguage = 2,
  // collections
  dispidCollectionItem = 0,
  dispidCollectionCount = 1,
  // IUICategory
  dispidCategoryMenuText = 1,
  dispidCategoryStatusBarText = 2,
  dispidCategoryHelpID = 3,
  dispidCategoryUIItems = 4,
  dispidCategoryToolBarBitmap = 5,
  dispidCategoryCommandID = 6,
  dispidCategoryType = 7,
  // IUIItem
  dispidItemMenuText = 1,
  dispidItemStatusBarText = 2,
  dispidItemCommandID = 3,
  dispidItemToolBarIndex = 4,
  dispidItemShortCut = 5,
  dispidItemHelpID = 6,
  dispidItemToolTipText = 7,
  dispidItemType = 8,
};

struct IUIItem : IDispatch {
  TK_COM_INTERFACE(IUIItem, IDispatch, "{3082538A-7663-48E5-A24D-63EBE9A75E4C}")
  virtual HRESULT get_MenuText(BSTR* pVal) = 0;
  virtual HRESULT get_StatusBarText(BSTR* pVal) = 0;
  virtual HRESULT get_CommandID(LONG* pVal) = 0;
  virtual HRESULT get_ToolBarIndex(LONG* pVal) = 0;
  virtual HRESULT get_ShortCut(BSTR* pVal) = 0;
  virtual HRESULT get_HelpID(LONG* pVal) = 0;
  virtual HRESULT get_ToolTipText(BSTR* pVal) = 0;
  virtual HRESULT get_Type(UIItemConstants* pVal) = 0;
};

struct IUIItems : IDispatch {
  TK_COM_INTERFACE(IUIItems, IDispatch, "{729AE12A-6DAF-41B0-9187-73D81A0C2978}")
  virtual HRESULT get_Count(LONG* pVal) = 0;
  virtual HRESULT get_Item(LONG Index, IUIItem** ppItem) = 0;  // 1-based
  virtual HRESULT get__NewEnum(IUnknown** ppEnum) = 0;
};

// The OLE picture's dispatch interface: Handle (DISPID 0), hPal (2), Type
// (3: 1 a bitmap), Width (4) and Height (5) in hundredths of a millimetre.
struct IPictureDisp : IDispatch {
  TK_COM_INTERFACE(IPictureDisp, IDispatch, "{7BF80981-BF32-101A-8BBB-00AA00300CAB}")
};
enum : DISPID {
  dispidPictureHandle = 0,
  dispidPictureHPal = 2,
  dispidPictureType = 3,
  dispidPictureWidth = 4,
  dispidPictureHeight = 5,
};

struct IUICategory : IDispatch {
  TK_COM_INTERFACE(IUICategory, IDispatch, "{9CB22559-7CD8-43B7-9FCB-FF138C699753}")
  virtual HRESULT get_MenuText(BSTR* pVal) = 0;
  virtual HRESULT get_StatusBarText(BSTR* pVal) = 0;
  virtual HRESULT get_HelpID(LONG* pVal) = 0;
  virtual HRESULT get_UIItems(IUIItems** ppItems) = 0;
  // A picture object (IPictureDisp) of the category's toolbar bitmap.
  virtual HRESULT get_ToolBarBitmap(IDispatch** ppPicture) = 0;
  virtual HRESULT get_CommandID(LONG* pVal) = 0;
  virtual HRESULT get_Type(CategoryConstants* pVal) = 0;
};

struct IUICategories : IDispatch {
  TK_COM_INTERFACE(IUICategories, IDispatch, "{44A5A2D3-3764-42B4-91BD-68CC204D3917}")
  virtual HRESULT get_Count(LONG* pVal) = 0;
  virtual HRESULT get_Item(LONG Index, IUICategory** ppCategory) = 0;  // 1-based
  virtual HRESULT get__NewEnum(IUnknown** ppEnum) = 0;
};

// The language-dependent descriptions of the condition editor's insert
// commands: a LAD and an FBD category with six items each.
struct IUIManager : IDispatch {
  TK_COM_INTERFACE(IUIManager, IDispatch, "{7E79445F-3DAA-49CD-9023-A33CFFC9F257}")
  virtual HRESULT get_UICategories(IUICategories** ppCategories) = 0;
  virtual HRESULT get_Language(LanguageConstants* pVal) = 0;
  virtual HRESULT put_Language(LanguageConstants newVal) = 0;
};
