// Condition3: one condition network (LAD or FBD) with its editing rules,
// presentation switches, online values, events and undo history.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "condition/model/com/com_guard.h"
#include "condition/model/commands/cmd_zem.h"
#include "condition/model/commands/undo_manager.h"
#include "condition/model/document/condition_observer.h"
#include "condition/model/elements/kop_tree.h"
#include "condition/model/factories/model_factory.h"
#include "condition/model/include/zem_interfaces.h"
#include "condition/model/text/string_options.h"
#include "platform/com/connection.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"

namespace zem {

struct CondTextDiagnostic;

class CObjectTypeSet;
class CElement;
class CCondElemIterator;
struct DetachedNetwork;

class CCondition final
    : public tk::com::DispatchImpl<
          CCondition, tk::com::ComObject<ICondition3, ISupportErrorInfo, IConnectionPointContainer,
                                         IClipboardActions, ICondition3Priv>>,
      public ConditionObserver {
 public:
  CCondition() = default;
  static HRESULT Create(REFIID riid, void** ppv) noexcept;
  static const std::vector<tk::com::DispMember<CCondition>>& DispatchMembers();

  HRESULT FinalConstruct() override;
  void FinalRelease() override;

  // ---- ICondition3 ----
  HRESULT GetBoolString(StringOptionsConstants Options, BSTR* pVal) override;
  HRESULT SetBoolString(BSTR newVal) override;
  HRESULT get_Language(ConditionConstants* pVal) override;
  HRESULT put_Language(ConditionConstants newVal) override;
  HRESULT get_StartElement(IConditionElement** pStart) override;
  HRESULT get_UndoManager(IZemUndoManager** ppIUndoMgr) override;
  HRESULT get_WorkMode(WorkModeConstants* pVal) override;
  HRESULT put_WorkMode(WorkModeConstants newVal) override;
  HRESULT SetStatusInfo(VARIANT saNewValues, VARIANT saNewStrings) override;
  HRESULT ClearStatusInfo() override;
  HRESULT RemoveMany(VARIANT saElements) override;
  HRESULT LookUp(LONG nID, IConditionElement** ppICndElem) override;
  HRESULT IsValidConditionElement(IConditionElement* pICndElem, VARIANT_BOOL* pbValid) override;
  HRESULT get_OnlineValid(VARIANT_BOOL* pVal) override;
  HRESULT put_OnlineValid(VARIANT_BOOL newVal) override;
  HRESULT get_IsExpressionEmpty(VARIANT_BOOL* pVal) override;
  HRESULT get_NoExplicitTarget(VARIANT_BOOL* pVal) override;
  HRESULT put_NoExplicitTarget(VARIANT_BOOL newVal) override;
  HRESULT get_EditableTarget(VARIANT_BOOL* pVal) override;
  HRESULT put_EditableTarget(VARIANT_BOOL newVal) override;
  HRESULT get_ConnectedEmptyKop(VARIANT_BOOL* pVal) override;
  HRESULT put_ConnectedEmptyKop(VARIANT_BOOL newVal) override;
  HRESULT CheckSyntax(VARIANT* saErrors) override;
  HRESULT get_Operands(IOperands** ppIOperands) override;
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT put_Name(BSTR newVal) override;
  HRESULT get_AllowNegatedSubTrees(VARIANT_BOOL* pVal) override;
  HRESULT put_AllowNegatedSubTrees(VARIANT_BOOL newVal) override;
  HRESULT get_MaxElementCount(SHORT* pVal) override;
  HRESULT put_MaxElementCount(SHORT newVal) override;
  HRESULT get_ActElementCount(SHORT* pVal) override;
  HRESULT get_SymbolicLeading(VARIANT_BOOL* pVal) override;
  HRESULT put_SymbolicLeading(VARIANT_BOOL newVal) override;
  HRESULT get_SubCondition(VARIANT saElements, ICondition3** pSubCnd) override;
  HRESULT CanRemoveMany(VARIANT saElements, VARIANT_BOOL* pbCanDo) override;
  HRESULT RemoveManyEx(VARIANT saElements, IConditionElement** ppCndElem) override;
  HRESULT get_HasCloneStartElement(VARIANT_BOOL* pbHas) override;
  HRESULT get_HasCloneTargetAssignElement(VARIANT_BOOL* pbHas) override;
  HRESULT get_OpenBranchesInClone(SHORT* pnOpenBr) override;
  HRESULT get_MaxOperandLength(LONG* pVal) override;
  HRESULT put_MaxOperandLength(LONG newVal) override;
  HRESULT get_OperandChecker2(IUnknown** pVal) override;
  HRESULT putref_OperandChecker2(IUnknown* newVal) override;
  HRESULT CheckOperand(LONG nID) override;
  HRESULT put_DefaultBinOpndText(BSTR newVal) override;
  HRESULT get_DefaultBinOpndText(BSTR* pVal) override;
  HRESULT put_DefaultOpndText(BSTR newVal) override;
  HRESULT get_DefaultOpndText(BSTR* pVal) override;
  HRESULT get_AllOperands(IOperands** ppIOperands) override;
  HRESULT put_MnemonicMode(MnemonicModeConstants newVal) override;
  HRESULT get_MnemonicMode(MnemonicModeConstants* pVal) override;
  HRESULT get_ZemSetDescription(IUnknown** pVal) override;
  HRESULT putref_ZemSetDescription(IUnknown* newVal) override;
  HRESULT SetResLanguage(BSTR bstrLanguage) override;
  HRESULT GetXmlString(StringOptionsConstants Options, BSTR* pbstrXmlString) override;
  HRESULT SetXmlString(StringOptionsConstants Options, BSTR bstrXmlString) override;
  HRESULT put_DefaultNotRequiredOpndText(BSTR newVal) override;
  HRESULT get_DefaultNotRequiredOpndText(BSTR* pVal) override;
  HRESULT CanSwitchLanguageTo(ConditionConstants desiredLanguage, VARIANT_BOOL* pbYesNo) override;
  HRESULT put_DisplayDynBoxInEmptyBox(VARIANT_BOOL newVal) override;
  HRESULT get_DisplayDynBoxInEmptyBox(VARIANT_BOOL* pbEnable) override;
  HRESULT put_DisplayComboInDynBox(VARIANT_BOOL newVal) override;
  HRESULT get_DisplayComboInDynBox(VARIANT_BOOL* pbEnable) override;
  HRESULT put_LineInAlwaysNotRequired(VARIANT_BOOL newVal) override;
  HRESULT get_LineInAlwaysNotRequired(VARIANT_BOOL* pbEnable) override;
  HRESULT get_HasPreConnectFunction(VARIANT_BOOL* pbHas) override;
  HRESULT put_EnableIncrementalCheck(VARIANT_BOOL newVal) override;
  HRESULT get_EnableIncrementalCheck(VARIANT_BOOL* pbEnable) override;
  HRESULT get_EmptyBoxRange(IUnknown** pVal) override;
  HRESULT putref_EmptyBoxRange(IUnknown* newVal) override;
  HRESULT get_XMLPrePasteCheck(IUnknown** pVal) override;
  HRESULT putref_XMLPrePasteCheck(IUnknown* newVal) override;
  HRESULT get_Lock(LONG* pLockOptions) override;
  HRESULT put_Lock(LONG newVal) override;
  HRESULT GetDragElement(IConditionElement** ppICndElem) override;
  HRESULT get_EnableMultipleTargets(VARIANT_BOOL* pbEnable) override;
  HRESULT put_EnableMultipleTargets(VARIANT_BOOL newVal) override;
  HRESULT get_EnableKopPreConnection(VARIANT_BOOL* pbEnable) override;
  HRESULT put_EnableKopPreConnection(VARIANT_BOOL newVal) override;

  // ---- ISupportErrorInfo, IConnectionPointContainer ----
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return Guarded(ISupportErrorInfo::iid, [&]() -> HRESULT {
      return riid == ICondition3::iid || riid == IClipboardActions::iid || riid == ICondition3Priv::iid
                 ? S_OK
                 : S_FALSE;
    });
  }
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** pp) override {
    return Guarded(IConnectionPointContainer::iid, [&]() -> HRESULT {
      return tk::com::EnumConnectionPointsOf({&events_, &dispEvents_}, pp);
    });
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override {
    return Guarded(IConnectionPointContainer::iid, [&]() -> HRESULT {
      return tk::com::FindConnectionPointIn({&events_, &dispEvents_}, riid, pp);
    });
  }

  // ---- IClipboardActions ----
  HRESULT CanCopy(VARIANT saSelection, VARIANT_BOOL* pbCanCopy) override;
  HRESULT Copy(VARIANT saSelection, IDataObject** ppDataObject) override;
  HRESULT CanCut(VARIANT saSelection, VARIANT_BOOL* pbCanCut) override;
  HRESULT Cut(VARIANT* psaSelection, IDataObject** ppDataObject) override;
  HRESULT CanPaste(VARIANT saSelection, LONG cfFormat, VARIANT varData, InsertModeConstants eInMode,
                   VARIANT_BOOL* pbCanPaste) override;
  HRESULT Paste(VARIANT* psaSelection, LONG cfFormat, VARIANT varData, InsertModeConstants eInMode) override;
  HRESULT get_AllowedDragEffects(VARIANT saSelection, LONG* pAllowedDragEffects) override;
  HRESULT get_AllowedDropEffects(LONG* pAllowedDropEffects) override;
  HRESULT get_DragDropData(VARIANT saSelection, IDataObject** ppDataObject) override;
  HRESULT CanDrop(LONG cfFormat, VARIANT varData, VARIANT_BOOL bOCXinternal, LONG nDropEffect,
                  IConditionElement** ppElem, VARIANT_BOOL* pbCanDrop) override;
  HRESULT Drop(LONG cfFormat, VARIANT varData, VARIANT_BOOL bOCXinternal, LONG nDropEffect) override;
  HRESULT Dropped(LONG nDropEffectUsed, VARIANT saSelection, IConditionElement** ppElem) override;
  HRESULT Close() override;

  // ---- ICondition3Priv ----
  // A navigator at the root of the kept LAD tree.
  HRESULT CreateTreeNavigator(IKopTreeNavigator** ppNavigator) override;

  // ---- ConditionObserver ----
  void OnMetaDescriptionUpdated(const ObjectDescEntry& entry) override;
  void OnMetaDescriptionRemoved(LONG elemId) override;
  void OnSetElementAdded(const ObjectDescEntry& entry, bool notify) override;
  void OnSetElementRemoved(LONG elemId, bool notify) override;

  // ---- for the rest of the server ----
  ConditionConstants GetLanguage() const { return language_; }
  WorkModeConstants GetWorkMode() const { return workMode_; }
  bool IsClone() const { return clone_; }
  bool IsStructureLocked() const { return (lock_ & zemLockStructure) != 0; }
  CStringOptions& Options() { return options_; }
  bool HasStartElement() const { return static_cast<bool>(start_); }
  CElement* StartElementPart() const { return startPart_; }
  IZemSetDescription* SetDescription() const { return objectSet_.Get(); }
  bool IsOnlineValid() const { return onlineValid_; }
  bool LineInAlwaysNotRequired() const { return lineInAlwaysNotRequired_; }
  bool EditableTargetFlag() const { return editableTarget_ != VARIANT_FALSE; }
  bool NoExplicitTargetFlag() const { return noExplicitTarget_ != VARIANT_FALSE; }
  const std::string& DefaultBinOpndText() const { return defaultBinOpndText_; }
  // The FBD factory switch: a single-input AND box is written and read as
  // no box of its own.
  bool FupFactorySwitch() const { return fupFactorySwitch_; }
  void SetFupFactorySwitch(bool on) { fupFactorySwitch_ = on; }
  const std::string& DefaultOpndText() const { return defaultOpndText_; }
  const std::string& DefaultNotRequiredOpndText() const { return defaultNotRequiredOpndText_; }
  LONG MaxOperandLengthValue() const { return maxOperandLength_; }
  MnemonicModeConstants GetMnemonicMode() const { return mnemonicMode_; }
  bool IncrementalCheckEnabled() const { return enableIncrementalCheck_; }
  // The element the control is dragging (not held: the drag keeps it).
  CElement* DragElementPart() const { return dragElement_; }
  void SetDragElement(CElement* element) { dragElement_ = element; }
  // Set while drag data of the condition's elements are out.
  bool IsDragInProgress() const { return dragInProgress_; }
  void SetDragInProgress(bool on) { dragInProgress_ = on; }
  // FBD box sets: the boxes that feed a pin (with the pin) or a box with
  // its inputs and the boxes behind them, copied, cut, and removed at the
  // end of a move; `mark` flags the set as dragged.
  HRESULT CopyFupBoxes(CElement* from, IDataObject** pp, bool mark);
  bool CanCutFupBoxes(CElement* from);
  HRESULT CutFupBoxes(CElement* from, IDataObject** pp);
  HRESULT DroppedFupBoxes(CElement* from, LONG origin);
  void SetFupBoxesDragged(CElement* from, bool flag);

  // The network: the condition holds every element object of it; the
  // elements link each other without references.
  void SetNetwork(std::vector<tk::com::ComPtr<IUnknown>> elements, CElement* start);
  // Another element of the network becomes its start (an FBD removal that
  // takes out the top assignment); the network stays.
  void ReplaceStartElement(CElement* start) {
    startPart_ = start;
    start_ = start ? start->Face() : nullptr;
  }
  void DropNetwork();
  // Changes of the network while it is edited: a new element joins the
  // elements the condition holds (answers its element part, null for a
  // foreign object); an element taken out of the network and marked
  // deleted leaves them. A released element stays alive until the running
  // change is over (the next command, network or release of the condition).
  CElement* AdoptElement(tk::com::ComPtr<IUnknown> element);
  void ReleaseElement(CElement* element);
  // Drops the elements released so far.
  void FlushReleasedElements() { released_.clear(); }
  // The model factory of the condition's language, made on first use and
  // kept as long as the condition: LAD has one; the FBD factory is not
  // built yet (CNotBuiltError); any other language has none (null).
  CModelFactory* ModelFactory();
  // Whether the condition holds that element (part of its network).
  bool HoldsElement(const CElement* element) const;
  // Number of element objects the condition holds for its network.
  size_t HeldElementCount() const { return network_.size(); }
  // Recomputes the online states of every element from the status values.
  void UpdatePowerFlow();

  // Runs a command and hands it to the undo manager; answers whether it ran.
  bool ExecuteCommand(std::unique_ptr<CCmdZem> command);
  HRESULT WriteXml(std::string* out);
  // The condition text of the network with the current string options:
  // E_FAIL (empty text) without a start element or when nothing was
  // written, or when the FBD links run in a circle.
  HRESULT WriteText(std::string* out);
  // Replaces the network by the one the XML describes; on failure the
  // network is left as it was.
  HRESULT ReadXmlWithOptions(const std::string& xml, LONG options, bool xmlPaste);
  void SetInUndo(bool flag) { inUndo_ = flag; }
  bool InUndo() const { return inUndo_; }
  // Reads without the checks against the element descriptions.
  void SetXmlCheckOff(bool flag) { xmlCheckOff_ = flag; }
  CUndoManager* UndoManagerObject();
  // The element that the last executed command named (none after an undo
  // or redo).
  IConditionElement* GetCurrentElement() const { return currentElement_.Get(); }
  void SetCurrentElement(IConditionElement* element) { currentElement_ = element; }

  // Element index (ids may repeat).
  int RegisterElement(LONG id, IConditionElement* element);
  int UnregisterElement(LONG id, IConditionElement* element);
  void ClearElementMap() { index_.clear(); }
  LONG NextNegativeID() const;
  IConditionElement* FindElement(LONG id) const;

  // The kept LAD tree: its root (null when the network has none), a new
  // listed navigator at one of its nodes, and whether `navigator` is a
  // listed one standing at `node` (E_FAIL for a missing argument).
  // The tree is built when first asked for after the content changed.
  const CKopTreeNode* KopTreeRoot() const;
  HRESULT CreateTreeNavigatorAt(CKopTreeNode* node, IKopTreeNavigator** ppNavigator);
  HRESULT IsTreeNavigatorOf(const CKopTreeNode* node, IKopTreeNavigator* navigator, VARIANT_BOOL* result);

  // The target switches (as put_NoExplicitTarget and put_EditableTarget
  // set them, with the options their rewrite leaves) for a network that a
  // read is about to replace, so without the rewrite. `changed` says
  // whether one of them changed: if the read then fails, the network kept
  // still needs RewriteForTargetSwitches.
  HRESULT PutTargetSwitchesBeforeRead(VARIANT_BOOL noExplicit, VARIANT_BOOL editable, bool* changed);
  void RewriteForTargetSwitches();

  // The operands' revision: it moves on whenever an operand of this
  // condition changes its text, symbol, absolute form, validity or is
  // deleted, and with every content change, so that a client that keeps
  // what it read from the operands knows when to read again.
  ULONG OperandRevision() const { return operandRevision_.load(std::memory_order_relaxed); }
  void NoteOperandChange() { operandRevision_.fetch_add(1, std::memory_order_relaxed); }

  // Rebuilds the kept LAD tree (its navigators become invalid), moves the
  // operands' revision on, then fires ContentChanged.
  void FireContentChanged();
  void FireLanguageChanged();
  void FireOnlineStateChanged();
  void FireSyntaxCheckFinished();
  void FireReportProblem(ProblemType type, const std::string& info, LONG lInfo);
  void FireBeforeCmdExecution();
  void FireAfterCmdExecution();
  void FireCanceledCmdExecution();
  void FireObjectDeleted(LONG id);

  // ---- clones ----
  // A copy of this condition for copy and drag operations: it holds the
  // network through its XML, refuses every change and fires no events.
  // Null when it cannot be made.
  tk::com::ComPtr<CCondition> CreateClone();
  void CopyFrom(CCondition& source);
  // Set by the copy operations on the clones they make.
  void SetCloneParts(bool hasStart, bool hasTargetAssign) {
    cloneHasStart_ = hasStart;
    cloneHasTargetAssign_ = hasTargetAssign;
  }
  LONG AllowedEffects() const { return allowedEffects_; }

  // ---- language switch and online states ----
  // Set while a language trial reads the network in the other language:
  // the syntax check does not run then.
  bool SyntaxCheckSuspended() const { return syntaxCheckSuspended_; }
  // The online states and texts of the indexed elements by id (only in
  // online mode), and back onto the elements of a new network.
  void SaveOnlineStates();
  void RestoreOnlineStates();
  // An unconnected first input of an FBD target, function or midline box
  // whose operand is a placeholder counts as powered.
  void MarkFupPlaceholderInputs();
  // The stored name (without asking the operand checker).
  const std::string& NameText() const { return name_; }
  // The target an incremental check keeps while it reads a new network:
  // the texts and type of the condition's current target. While it is set
  // the XML readers keep the target instead of the text's one.
  struct XmlTargetContext {
    std::string instanceText;
    std::string operatorText;
    std::string operandText;
    LONG elementType = 0;
  };
  void SetXmlTargetContext(XmlTargetContext context) { xmlTargetContext_ = std::move(context); }
  void ClearXmlTargetContext() { xmlTargetContext_.reset(); }
  const XmlTargetContext* GetXmlTargetContext() const {
    return xmlTargetContext_ ? &*xmlTargetContext_ : nullptr;
  }
  // ---- operand checks ----
  // The client's operand checker (OperandChecker2), or null.
  tk::com::ComPtr<ICheckOperands2> OperandClient() const { return operandChecker_.As<ICheckOperands2>(); }
  bool SymbolicLeadingFlag() const { return symbolicLeading_ != VARIANT_FALSE; }
  // Runs every element's operand checker once; with `saErrors` the
  // findings become an n x 2 array of VT_I4 (bounds from 1).
  HRESULT RunSyntaxCheck(VARIANT* saErrors, bool xmlPaste);
  // ---- condition text ----
  // Replaces the network by the one the text describes, built through the
  // model factory of the language; an empty text removes the network. A
  // text that does not parse leaves the network and its element index as
  // they were (E_FAIL; `diagnostic`, may be null, says why and where).
  HRESULT ParseText(const std::string& text, CondTextDiagnostic* diagnostic = nullptr);
  // Whether every text the bool string would hold reads back as written:
  // the network is not larger than a text may build, and no operand text
  // holds the end of a hash-quoted part or a character outside the ANSI
  // code page.
  bool BoolStringWritable();
  // ---- clipboard operations the elements' clipboard code calls ----
  // The whole condition as clipboard data: a clone of it (both clone flags
  // set, every element a clone element) on a condition payload.
  HRESULT CopyCondition(IDataObject** pp);
  // The copy of the whole condition, and its content deleted as one
  // command (S_FALSE when that is refused; the copy is then given back).
  HRESULT CutCondition(IDataObject** pp);
  // Clipboard XML read into a network of this condition that is not linked
  // in (its target taking the condition's present one when targets are not
  // the user's to edit); E_FAIL and nothing in `out` when it yields none.
  HRESULT ParseForPaste(LONG options, const std::string& xml, DetachedNetwork* out);
  // The drag marks of every element, or of the elements of this condition
  // that a selection array names (E_INVALIDARG with error info for anything
  // but a one-dimensional VT_ARRAY of VT_UNKNOWN).
  void SetDraggedFlags(bool flag);
  HRESULT MarkDragged(const VARIANT& selection, bool flag);

 private:
  template <class F>
  void FireBoth(DISPID id, F&& vtable, const std::vector<tk::com::Variant>& args = {});
  HRESULT Error(std::string_view text, HRESULT hr);
  HRESULT NotYet(std::string_view what);
  HRESULT PutSwitch(VARIANT_BOOL value, bool* field);
  HRESULT PutRewritingSwitch(VARIANT_BOOL value, VARIANT_BOOL* field);
  HRESULT PutCallback(IUnknown* newVal, REFIID iid, tk::com::ComPtr<IUnknown>& field);
  HRESULT PutDefaultText(BSTR newVal, std::string* field);
  void SetXmlOptions(LONG xmlSymbols, LONG xmlIds, LONG xmlCoreOnly, LONG xmlShortForm);
  void Rewrite(LONG xmlSymbols, LONG xmlIds, LONG xmlCoreOnly, LONG xmlShortForm);
  void ApplyOptions(LONG mask) { options_.Set(mask); }
  // Detaches and lets go of every navigator and deletes the kept tree.
  void DropKopTree();
  CKopTreeNode* KeptKopTree() const;
  void LeaveObjectSet();
  HRESULT CollectOperands(bool all, IOperands** pp);
  // Clipboard: the pasted text of condition or text data ("" when none),
  // whether it may be pasted here, and the paste itself.
  bool PastedXml(LONG format, const VARIANT& data, std::string* xml);
  // Removals: the elements an argument names (ordered as given, each once);
  // the command that removes them (null: none).
  HRESULT CollectElements(const VARIANT& elements, bool clipboardMode, std::vector<CElement*>* out);
  void AddRemovableElement(IUnknown* element, const CCondElemIterator& members, bool clipboardMode,
                           std::vector<CElement*>* out);
  bool CanRemoveElements(const std::vector<CElement*>& elements);
  std::unique_ptr<CCmdZem> CreateRemoveCommand(std::vector<CElement*> elements, LONG origin);
  HRESULT RemoveElements(const VARIANT& elements, IConditionElement** current);
  bool CanPasteHere(LONG format, const VARIANT& data, LONG insertMode);
  HRESULT PasteHere(LONG format, const VARIANT& data, LONG insertMode, LONG origin);
  // Clipboard forms for a selection of elements (an array argument): the
  // selection collected in clipboard mode, a self-contained copy of it, its
  // removal after a cut and the end of a drag of it.
  HRESULT SelectionCanCopy(const VARIANT& selection, std::vector<CElement*>* set);
  HRESULT SelectionCanCut(const VARIANT& selection, VARIANT_BOOL* pb);
  HRESULT SelectionCopy(const VARIANT& selection, IDataObject** pp, bool markDragged);
  HRESULT SelectionCut(VARIANT* selection, IDataObject** pp);
  HRESULT SelectionDragEffects(const VARIANT& selection, LONG* p);
  HRESULT SelectionDropped(LONG effect, const VARIANT& selection, IConditionElement** ppElem);
  // A clone of the condition that holds the selected elements only (with
  // what they need to stay a network), handed to a new data object.
  HRESULT CopySelection(const std::vector<CElement*>& selected, IDataObject** pp);

  bool clone_ = false;
  bool cloneHasStart_ = true;
  bool cloneHasTargetAssign_ = true;
  LONG allowedEffects_ = 0;
  bool inUndo_ = false;
  bool xmlCheckOff_ = false;
  bool registeredWithCatalog_ = false;
  ConditionConstants language_ = zemKOP;
  WorkModeConstants workMode_ = zemEdit;
  MnemonicModeConstants mnemonicMode_ = zemMnemonicGerman;
  LONG lock_ = zemLockNothing;
  bool onlineValid_ = false;
  bool allowNegatedSubTrees_ = true;
  LONG maxElementCount_ = 0;
  LONG maxOperandLength_ = 80;
  std::string name_;
  std::string comment_;  // the XML document's comment
  std::string defaultBinOpndText_ = "??.?";
  bool fupFactorySwitch_ = true;
  std::string defaultOpndText_ = "??";
  std::string defaultNotRequiredOpndText_ = "...";
  VARIANT_BOOL noExplicitTarget_ = VARIANT_FALSE;
  VARIANT_BOOL connectedEmptyKop_ = VARIANT_TRUE;
  VARIANT_BOOL editableTarget_ = VARIANT_TRUE;
  VARIANT_BOOL symbolicLeading_ = VARIANT_FALSE;
  bool displayDynBoxInEmptyBox_ = false;
  bool displayComboInDynBox_ = false;
  bool lineInAlwaysNotRequired_ = true;
  bool enableIncrementalCheck_ = false;
  bool enableMultipleTargets_ = true;
  bool enableKopPreConnection_ = true;
  CStringOptions options_;
  tk::com::ComPtr<IConditionElement> start_;
  CElement* startPart_ = nullptr;
  CElement* dragElement_ = nullptr;
  bool dragInProgress_ = false;
  std::vector<tk::com::ComPtr<IUnknown>> network_;
  std::vector<tk::com::ComPtr<IUnknown>> released_;
  std::multimap<LONG, IConditionElement*> index_;
  // Destroyed before the index, which its elements leave.
  std::unique_ptr<CModelFactory> kopFactory_;
  std::unique_ptr<CModelFactory> fupFactory_;
  tk::com::ComPtr<IUnknown> operandChecker_;
  tk::com::ComPtr<IUnknown> emptyBoxRange_;
  tk::com::ComPtr<IUnknown> prePasteCheck_;
  tk::com::ComPtr<IZemSetDescription> objectSet_;
  CObjectTypeSet* observedSet_ = nullptr;
  tk::com::ComPtr<CUndoManager> undoManager_;
  tk::com::ComPtr<IConditionElement> currentElement_;
  mutable std::unique_ptr<CKopTreeNode> kopTree_;
  // The content changed since the tree was dropped: the next look at the
  // tree builds it.
  mutable bool kopTreeDue_ = false;
  std::atomic<ULONG> operandRevision_{0};
  std::vector<tk::com::ComPtr<CKopTreeCom>> navigators_;
  tk::com::ConnectionPoint<_IConditionEvents3> events_{this};
  tk::com::ConnectionPoint<IDispatch> dispEvents_{this, _DIConditionEvents3::iid};
  // Language switch.
  bool syntaxCheckSuspended_ = false;
  std::map<LONG, LONG> savedOnlineStates_;
  std::map<LONG, std::string> savedOnlineTexts_;
  std::optional<XmlTargetContext> xmlTargetContext_;
  // Runs a language trial or change: writes the network, reads it in
  // `language`, and on failure reads it back in the old language.
  HRESULT ConvertNetwork(ConditionConstants language, bool trial);

 public:
  // ---- paste at elements, cut and move of single elements ----
  // A new condition of that language with this condition's object set that
  // reads without the description checks and runs no syntax check; null
  // when it cannot be made.
  tk::com::ComPtr<CCondition> NewTrialCondition(ConditionConstants language);
  // The client's pre-paste check on pasted XML: false when it refuses or
  // the text is incomplete; `out` holds the (possibly replaced) text.
  bool PrePasteCheckText(const std::string& xml, std::string* out);
  // Removes one element for a cut (origin 1) or a move drop (origin 2):
  // S_OK removed, S_FALSE refused by its command, E_FAIL for none.
  HRESULT RemoveForCutCommand(CElement* element, LONG origin);
};

}  // namespace zem
