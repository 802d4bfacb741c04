// Helpers of the condition server tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "condition/model/condition_observer.h"
#include "condition/model/object_type_catalog.h"
#include "condition/model/object_desc_entry.h"
#include "platform/com/bstr.h"
#include "platform/xml/document.h"

namespace zem::test {

// The short XML form without ids, as the tests compare it.
constexpr LONG kShortCore = zemXMLShortForm | zemXMLCoreOnly | zemXMLNoIDs;

// The catalogue's element id of an element name.
inline LONG IdOf(const char* name) {
  auto& catalog = CObjectTypeCatalog::Get();
  catalog.EnsureLoaded();
  const LONG id = catalog.GetElementIdFromName(name);
  EXPECT_GT(id, 0) << name;
  return id;
}

// A ZemMetaObjectDesc that frees its texts.
struct MetaDesc : ZemMetaObjectDesc {
  MetaDesc() : ZemMetaObjectDesc{} {}
  ~MetaDesc() { FreeMetaDesc(this); }
  MetaDesc(const MetaDesc&) = delete;
  MetaDesc& operator=(const MetaDesc&) = delete;
  std::string Name() const { return tk::com::BstrToUtf8(bstrName); }
  std::string IntName() const { return tk::com::BstrToUtf8(bstrIntName); }
};

struct ParamDesc : ZemMetaParamDesc {
  ParamDesc() : ZemMetaParamDesc{} {}
  ~ParamDesc() { FreeParamDesc(this); }
  ParamDesc(const ParamDesc&) = delete;
  ParamDesc& operator=(const ParamDesc&) = delete;
  std::string Name() const { return tk::com::BstrToUtf8(bstrName); }
  std::string IntName() const { return tk::com::BstrToUtf8(bstrIntName); }
  std::string Datatype() const { return tk::com::BstrToUtf8(bstrDatatype); }
};

// Records what the catalogue and object sets tell a condition.
class RecordingCondition : public ConditionObserver {
 public:
  void OnMetaDescriptionUpdated(const ObjectDescEntry& entry) override {
    log.push_back("updated " + std::to_string(entry.elemId));
  }
  void OnMetaDescriptionRemoved(LONG elemId) override { log.push_back("removed " + std::to_string(elemId)); }
  void OnSetElementAdded(const ObjectDescEntry& entry, bool notify) override {
    log.push_back("set+ " + std::to_string(entry.elemId) + (notify ? " notify" : ""));
  }
  void OnSetElementRemoved(LONG elemId, bool notify) override {
    log.push_back("set- " + std::to_string(elemId) + (notify ? " notify" : ""));
  }
  std::vector<std::string> log;
};

// A description text registered under its own resource name for a test
// catalogue; answers the URL to load it from.
inline std::string RegisterTestText(const std::string& name, const std::string& text) {
  tk::xml::RegisterResource("ZEMXML/" + name, text);
  return "res://test/ZEMXML/" + name;
}

}  // namespace zem::test
