// Reference charts compiled into a project with an instance data block,
// and the servers the block object creates (the recompiler by class id),
// for the tests that open blocks as the host does.
#pragma once

#include <algorithm>
#include <cstdio>

#include "host/blkcomp/blkcomp.h"
#include "host/cpu/download.h"
#include "host/objbase/aut_ids.h"
#include "host/objbase/objbase.h"
#include "runtime/recomp/recompiler.h"
#include "tests/reference/reference_project.h"
#include "tests/runtime/runtime_fixture.h"

namespace runtime_test {

using namespace tk::reference;

class RuntimeServers : public ::testing::Environment {
 public:
  void SetUp() override {
    registry_ = std::make_unique<CTemporaryRegistry>();
    ASSERT_TRUE(registry_->IsReady());
    std::string problem;
    ASSERT_TRUE(ServeConditionClasses(problem)) << problem;
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<qor::recomp::CTqRecompiler>, &factory),
              S_OK);
    ASSERT_EQ(CoRegisterClassObject(CLSID_TqRecompiler, factory.Get(), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
  }
  void TearDown() override {
    CoRevokeClassObject(cookie_);
    registry_.reset();
  }

 private:
  std::unique_ptr<CTemporaryRegistry> registry_;
  DWORD cookie_ = 0;
};

// The initial values of the byte arrays of the static data (the topology
// tables among them), which the download's data leave at 0.
inline bool AddByteArrays(HBCDECL list, std::vector<uint8_t>& data) {
  BCDECLINFO info{};
  if (blkcomp_DeclGetInfo(list, &info) != BC_OK) return false;
  for (uint32_t i = 1; i + 1 <= info.itemCount; ++i) {
    BCDECLITEM item{}, element{};
    if (blkcomp_DeclGetItem(list, i, &item, 1) != BC_OK ||
        blkcomp_DeclGetItem(list, i + 1, &element, 1) != BC_OK)
      continue;
    if (item.section != BC_SECTION_STAT || item.type != BC_TYPE_ARRAY || element.type != BC_TYPE_BYTE)
      continue;
    intptr_t raw = 0;
    if (blkcomp_DeclGetInitValue(list, i, &raw) != BC_OK || raw == 0) continue;
    size_t at = item.bitAddress / 8;
    for (const BCINITREC* v = reinterpret_cast<const BCARRAYVALUE*>(raw)->values; v; v = v->next) {
      for (uint16_t k = 0; k < std::max<uint16_t>(v->repeat, 1); ++k, ++at) {
        if (at >= data.size()) return false;
        data[at] = static_cast<uint8_t>(v->value);
      }
    }
  }
  return true;
}

// An instance data block of the project's function block 1 whose data are
// the function block's static data with their initial values, as a
// download makes them. Null when it cannot be made.
inline HAUTOBJ MakeInstanceData(CReferenceProject& project, int number) {
  HAUTOBJ db = AUTCreateWithName(AUT_TYPE_DB, project.GetContainerObject(),
                                 ("DB" + std::to_string(number)).c_str(), 0);
  if (!db) return nullptr;
  char text[16];
  std::snprintf(text, sizeof text, "%05d", number);
  AUTSetStringAttribute(db, AUT_ATTR_NUMBER_TEXT, text);
  AUTSetShortAttribute(db, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(number));
  const unsigned char of[3] = {10, 0, 1};
  AUTSetLongBinaryAttribute(db, AUT_ATTR_INTERFACE, of, 3);
  HBCSESSION session = nullptr;
  if (blkcomp_OpenSession(&session, nullptr) != BC_OK) return nullptr;
  std::vector<uint8_t> data;
  HBCDECL list = nullptr;
  uint8_t flag = 0;
  bool ok = blkcomp_OpenBlock(db, session, 0) == BC_OK;
  ok = ok && blkcomp_DeclFromBlock(&list, db, &flag) == BC_OK && tk::cpu::DataFromDecl(list, data) &&
       AddByteArrays(list, data);
  if (list) blkcomp_DeclFreeNext(list);
  blkcomp_CloseBlock(db);
  blkcomp_CloseSession(session);
  if (!ok || data.empty()) return nullptr;
  AUTSetLongBinaryAttribute(db, AUT_ATTR_DATA, data.data(), static_cast<int>(data.size()));
  AUTSetLongAttribute(db, AUT_ATTR_DATA_LENGTH, static_cast<int>(data.size()));
  return db;
}

// Why the runtime recompiler refuses the data of `db` (empty when it takes them).
inline std::string Refusal(HAUTOBJ db) {
  std::vector<uint8_t> data(
      static_cast<size_t>(std::max(0, AUTGetLongBinaryAttributeSize(db, AUT_ATTR_DATA))));
  AUTGetLongBinaryAttribute(db, AUT_ATTR_DATA, data.data(), static_cast<int>(data.size()));
  qor::recomp::CBlockImage image;
  qor::recomp::CChartPlan plan;
  qor::recomp::CReadResult r = qor::recomp::ReadBlockImage(data, image);
  if (r.ok) r = qor::recomp::PlanChart(image, plan);
  return r.problem;
}

inline HRESULT OpenInstance(ITqBlock* block, HAUTOBJ db) {
  return block->OpenFromOvrin(AUTGetObjectType(db), AUTGetObjectID(db), AUTGetUnitType(db), AUTGetUnitID(db),
                              AUTGetEnvType(db), AUTGetEnvID(db));
}

// A chart compiled into its project, with the walk of the editor's model
// and an instance data block; the front is closed.
struct CCompiledChart {
  // `ssb`: the step structure the block is compiled with (0: the chart's);
  // `sync`: compiled with synchronisation.
  explicit CCompiledChart(const CReferenceChart& chart, int32_t ssb = 0, bool sync = false) : built(chart) {
    if (!built.IsReady()) return;
    if (ssb) built.Block().GetSettings().ssbLevel = ssb;
    if (sync) built.Block().GetSettings().syncAvail = 1;
    if (CompileChart(built.Front(), built.Block()).generate > 1) return;
    expected = ModelWalk(built.Block());
    built.CloseFront();
    db = MakeInstanceData(built.Project(), 900);
  }
  CProjectChart built;
  std::vector<std::string> expected;
  HAUTOBJ db = nullptr;
};

}  // namespace runtime_test
