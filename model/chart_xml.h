// Chart XML: the text form in which a group of chart objects leaves a block
// (copy and drag) and comes back (paste and drop). The document has the
// root "TqNET" with a "Type" attribute that names the kind of group; every
// model object writes its own element (GetXmlText).
//
// CModelDescription owns the text of one copy or paste: the writing side
// (AddObjects, CopyToClipboard) is here, the reading side (BuildFromXml,
// BuildFromText, PeekSingleObject, CompleteStructure, DiscardObjects) in
// chart_xml_reader.cpp with the factory and name table of model_factory.h.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base/types.h"

class CFunctionCall;
class CActItem;
class CKop;
class CLObject;
class CModelDoc;
class CNode;
class CStep;
class CTransition;
class CTqNameTable;

// The selection a copy or drag describes: the objects to describe (in
// order), the objects the user selected together with the parts that
// selecting a node implies, and the branch nodes already written in the
// current description. The editing layer fills it from a view's selection.
class CExtendedSelection {
 public:
  // Appends to the object list (once).
  void AddObject(CLObject* object);
  // Puts into the selected set.
  void Select(CLObject* object);
  // Both of the above.
  void AddSelected(CLObject* object) {
    AddObject(object);
    Select(object);
  }
  const std::vector<CLObject*>& GetObjects() const { return m_objects; }

  BOOL ContainsObject(const CLObject* object) const;
  BOOL IsSelected(const CLObject* object) const;
  BOOL IsDescribed(const CNode* node) const;
  void SetDescribed(const CNode* node) { m_described.insert(node); }
  // Empties the described set (a new description starts).
  void ClearDescribed() { m_described.clear(); }

 private:
  std::vector<CLObject*> m_objects;
  std::set<const CLObject*> m_inList;  // membership only; order is m_objects
  std::set<const CLObject*> m_selected;
  std::set<const CNode*> m_described;
};

// Type codes of a description, and the root's "Type" values.
enum CChartXmlType : int {
  kXmlTypeNone = -1,
  kXmlTypeStructure = 0,
  kXmlTypeStep = 1,
  kXmlTypeTransition = 2,
  kXmlTypeOneZem = 3,
  kXmlTypeMoreZem = 4,
  kXmlTypeZemAndCall = 5,
  kXmlTypeAction = 6,
  kXmlTypeCall = 7,
};

// The type code of the last description built or read (-1 when unset);
// the clipboard uses it as the index of its clipboard format.
int GetChartXmlTypeCode();
void SetChartXmlTypeCode(int code);
// "Structure", "Step", ... for a code 0 .. 7; empty for any other.
std::string ChartXmlTypeText(int code);

// ---- tag functions shared by every writer ----
// "&", "<", ">" and the umlauts and sharp s as character references; every
// other character as it stands.
std::string XmlEscape(const std::string& text);
// Start tag; the attributes (name, value, name, value ...) only when the
// list holds more than one string.
std::string XmlOpenTag(const std::string& name, const std::vector<std::string>& attributes = {});
std::string XmlCloseTag(const std::string& name);
// Start tag, escaped text, end tag, CR LF.
std::string XmlLineElement(const std::string& name, const std::string& text,
                           const std::vector<std::string>& attributes = {});
// Start tag and CR LF, the children, end tag and CR LF.
std::string XmlBlockElement(const std::string& name, const std::string& children);
// XmlOperandElement (a block element with the one-line children SYMBOLIC and
// ABSOLUTE) is declared in act_list.h beside the actions that use it most.

// ---- the elements of the model objects (GetXmlText of each class) ----
std::string StepXmlText(CStep& step, CExtendedSelection* selection);
std::string TransitionXmlText(CTransition& trans, CExtendedSelection* selection);
// The four branch node kinds.
std::string BranchXmlText(CNode& node, CExtendedSelection* selection);
std::string KopXmlText(CKop& kop);
std::string ActionXmlText(CActItem& action);
std::string CallXmlText(CFunctionCall& call);

// What the description hands to the clipboard: the text under the
// clipboard format with the index (the type code). Made by the document's
// editing layer (CClipboardObj).
class IClipboardObj {
 public:
  virtual ~IClipboardObj() = default;
  virtual void SetData(const std::string& text, int formatIndex) = 0;
  // Into the drag's data source, or onto the clipboard when setClipboard is
  // set (no data source).
  virtual HRESULT WriteClipboard(void* dataSource, BOOL setClipboard) = 0;
};

// What pasting and dropping hand over: the text and the index of its
// clipboard format.
struct CClipboardPayload {
  std::string text;
  int formatIndex = -1;
};

// Completion of a pasted structure (CExtendStructure of the editing
// layer), made by the document over the created objects and the name
// table. Every node it creates joins the created objects and the name
// table; every node it deletes leaves both.
class IExtendStructure {
 public:
  virtual ~IExtendStructure() = default;
  virtual BOOL Prepare() = 0;
  virtual BOOL Check(BOOL afterCompletion) = 0;
  virtual BOOL AddStep() = 0;
  virtual BOOL AddTransition() = 0;
  virtual BOOL CompleteTop() = 0;
  virtual BOOL AddStepBelow() = 0;
  virtual BOOL AddTransitionBelow() = 0;
  virtual BOOL ReplaceEndByTransition() = 0;
};

class CModelDescription {
 public:
  CModelDescription();
  virtual ~CModelDescription();
  CModelDescription(const CModelDescription&) = delete;
  CModelDescription& operator=(const CModelDescription&) = delete;

  // ---- writing ----
  // The text of the selection's objects; TRUE when it is not empty.
  BOOL AddObjects(CExtendedSelection& selection);
  // Hands the text to the document's clipboard object, into the data
  // source or, without one, onto the clipboard. CNotBuiltError while the
  // document has no clipboard object.
  HRESULT CopyToClipboard(CModelDoc* doc, void* dataSource);
  // The document text of the objects: declaration, root with its type,
  // the objects' elements; empty when no object wrote anything.
  static std::string BuildDescriptionText(const std::vector<CLObject*>& objects,
                                          CExtendedSelection& selection);
  // The type of a group of objects; sets the process-wide type code.
  static std::string GetTypeText(const std::vector<CLObject*>& objects);

  // ---- reading (chart_xml_reader.cpp) ----
  // A whole group built into the document (paste: drop position 3; drop:
  // the drop command's position). FALSE on a failure; 7629 is reported
  // when the block cannot take the steps or transitions.
  BOOL BuildFromXml(const std::vector<CLObject*>& targetSelection, int dropPosition,
                    const CClipboardPayload* payload, CModelDoc* doc);
  // The content of one pasted step or transition for an existing one.
  BOOL BuildFromText(CNode* target, const CClipboardPayload* payload, CModelDoc* doc);
  // 0 the payload holds a step, 1 a transition, -1 anything else.
  int PeekSingleObject(const CClipboardPayload* payload, std::string& name, int& number);
  // Number of created objects, 0 on failure.
  int CompleteStructure(int typeCode, CTqNameTable& names);
  // Deletes the created objects unless taken over and empties the
  // description; the drop position stays.
  void DiscardObjects();

  // The created objects in creation order; the paste command takes them
  // (ReleaseObject for objects that stand outside a chain) and sets the
  // taken-over flag.
  const std::vector<CLObject*>& GetCreatedObjects() const { return m_created; }
  std::unique_ptr<CLObject> ReleaseObject(CLObject* object);
  void SetTakenOver(BOOL flag) { m_takenOver = flag; }
  BOOL IsTakenOver() const { return m_takenOver; }
  BOOL IsBuilt() const { return m_built; }
  void SetActionMode(int mode) { m_actionMode = mode; }
  int GetActionMode() const { return m_actionMode; }
  int GetDropPosition() const { return m_dropPosition; }
  const std::string& GetText() const { return m_text; }
  CModelDoc* GetDocument() const { return m_doc; }

 private:
  friend class CModelFactory;
  friend class CTqNameTable;
  int ExtensionCase(BOOL& secondPass) const;
  void PasteError();

  CModelDoc* m_doc = nullptr;
  std::vector<CLObject*> m_target;
  std::string m_text;
  std::vector<CLObject*> m_created;
  // Objects outside the block's node store (actions, block calls and
  // conditions of a loose group) until the paste command takes them.
  std::vector<std::unique_ptr<CLObject>> m_owned;
  BOOL m_takenOver = FALSE;
  BOOL m_built = FALSE;
  int m_actionMode = -1;
  int m_dropPosition = 0;
};
