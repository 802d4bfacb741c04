/*
 * Holds the known element types in one list and answers queries about them by id, command, name,
 * mnemonic or position. The fixed types are read from the description XML on first use; clients
 * can add, replace and remove dynamic boxes described in XML. Lookups by element id go through an
 * index of raw pointers into the list, which has to be rebuilt after each change to the list.
 * Replacing a dynamic box notifies the registered conditions, and removing one also takes it out
 * of the registered sets. The COM methods turn the results into HRESULTs and strings owned by the
 * caller.
 */
#include "condition/model/catalogue/object_type_catalog.h"

#include <algorithm>

#include "condition/model/catalogue/dynamic_box_meta.h"
#include "condition/model/catalogue/object_type_set.h"
#include "condition/model/module/zem_resources.h"
#include "condition/model/xml/xml_vocabulary.h"
#include "platform/base/codepage.h"
#include "platform/com/activation.h"

namespace zem {

namespace {

std::string Utf8Of(BSTR text) { return tk::com::BstrToUtf8(text); }

// A null BSTR stands for the empty string by COM convention, so both are treated alike.
bool IsEmptyText(BSTR text) { return !text || SysStringLen(text) == 0; }

// The DOCUMENT envelope of written descriptions, in the long vocabulary.
std::string DescriptionEnvelopeStart() {
  xml::XmlWriter w(false);
  w.Start(xml::kDocument);
  w.AttributeWord(xml::kSyntaxVersion, xml::kSyntaxVersionValue);
  w.EndStart();
  return w.Take();
}

// The end tag comes from a second writer, so BOX elements can be appended as plain text between
// the two halves. Both halves must use the same vocabulary and element, or the tags would not
// match.
std::string DescriptionEnvelopeEnd() {
  xml::XmlWriter w(false);
  w.End(xml::kDocument);
  return w.Take();
}

}  // namespace

CObjectTypeCatalog::CObjectTypeCatalog(std::string descriptionUrl) : url_(std::move(descriptionUrl)) {
  // Saves reallocations while loading. Pointers to entries do not depend on it, since the list
  // holds each entry through a unique_ptr.
  entries_.reserve(300);
}

CObjectTypeCatalog::~CObjectTypeCatalog() = default;

// The instance is never destroyed, so objects torn down late in the process can still unregister
// from it.
CObjectTypeCatalog& CObjectTypeCatalog::Get() {
  static CObjectTypeCatalog& catalog = *new CObjectTypeCatalog;
  return catalog;
}

// After a failure loaded_ stays false, so the next query tries again. Once it is true, the call
// costs just this test.
bool CObjectTypeCatalog::EnsureLoaded() {
  if (loaded_) return true;
  // An address given to the constructor takes the place of the built-in resource.
  const std::string url = url_.empty() ? ZemResourceUrl(kObjectDescriptionResource) : url_;
  CMetaDataReader reader(entries_, elemIdNames_, url);
  if (!reader.LoadDocument()) return false;
  const bool read = reader.CheckRoot();
  if (read) {
    loaded_ = true;
    names_.clear();
    for (const auto& e : entries_) {
      // Dynamic boxes are left out, so a lookup by name finds fixed types only. If two fixed types
      // share a name, the later one wins here, whereas the id index keeps the first.
      if (!e->dynamic) names_[e->name.value_or(std::string())] = e->elemId;
    }
  }
  // Dynamic boxes continue the numbering: if the last name in the description got 130, the first
  // dynamic box gets 131.
  nextElementId_ = reader.NextElementId();
  nextCommandId_ = reader.NextCommandId();
  IndexEntries();
  return read;
}

// The index does not own the entries. Without a rebuild after a removal or replacement it would
// point to a destroyed entry, and after an addition the new box could not be found by id.
void CObjectTypeCatalog::IndexEntries() {
  entriesById_.clear();
  for (const auto& e : entries_) entriesById_.try_emplace(e->elemId, e.get());
}

ObjectDescEntry* CObjectTypeCatalog::FindEntry(LONG elemId) const {
  const auto it = entriesById_.find(elemId);
  return it == entriesById_.end() ? nullptr : it->second;
}

// Does not load the catalogue, unlike the queries below, so the caller must have triggered loading
// before.
const ObjectDescEntry* CObjectTypeCatalog::FindById(LONG elemId) const { return FindEntry(elemId); }

// Returns the first match in list order, and does not load the catalogue either.
const ObjectDescEntry* CObjectTypeCatalog::FindByCmdId(LONG cmdId) const {
  for (const auto& e : entries_) {
    if (e->cmdId == cmdId) return e.get();
  }
  return nullptr;
}

// The result of loading is ignored here and in the other queries; after a failure the answer comes
// from whatever the list holds.
bool CObjectTypeCatalog::IsKnownElementId(LONG elemId) {
  EnsureLoaded();
  return FindEntry(elemId) != nullptr;
}

bool CObjectTypeCatalog::IsKnownCmdId(LONG cmdId) {
  EnsureLoaded();
  return FindByCmdId(cmdId) != nullptr;
}

bool CObjectTypeCatalog::IsDynamicId(LONG elemId) {
  EnsureLoaded();
  const ObjectDescEntry* e = FindEntry(elemId);
  return e && e->dynamic;
}

// The map also contains the base names of the vocabulary, so an id can come back for a name that
// has no description. 0 means unknown.
LONG CObjectTypeCatalog::GetElementIdOfElemIdName(std::string_view elemIdName) {
  EnsureLoaded();
  auto it = elemIdNames_.find(elemIdName);
  return it == elemIdNames_.end() ? 0 : it->second;
}

LONG CObjectTypeCatalog::GetElementIdFromName(std::string_view name) {
  EnsureLoaded();
  auto it = names_.find(name);
  return it == names_.end() ? 0 : it->second;
}

// Returns the first entry in list order that passes all the filters, or 0. A base of 0 and a
// language mask of -1 switch their filter off. The comparison ignores case because both sides are
// upper-cased.
LONG CObjectTypeCatalog::FindByMnemonic(std::string_view mnemonic, LONG requiredBase, IZemSetDescription* set,
                                        LONG mode, LONG languageMask, LONG excludedBase) {
  EnsureLoaded();
  const std::string wanted = tk::AnsiUpper(mnemonic);
  auto matches = [&wanted](const OptText& text) {
    return tk::AnsiUpper(text.value_or(std::string())) == wanted;
  };
  for (const auto& e : entries_) {
    if (requiredBase != 0 && requiredBase != e->baseElemId) continue;
    if (excludedBase != 0 && excludedBase == e->baseElemId) continue;
    // One common bit is enough: a type for both languages passes with a mask of zemKOP alone.
    if (languageMask != -1 && (languageMask & e->language) == 0) continue;
    const ParamDescEntry* ident = e->FirstParam(zemMetaIdentifier);
    // The mnemonic is the name of the identifier parameter, so a type without one cannot match.
    if (!ident) continue;
    bool match = false;
    if (mode == zemMnemonicGerman) {
      match = matches(ident->name);
    } else if (mode == zemMnemonicEnglish) {
      // Falls back to the plain name when there is no international one, or an empty one, so such
      // types can still be found in English mode.
      match = (ident->intName && !ident->intName->empty()) ? matches(ident->intName) : matches(ident->name);
    } else {
      // Any other mode accepts either name.
      match = (ident->intName && matches(ident->intName)) || matches(ident->name);
    }
    if (!match) continue;
    if (set) {
      VARIANT_BOOL contained = VARIANT_FALSE;
      // A type outside the set is skipped rather than ending the search, because a later entry
      // with the same mnemonic may be in it. A failed query to the set counts as not contained.
      if (set->IsElementContained(e->elemId, &contained) != S_OK || contained != VARIANT_TRUE) continue;
    }
    return e->elemId;
  }
  return 0;
}

// Works in both directions: a plain name yields the international one and the reverse. Within a
// parameter the plain name is tried first. A match whose counterpart is absent still returns true,
// with an empty result; `out` stays untouched when nothing matches.
bool CObjectTypeCatalog::TranslateParamName(std::string_view text, ZemMetaParamSpecifier specifier,
                                            LONG elemId, std::string* out) {
  EnsureLoaded();
  const ObjectDescEntry* e = FindEntry(elemId);
  if (!e) return false;
  const std::string wanted = tk::AnsiUpper(text);
  for (const auto& p : e->params) {
    if (p.specifier != specifier) continue;
    if (p.name && *p.name == wanted) {
      *out = p.intName.value_or(std::string());
      return true;
    }
    if (p.intName && *p.intName == wanted) {
      *out = p.name.value_or(std::string());
      return true;
    }
  }
  return false;
}

std::optional<std::string> CObjectTypeCatalog::GetFamilyOfId(LONG elemId) {
  EnsureLoaded();
  const ObjectDescEntry* e = FindEntry(elemId);
  if (!e) return std::nullopt;
  // Dynamic boxes answer with this fixed word whatever family their entry holds.
  if (e->dynamic) return std::string("dynamicBox");
  return e->family;
}

// An unknown id gives 0, which has no language bit and so fails a mask test.
LONG CObjectTypeCatalog::GetLanguageOfId(LONG elemId) {
  EnsureLoaded();
  const ObjectDescEntry* e = FindEntry(elemId);
  return e ? e->language : 0;
}

LONG CObjectTypeCatalog::GetPowerflowOfId(LONG elemId) {
  EnsureLoaded();
  const ObjectDescEntry* e = FindEntry(elemId);
  return e ? e->powerflow : zemPfUndef;
}

// On false `out` is not touched. On true it holds new strings that the caller must release with
// FreeParamDesc.
bool CObjectTypeCatalog::GetParamDesc(LONG elemId, ZemMetaParamSpecifier specifier, ZemMetaParamDesc* out) {
  EnsureLoaded();
  const ObjectDescEntry* e = FindEntry(elemId);
  const ParamDescEntry* p = e ? e->FirstParam(specifier) : nullptr;
  if (!p || !out) return false;
  p->CopyTo(out);
  return true;
}

LONG CObjectTypeCatalog::CountParamsOfDatatype(LONG elemId, ZemMetaParamSpecifier specifier,
                                               std::string_view datatype) {
  EnsureLoaded();
  const ObjectDescEntry* e = FindEntry(elemId);
  if (!e) return 0;
  return static_cast<LONG>(std::count_if(e->params.begin(), e->params.end(), [&](const ParamDescEntry& p) {
    // The type text is compared exactly, including case, and an absent type counts as empty.
    return p.specifier == specifier && p.datatype.value_or(std::string()) == datatype;
  }));
}

LONG CObjectTypeCatalog::Count() {
  EnsureLoaded();
  return static_cast<LONG>(entries_.size());
}

// An index is a position in the list, not a lasting key: removing a dynamic box moves the entries
// behind it down by one.
const ObjectDescEntry* CObjectTypeCatalog::EntryAt(LONG index) {
  EnsureLoaded();
  if (index < 0 || index >= static_cast<LONG>(entries_.size())) return nullptr;
  return entries_[static_cast<std::size_t>(index)].get();
}

LONG CObjectTypeCatalog::GetCmdIdByIndex(LONG index) {
  const ObjectDescEntry* e = EntryAt(index);
  // An index out of range gives -1 here, but 0 in GetElementIdByIndex.
  return e ? e->cmdId : -1;
}

// Command ids need not be unique, so the count can exceed 1; FindByCmdId would then return the
// first of them.
LONG CObjectTypeCatalog::CountEntriesWithCmdId(LONG cmdId) {
  EnsureLoaded();
  return static_cast<LONG>(
      std::count_if(entries_.begin(), entries_.end(), [cmdId](const auto& e) { return e->cmdId == cmdId; }));
}

LONG CObjectTypeCatalog::GetElementIdByIndex(LONG index) {
  const ObjectDescEntry* e = EntryAt(index);
  return e ? e->elemId : 0;
}

LONG CObjectTypeCatalog::CountDynamic() {
  EnsureLoaded();
  return static_cast<LONG>(
      std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->dynamic; }));
}

// ---- dynamic descriptions ------------------------------------------------------

LONG CObjectTypeCatalog::AppendDynamic(std::unique_ptr<ObjectDescEntry> entry) {
  // Base type and ids are set by the catalogue, overwriting whatever the entry came with. A
  // dynamic box is thus always based on the function element.
  entry->baseElemId = zemFunctionElement;
  entry->cmdId = nextCommandId_++;
  entry->elemId = nextElementId_++;
  // Kept in a local because the entry pointer is null after the move below.
  const LONG id = entry->elemId;
  entries_.push_back(std::move(entry));
  IndexEntries();
  return id;
}

// The new description takes over the element and command id of the old one, so existing references
// to the box stay valid. Fixed types are refused with E_FAIL.
HRESULT CObjectTypeCatalog::ReplaceDynamic(LONG elemId, std::unique_ptr<ObjectDescEntry> entry) {
  auto it =
      std::find_if(entries_.begin(), entries_.end(), [elemId](const auto& e) { return e->elemId == elemId; });
  if (it == entries_.end() || !(*it)->dynamic) return E_FAIL;
  entry->baseElemId = zemFunctionElement;
  entry->cmdId = (*it)->cmdId;
  entry->elemId = elemId;
  *it = std::move(entry);
  // The assignment above destroyed the old entry, so the index must be renewed before an observer
  // asks for this id.
  IndexEntries();
  const ObjectDescEntry& updated = **it;
  // Observers may register or unregister during the calls, which would upset a loop over the live
  // container. The loop runs over a copy, and the check against the container skips those that
  // have left in the meantime.
  const std::vector<ConditionObserver*> conditions(conditions_.begin(), conditions_.end());
  for (ConditionObserver* c : conditions) {
    if (conditions_.count(c)) c->OnMetaDescriptionUpdated(updated);
  }
  return S_OK;
}

// The entry is gone from list and index before anyone is told, so a lookup of the id during the
// notifications finds nothing. Sets are updated before conditions, so a condition that reacts sees
// sets already without the box.
HRESULT CObjectTypeCatalog::RemoveDynamic(LONG elemId) {
  auto it =
      std::find_if(entries_.begin(), entries_.end(), [elemId](const auto& e) { return e->elemId == elemId; });
  if (it == entries_.end() || !(*it)->dynamic) return E_FAIL;
  entries_.erase(it);
  IndexEntries();
  // Copied for the same reason as in ReplaceDynamic: a set may unregister while the loop runs.
  const std::vector<CObjectTypeSet*> sets(sets_.begin(), sets_.end());
  for (CObjectTypeSet* s : sets) {
    if (sets_.count(s)) s->Remove(elemId, false);  // a set without it answers E_FAIL
  }
  const std::vector<ConditionObserver*> conditions(conditions_.begin(), conditions_.end());
  for (ConditionObserver* c : conditions) {
    if (conditions_.count(c)) c->OnMetaDescriptionRemoved(elemId);
  }
  return S_OK;
}

// The pointer is not owned. An observer must unregister before it is destroyed, or the next
// notification would call into freed memory.
void CObjectTypeCatalog::RegisterCondition(ConditionObserver* condition) {
  if (condition) conditions_.insert(condition);
}
void CObjectTypeCatalog::UnregisterCondition(ConditionObserver* condition) { conditions_.erase(condition); }
// The same lifetime rule holds for sets, which RemoveDynamic calls directly.
void CObjectTypeCatalog::RegisterSet(CObjectTypeSet* set) {
  if (set) sets_.insert(set);
}
void CObjectTypeCatalog::UnregisterSet(CObjectTypeSet* set) { sets_.erase(set); }

// ---- IZemMetaDescription -----------------------------------------------------

HRESULT CObjectTypeCatalog::GetElementBaseId(LONG elemId, ElementConstants* pBaseId) {
  if (!pBaseId) return E_POINTER;
  *pBaseId = zemUndefinedElement;
  EnsureLoaded();
  const ObjectDescEntry* e = FindEntry(elemId);
  if (!e) return E_INVALIDARG;
  *pBaseId = e->baseElemId;
  return S_OK;
}

// Goes from the command to its entry, from there to the entry of the base element, and returns
// that entry's command. It fails if the command is unknown or the base element has no entry of its
// own.
HRESULT CObjectTypeCatalog::GetCmdBaseId(LONG cmdId, CommandConstants* pBaseCmdId) {
  if (!pBaseCmdId) return E_POINTER;
  *pBaseCmdId = zemBASE_OF_COMMAND_IDS;
  EnsureLoaded();
  const ObjectDescEntry* e = FindByCmdId(cmdId);
  const ObjectDescEntry* base = e ? FindEntry(e->baseElemId) : nullptr;
  if (!base) return E_INVALIDARG;
  *pBaseCmdId = static_cast<CommandConstants>(base->cmdId);
  return S_OK;
}

// If several types share the command, the first in list order is returned.
HRESULT CObjectTypeCatalog::GetElementIdOfCmdId(LONG cmdId, LONG* pElemId) {
  if (!pElemId) return E_POINTER;
  *pElemId = 0;
  EnsureLoaded();
  const ObjectDescEntry* e = FindByCmdId(cmdId);
  if (!e) return E_INVALIDARG;
  *pElemId = e->elemId;
  return S_OK;
}

HRESULT CObjectTypeCatalog::GetCmdIdOfElementId(LONG elemId, LONG* pCmdId) {
  if (!pCmdId) return E_POINTER;
  *pCmdId = 0;
  EnsureLoaded();
  const ObjectDescEntry* e = FindEntry(elemId);
  if (!e) return E_INVALIDARG;
  *pCmdId = e->cmdId;
  return S_OK;
}

// On failure the record is left as it was, so its strings may be freed only after S_OK, by
// FreeMetaDesc.
HRESULT CObjectTypeCatalog::GetObjectTypeInfoByElementId(LONG elemId, ZemMetaObjectDesc* pDesc) {
  if (!pDesc) return E_POINTER;
  EnsureLoaded();
  const ObjectDescEntry* e = FindEntry(elemId);
  if (!e) return E_INVALIDARG;
  e->CopyTo(pDesc);
  return S_OK;
}

HRESULT CObjectTypeCatalog::GetParamInfoByElementId(LONG elemId, LONG paramIndex, ZemMetaParamDesc* pDesc) {
  if (!pDesc) return E_POINTER;
  EnsureLoaded();
  const ObjectDescEntry* e = FindEntry(elemId);
  // The stored count is a field separate from the list, so both limits are tested; the second one
  // protects the element access.
  if (!e || paramIndex < 0 || paramIndex >= e->paramCount ||
      paramIndex >= static_cast<LONG>(e->params.size())) {
    return E_INVALIDARG;
  }
  e->params[static_cast<std::size_t>(paramIndex)].CopyTo(pDesc);
  return S_OK;
}

HRESULT CObjectTypeCatalog::GetCountObjectTypes(LONG* pCount) {
  if (!pCount) return E_POINTER;
  *pCount = Count();
  return S_OK;
}

HRESULT CObjectTypeCatalog::GetCountParamOfType(LONG elemId, ZemMetaParamSpecifier specifier, LONG* pCount) {
  if (!pCount) return E_POINTER;
  *pCount = 0;
  EnsureLoaded();
  const ObjectDescEntry* e = FindEntry(elemId);
  // An unknown id is answered with S_FALSE and a count of 0, not with E_INVALIDARG as in the
  // neighbouring methods.
  if (!e) return S_FALSE;
  *pCount = static_cast<LONG>(
      std::count_if(e->params.begin(), e->params.end(),
                    [specifier](const ParamDescEntry& p) { return p.specifier == specifier; }));
  return S_OK;
}

HRESULT CObjectTypeCatalog::GetObjectTypeInfoByIndex(LONG index, ZemMetaObjectDesc* pDesc) {
  const ObjectDescEntry* e = EntryAt(index);
  // The index is checked before the pointer, so a bad index combined with a null pointer gives
  // E_INVALIDARG.
  if (!e) return E_INVALIDARG;
  if (!pDesc) return E_POINTER;
  e->CopyTo(pDesc);
  return S_OK;
}

HRESULT CObjectTypeCatalog::GetParamInfoByIndex(LONG index, LONG paramIndex, ZemMetaParamDesc* pDesc) {
  const ObjectDescEntry* e = EntryAt(index);
  if (!e) return E_INVALIDARG;
  if (!pDesc) return E_POINTER;
  if (paramIndex < 0 || paramIndex >= e->paramCount || paramIndex >= static_cast<LONG>(e->params.size())) {
    return E_INVALIDARG;
  }
  e->params[static_cast<std::size_t>(paramIndex)].CopyTo(pDesc);
  return S_OK;
}

// An unknown name is not an error: the call returns S_OK with id 0, so the caller has to test the
// id.
HRESULT CObjectTypeCatalog::GetElementIdFromName(BSTR bstrName, LONG* pElemId) {
  if (!pElemId) return E_POINTER;
  *pElemId = GetElementIdFromName(Utf8Of(bstrName));
  return S_OK;
}

namespace {

// Loads `text` into `reader`; false with the problem code on failure.
bool LoadDescription(CDynamicBoxMetaHelper& reader, BSTR text, LONG* problem) {
  // Reading problems are turned into codes here, so the exception does not leave through the COM
  // interface. A plain false has no detail of its own and is reported as a syntax problem.
  try {
    if (reader.LoadXml(Utf8Of(text))) return true;
    *problem = zemXMLSyntax;
  } catch (const CXMLReadingException& e) {
    *problem = e.detail;
  }
  return false;
}

// Reads the one description of a loaded text into a new entry; null with the
// problem code on failure. A text that holds no BOX describes nothing and is
// refused as a wrong tag sequence instead of yielding an empty entry.
std::unique_ptr<ObjectDescEntry> ReadOneDescription(CDynamicBoxMetaHelper& reader, LONG* problem) {
  auto entry = std::make_unique<ObjectDescEntry>();
  const bool read = reader.ReadDescription(*entry);
  const std::vector<LONG>& problems = reader.Problems();
  if (!read) {
    *problem = problems.empty() ? zemXMLUnknownObject : problems.front();
    return nullptr;
  }
  // The reader leaves the entry untouched when there is no BOX, so the problem list is empty and
  // the dynamic flag still has its initial false.
  if (problems.empty() || !entry->dynamic) {
    *problem = zemXMLTagSeq;
    return nullptr;
  }
  return entry;
}

// Uses the COM task allocator because the array is handed to the client, who releases it with
// CoTaskMemFree. A count of 0 still allocates one element.
LONG* NewLongArray(std::size_t count) {
  auto* array = static_cast<LONG*>(::CoTaskMemAlloc(sizeof(LONG) * (count ? count : 1)));
  if (!array) throw std::bad_alloc();
  return array;
}

}  // namespace

// The outputs are zeroed before the text is examined, so a refusal leaves no stale id. The box
// enters the catalogue only after the whole description was read without a problem.
HRESULT CObjectTypeCatalog::AddObjectMetaDescription(BSTR bstrDescription, LONG* pProblem, LONG* pElemId) {
  if (!pProblem || !pElemId) return E_POINTER;
  *pProblem = 0;
  *pElemId = 0;
  if (IsEmptyText(bstrDescription)) return E_INVALIDARG;
  EnsureLoaded();  // a failed load does not stop the operation
  CDynamicBoxMetaHelper reader(false);
  if (!LoadDescription(reader, bstrDescription, pProblem)) return E_FAIL;
  std::unique_ptr<ObjectDescEntry> entry = ReadOneDescription(reader, pProblem);
  if (!entry) return E_FAIL;
  *pElemId = AppendDynamic(std::move(entry));
  return S_OK;
}

// Returns two parallel arrays in the order of the BOX elements. With three boxes of which the
// second is wrong, a successful read gives ids such as 131, 0, 132, and a nonzero code in the
// middle place.
HRESULT CObjectTypeCatalog::AddObjectMetaDescriptions(BSTR bstrDescription, LONG* pCount, LONG** ppProblems,
                                                      LONG** ppElemIds) {
  if (!pCount || !ppProblems || !ppElemIds) return E_POINTER;
  if (IsEmptyText(bstrDescription)) return E_INVALIDARG;
  *pCount = 0;
  *ppProblems = nullptr;
  *ppElemIds = nullptr;
  EnsureLoaded();
  CDynamicBoxMetaHelper reader(false);
  LONG ignored = 0;
  // There is no BOX to attach a syntax code to at this point, so the code is dropped and the
  // caller sees E_FAIL with a count of 0.
  if (!LoadDescription(reader, bstrDescription, &ignored)) return E_FAIL;
  std::vector<std::unique_ptr<ObjectDescEntry>> entries;
  const bool read = reader.ReadDescriptions(entries);
  const std::vector<LONG>& problems = reader.Problems();
  if (!read) {
    if (problems.empty()) return E_FAIL;
    // When reading as a whole fails, nothing is added, but the codes are still handed out with ids
    // of 0. The caller must therefore free the arrays after E_FAIL too when the count is not 0.
    LONG* ids = NewLongArray(problems.size());
    LONG* codes = NewLongArray(problems.size());
    for (std::size_t i = 0; i < problems.size(); ++i) {
      ids[i] = 0;
      codes[i] = problems[i];
    }
    *ppElemIds = ids;
    *ppProblems = codes;
    *pCount = static_cast<LONG>(problems.size());
    return E_FAIL;
  }
  // A text without any BOX is a success with a count of 0 and null arrays, whereas
  // AddObjectMetaDescription refuses it.
  if (entries.empty()) return S_OK;
  LONG* ids = NewLongArray(entries.size());
  LONG* codes = NewLongArray(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A null entry marks a failed description. It gets id 0 and uses up no number, so the ids of
    // the good boxes stay consecutive.
    ids[i] = entries[i] ? AppendDynamic(std::move(entries[i])) : 0;
    codes[i] = i < problems.size() ? problems[i] : 0;
  }
  *ppElemIds = ids;
  *ppProblems = codes;
  *pCount = static_cast<LONG>(entries.size());
  return S_OK;
}

HRESULT CObjectTypeCatalog::RemoveObjectMetaDescription(LONG elemId) {
  EnsureLoaded();
  return RemoveDynamic(elemId);
}

// The old description is replaced only at the very end, so a text that fails to load or read
// leaves the box as it was.
HRESULT CObjectTypeCatalog::UpdateObjectMetaDescription(LONG elemId, BSTR bstrDescription, LONG* pProblem) {
  if (!pProblem) return E_POINTER;
  *pProblem = 0;
  EnsureLoaded();
  const ObjectDescEntry* e = FindEntry(elemId);
  // The problem code stays 0 here, which tells a wrong id apart from a wrong text although both
  // return E_FAIL.
  if (!e || !e->dynamic) return E_FAIL;
  CDynamicBoxMetaHelper reader(false);
  if (!LoadDescription(reader, bstrDescription, pProblem)) return E_FAIL;
  std::unique_ptr<ObjectDescEntry> entry = ReadOneDescription(reader, pProblem);
  if (!entry) return E_FAIL;
  return ReplaceDynamic(elemId, std::move(entry));
}

HRESULT CObjectTypeCatalog::GetDescriptionOfDynamicObject(LONG elemId, BSTR* pbstrDescription) {
  if (!pbstrDescription) return E_POINTER;
  EnsureLoaded();
  const ObjectDescEntry* e = FindEntry(elemId);
  // Fixed types are refused just like unknown ids.
  if (!e || !e->dynamic) return E_INVALIDARG;
  std::string text = DescriptionEnvelopeStart();
  CDynamicBoxMetaHelper::WriteBoxDescription(*e, text);
  text += DescriptionEnvelopeEnd();
  *pbstrDescription = tk::com::Utf8ToBstr(text);
  return S_OK;
}

HRESULT CObjectTypeCatalog::GetDescriptionOfDynamicObjects(SHORT count, LONG* pElemIds,
                                                           BSTR* pbstrDescription) {
  if (!pbstrDescription) return E_POINTER;
  if (count > 0 && !pElemIds) return E_POINTER;
  EnsureLoaded();
  std::string text = DescriptionEnvelopeStart();
  int written = 0;
  int skipped = 0;
  for (SHORT i = 0; i < count; ++i) {
    const ObjectDescEntry* e = FindEntry(pElemIds[i]);
    // Unknown ids and fixed types are left out without stopping the loop.
    if (e && e->dynamic) {
      CDynamicBoxMetaHelper::WriteBoxDescription(*e, text);
      ++written;
    } else {
      ++skipped;
    }
  }
  text += DescriptionEnvelopeEnd();
  *pbstrDescription = tk::com::Utf8ToBstr(text);
  // S_OK means that each id was written, S_FALSE that some were skipped: two ids of which one is
  // dynamic give S_FALSE. A count of 0 writes nothing and so ends in E_INVALIDARG.
  if (written == 0) return E_INVALIDARG;
  return skipped ? S_FALSE : S_OK;
}

HRESULT CObjectTypeCatalog::GetCountDynamicObjects(LONG* pCount) {
  if (!pCount) return E_POINTER;
  *pCount = CountDynamic();
  return S_OK;
}

HRESULT CObjectTypeCatalog::GetIdsOfDynamicObjects(SHORT count, LONG* pElemIds) {
  // The count must match exactly, so call GetCountDynamicObjects first and allow no additions or
  // removals in between. CountDynamic also triggers loading, which is why there is no separate
  // call for it.
  if (count != CountDynamic()) return E_INVALIDARG;
  if (count > 0 && !pElemIds) return E_POINTER;
  LONG i = 0;
  for (const auto& e : entries_) {
    // The ids come in list order, and the equal count guarantees that the array is filled exactly.
    if (e->dynamic) pElemIds[i++] = e->elemId;
  }
  return S_OK;
}

}  // namespace zem
