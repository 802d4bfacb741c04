// An object set: the element types a condition may hold for one target.
// Implicit (every catalogue type with a command id) until a successful
// LoadSet, Add or Remove makes it explicit (its own members).
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "condition/model/catalogue/object_type_catalog.h"

namespace zem {

class CObjectTypeSet {
 public:
  explicit CObjectTypeSet(CObjectTypeCatalog& catalog = CObjectTypeCatalog::Get());
  ~CObjectTypeSet();
  CObjectTypeSet(const CObjectTypeSet&) = delete;
  CObjectTypeSet& operator=(const CObjectTypeSet&) = delete;

  bool IsExplicit() const { return explicit_; }
  CObjectTypeCatalog& catalog() { return catalog_; }
  const std::vector<std::unique_ptr<ObjectDescEntry>>& Members() const { return members_; }

  HRESULT Add(LONG elemId, bool notify);
  HRESULT Remove(LONG elemId, bool notify);
  // Target "OVRIN" or "TESSAM" (exactly).
  HRESULT LoadSet(std::string_view target);
  void Clear();

  void AddListener(ConditionObserver* condition);
  void RemoveListener(ConditionObserver* condition);

  // IZemSetDescription bodies; `self` is the set's own interface for the
  // two identifier lookups.
  HRESULT IsElementContained(LONG elemId, VARIANT_BOOL* pContained);
  HRESULT IsCmdContained(LONG cmdId, VARIANT_BOOL* pContained);
  HRESULT GetCountObjects(LONG* pCount);
  HRESULT GetObjectInfoByIndex(LONG index, ZemMetaObjectDesc* pDesc);
  HRESULT GetAllObjectInfos(SHORT count, ZemMetaObjectDesc* pDescs);
  HRESULT GetObjectInfoByElementId(LONG elemId, ZemMetaObjectDesc* pDesc);
  HRESULT GetCountDynamicObjectsInSet(LONG* pCount);
  HRESULT GetIdsOfDynamicObjectsInSet(SHORT count, LONG* pElemIds);
  HRESULT IsIdentifierContained(BSTR bstrMnemonic, VARIANT_BOOL* pContained, IZemSetDescription* self);
  HRESULT GetObjectInfoByIdentifier(BSTR bstrMnemonic, ZemMetaObjectDesc* pDesc, IZemSetDescription* self);

  // Called by the set reader.
  void AppendFromResource(LONG elemId);

 private:
  const ObjectDescEntry* Member(LONG elemId) const;
  // The entry an index names (implicit: among catalogue entries with a
  // command id; explicit: the member), or null.
  const ObjectDescEntry* EntryAtIndex(LONG index);
  LONG ImplicitCount();

  CObjectTypeCatalog& catalog_;
  std::vector<std::unique_ptr<ObjectDescEntry>> members_;
  bool explicit_ = false;
  std::set<ConditionObserver*> listeners_;
};

// Reader of an object-set text into a set.
class CSetDataReader final : public CObjectTypeReader {
 public:
  CSetDataReader(CObjectTypeSet& set, std::string target) : set_(set), target_(std::move(target)) {}
  bool CheckRoot() override;

 protected:
  bool Prepare() override { return true; }
  std::optional<std::string> GetURL() override;

 private:
  CObjectTypeSet& set_;
  std::string target_;
};

}  // namespace zem
