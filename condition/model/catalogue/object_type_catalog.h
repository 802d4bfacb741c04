// The object-type catalogue: every element type a condition can hold, read
// from the element-description text on first use, plus the descriptions
// that clients add at run time (dynamic descriptions).
//
// One catalogue per process (Get); it is not locked: all callers use it on
// one thread.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "condition/model/catalogue/meta_data_reader.h"
#include "condition/model/document/condition_observer.h"
#include "condition/model/include/zem_interfaces.h"

namespace zem {

class CObjectTypeSet;

class CObjectTypeCatalog {
 public:
  // A catalogue that reads the description from `descriptionUrl` (by
  // default the server's embedded text).
  explicit CObjectTypeCatalog(std::string descriptionUrl = {});
  ~CObjectTypeCatalog();
  CObjectTypeCatalog(const CObjectTypeCatalog&) = delete;
  CObjectTypeCatalog& operator=(const CObjectTypeCatalog&) = delete;

  // The process-wide catalogue, created (not loaded) on the first call.
  static CObjectTypeCatalog& Get();

  // Loads the description unless done; a failed load is tried again by the
  // next operation.
  bool EnsureLoaded();
  bool IsLoaded() const { return loaded_; }

  // Does not load.
  const ObjectDescEntry* FindById(LONG elemId) const;

  bool IsKnownElementId(LONG elemId);
  bool IsKnownCmdId(LONG cmdId);
  bool IsDynamicId(LONG elemId);
  LONG GetElementIdOfElemIdName(std::string_view elemIdName);
  LONG GetElementIdFromName(std::string_view name);
  // The element id of the first entry in catalogue order whose identifier
  // parameter text matches `mnemonic` (upper-cased by the Windows-1252
  // rules) and that passes the filters; 0 when none. `mode`: 1 German
  // text, 3 international text (German when there is none), any other
  // value both. `languageMask` -1 for any. `set` may be null.
  LONG FindByMnemonic(std::string_view mnemonic, LONG requiredBase, IZemSetDescription* set, LONG mode,
                      LONG languageMask, LONG excludedBase);
  bool TranslateParamName(std::string_view text, ZemMetaParamSpecifier specifier, LONG elemId,
                          std::string* out);
  // The family text; nullopt for an absent id or an entry without family.
  std::optional<std::string> GetFamilyOfId(LONG elemId);
  LONG GetLanguageOfId(LONG elemId);
  LONG GetPowerflowOfId(LONG elemId);
  bool GetParamDesc(LONG elemId, ZemMetaParamSpecifier specifier, ZemMetaParamDesc* out);
  LONG CountParamsOfDatatype(LONG elemId, ZemMetaParamSpecifier specifier, std::string_view datatype);
  LONG GetCmdIdByIndex(LONG index);
  LONG CountEntriesWithCmdId(LONG cmdId);
  LONG GetElementIdByIndex(LONG index);
  // Number of entries (after loading).
  LONG Count();
  // The entry at a catalogue index, or null.
  const ObjectDescEntry* EntryAt(LONG index);
  LONG CountDynamic();

  LONG NextElementId() const { return nextElementId_; }
  LONG NextCommandId() const { return nextCommandId_; }

  // ---- dynamic descriptions (the catalogue side) -------------------------
  // Completes a read entry (base id zemFunctionElement, the next command and
  // element ids) and appends it; answers its element id.
  LONG AppendDynamic(std::unique_ptr<ObjectDescEntry> entry);
  // Puts `entry` in the place of dynamic entry `elemId` (keeping its ids)
  // and tells the live conditions. E_FAIL for an absent or resource id.
  HRESULT ReplaceDynamic(LONG elemId, std::unique_ptr<ObjectDescEntry> entry);
  // Deletes dynamic entry `elemId`, removes it from every live object set
  // and tells the live conditions. E_FAIL for an absent or resource id.
  HRESULT RemoveDynamic(LONG elemId);

  // ---- registries ---------------------------------------------------------
  void RegisterCondition(ConditionObserver* condition);
  void UnregisterCondition(ConditionObserver* condition);
  void RegisterSet(CObjectTypeSet* set);
  void UnregisterSet(CObjectTypeSet* set);

  // ---- IZemMetaDescription bodies -------------------------------------------
  HRESULT GetElementBaseId(LONG elemId, ElementConstants* pBaseId);
  HRESULT GetCmdBaseId(LONG cmdId, CommandConstants* pBaseCmdId);
  HRESULT GetElementIdOfCmdId(LONG cmdId, LONG* pElemId);
  HRESULT GetCmdIdOfElementId(LONG elemId, LONG* pCmdId);
  HRESULT GetObjectTypeInfoByElementId(LONG elemId, ZemMetaObjectDesc* pDesc);
  HRESULT GetParamInfoByElementId(LONG elemId, LONG paramIndex, ZemMetaParamDesc* pDesc);
  HRESULT GetCountObjectTypes(LONG* pCount);
  HRESULT GetCountParamOfType(LONG elemId, ZemMetaParamSpecifier specifier, LONG* pCount);
  HRESULT GetObjectTypeInfoByIndex(LONG index, ZemMetaObjectDesc* pDesc);
  HRESULT GetParamInfoByIndex(LONG index, LONG paramIndex, ZemMetaParamDesc* pDesc);
  HRESULT GetElementIdFromName(BSTR bstrName, LONG* pElemId);
  HRESULT AddObjectMetaDescription(BSTR bstrDescription, LONG* pProblem, LONG* pElemId);
  HRESULT AddObjectMetaDescriptions(BSTR bstrDescription, LONG* pCount, LONG** ppProblems, LONG** ppElemIds);
  HRESULT RemoveObjectMetaDescription(LONG elemId);
  HRESULT UpdateObjectMetaDescription(LONG elemId, BSTR bstrDescription, LONG* pProblem);
  HRESULT GetDescriptionOfDynamicObject(LONG elemId, BSTR* pbstrDescription);
  HRESULT GetDescriptionOfDynamicObjects(SHORT count, LONG* pElemIds, BSTR* pbstrDescription);
  HRESULT GetCountDynamicObjects(LONG* pCount);
  HRESULT GetIdsOfDynamicObjects(SHORT count, LONG* pElemIds);

 private:
  ObjectDescEntry* FindEntry(LONG elemId) const;
  // Indexes the entries by id again (the first of an id); after every
  // change of the list.
  void IndexEntries();
  const ObjectDescEntry* FindByCmdId(LONG cmdId) const;

  std::string url_;
  bool loaded_ = false;
  std::vector<std::unique_ptr<ObjectDescEntry>> entries_;
  std::unordered_map<LONG, ObjectDescEntry*> entriesById_;
  ElemIdNameMap elemIdNames_;
  std::map<std::string, LONG, std::less<>> names_;
  std::set<ConditionObserver*> conditions_;
  std::set<CObjectTypeSet*> sets_;
  LONG nextElementId_ = kFirstFreeElementId;
  LONG nextCommandId_ = kFirstFreeCommandId;
};

}  // namespace zem
