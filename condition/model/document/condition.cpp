/*
 * Implements the condition, a COM object that holds one network of elements as a LAD or an FBD
 * diagram, with language_ choosing the form. XML is read into a separate result and swapped in by
 * SetNetwork, which exchanges the owning list network_ and the start pointers and takes the old
 * ids out of index_. WriteXml and WriteText go the other way, and Rewrite joins writing and
 * reading to rebuild the elements under changed settings. Edits run through ExecuteCommand, which
 * brackets a command with events and hands it to the undo manager. After a change
 * FireContentChanged drops the kept LAD tree, so navigators must be fetched again. A clone raises
 * no events, has no undo manager and refuses the property setters.
 */
#include "condition/model/document/condition.h"

#include <algorithm>
#include <limits>
#include <new>
#include <unordered_set>
#include <utility>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/catalogue/object_type_set.h"
#include "condition/model/com/com_guard.h"
#include "condition/model/com/zem_object_types.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/operand.h"
#include "condition/model/factories/fup_model_factory.h"
#include "condition/model/factories/kop_model_factory.h"
#include "condition/model/include/condition3_members.h"
#include "condition/model/model_helpers.h"
#include "condition/model/module/module_state.h"
#include "condition/model/xml/fup_xml_reader.h"
#include "condition/model/xml/xml_model_reader.h"
#include "condition/model/xml/xml_vocabulary.h"
#include "platform/base/not_built.h"
#include "platform/com/bstr.h"
#include "platform/com/errorinfo.h"
#include "platform/com/safearray.h"

namespace zem {

using tk::com::ComPtr;

namespace {

using detail::kNoAsciiString;
using detail::kNullPointer;
using detail::kOnlineReadOnly;
using detail::kStructureLocked;
constexpr char kNoBoolString[] = "Cannot retrieve the bool string!";
constexpr char kPreconnectedBoolString[] = "Bool string does not support preconnected functions!";

BSTR NewBstr(const std::string& text) { return tk::com::Utf8ToBstr(text); }

// A null out pointer gives a bare E_POINTER without error info; getters that want the info test
// the pointer themselves before calling this.
template <class T>
HRESULT GetValue(T value, T* out) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

using detail::Vb;

}  // namespace

HRESULT CCondition::Create(REFIID riid, void** ppv) noexcept {
  return tk::com::CreateComObjectFor<CCondition>(riid, ppv);
}

// The flag is set only after the registration went through, so FinalRelease unregisters exactly
// what was registered. The catch keeps a C++ exception from crossing the COM boundary.
HRESULT CCondition::FinalConstruct() {
  try {
    CObjectTypeCatalog::Get().RegisterCondition(this);
    registeredWithCatalog_ = true;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// The order matters: the navigators are detached while their tree still exists, and the object set
// and the catalogue lose this object before the network goes, so neither can notify a
// half-dismantled condition. The index is cleared after DropNetwork because SetNetwork unregisters
// each old element through it.
void CCondition::FinalRelease() {
  DropKopTree();
  LeaveObjectSet();
  if (registeredWithCatalog_) CObjectTypeCatalog::Get().UnregisterCondition(this);
  registeredWithCatalog_ = false;
  kopFactory_.reset();
  DropNetwork();
  index_.clear();
  // A client may hold its own reference to the undo manager, so the manager is told that its
  // condition is gone before the reference here is dropped.
  if (undoManager_) undoManager_->SetReleased(true);
  undoManager_ = nullptr;
  currentElement_ = nullptr;
}

HRESULT CCondition::Error(std::string_view text, HRESULT hr) {
  return tk::com::ReportError(CLSID_Condition3, text, ICondition3::iid, hr);
}

// The code E_NOTIMPL is part of the contract: SetXmlString passes it on untouched, so the text set
// here reaches the client instead of the general message about an error in the string.
HRESULT CCondition::NotYet(std::string_view what) {
  return Error(std::string(what) + " is not available in this version of the condition server", E_NOTIMPL);
}

// ---- events ------------------------------------------------------------------

template <class F>
void CCondition::FireBoth(DISPID id, F&& vtable, const std::vector<tk::com::Variant>& args) {
  // A clone stays silent towards both kinds of sink, those called through the vtable and those
  // called through IDispatch. The numbers 1 to 9 passed as id by the callers are the dispatch ids
  // of the events.
  if (clone_) return;
  events_.ForEachSink([&](_IConditionEvents3* sink) {
    if (sink) vtable(sink);
  });
  dispEvents_.FireDispatch(id, args);
}

// The operand change is noted for a clone too; the rest is for the real condition.
void CCondition::FireContentChanged() {
  NoteOperandChange();
  if (clone_) return;
  DropKopTree();
  // The tree is only marked as due here and gets built by KeptKopTree on first demand. The mark
  // has to be set before the event goes out, since a sink may ask for a navigator from inside its
  // handler.
  kopTreeDue_ = language_ == zemKOP && startPart_;
  FireBoth(1, [](_IConditionEvents3* s) { s->ContentChanged(); });
}
void CCondition::FireLanguageChanged() {
  FireBoth(2, [](_IConditionEvents3* s) { s->LanguageChanged(); });
}
void CCondition::FireOnlineStateChanged() {
  FireBoth(3, [](_IConditionEvents3* s) { s->OnlineStateChanged(); });
}
void CCondition::FireSyntaxCheckFinished() {
  FireBoth(4, [](_IConditionEvents3* s) { s->SyntaxCheckFinished(); });
}
// Does not go through FireBoth because the two kinds of sink need the text in different forms, a
// BSTR for the vtable call and a Variant for the dispatch call. The clone test is therefore
// repeated here.
void CCondition::FireReportProblem(ProblemType type, const std::string& info, LONG lInfo) {
  if (clone_) return;
  tk::com::Bstr text(info);
  events_.ForEachSink([&](_IConditionEvents3* s) {
    if (s) s->ReportProblem(type, text, lInfo);
  });
  // Natural order here; the dispatch layer reverses it into DISPPARAMS.
  dispEvents_.FireDispatch(5, {tk::com::Variant(static_cast<int>(type)), tk::com::Variant(info),
                               tk::com::Variant(static_cast<int>(lInfo))});
}
void CCondition::FireBeforeCmdExecution() {
  FireBoth(6, [](_IConditionEvents3* s) { s->BeforeCmdExecution(); });
}
void CCondition::FireAfterCmdExecution() {
  FireBoth(7, [](_IConditionEvents3* s) { s->AfterCmdExecution(); });
}
void CCondition::FireObjectDeleted(LONG id) {
  FireBoth(8, [id](_IConditionEvents3* s) { s->ObjectDeleted(id); },
           {tk::com::Variant(static_cast<int>(id))});
}
void CCondition::FireCanceledCmdExecution() {
  FireBoth(9, [](_IConditionEvents3* s) { s->CanceledCmdExecution(); });
}

// ---- text, XML, language -------------------------------------------------------

HRESULT CCondition::WriteXml(std::string* out) {
  // The output is emptied first and filled only after the last check, so on failure the caller
  // holds an empty string and never half a document.
  out->clear();
  if (!start_) return E_FAIL;
  // The body goes into a writer of its own, before any header exists. That way an empty body can
  // be recognised as a failure without taking apart a document already begun.
  xml::XmlWriter content(options_.XmlShortForm != 0);
  if (language_ == zemFUP) {
    // Links of an FBD network that run in a circle write no body.
    if (!WriteFupXml(dynamic_cast<CFupBoxImpl*>(startPart_), content)) return E_FAIL;
  } else {
    // A network whose grid makes no tree (rows that do not join, links in a
    // circle) or whose tree would not read back writes no body.
    const std::unique_ptr<CKopTreeNode> tree = CKopTree(false).BuildForXml(startPart_, KopRowEnd(startPart_));
    CKopTree::WriteXml(tree.get(), content);
  }
  if (content.Text().empty()) return E_FAIL;
  xml::XmlWriter w(options_.XmlShortForm != 0);
  w.Start(xml::kDocument);
  // The core-only form leaves out the syntax version but keeps the comment attribute.
  if (!options_.XmlCoreOnly) w.AttributeWord(xml::kSyntaxVersion, xml::kSyntaxVersionValue);
  w.Attribute(xml::kComment, comment_);
  w.EndStart();
  w.Start(xml::kNetwork);
  w.EndStart();
  *out = w.Take() + content.Text();
  // The text of the first writer has already been taken, so the closing tags come from a third
  // writer. The document is header, body and tail joined in this order.
  xml::XmlWriter tail(options_.XmlShortForm != 0);
  tail.End(xml::kNetwork);
  tail.End(xml::kDocument);
  *out += tail.Text();
  return S_OK;
}

// Success means a text that is not empty: a writer that reports no failure but delivers nothing
// still ends in E_FAIL.
HRESULT CCondition::WriteText(std::string* out) {
  out->clear();
  if (!startPart_) return E_FAIL;
  if (language_ == zemFUP) {
    if (!zem::WriteFupText(dynamic_cast<CFupBoxImpl*>(startPart_), out)) return E_FAIL;
  } else {
    *out = WriteKopText(startPart_);
  }
  return out->empty() ? E_FAIL : S_OK;
}

// Replaces the whole network. Elements that drop out are unregistered and marked as deleted, so
// that whoever still holds a reference can tell; a null start with an empty list empties the
// condition.
void CCondition::SetNetwork(std::vector<ComPtr<IUnknown>> elements, CElement* start) {
  // The kept tree describes the network that goes now.
  DropKopTree();
  // The local list holds the old references until the function returns, so the raw element
  // pointers used in the loop below stay valid.
  std::vector<ComPtr<IUnknown>> old = std::move(network_);
  network_ = std::move(elements);
  startPart_ = start;
  start_ = start ? start->Face() : nullptr;
  // An element the new network holds too (one the condition adopted while
  // the new network was built) stays.
  std::unordered_set<const CElement*> kept;
  for (const auto& unknown : network_) kept.insert(ElementOf(unknown.Get()));
  for (const auto& unknown : old) {
    // The start element is spared even when it is not in the new list. The set keeps the test
    // cheap for networks with many elements.
    if (CElement* e = ElementOf(unknown.Get()); e && e != start && !kept.count(e)) {
      UnregisterElement(e->Id(), e->Face());
      e->SetDeleted(true);
    }
  }
  released_.clear();
  dragElement_ = nullptr;
  // put_Lock returns at once when the value equals the stored one. Resetting lock_ first forces
  // the lock to be applied to the new elements.
  if (lock_ != zemLockNothing) {
    const LONG lock = lock_;
    lock_ = zemLockNothing;
    put_Lock(lock);
  }
}

// Passes through SetNetwork so that the elements are unregistered and marked as deleted, not
// merely released.
void CCondition::DropNetwork() { SetNetwork({}, nullptr); }

// Each factory is created on first use, belongs to the condition and is kept for later calls. A
// language other than the two handled here yields null, so callers have to test the result.
CModelFactory* CCondition::ModelFactory() {
  switch (language_) {
    case zemKOP:
      if (!kopFactory_) kopFactory_ = std::make_unique<CKopModelFactory>(this);
      return kopFactory_.get();
    case zemFUP:
      if (!fupFactory_) fupFactory_ = std::make_unique<CFupModelFactory>(this);
      return fupFactory_.get();
    default:
      return nullptr;
  }
}

// Takes over the reference and returns a raw pointer, which stays good as long as network_ or
// another owner holds the element. An object that is not an element of this model is refused with
// null and not stored.
CElement* CCondition::AdoptElement(ComPtr<IUnknown> element) {
  CElement* part = ElementOf(element.Get());
  if (!part) return nullptr;
  part->SetCondition(this);
  network_.push_back(std::move(element));
  return part;
}

bool CCondition::HoldsElement(const CElement* element) const {
  if (!element) return false;
  // Elements are compared by their IUnknown pointer, which COM guarantees to be the same for one
  // object whichever interface it was reached through. The cast is needed because Unknown() is not
  // const.
  IUnknown* identity = const_cast<CElement*>(element)->Unknown();
  return std::any_of(network_.begin(), network_.end(),
                     [identity](const ComPtr<IUnknown>& held) { return held.Get() == identity; });
}

// Takes the element out of the index and the network without destroying it.
void CCondition::ReleaseElement(CElement* element) {
  if (!element) return;
  if (element == dragElement_) dragElement_ = nullptr;
  UnregisterElement(element->Id(), element->Face());
  IUnknown* identity = element->Unknown();
  for (auto it = network_.begin(); it != network_.end(); ++it) {
    if (it->Get() == identity) {
      // The reference moves to released_ instead of being dropped, since a running command or an
      // event handler may still use the element. ExecuteCommand empties the list after its last
      // event, and SetNetwork does so too.
      released_.push_back(std::move(*it));
      network_.erase(it);
      // The erase has invalidated the iterator, so the loop must end here.
      return;
    }
  }
}

// Recomputes the online state along the network. In FBD the top box is asked once; in LAD the walk
// follows the grid links and hands each element's result to the next one, starting with 1 at the
// start element.
void CCondition::UpdatePowerFlow() {
  if (!startPart_) return;
  if (language_ != zemKOP) {
    startPart_->UpdateOnlineState(1);
    return;
  }
  LONG value = 1;
  for (CElement* e = startPart_; e;) {
    const ElementConstants base = e->GetBaseType();
    // An open branch ends the walk altogether.
    if (base == zemKOPOpenBranchElement) break;
    value = e->UpdateOnlineState(value);
    // Lower rows come first: the walk goes down before it goes right, so an element where rows
    // join is reached on the upper row after the row below it has been computed. The down link of
    // a close element is not followed, as it would enter that lower row again from its end.
    if (e->down && base != zemKOPCloseElement) {
      e = e->down;
    } else if (e->right && base != zemTargetElement) {
      e = e->right;
    } else if (e->up) {
      // The end of a lower row: go back to its first element, up to the branching element, and on
      // to the right with that element's own output. Example: T has b1 below it and b1 is followed
      // by b2, which links up to the join. From b2 the walk returns to b1, climbs to T and
      // continues at T's right neighbour with T->OnlineOut().
      CElement* first = e;
      while (first->left) first = first->left;
      CElement* above = first->up;
      if (!above) break;
      value = above->OnlineOut();
      e = above->right;
    } else {
      break;
    }
  }
}

// Reads a text and makes it the network. With inUndo_ set the read is silent: no checks, no
// problem report and no syntax check afterwards. The content event is left to the caller.
HRESULT CCondition::ReadXmlWithOptions(const std::string& xml, LONG options, bool xmlPaste) {
  options_.Set(options);
  // An empty text is valid and stands for an empty network. The index is cleared as well, in case
  // an id is left that belongs to no element of the old network.
  if (xml.empty()) {
    DropNetwork();
    index_.clear();
    return S_OK;
  }
  // The text is read into a network of its own; the condition's network is
  // replaced only when the whole text was read, so a refused text changes
  // nothing.
  XmlReadResult result;
  XmlReadProblem problem;
  const bool fbd = language_ != zemKOP;
  // Checking is off for snapshots and wherever xmlCheckOff_ asks for it.
  const bool checking = !inUndo_ && !xmlCheckOff_;
  const HRESULT hr = fbd ? ReadFupXml(this, xml, options_, checking, &result, &problem)
                         : ReadKopXml(this, xml, options_, checking, &result, &problem);
  if (hr == E_NOTIMPL) return NotYet(problem.text);
  if (FAILED(hr)) {
    // The event is raised only when the reader supplied a detail code; other failures reach the
    // client through the returned HRESULT alone.
    if (problem.detail != 0 && !inUndo_)
      FireReportProblem(fbd ? zemLangFup : zemLangKop, problem.text, problem.detail);
    return hr;
  }
  // A text without a comment leaves the present one in place.
  if (result.comment) comment_ = *result.comment;
  SetNetwork(std::move(result.elements), result.start);
  // Snapshots of undo and redo were checked when they were taken.
  if (!inUndo_) RunSyntaxCheck(nullptr, xmlPaste);
  return S_OK;
}

// Returns the LAD text of the network. What the caller finds in *pVal on failure depends on how
// far the checks came: null for the wrong language or a preconnection, an empty string for the
// later refusals.
HRESULT CCondition::GetBoolString(StringOptionsConstants Options, BSTR* pVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (!pVal) return Error(kNullPointer, E_POINTER);
    *pVal = nullptr;
    if (language_ != zemKOP) return Error(kNoAsciiString, E_FAIL);
    if (HasKopPreConnection(startPart_)) return Error(kPreconnectedBoolString, E_FAIL);
    ApplyOptions(Options);
    // A text that would not read back as written is not handed out.
    if (start_ && !BoolStringWritable()) {
      *pVal = NewBstr("");
      return Error(kNoBoolString, E_FAIL);
    }
    *pVal = NewBstr("");
    // From here on *pVal already holds an empty string, so the error paths below can return
    // without touching it.
    if (!start_) return Error(kNoBoolString, E_FAIL);
    const CCondElemIterator elements(this, true);
    // Several targets are refused. One coil or none passes, two coils end in E_FAIL.
    if (std::count_if(elements.begin(), elements.end(),
                      [](const CElement* e) { return e->GetBaseType() == zemTargetElement; }) > 1)
      return Error("Bool string does not support more than one target/assign!", E_FAIL);
    // The empty string set above is owned by this method until it returns, so it has to be freed
    // before the pointer is overwritten.
    SysFreeString(*pVal);
    *pVal = NewBstr(WriteKopText(startPart_));
    return S_OK;
  });
}

HRESULT CCondition::GetXmlString(StringOptionsConstants Options, BSTR* pbstrXmlString) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (!pbstrXmlString) return Error(kNullPointer, E_POINTER);
    ApplyOptions(Options);
    std::string xml;
    // The result is tested only after the string was handed out. Since WriteXml leaves its output
    // empty on failure, the client then gets an empty string together with the error.
    const HRESULT hr = WriteXml(&xml);
    *pbstrXmlString = NewBstr(xml);
    if (FAILED(hr)) return Error(kNoBoolString, hr);
    return S_OK;
  });
}

// Replaces the network from outside. A clone, online mode and a locked structure are ruled out
// before anything is touched, and the content event follows only a successful read.
HRESULT CCondition::SetXmlString(StringOptionsConstants Options, BSTR bstrXmlString) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    if (workMode_ == zemOnline) return Error(kOnlineReadOnly, E_FAIL);
    if (IsStructureLocked()) return Error(kStructureLocked, E_FAIL);
    ApplyOptions(Options);
    const HRESULT hr = ReadXmlWithOptions(tk::com::BstrToUtf8(bstrXmlString), Options, false);
    if (hr == E_NOTIMPL) return hr;  // the error info says what is missing
    if (FAILED(hr)) return Error("error in condition string", hr);
    FireContentChanged();
    return S_OK;
  });
}

HRESULT CCondition::get_Language(ConditionConstants* pVal) {
  return Guarded(ICondition3::iid, [&] { return GetValue(language_, pVal); });
}

// The stored elements depend on the mode, so a real change sends the network through Rewrite.
// Setting the same value again does nothing and raises no event.
HRESULT CCondition::put_MnemonicMode(MnemonicModeConstants newVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    if (newVal != mnemonicMode_) {
      mnemonicMode_ = newVal;
      Rewrite(0, 1, 1, 1);
    }
    return S_OK;
  });
}

HRESULT CCondition::get_MnemonicMode(MnemonicModeConstants* pVal) {
  return Guarded(ICondition3::iid, [&] { return GetValue(mnemonicMode_, pVal); });
}

HRESULT CCondition::SetResLanguage(BSTR bstrLanguage) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    // The language is set for the module and not for this condition, so no rewrite and no event
    // follow.
    SetModuleLanguage(tk::com::BstrToUtf8(bstrLanguage));
    return S_OK;
  });
}

void CCondition::SetXmlOptions(LONG xmlSymbols, LONG xmlIds, LONG xmlCoreOnly, LONG xmlShortForm) {
  options_.XmlSymbols = xmlSymbols;
  options_.XmlIDs = xmlIds;
  options_.XmlCoreOnly = xmlCoreOnly;
  options_.XmlShortForm = xmlShortForm;
}

// Rebuilds the elements by writing the network and reading the text back. The four options stay in
// force afterwards, so later output is affected too. A network that cannot be written is left as
// it is.
void CCondition::Rewrite(LONG xmlSymbols, LONG xmlIds, LONG xmlCoreOnly, LONG xmlShortForm) {
  SetXmlOptions(xmlSymbols, xmlIds, xmlCoreOnly, xmlShortForm);
  std::string xml;
  if (SUCCEEDED(WriteXml(&xml))) {
    // The condition reads its own text back: silently and unchecked, as a
    // snapshot.
    const bool wasInUndo = inUndo_;
    inUndo_ = true;
    ReadXmlWithOptions(xml, options_.Get(), false);
    inUndo_ = wasInUndo;
  }
  // Raised even when nothing could be written, because the setting that led here has changed in
  // any case.
  FireContentChanged();
}

// ---- the kept LAD tree and its navigators ---------------------------------------

void CCondition::DropKopTree() {
  // Clients may hold navigators longer than the tree lives. Each one is detached before the nodes
  // are freed, so none is left pointing into a destroyed tree.
  for (const auto& navigator : navigators_) navigator->Detach();
  navigators_.clear();
  kopTree_.reset();
  // A pending build is cancelled as well; FireContentChanged sets the mark again after this call
  // when a tree is wanted.
  kopTreeDue_ = false;
}

const CKopTreeNode* CCondition::KopTreeRoot() const { return KeptKopTree(); }

// Builds the tree on first demand after a change. The mark is cleared before the build, so a
// network that makes no tree is tried once and not at every call; until the next change the result
// is then null.
CKopTreeNode* CCondition::KeptKopTree() const {
  if (kopTreeDue_) {
    kopTreeDue_ = false;
    if (startPart_) kopTree_ = CKopTree(true).Build(startPart_, KopRowEnd(startPart_));
  }
  return kopTree_.get();
}

HRESULT CCondition::CreateTreeNavigator(IKopTreeNavigator** ppNavigator) {
  return Guarded(ICondition3Priv::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    // The error is reported under ICondition3Priv, the interface this method belongs to, so the
    // helper Error, which names ICondition3, does not fit.
    if (!ppNavigator)
      return tk::com::ReportError(CLSID_Condition3, kNullPointer, ICondition3Priv::iid, E_POINTER);
    *ppNavigator = nullptr;
    return CreateTreeNavigatorAt(KeptKopTree(), ppNavigator);
  });
}

HRESULT CCondition::CreateTreeNavigatorAt(CKopTreeNode* node, IKopTreeNavigator** ppNavigator) {
  if (!ppNavigator) return E_POINTER;
  *ppNavigator = nullptr;
  // Only nodes of the tree kept at this moment are accepted; a node with another root is refused,
  // since DropKopTree could not detach its navigator at the right time.
  if (!node || !kopTree_ || node->GetRoot() != kopTree_.get()) return E_FAIL;
  ComPtr<CKopTreeCom> navigator = tk::com::MakeComObject<CKopTreeCom>(this, node);
  if (!navigator) return E_FAIL;
  navigators_.push_back(navigator);
  // There are two owners from here on: navigators_ needs its reference to detach the navigator
  // later, and this extra one belongs to the caller.
  navigator->AddRef();
  *ppNavigator = navigator.Get();
  return S_OK;
}

HRESULT CCondition::IsTreeNavigatorOf(const CKopTreeNode* node, IKopTreeNavigator* navigator,
                                      VARIANT_BOOL* result) {
  if (!node || !navigator || !result) return E_FAIL;
  *result = VARIANT_FALSE;
  // One object can show different pointers for different interfaces, so the passed navigator is
  // reduced to its IUnknown before it is compared. A navigator not in the list, or one that
  // refuses the query, yields false with S_OK.
  ComPtr<IUnknown> identity;
  if (FAILED(navigator->QueryInterface(IUnknown::iid, identity.PutVoid()))) return S_OK;
  for (const auto& listed : navigators_) {
    if (listed->GetUnknown() == identity.Get()) {
      *result = Vb(listed->Node() == node);
      break;
    }
  }
  return S_OK;
}

// ---- structure and elements ---------------------------------------------------

HRESULT CCondition::get_StartElement(IConditionElement** pStart) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (!pStart) return Error(kNullPointer, E_POINTER);
    *pStart = nullptr;
    // An empty network is not an error: the caller gets S_FALSE and a null pointer, so testing for
    // SUCCEEDED alone is not enough.
    if (!start_) return S_FALSE;
    return start_.CopyTo(pStart);
  });
}

HRESULT CCondition::get_IsExpressionEmpty(VARIANT_BOOL* pVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (!pVal) return Error(kNullPointer, E_POINTER);
    // A LAD network holds an expression when something other than a coil
    // follows its start element, an FBD network when its top box has an
    // input that is fed (a single empty input is no expression).
    if (language_ != zemKOP) {
      const auto* top = dynamic_cast<const CFupBoxImpl*>(startPart_);
      // A missing top box counts as having no inputs and so as empty. One empty input also makes
      // an empty expression, but a box with two empty inputs does not.
      const LONG inputs = top && top->Inputs() ? top->Inputs()->GetCount() : 0;
      *pVal = Vb(inputs == 0 || (inputs == 1 && top->Input(1)->IsEmptyInput()));
      return S_OK;
    }
    // Start followed directly by a coil is empty, start followed by a contact is not, and a
    // network without a start element is empty.
    const CElement* next = startPart_ ? startPart_->right : nullptr;
    *pVal = Vb(!(next && next->GetBaseType() != zemTargetElement));
    return S_OK;
  });
}

HRESULT CCondition::LookUp(LONG nID, IConditionElement** ppICndElem) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    // The value 0 stands for no id throughout the index, so it is a wrong argument here, whereas
    // an id that is merely unknown gives S_FALSE with a null pointer.
    if (nID == 0) return Error("Invalid ID (==0)!", E_INVALIDARG);
    if (!ppICndElem) return Error("Invalid retval pointer (== Null)!", E_POINTER);
    *ppICndElem = nullptr;
    IConditionElement* found = FindElement(nID);
    if (!found) return S_FALSE;
    // The index holds raw pointers without references, so the caller's reference has to be added
    // here.
    found->AddRef();
    *ppICndElem = found;
    return S_OK;
  });
}

// A null element is answered with false and not with an error; only a null result pointer fails.
HRESULT CCondition::IsValidConditionElement(IConditionElement* pICndElem, VARIANT_BOOL* pbValid) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (!pbValid) return Error("Invalid retval pointer (== Null)!", E_POINTER);
    *pbValid = Vb(pICndElem && CCondElemIterator(this).Contains(pICndElem));
    return S_OK;
  });
}

// The index takes no reference, so an element must be unregistered before it dies. Returns 1 when
// an entry was made and 0 for an id of 0 or a null element.
int CCondition::RegisterElement(LONG id, IConditionElement* element) {
  if (id == 0 || !element) return 0;
  index_.emplace(id, element);
  return 1;
}

// Removes the one entry that matches both id and element. Other elements registered under the same
// id keep theirs, which is why the whole range of the id is searched.
int CCondition::UnregisterElement(LONG id, IConditionElement* element) {
  if (id == 0 || !element) return 0;
  auto [first, last] = index_.equal_range(id);
  for (auto it = first; it != last; ++it) {
    if (it->second == element) {
      index_.erase(it);
      return 1;
    }
  }
  return 0;
}

// Returns an id below every id in use. With a lowest id of 7 the minimum with 0 gives 0 and the
// result is -1; with a lowest id of -3 the result is -4.
LONG CCondition::NextNegativeID() const {
  const LONG lowest = index_.empty() ? 0 : std::min<LONG>(index_.begin()->first, 0);
  // Guards the subtraction: at the smallest LONG, lowest - 1 would overflow.
  if (lowest > std::numeric_limits<LONG>::min()) return lowest - 1;
  // Nothing lies below the lowest id (one read from a text or XML): the
  // free negative id nearest to 0. The index holds far fewer ids than
  // there are negative ones, so the walk ends on a free one.
  LONG free = -1;
  // The walk starts at the largest negative id and goes down. With the ids LONG minimum, -2 and
  // -1, free moves from -1 to -2 to -3; then the minimum lies below free, the loop stops and -3 is
  // returned. A repeated id is greater than free by then and passes both tests without effect.
  for (auto it = index_.upper_bound(-1); it != index_.begin();) {
    --it;
    if (it->first < free) break;
    if (it->first == free) --free;
  }
  return free;
}

// The returned pointer carries no reference of its own. Where several elements share the id, one
// of them is returned.
IConditionElement* CCondition::FindElement(LONG id) const {
  if (id == 0) return nullptr;
  const auto it = index_.find(id);
  return it == index_.end() ? nullptr : it->second;
}

HRESULT CCondition::get_SubCondition(VARIANT, ICondition3** pSubCnd) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (pSubCnd) *pSubCnd = nullptr;
    return E_NOTIMPL;
  });
}

HRESULT CCondition::get_ActElementCount(SHORT* pVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    // Targets count only when they are both explicit and editable. Two contacts and a coil
    // therefore count 3 in that case and 2 otherwise.
    const bool countTargets = noExplicitTarget_ == VARIANT_FALSE && editableTarget_ == VARIANT_TRUE;
    LONG count = 0;
    for (CElement* e : CCondElemIterator(this, true)) {
      switch (e->GetBaseType()) {
        case zemKOPContactElement:
        case zemKOPCompareElement:
        case zemKOPNegationElement:
        case zemKOPEdgeElementPos:
        case zemFUPAndElement:
        case zemFUPEdgeElementPos:
        case zemFUPCompareElement:
        case zemFunctionElement:
        case zemMidlineElement:
          ++count;
          break;
        case zemTargetElement:
          count += countTargets ? 1 : 0;
          break;
        case zemKOPOpenBranchElement:
          // An open branch counts only when it has a link upwards.
          count += e->up ? 1 : 0;
          break;
        default:
          break;
      }
    }
    *pVal = static_cast<SHORT>(count);
    return S_OK;
  });
}

HRESULT CCondition::get_Operands(IOperands** pp) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (!pp) return Error(kNullPointer, E_POINTER);
    *pp = nullptr;
    return CollectOperands(false, pp);
  });
}

HRESULT CCondition::get_AllOperands(IOperands** pp) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (!pp) return Error(kNullPointer, E_POINTER);
    *pp = nullptr;
    return CollectOperands(true, pp);
  });
}

// Callers have set *pp to null already, so a failure here leaves a defined result.
HRESULT CCondition::CollectOperands(bool all, IOperands** pp) {
  ComPtr<COperands> operands;
  HRESULT hr = tk::com::CreateComObject(&operands);
  if (FAILED(hr)) return Error("Creation of IOperands failed!", hr);
  for (CElement* e : CCondElemIterator(this)) {
    auto* op = dynamic_cast<COperand*>(e);
    if (!op) continue;
    // The full list takes an operand that is real or editable, the normal list only one that is
    // both. A real operand locked against editing thus appears in the full list alone.
    const bool take = all ? op->IsRealOperand() || op->Editable() : op->IsRealOperand() && op->Editable();
    if (take) operands->Add(op);
  }
  // The query gives the caller a reference of its own; the local pointer releases the one from the
  // creation on return.
  hr = operands->QueryInterface(IOperands::iid, reinterpret_cast<void**>(pp));
  return FAILED(hr) ? Error("Failed to complete initialization of IOperands!", hr) : S_OK;
}

// ---- commands and undo -----------------------------------------------------------

CUndoManager* CCondition::UndoManagerObject() {
  // A clone has no undo history. For the real condition the manager is created on first demand, so
  // callers must be ready for null in either case.
  if (clone_) return nullptr;
  if (!undoManager_) undoManager_ = tk::com::MakeComObject<CUndoManager>();
  return undoManager_.Get();
}

HRESULT CCondition::get_UndoManager(IZemUndoManager** pp) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    if (!pp) return Error(kNullPointer, E_POINTER);
    *pp = nullptr;
    CUndoManager* manager = UndoManagerObject();
    if (!manager) return Error("UndoManager not available!", E_FAIL);
    const HRESULT hr = manager->QueryInterface(IZemUndoManager::iid, reinterpret_cast<void**>(pp));
    if (FAILED(hr)) return Error("Query to IZemUndoManager failed!", hr);
    return S_OK;
  });
}

// Runs a command and owns it until the undo manager takes it. The sinks see the events in a fixed
// order: before, content changed, deletions, after. A failed command gives before and canceled,
// and never enters the history.
bool CCondition::ExecuteCommand(std::unique_ptr<CCmdZem> command) {
  if (!command) return false;
  ComPtr<CCondition> keepAlive(this);  // a sink may drop the last reference
  FireBeforeCmdExecution();
  command->Execute();
  if (!command->Succeeded()) {
    // The failed command is destroyed before the sinks hear of it, so they meet the condition
    // without it.
    command.reset();
    FireCanceledCmdExecution();
    return false;
  }
  // Has to be set before the content event, because a sink may read the current element in its
  // handler.
  currentElement_ = command->Element();
  command->AfterExecute();
  FireContentChanged();
  command->FireDeletions();
  if (CUndoManager* manager = UndoManagerObject()) {
    // Ownership moves to the manager, and command is null afterwards. Anything that needs the
    // command has to stand above this line.
    manager->AddCommand(std::move(command));
  }
  FireAfterCmdExecution();
  // Elements the command took out were kept alive up to here, so handlers of the events above
  // could still use them.
  released_.clear();
  return true;
}

// ---- online values and checks ----------------------------------------------------

HRESULT CCondition::get_WorkMode(WorkModeConstants* pVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    return pVal ? GetValue(workMode_, pVal) : Error(kNullPointer, E_POINTER);
  });
}

HRESULT CCondition::put_WorkMode(WorkModeConstants newVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    // Checked before the comparison, so an unknown mode never gets stored. The event below is tied
    // to a real change.
    if (newVal != zemEdit && newVal != zemOnline) return Error("Invalid WorkMode!", E_INVALIDARG);
    if (newVal != workMode_) {
      workMode_ = newVal;
      FireOnlineStateChanged();
    }
    return S_OK;
  });
}

HRESULT CCondition::get_OnlineValid(VARIANT_BOOL* pVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    return pVal ? GetValue(Vb(onlineValid_), pVal) : Error(kNullPointer, E_POINTER);
  });
}

HRESULT CCondition::put_OnlineValid(VARIANT_BOOL newVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    // VARIANT_TRUE is -1, so the C-style 1 is rejected as a wrong value. Other nonzero values
    // count as true.
    if (newVal == 1) return Error("Invalid value for property OnlineValid to set!", E_INVALIDARG);
    const bool value = newVal != 0;
    if (value != onlineValid_) {
      onlineValid_ = value;
      // In edit mode the new value is stored without an event.
      if (workMode_ == zemOnline) FireOnlineStateChanged();
    }
    return S_OK;
  });
}

namespace {
// An n x 2 array of VARIANTs, or VT_EMPTY (no rows).
bool StatusRows(const VARIANT& v, std::vector<std::pair<tk::com::Variant, tk::com::Variant>>* rows) {
  // A client may leave out one of the two tables: an empty VARIANT is accepted and adds no rows.
  if (v.vt == VT_EMPTY) return true;
  if (v.vt != (VT_ARRAY | VT_VARIANT) || !v.parray || SafeArrayGetDim(v.parray) != 2) return false;
  // The initial bounds describe an empty range, so a failed bound query makes the width test below
  // refuse the array.
  LONG lo0 = 0, hi0 = -1, lo1 = 0, hi1 = -1;
  SafeArrayGetLBound(v.parray, 1, &lo0);
  SafeArrayGetUBound(v.parray, 1, &hi0);
  SafeArrayGetLBound(v.parray, 2, &lo1);
  SafeArrayGetUBound(v.parray, 2, &hi1);
  // The second dimension must hold exactly two entries, whatever its lower bound is: bounds 0 to 1
  // and 1 to 2 both pass. The cells are addressed relative to lo1 for this reason.
  if (hi1 - lo1 + 1 != 2) return false;
  for (LONG r = lo0; r <= hi0; ++r) {
    tk::com::Variant a, b;
    LONG i0[2] = {r, lo1};
    LONG i1[2] = {r, lo1 + 1};
    // On failure the rows read so far stay in the vector, so callers must not use it after a false
    // result.
    if (FAILED(SafeArrayGetElement(v.parray, i0, static_cast<VARIANT*>(&a))) ||
        FAILED(SafeArrayGetElement(v.parray, i1, static_cast<VARIANT*>(&b))))
      return false;
    rows->emplace_back(std::move(a), std::move(b));
  }
  return true;
}
}  // namespace

// Takes two tables, id with value and id with text, and brings them onto the elements. While the
// online data is not valid nothing is applied and S_FALSE is returned.
HRESULT CCondition::SetStatusInfo(VARIANT saNewValues, VARIANT saNewStrings) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    if (!onlineValid_) return S_FALSE;
    std::vector<std::pair<tk::com::Variant, tk::com::Variant>> values, strings;
    if (!StatusRows(saNewValues, &values)) return E_INVALIDARG;
    MarkFupPlaceholderInputs();
    if (!StatusRows(saNewStrings, &strings)) return E_INVALIDARG;
    // Applies f to every element registered under the id, since an id need not belong to one
    // element alone. An id nobody has is ignored.
    const auto each = [this](LONG id, auto&& f) {
      auto [first, last] = index_.equal_range(id);
      for (auto it = first; it != last; ++it)
        if (CElement* e = ElementOf(it->second)) f(e);
    };
    for (const auto& [id, value] : values) {
      // A row of the wrong type is skipped and does not fail the call, so one bad entry cannot
      // hold back the others.
      if (id.vt != VT_I4 || (value.vt != VT_BOOL && value.vt != VT_EMPTY)) continue;
      // The element state has three values: 0 for unknown (VT_EMPTY), 1 for true and 2 for false.
      const LONG state = value.vt == VT_EMPTY ? 0 : value.boolVal != VARIANT_FALSE ? 1 : 2;
      each(id.lVal, [state](CElement* e) { e->SetOnlineStateSelf(state); });
    }
    for (const auto& [id, text] : strings) {
      if (id.vt != VT_I4 || text.vt != VT_BSTR) continue;
      const std::string utf8 = tk::com::BstrToUtf8(text.bstrVal);
      each(id.lVal, [&utf8](CElement* e) { e->SetOnlineString(utf8); });
    }
    // Has to come after the loops, because the flow is computed from the states just set.
    UpdatePowerFlow();
    if (workMode_ == zemOnline) FireOnlineStateChanged();
    return S_OK;
  });
}

HRESULT CCondition::ClearStatusInfo() {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    if (!onlineValid_) return S_FALSE;
    // The elements' own states are cleared first and the flow is derived from them afterwards, as
    // in SetStatusInfo.
    for (CElement* e : CCondElemIterator(this)) e->ResetOnlineState();
    UpdatePowerFlow();
    if (workMode_ == zemOnline) FireOnlineStateChanged();
    return S_OK;
  });
}

HRESULT CCondition::CheckSyntax(VARIANT* saErrors) {
  return Guarded(ICondition3::iid, [&] { return RunSyntaxCheck(saErrors, false); });
}

// Runs each checker of the network once and, when saErrors is given, returns the findings as an
// array of ids and codes. A finding does not make the call fail; the HRESULT only tells whether
// the array could be built.
HRESULT CCondition::RunSyntaxCheck(VARIANT* saErrors, bool xmlPaste) {
  // A language trial reads networks it throws away again.
  if (clone_ || syntaxCheckSuspended_) return S_OK;
  CheckErrorList errors;
  errors.reserve(8);
  // Pins answer their box's checker: each checker runs once, in the order
  // the elements come. The elements stay alive while the client is asked
  // (it may edit the condition); a checker of an element deleted meanwhile
  // is passed over.
  std::vector<COperandChecker*> checkers;
  std::vector<ComPtr<IUnknown>> owners;
  for (CElement* e : CCondElemIterator(this)) {
    COperandChecker* checker = e->GetOperandChecker();
    if (checker && std::find(checkers.begin(), checkers.end(), checker) == checkers.end()) {
      checkers.push_back(checker);
      // The reference goes to the checker's owner, because the element met first may be just a pin
      // of it. Both vectors grow together, so owners[i] belongs to checkers[i].
      owners.emplace_back(checker->Owner() ? checker->Owner()->Unknown() : e->Unknown());
    }
  }
  for (size_t i = 0; i < checkers.size(); ++i) {
    CElement* owner = ElementOf(owners[i].Get());
    if (owner && owner->IsDeleted()) continue;
    checkers[i]->CheckElement(&errors, xmlPaste);
  }
  if (saErrors) {
    // Both dimensions count from 1. The second error of the list has its id at (2, 1) and its code
    // at (2, 2).
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(errors.size()), 1}, {2, 1}};
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
    if (!array) return E_OUTOFMEMORY;
    for (size_t i = 0; i < errors.size(); ++i) {
      LONG at[2] = {static_cast<LONG>(i) + 1, 1};
      SafeArrayPutElement(array, at, &errors[i].id);
      at[1] = 2;
      SafeArrayPutElement(array, at, &errors[i].code);
    }
    // Frees what the caller's VARIANT held, so it must be initialised when it is passed in. It is
    // touched only after the array was built, and an allocation failure leaves it unchanged.
    VariantClear(saErrors);
    saErrors->vt = VT_ARRAY | VT_I4;
    saErrors->parray = array;
  }
  // The event is for clients that set an operand checker; without one the result is the array
  // alone.
  if (operandChecker_) FireSyntaxCheckFinished();
  return S_OK;
}

// Checks one operand through the checker of the element that owns it. An unknown id or an operand
// without owner gives E_FAIL, an element that is no operand gives S_FALSE.
HRESULT CCondition::CheckOperand(LONG nID) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    IConditionElement* found = FindElement(nID);
    if (!found) return E_FAIL;
    // Besides proving that the element is an operand, this pointer keeps it alive while the
    // checker runs.
    ComPtr<IOperand> face;
    if (FAILED(found->QueryInterface(IOperand::iid, face.PutVoid()))) return S_FALSE;
    auto* operand = dynamic_cast<COperand*>(ElementOf(found));
    CElement* owner = operand ? operand->GetOwnerElement() : nullptr;
    if (!owner) return E_FAIL;
    // An owner without a checker is accepted with S_OK, but no finished event is raised because
    // nothing was checked.
    if (COperandChecker* checker = owner->GetOperandChecker()) {
      checker->CheckSingleOperand(operand);
      FireSyntaxCheckFinished();
    }
    return S_OK;
  });
}

// ---- simple properties -----------------------------------------------------------

HRESULT CCondition::get_Name(BSTR* pVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (!pVal) return Error(kNullPointer, E_POINTER);
    *pVal = nullptr;
    // A client's operand checker may supply the name. Only when there is none, or its call fails,
    // does the stored name count.
    if (ComPtr<ICheckOperands2> checker = operandChecker_.As<ICheckOperands2>()) {
      BSTR text = nullptr;
      if (SUCCEEDED(checker->GetOperandDescription(0, 0, nullptr, &text))) {
        *pVal = text;
        return S_OK;
      }
      // A failed call may still have left a string behind; it is released before falling back.
      SysFreeString(text);
    }
    *pVal = NewBstr(name_);
    return S_OK;
  });
}

HRESULT CCondition::put_Name(BSTR newVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    name_ = tk::com::BstrToUtf8(newVal);
    return S_OK;
  });
}

// Only VARIANT_TRUE, which is -1, switches on. Any other value, 1 included, stores false.
HRESULT CCondition::PutSwitch(VARIANT_BOOL value, bool* field) {
  if (clone_) return E_ACCESSDENIED;
  *field = value == VARIANT_TRUE;
  return S_OK;
}

// For switches that influence how the network is built. The value is normalised before the
// comparison, so an equivalent setting causes neither a rewrite nor an event.
HRESULT CCondition::PutRewritingSwitch(VARIANT_BOOL value, VARIANT_BOOL* field) {
  if (clone_) return E_ACCESSDENIED;
  const VARIANT_BOOL stored = Vb(value == VARIANT_TRUE);
  if (stored != *field) {
    *field = stored;
    RewriteForTargetSwitches();
  }
  return S_OK;
}

// Sets both target switches without rewriting the network or raising an event, for a caller about
// to read a new text anyway. *changed reports whether a stored value differed; on a clone it is
// false.
HRESULT CCondition::PutTargetSwitchesBeforeRead(VARIANT_BOOL noExplicit, VARIANT_BOOL editable,
                                                bool* changed) {
  *changed = false;
  if (clone_) return E_ACCESSDENIED;
  for (auto [value, field] :
       {std::pair{noExplicit, &noExplicitTarget_}, std::pair{editable, &editableTarget_}}) {
    const VARIANT_BOOL stored = Vb(value == VARIANT_TRUE);
    if (stored == *field) continue;
    *field = stored;
    *changed = true;
  }
  // The options RewriteForTargetSwitches would have left.
  if (*changed) SetXmlOptions(0, 1, 1, 1);
  return S_OK;
}

void CCondition::RewriteForTargetSwitches() { Rewrite(0, 1, 1, 1); }

// The expression is evaluated only for a valid pointer. Fields kept as VARIANT_BOOL are passed as
// they are, while bool fields need Vb to become -1 or 0.
#define TK_BOOL_GET(Name, expr)                                                                             \
  HRESULT CCondition::get_##Name(VARIANT_BOOL* p) {                                                         \
    return Guarded(ICondition3::iid,                                                                        \
                   [&] { return p ? GetValue<VARIANT_BOOL>((expr), p) : Error(kNullPointer, E_POINTER); }); \
  }

TK_BOOL_GET(AllowNegatedSubTrees, Vb(allowNegatedSubTrees_))
TK_BOOL_GET(NoExplicitTarget, noExplicitTarget_)
TK_BOOL_GET(EditableTarget, editableTarget_)
TK_BOOL_GET(ConnectedEmptyKop, connectedEmptyKop_)
TK_BOOL_GET(SymbolicLeading, symbolicLeading_)
TK_BOOL_GET(DisplayDynBoxInEmptyBox, Vb(displayDynBoxInEmptyBox_))
TK_BOOL_GET(DisplayComboInDynBox, Vb(displayComboInDynBox_))
TK_BOOL_GET(LineInAlwaysNotRequired, Vb(lineInAlwaysNotRequired_))
TK_BOOL_GET(EnableIncrementalCheck, Vb(enableIncrementalCheck_))
TK_BOOL_GET(EnableMultipleTargets, Vb(enableMultipleTargets_))
TK_BOOL_GET(EnableKopPreConnection, Vb(enableKopPreConnection_))
#undef TK_BOOL_GET

HRESULT CCondition::put_AllowNegatedSubTrees(VARIANT_BOOL v) {
  return Guarded(ICondition3::iid, [&] { return PutSwitch(v, &allowNegatedSubTrees_); });
}
HRESULT CCondition::put_NoExplicitTarget(VARIANT_BOOL v) {
  return Guarded(ICondition3::iid, [&] { return PutRewritingSwitch(v, &noExplicitTarget_); });
}
HRESULT CCondition::put_EditableTarget(VARIANT_BOOL v) {
  return Guarded(ICondition3::iid, [&] { return PutRewritingSwitch(v, &editableTarget_); });
}
HRESULT CCondition::put_ConnectedEmptyKop(VARIANT_BOOL v) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    // This field is a VARIANT_BOOL, so PutSwitch, which takes a bool, does not fit. Unlike the
    // target switches it is stored without a rewrite.
    connectedEmptyKop_ = Vb(v == VARIANT_TRUE);
    return S_OK;
  });
}
HRESULT CCondition::put_SymbolicLeading(VARIANT_BOOL v) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    symbolicLeading_ = Vb(v == VARIANT_TRUE);
    return S_OK;
  });
}
HRESULT CCondition::put_DisplayDynBoxInEmptyBox(VARIANT_BOOL v) {
  return Guarded(ICondition3::iid, [&] { return PutSwitch(v, &displayDynBoxInEmptyBox_); });
}
HRESULT CCondition::put_DisplayComboInDynBox(VARIANT_BOOL v) {
  return Guarded(ICondition3::iid, [&] { return PutSwitch(v, &displayComboInDynBox_); });
}
HRESULT CCondition::put_LineInAlwaysNotRequired(VARIANT_BOOL v) {
  return Guarded(ICondition3::iid, [&] { return PutSwitch(v, &lineInAlwaysNotRequired_); });
}
HRESULT CCondition::put_EnableIncrementalCheck(VARIANT_BOOL v) {
  return Guarded(ICondition3::iid, [&] { return PutSwitch(v, &enableIncrementalCheck_); });
}
HRESULT CCondition::put_EnableMultipleTargets(VARIANT_BOOL v) {
  return Guarded(ICondition3::iid, [&] { return PutSwitch(v, &enableMultipleTargets_); });
}
HRESULT CCondition::put_EnableKopPreConnection(VARIANT_BOOL v) {
  return Guarded(ICondition3::iid, [&] { return PutSwitch(v, &enableKopPreConnection_); });
}

HRESULT CCondition::get_MaxElementCount(SHORT* pVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    return pVal ? GetValue(static_cast<SHORT>(maxElementCount_), pVal) : Error(kNullPointer, E_POINTER);
  });
}

HRESULT CCondition::put_MaxElementCount(SHORT newVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    // Zero is allowed. This refusal carries DISP_E_EXCEPTION and no interface id, unlike the
    // E_INVALIDARG of the neighbouring setters.
    if (newVal < 0) {
      return tk::com::ReportError(CLSID_Condition3, "Property value must not be negative.", GUID_NULL,
                                  DISP_E_EXCEPTION);
    }
    maxElementCount_ = newVal;
    return S_OK;
  });
}

HRESULT CCondition::get_MaxOperandLength(LONG* pVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    return pVal ? GetValue(maxOperandLength_, pVal) : Error(kNullPointer, E_POINTER);
  });
}

HRESULT CCondition::put_MaxOperandLength(LONG newVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    // The smallest accepted length is 5; a value of 4 is refused and the old limit stays.
    if (newVal < 5) return Error("Invalid value (smaller than minimum value)!", E_INVALIDARG);
    maxOperandLength_ = newVal;
    return S_OK;
  });
}

HRESULT CCondition::get_Lock(LONG* pVal) {
  return Guarded(ICondition3::iid,
                 [&]() -> HRESULT { return pVal ? GetValue(lock_, pVal) : Error(kNullPointer, E_POINTER); });
}

// Stores the lock bits and spreads them over the elements present now. SetNetwork calls this again
// for a new network, and has to reset lock_ first because of the early return.
HRESULT CCondition::put_Lock(LONG newVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    if (newVal == lock_) return S_OK;
    lock_ = newVal;
    for (CElement* e : CCondElemIterator(this)) {
      // Clearing the operand bit makes each real operand editable again, whatever its state was
      // before.
      if (auto* op = dynamic_cast<COperand*>(e); op && op->IsRealOperand())
        op->SetEditable((newVal & zemLockAllOperands) == 0);
      // The two bits governed by the condition are cleared and then set from newVal; other lock
      // options of the element survive. An element with no-read set and a new lock of no-select
      // only ends with no-select.
      LONG options = e->LockOptions() & ~(zemLockElemNoRead | zemLockElemNoSelect);
      if (newVal & zemLockAllNoRead) options |= zemLockElemNoRead;
      if (newVal & zemLockAllNoSelect) options |= zemLockElemNoSelect;
      e->SetLockOptions(options);
    }
    return S_OK;
  });
}

// Stores a client callback after checking that it supports the expected interface. Null removes
// the callback, and a refused object leaves the previous one in place.
HRESULT CCondition::PutCallback(IUnknown* newVal, REFIID iid, ComPtr<IUnknown>& field) {
  if (clone_) return E_ACCESSDENIED;
  if (!newVal) {
    field = nullptr;
    return S_OK;
  }
  IUnknown* typed = nullptr;
  const HRESULT hr = newVal->QueryInterface(iid, reinterpret_cast<void**>(&typed));
  if (FAILED(hr) || !typed) return Error(kNullPointer, FAILED(hr) ? hr : E_FAIL);
  // The query has already added the reference, so the field takes it over without adding another.
  field.Attach(typed);
  return S_OK;
}

// A callback that was never set reads as null with S_OK, not as an error.
#define TK_CALLBACK(Name, field, Iface)                                                       \
  HRESULT CCondition::get_##Name(IUnknown** pVal) {                                           \
    return Guarded(ICondition3::iid, [&]() -> HRESULT {                                       \
      if (clone_) return E_ACCESSDENIED;                                                      \
      if (!pVal) return Error(kNullPointer, E_POINTER);                                       \
      *pVal = nullptr;                                                                        \
      return field ? field.CopyTo(pVal) : S_OK;                                               \
    });                                                                                       \
  }                                                                                           \
  HRESULT CCondition::putref_##Name(IUnknown* newVal) {                                       \
    return Guarded(ICondition3::iid, [&] { return PutCallback(newVal, Iface::iid, field); }); \
  }

TK_CALLBACK(OperandChecker2, operandChecker_, ICheckOperands2)
TK_CALLBACK(EmptyBoxRange, emptyBoxRange_, IEmptyBoxRange)
TK_CALLBACK(XMLPrePasteCheck, prePasteCheck_, IXMLPrePasteCheck)
#undef TK_CALLBACK

HRESULT CCondition::PutDefaultText(BSTR newVal, std::string* field) {
  if (clone_) return E_ACCESSDENIED;
  const std::string text = tk::com::BstrToUtf8(newVal);
  // A text the catalogue knows as the name of an element type is refused, and the previous default
  // stays.
  if (CObjectTypeCatalog::Get().GetElementIdFromName(text) != 0) return E_FAIL;
  *field = text;
  return S_OK;
}

#define TK_DEFAULT_TEXT(Name, field)                                                  \
  HRESULT CCondition::put_##Name(BSTR newVal) {                                       \
    return Guarded(ICondition3::iid, [&] { return PutDefaultText(newVal, &field); }); \
  }                                                                                   \
  HRESULT CCondition::get_##Name(BSTR* pVal) {                                        \
    return Guarded(ICondition3::iid, [&]() -> HRESULT {                               \
      if (clone_) return E_ACCESSDENIED;                                              \
      if (!pVal) return Error(kNullPointer, E_POINTER);                               \
      *pVal = NewBstr(field);                                                         \
      return S_OK;                                                                    \
    });                                                                               \
  }

TK_DEFAULT_TEXT(DefaultBinOpndText, defaultBinOpndText_)
TK_DEFAULT_TEXT(DefaultOpndText, defaultOpndText_)
TK_DEFAULT_TEXT(DefaultNotRequiredOpndText, defaultNotRequiredOpndText_)
#undef TK_DEFAULT_TEXT

// ---- object set --------------------------------------------------------------------

void CCondition::LeaveObjectSet() {
  // The set must forget this listener before the pointer is dropped; otherwise it would go on
  // calling a condition that may no longer exist.
  if (observedSet_) observedSet_->RemoveListener(this);
  observedSet_ = nullptr;
}

HRESULT CCondition::get_ZemSetDescription(IUnknown** pVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    if (!pVal) return Error(kNullPointer, E_POINTER);
    *pVal = nullptr;
    return objectSet_ ? objectSet_.CopyTo(reinterpret_cast<IZemSetDescription**>(pVal)) : S_OK;
  });
}

HRESULT CCondition::putref_ZemSetDescription(IUnknown* newVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    LeaveObjectSet();
    HRESULT result = S_OK;
    if (!newVal) {
      objectSet_ = nullptr;
    } else {
      ComPtr<IZemSetDescription> set;
      result = newVal->QueryInterface(IZemSetDescription::iid, reinterpret_cast<void**>(&set));
      if (SUCCEEDED(result) && set) {
        objectSet_ = set;
        // Only a set that offers the private interface can be observed. Any other set is stored
        // and used, but sends no notice when its types change.
        if (auto priv = set.As<IZemObjectTypesPriv>()) {
          observedSet_ = priv->ObjectSet();
          if (observedSet_) observedSet_->AddListener(this);
        }
      } else {
        result = E_FAIL;
      }
    }
    // Rebuilds the elements after the change of the set. Unlike the other rewrites, this one
    // leaves core-only and short form switched off.
    Rewrite(0, 1, 0, 0);
    if (FAILED(result)) return Error(kNullPointer, result);
    return S_OK;
  });
}

// A removed dynamic description: the boxes of that type keep their own copy
// of it, lose the type id and become invalid.
void CCondition::OnMetaDescriptionRemoved(LONG elemId) {
  bool changed = false;
  // The loop runs over a copy of the list, which keeps each element alive and the iteration valid
  // even if network_ changes meanwhile.
  for (const auto& unknown : std::vector<ComPtr<IUnknown>>(network_)) {
    CElement* e = ElementOf(unknown.Get());
    if (!e || e->IsDeleted() || e->ElementId() != elemId) continue;
    e->SetElementId(0);
    e->SetValid(false);
    changed = true;
  }
  // One event covers all boxes changed, however many there were.
  if (changed) FireContentChanged();
}

namespace {

// The element takes the type and a copy of the description `entry`.
void TakeDescription(CElement* e, const ObjectDescEntry& entry) {
  e->SetElementId(entry.elemId);
  e->SetOwnDescription(entry);
}

}  // namespace

// An updated dynamic description: a box that lives on its own description
// and describes the same box takes the type again; a box of that type takes
// the new description when it still matches it and otherwise keeps its own
// under an unknown type.
void CCondition::OnMetaDescriptionUpdated(const ObjectDescEntry& entry) {
  bool changed = false;
  for (const auto& unknown : std::vector<ComPtr<IUnknown>>(network_)) {
    CElement* e = ElementOf(unknown.Get());
    if (!e || e->IsDeleted()) continue;
    if (e->UsesOwnDescription()) {
      // A box whose own description differs from the entry is left alone and does not count as a
      // change.
      if (!e->HasSameDescription(entry)) continue;
      TakeDescription(e, entry);
    } else if (e->ElementId() == entry.elemId) {
      if (e->HasSameDescription(entry))
        e->SetOwnDescription(entry);
      else
        e->SetElementId(0);
    } else {
      continue;
    }
    // Runs after the type id and description are settled, for boxes that matched and for those
    // that lost their type.
    e->UpdateAvailability();
    changed = true;
  }
  if (changed) FireContentChanged();
}

// A type added to the object set: boxes that describe it take it, elements
// of that type become valid again.
void CCondition::OnSetElementAdded(const ObjectDescEntry& entry, bool notify) {
  // Gathers the changes of the whole network. With notify false the elements are updated but the
  // event is left to the caller.
  bool changed = false;
  for (const auto& unknown : std::vector<ComPtr<IUnknown>>(network_)) {
    CElement* e = ElementOf(unknown.Get());
    if (!e || e->IsDeleted()) continue;
    bool take = e->UsesOwnDescription() && e->HasSameDescription(entry);
    // An element that already has this type needs no new description, only its validity back. This
    // undoes what OnSetElementRemoved did to it.
    if (!take && e->ElementId() == entry.elemId) {
      e->SetValid(true);
      changed = true;
      continue;
    }
    if (!take && e->IsDynamicElement() && objectSet_) {
      // Starts as true so that a query which fails or leaves it untouched does not count as
      // absent. A dynamic element changes its type only when the set definitely lacks the old one
      // and the description matches the new entry.
      VARIANT_BOOL contained = VARIANT_TRUE;
      take = SUCCEEDED(objectSet_->IsElementContained(e->ElementId(), &contained)) &&
             contained == VARIANT_FALSE && e->HasSameDescription(entry);
    }
    if (!take) continue;
    TakeDescription(e, entry);
    e->UpdateAvailability();
    changed = true;
  }
  if (changed && notify) FireContentChanged();
}

// A type taken out of the object set: its elements become invalid.
void CCondition::OnSetElementRemoved(LONG elemId, bool notify) {
  bool changed = false;
  for (const auto& unknown : std::vector<ComPtr<IUnknown>>(network_)) {
    CElement* e = ElementOf(unknown.Get());
    if (!e || e->IsDeleted() || e->ElementId() != elemId) continue;
    // The type id is kept, unlike in OnMetaDescriptionRemoved, so OnSetElementAdded can find the
    // element by id when the type returns.
    e->SetValid(false);
    changed = true;
  }
  if (changed && notify) FireContentChanged();
}

}  // namespace zem
