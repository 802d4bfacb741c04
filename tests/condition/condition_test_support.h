// Helpers of the condition server tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/condition_observer.h"
#include "condition/model/include/zem_interfaces.h"
#include "condition/model/kop_builder.h"
#include "condition/model/object_type_catalog.h"
#include "condition/model/object_desc_entry.h"
#include "platform/com/bstr.h"
#include "platform/com/object.h"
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

// Builds start - elements... - empty coil in one row (elements by their
// catalogue names) and installs it in the builder's condition.
inline std::vector<CElement*> InstallKopRow(CKopNetworkBuilder& builder, const std::vector<const char*>& names) {
  std::vector<const char*> all{"Kop Start Element"};
  all.insert(all.end(), names.begin(), names.end());
  all.push_back("TargetElement EMPTY");
  std::vector<CElement*> row;
  for (const char* name : all) {
    row.push_back(builder.Add(IdOf(name)));
    EXPECT_NE(row.back(), nullptr) << name;
    if (row.size() > 1 && row.back() && row[row.size() - 2])
      CKopNetworkBuilder::LinkRight(row[row.size() - 2], row.back());
  }
  EXPECT_EQ(builder.Install(), S_OK);
  return row;
}

// Records the problems a condition reports (advise it on the condition's
// _IConditionEvents3 connection point).
class ProblemRecorder final : public tk::com::ComObject<_IConditionEvents3> {
 public:
  HRESULT ContentChanged() override { return S_OK; }
  HRESULT LanguageChanged() override { return S_OK; }
  HRESULT OnlineStateChanged() override { return S_OK; }
  HRESULT SyntaxCheckFinished() override { return S_OK; }
  HRESULT ReportProblem(ProblemType, BSTR info, LONG detail) override {
    reported.push_back({tk::com::BstrToUtf8(info), detail});
    return S_OK;
  }
  HRESULT BeforeCmdExecution() override { return S_OK; }
  HRESULT AfterCmdExecution() override { return S_OK; }
  HRESULT ObjectDeleted(LONG) override { return S_OK; }
  HRESULT CanceledCmdExecution() override { return S_OK; }

  struct Problem {
    std::string text;
    LONG detail;
  };
  std::vector<Problem> reported;
};

}  // namespace zem::test
