// The document's condition property propagator: the notation and the
// status display's work mode reach every condition of the block, and the
// conditions follow the document that takes the block over.
#include "app/doc/cond_propagator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/doc/doc_versions.h"
#include "model/kop.h"
#include "platform/com/activation.h"
#include "tests/app_doc/doc_open_fixture.h"
#include "tests/reference/reference_project.h"

namespace cond_propagator_test {

// The propagator's class in the process class table, from the first test
// that needs it to the end of the program.
bool ServePropagator() {
  static const bool served = doc_open_fixture::ServeModuleClass(TK_APP_DOC_PELUI, CLSID_PropertyPropagator);
  return served;
}

// A controller that starts the status display at once.
class CDisplayLink : public ITqCpuLink {
 public:
  bool IsRunning() override { return false; }
  void Stop() override {}
  int GetStatusCycleCount() override { return 1; }
  DWORD StartDisplay() override { return 0; }
  void Disconnect() override {}
  DWORD OnStatusTimer() override { return 0; }
};

class CPropagatorDoc : public CTqDocV3 {
 public:
  void CreateCpuLink() override {}
  using CTqDoc::ForEachCondition;
  using CTqDoc::SetCpuLink;
};

class CondPropagatorTest : public doc_open_fixture::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    std::string problem;
    ASSERT_TRUE(tk::reference::ServeConditionClasses(problem)) << problem;
    ASSERT_TRUE(ServePropagator());
  }
  // The chart of a new block (its default chain).
  std::unique_ptr<CPropagatorDoc> Chart() { return NewChart<CPropagatorDoc>(FB(5)); }
  // The language (or work mode) of each condition of the block.
  static std::vector<LONG> Each(CPropagatorDoc& doc, HRESULT (condserver::ICondition::*get)(LONG*)) {
    std::vector<LONG> values;
    doc.ForEachCondition([&](CKop& kop) {
      LONG value = 0;
      if (condserver::ICondition* condition = kop.ConditionObject()) (condition->*get)(&value);
      values.push_back(value);
    });
    return values;
  }
  static std::vector<LONG> Languages(CPropagatorDoc& doc) { return Each(doc, &condserver::ICondition::get_Language); }
  static std::vector<LONG> Modes(CPropagatorDoc& doc) { return Each(doc, &condserver::ICondition::get_WorkMode); }
  static std::vector<LONG> All(const std::vector<LONG>& like, LONG value) {
    return std::vector<LONG>(like.size(), value);
  }
  static CDocConditionPropagator& PropagatorOf(CTqDoc& doc) {
    return static_cast<CDocConditionPropagator&>(*doc.GetPropertyPropagator());
  }
};

TEST_F(CondPropagatorTest, NotationAndDisplayModeReachEveryCondition) {
  std::unique_ptr<CPropagatorDoc> doc = Chart();
  ASSERT_NE(doc->GetPropertyPropagator(), nullptr);
  const std::vector<LONG> before = Languages(*doc);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(PropagatorOf(*doc).ConnectedCount(), before.size()) << "every condition is connected";
  for (const LONG notation : {1, 2, 1}) {
    ASSERT_TRUE(doc->SetConditionLanguage(notation));
    EXPECT_EQ(Languages(*doc), All(before, notation));
    EXPECT_EQ(doc->GetConditionLanguage(), notation);
  }
  EXPECT_FALSE(doc->SetConditionLanguage(3));
  EXPECT_EQ(Languages(*doc), All(before, 1));

  EXPECT_EQ(Modes(*doc), All(before, 1));
  doc->SetCpuLink(std::make_unique<CDisplayLink>());
  ASSERT_TRUE(doc->OnToggleMonitor());
  ASSERT_TRUE(doc->IsStatusDisplayOn());
  EXPECT_EQ(Modes(*doc), All(before, 2)) << "online while the status display runs";
  ASSERT_TRUE(doc->OnToggleMonitor());
  ASSERT_FALSE(doc->IsStatusDisplayOn());
  EXPECT_EQ(Modes(*doc), All(before, 1)) << "editable again";
}

TEST_F(CondPropagatorTest, ConditionsFollowTheDocumentThatTakesTheBlockOver) {
  std::unique_ptr<CPropagatorDoc> previous = Chart();
  const std::size_t conditions = Languages(*previous).size();
  CDocConditionPropagator& old = PropagatorOf(*previous);
  auto next = std::make_unique<CPropagatorDoc>();
  ASSERT_TRUE(next->TakeOverDocument(*previous));
  EXPECT_EQ(old.ConnectedCount(), 0u);
  EXPECT_EQ(PropagatorOf(*next).ConnectedCount(), conditions);
  // The document that held the block goes, as a reopened version-3 block's
  // does: the conditions' events reach the new one.
  previous.reset();
  ASSERT_TRUE(next->SetConditionLanguage(1));
  EXPECT_EQ(Languages(*next), std::vector<LONG>(conditions, 1));
  next->SetCpuLink(std::make_unique<CDisplayLink>());
  ASSERT_TRUE(next->OnToggleMonitor());
  EXPECT_EQ(Modes(*next), std::vector<LONG>(conditions, 2));
}

// A propagator kept beyond its document connects nothing and puts nothing.
TEST_F(CondPropagatorTest, APropagatorOutlivingItsDocumentIsDetached) {
  std::unique_ptr<CPropagatorDoc> doc = Chart();
  std::shared_ptr<IConditionPropagator> kept = doc->GetPropertyPropagator();
  auto& propagator = static_cast<CDocConditionPropagator&>(*kept);
  ASSERT_GT(propagator.ConnectedCount(), 0u);
  doc.reset();
  EXPECT_EQ(propagator.ConnectedCount(), 0u);
  EXPECT_EQ(propagator.Put(CDocConditionPropagator::kWorkMode, 2), S_FALSE);
}

}  // namespace cond_propagator_test
