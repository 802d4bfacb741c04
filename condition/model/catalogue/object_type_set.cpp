/*
 * Keeps a list of element types that is either implied by the catalogue or held as the set's own
 * copies, and answers containment, count and lookup questions from whichever applies. The
 * explicit_ flag picks the side, so Add, Remove and LoadSet change what the queries see when they
 * set it. LoadSet drives a CSetDataReader, which maps the target to a resource text and calls back
 * into AppendFromResource. Add and Remove also inform the listeners; loading and clearing do not.
 */
#include "condition/model/catalogue/object_type_set.h"

#include <algorithm>

#include "condition/model/module/zem_resources.h"

namespace zem {

// Registration lets the catalogue reach this set when a dynamic entry is deleted; the destructor
// withdraws it. The catalogue is held by reference, so it must outlive the set.
CObjectTypeSet::CObjectTypeSet(CObjectTypeCatalog& catalog) : catalog_(catalog) {
  members_.reserve(250);
  catalog_.RegisterSet(this);
}

CObjectTypeSet::~CObjectTypeSet() { catalog_.UnregisterSet(this); }

const ObjectDescEntry* CObjectTypeSet::Member(LONG elemId) const {
  for (const auto& m : members_) {
    if (m->elemId == elemId) return m.get();
  }
  return nullptr;
}

HRESULT CObjectTypeSet::Add(LONG elemId, bool notify) {
  if (Member(elemId)) return E_FAIL;
  const ObjectDescEntry* entry = catalog_.FindById(elemId);  // does not load
  if (!entry) return E_FAIL;
  members_.push_back(std::make_unique<ObjectDescEntry>(entry->MetaCopy()));
  // On an implicit set this leaves the added type as the sole member, not the catalogue's types
  // plus one.
  explicit_ = true;
  // Works on a snapshot because a callback may add or remove listeners, which would disturb
  // iteration over listeners_. The count test skips a listener that an earlier callback removed
  // and whose pointer may no longer be valid.
  const std::vector<ConditionObserver*> listeners(listeners_.begin(), listeners_.end());
  for (ConditionObserver* l : listeners) {
    if (listeners_.count(l)) l->OnSetElementAdded(*entry, notify);
  }
  return S_OK;
}

HRESULT CObjectTypeSet::Remove(LONG elemId, bool notify) {
  auto it =
      std::find_if(members_.begin(), members_.end(), [elemId](const auto& m) { return m->elemId == elemId; });
  if (it == members_.end()) return E_FAIL;
  members_.erase(it);
  explicit_ = true;
  const std::vector<ConditionObserver*> listeners(listeners_.begin(), listeners_.end());
  for (ConditionObserver* l : listeners) {
    if (listeners_.count(l)) l->OnSetElementRemoved(elemId, notify);
  }
  return S_OK;
}

HRESULT CObjectTypeSet::LoadSet(std::string_view target) {
  // Old members go before the text is read, so a failed load leaves the set empty with explicit_
  // as it was.
  Clear();
  CSetDataReader reader(*this, std::string(target));
  if (!reader.LoadDocument()) return E_FAIL;
  if (reader.CheckRoot()) explicit_ = true;
  return S_OK;
}

void CObjectTypeSet::Clear() { members_.clear(); }

void CObjectTypeSet::AddListener(ConditionObserver* condition) {
  if (condition) listeners_.insert(condition);
}

void CObjectTypeSet::RemoveListener(ConditionObserver* condition) { listeners_.erase(condition); }

void CObjectTypeSet::AppendFromResource(LONG elemId) {
  if (elemId <= 0 || Member(elemId)) return;
  const ObjectDescEntry* entry = catalog_.FindById(elemId);
  if (!entry) return;
  ObjectDescEntry copy = entry->MetaCopy();
  // Copies made from a set text are not counted as dynamic, whatever the catalogue entry says; the
  // two dynamic-object queries read this flag.
  copy.dynamic = false;
  members_.push_back(std::make_unique<ObjectDescEntry>(std::move(copy)));
}

// Must leave out the same entries as EntryAtIndex, because GetAllObjectInfos walks up to this
// total: 10 entries, 3 of them with command id 0, give 7 and so indexes 0 to 6.
LONG CObjectTypeSet::ImplicitCount() { return catalog_.Count() - catalog_.CountEntriesWithCmdId(0); }

const ObjectDescEntry* CObjectTypeSet::EntryAtIndex(LONG index) {
  if (index < 0) return nullptr;
  if (explicit_) {
    return index < static_cast<LONG>(members_.size()) ? members_[static_cast<std::size_t>(index)].get()
                                                      : nullptr;
  }
  // Numbers just the entries that have a command id: with command ids 0, 5, 0, 7, index 1 passes 5
  // as number 0 and answers the entry with 7.
  LONG seen = 0;
  const LONG count = catalog_.Count();
  for (LONG i = 0; i < count; ++i) {
    const ObjectDescEntry* e = catalog_.EntryAt(i);
    if (!e || e->cmdId == 0) continue;
    if (seen++ == index) return e;
  }
  return nullptr;
}

HRESULT CObjectTypeSet::IsElementContained(LONG elemId, VARIANT_BOOL* pContained) {
  if (!pContained) return E_POINTER;
  bool contained = false;
  if (!explicit_) {
    // IsKnownElementId has to come first: FindById does not load the catalogue, and its result is
    // dereferenced at once.
    contained = catalog_.IsKnownElementId(elemId) && catalog_.FindById(elemId)->cmdId != 0;
  } else {
    // An explicit set accepts the open branch without holding it as a member, so
    // GetObjectInfoByElementId can still refuse the same id.
    contained = elemId == zemKOPOpenBranchElement || Member(elemId) != nullptr;
  }
  *pContained = contained ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CObjectTypeSet::IsCmdContained(LONG cmdId, VARIANT_BOOL* pContained) {
  if (!pContained) return E_POINTER;
  bool contained = false;
  if (!explicit_) {
    contained = cmdId != 0 && catalog_.IsKnownCmdId(cmdId);
  } else {
    contained =
        std::any_of(members_.begin(), members_.end(), [cmdId](const auto& m) { return m->cmdId == cmdId; });
  }
  *pContained = contained ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CObjectTypeSet::GetCountObjects(LONG* pCount) {
  if (!pCount) return E_POINTER;
  *pCount = explicit_ ? static_cast<LONG>(members_.size()) : ImplicitCount();
  return S_OK;
}

HRESULT CObjectTypeSet::GetObjectInfoByIndex(LONG index, ZemMetaObjectDesc* pDesc) {
  if (!pDesc) return E_POINTER;
  const ObjectDescEntry* e = EntryAtIndex(index);
  if (!e) return E_INVALIDARG;
  e->CopyTo(pDesc);
  return S_OK;
}

HRESULT CObjectTypeSet::GetAllObjectInfos(SHORT count, ZemMetaObjectDesc* pDescs) {
  if (!pDescs) return E_POINTER;
  LONG total = 0;
  GetCountObjects(&total);
  // The count must equal the total exactly; a larger array is refused as well, before anything is
  // written.
  if (count != total) return E_INVALIDARG;
  for (LONG i = 0; i < total; ++i) {
    const ObjectDescEntry* e = EntryAtIndex(i);
    if (!e) return E_INVALIDARG;
    e->CopyTo(&pDescs[i]);
  }
  return S_OK;
}

HRESULT CObjectTypeSet::GetObjectInfoByElementId(LONG elemId, ZemMetaObjectDesc* pDesc) {
  if (!pDesc) return E_POINTER;
  const ObjectDescEntry* e = nullptr;
  if (explicit_) {
    e = Member(elemId);
  } else if (catalog_.IsKnownElementId(elemId)) {
    e = catalog_.FindById(elemId);
    if (e->cmdId == 0) e = nullptr;
  }
  if (!e) return E_INVALIDARG;
  e->CopyTo(pDesc);
  return S_OK;
}

HRESULT CObjectTypeSet::GetCountDynamicObjectsInSet(LONG* pCount) {
  if (!pCount) return E_POINTER;
  if (!explicit_) {
    *pCount = catalog_.CountDynamic();
  } else {
    *pCount = static_cast<LONG>(
        std::count_if(members_.begin(), members_.end(), [](const auto& m) { return m->dynamic; }));
  }
  return S_OK;
}

HRESULT CObjectTypeSet::GetIdsOfDynamicObjectsInSet(SHORT count, LONG* pElemIds) {
  if (!pElemIds) return E_POINTER;
  if (!explicit_) return catalog_.GetIdsOfDynamicObjects(count, pElemIds);
  LONG dynamic = 0;
  GetCountDynamicObjectsInSet(&dynamic);
  if (count != dynamic) return E_INVALIDARG;
  LONG i = 0;
  for (const auto& m : members_) {
    if (m->dynamic) pElemIds[i++] = m->elemId;
  }
  return S_OK;
}

HRESULT CObjectTypeSet::IsIdentifierContained(BSTR bstrMnemonic, VARIANT_BOOL* pContained,
                                              IZemSetDescription* self) {
  if (!pContained) return E_POINTER;
  if (!bstrMnemonic || SysStringLen(bstrMnemonic) == 0) return E_INVALIDARG;
  // Mode -1 searches both German and international texts, and language mask -1 accepts any
  // language.
  const LONG id = catalog_.FindByMnemonic(tk::com::BstrToUtf8(bstrMnemonic), 0, self, -1, -1, 0);
  *pContained = id != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CObjectTypeSet::GetObjectInfoByIdentifier(BSTR bstrMnemonic, ZemMetaObjectDesc* pDesc,
                                                  IZemSetDescription* self) {
  if (!pDesc) return E_POINTER;
  if (!bstrMnemonic || SysStringLen(bstrMnemonic) == 0) return E_INVALIDARG;
  const LONG id = catalog_.FindByMnemonic(tk::com::BstrToUtf8(bstrMnemonic), 0, self, -1, -1, 0);
  if (id == 0) return E_INVALIDARG;
  // The lookup by id applies the set's own membership test again, so a found id that is no member
  // still ends in E_INVALIDARG.
  return GetObjectInfoByElementId(id, pDesc);
}

std::optional<std::string> CSetDataReader::GetURL() {
  if (target_ == "OVRIN") return ZemResourceUrl(kObjectSetOvrinResource);
  if (target_ == "TESSAM") return ZemResourceUrl(kObjectSetVK2Resource);
  return std::nullopt;
}

// The answer decides whether LoadSet makes the set explicit; a document without a root element
// gives false. A type named twice is added once, since AppendFromResource drops ids already
// present.
bool CSetDataReader::CheckRoot() {
  tk::xml::Node root = Doc().DocumentElement();
  if (!root) return false;
  if (root.Name() != "Z9ZEMOBJECTSET") return true;
  for (tk::xml::Node child = root.FirstChild(); child; child = child.NextSibling()) {
    if (child.Name() != "ELEMENTID") continue;
    const LONG id = set_.catalog().GetElementIdOfElemIdName(child.DirectText());
    set_.AppendFromResource(id);
  }
  return true;
}

}  // namespace zem
