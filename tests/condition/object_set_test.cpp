// Object sets and the ZemObjectTypes class: implicit and explicit sets, the
// shipped target sets, listeners, and the catalogue's dynamic descriptions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "condition/model/com/zem_object_types.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/module/zem_resources.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace {

using test::MetaDesc;
using tk::com::Bstr;
using tk::com::ComPtr;

// Exercises element sets that start out implicit, taking their members from the catalogue, and
// become explicit once a target set is loaded or a member is added or removed by hand. Every test
// gets a new catalogue and a new set built over it, so ids, counts and listeners never carry over
// between tests. Calls go through the set object's COM-style interface, while the catalogue is
// also driven directly where dynamic descriptions are appended or replaced. Recording listeners
// are attached before a change and detached before their log is compared, which pins down both
// which changes are reported and in what order.
class ObjectSet : public ::testing::Test {
 protected:
  // The set is built over the fixture's own catalogue, so what a test appends to catalog_ can at
  // once be added to set_.
  void SetUp() override {
    ASSERT_TRUE(catalog_.EnsureLoaded());
    set_ = tk::com::MakeComObject<CZemObjectTypes>(catalog_);
    ASSERT_TRUE(set_);
  }
  LONG Id(const char* name) { return catalog_.GetElementIdOfElemIdName(name); }
  LONG Count() {
    // Starting at -1 keeps a call that writes nothing from passing as an empty set.
    LONG n = -1;
    EXPECT_EQ(set_->GetCountObjects(&n), S_OK);
    return n;
  }
  bool Contains(LONG id) {
    VARIANT_BOOL b = 0;
    EXPECT_EQ(set_->IsElementContained(id, &b), S_OK);
    return b == VARIANT_TRUE;
  }
  HRESULT Load(const char* target) { return set_->LoadSet(Bstr(target)); }
  // The ElemId name of the member at an index.
  LONG MemberId(LONG index) {
    MetaDesc d;
    EXPECT_EQ(set_->GetObjectInfoByIndex(index, &d), S_OK);
    return d.elemId;
  }

  // Declared before set_, so it is destroyed after the fixture has released its reference to the
  // set.
  CObjectTypeCatalog catalog_;
  ComPtr<CZemObjectTypes> set_;
};

TEST_F(ObjectSet, FreshSetIsImplicit) {
  // Valid indexes run from 0 to 260; index 261, one past the end, is refused below.
  EXPECT_EQ(Count(), 261);
  // The implicit set does not contain the open branch, whereas an explicit one does even when it
  // is empty.
  EXPECT_FALSE(Contains(zemKOPOpenBranchElement));
  EXPECT_TRUE(Contains(zemKOPContactElement));
  EXPECT_FALSE(Contains(9999));
  VARIANT_BOOL b = VARIANT_TRUE;
  EXPECT_EQ(set_->IsCmdContained(0, &b), S_OK);
  EXPECT_EQ(b, VARIANT_FALSE);
  EXPECT_EQ(set_->IsCmdContained(500, &b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  // Index order skips the entries without a command id.
  EXPECT_EQ(MemberId(0), zemTargetElement);
  MetaDesc d;
  EXPECT_EQ(set_->GetObjectInfoByIndex(261, &d), E_INVALIDARG);
  EXPECT_EQ(set_->GetObjectInfoByElementId(zemTargetElementEMPTY, &d), E_INVALIDARG);
  EXPECT_EQ(set_->GetObjectInfoByElementId(zemKOPContactElement, &d), S_OK);
  EXPECT_EQ(d.Name(), "Kop Contact Element");
  EXPECT_EQ(set_->IsElementContained(2, nullptr), E_POINTER);
  EXPECT_EQ(set_->GetCountObjects(nullptr), E_POINTER);
  // Removing from an implicit set fails and does not turn it explicit: the count stays at 261
  // instead of dropping to 260 or 0.
  EXPECT_EQ(set_->Remove(zemKOPContactElement), E_FAIL);
  EXPECT_EQ(Count(), 261);
}

TEST_F(ObjectSet, ShippedTargetSets) {
  struct Case {
    const char* target;
    LONG count;
    const char* first;
    const char* sr;
    bool sz;
  };
  const Case cases[] = {
      {"OVRIN", 164, "zemTargetElement", "zemFunctionElementSR", true},
      {"TESSAM", 154, "zemKOPOpenElement", "zemFunctionElementSR_IEC", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_EQ(Load(c.target), S_OK);
    EXPECT_EQ(Count(), c.count);
    EXPECT_EQ(MemberId(0), Id(c.first));
    EXPECT_TRUE(Contains(zemKOPOpenBranchElement));  // never a member, always contained
    EXPECT_FALSE(Contains(zemTargetElementEMPTY));
    EXPECT_FALSE(Contains(Id("zemCoilElementTP")));
    MetaDesc d;
    EXPECT_EQ(set_->GetObjectInfoByIdentifier(Bstr("SR"), &d), S_OK);
    // The same identifier resolves to a different element depending on the loaded set, so the
    // lookup has to go through the members and not through the whole catalogue.
    EXPECT_EQ(d.elemId, Id(c.sr));
    VARIANT_BOOL b = 0;
    EXPECT_EQ(set_->IsIdentifierContained(Bstr("sz"), &b), S_OK);
    EXPECT_EQ(b == VARIANT_TRUE, c.sz);
  }
  // Members common to both sets: 63.
  std::set<LONG> ovrin, vk2;
  ASSERT_EQ(Load("OVRIN"), S_OK);
  for (LONG i = 0; i < Count(); ++i) ovrin.insert(MemberId(i));
  ASSERT_EQ(Load("TESSAM"), S_OK);
  for (LONG i = 0; i < Count(); ++i) vk2.insert(MemberId(i));
  long common = 0;
  // count() gives 0 or 1 per id, so the sum is the size of the intersection. With 164 and 154
  // members, 63 shared ones leave 101 found only in OVRIN and 91 only in TESSAM.
  for (LONG id : ovrin) common += vk2.count(id);
  EXPECT_EQ(common, 63);
}

TEST_F(ObjectSet, UnknownTargetFailsAndKeepsTheSetImplicit) {
  // Target names are matched with their case: "Ovrin" and "tessam" fail although OVRIN and TESSAM
  // load.
  for (const char* target : {"Ovrin", "tessam", "", "VK2"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(Load(target), E_FAIL);
    EXPECT_EQ(Count(), 261);
  }
  // A null name is reported as an unknown target, E_FAIL, and not as E_POINTER.
  EXPECT_EQ(set_->LoadSet(nullptr), E_FAIL);
  // An explicit set is left empty by a failed load.
  ASSERT_EQ(Load("OVRIN"), S_OK);
  // The failed load drops the 164 members but does not go back to implicit, which would count 261.
  EXPECT_EQ(Load("Ovrin"), E_FAIL);
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(Contains(zemKOPOpenBranchElement));
}

TEST_F(ObjectSet, AddAndRemoveComposeAnExplicitSetAndTellListeners) {
  test::RecordingCondition listener;
  set_->ObjectSet()->AddListener(&listener);
  // An id the catalogue does not know is refused before the set changes its kind, so it still
  // counts 261.
  EXPECT_EQ(set_->Add(9999), E_FAIL);
  EXPECT_EQ(Count(), 261);
  // The first successful Add turns the implicit set into an explicit one holding just this member:
  // the count goes from 261 to 1.
  ASSERT_EQ(set_->Add(zemKOPContactElement), S_OK);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(set_->Add(zemKOPContactElement), E_FAIL);
  EXPECT_TRUE(Contains(zemKOPContactElement));
  EXPECT_FALSE(Contains(zemKOPNegContactElement));
  VARIANT_BOOL b = 0;
  EXPECT_EQ(set_->IsCmdContained(zemID_INSERT_KOP_CONTACT, &b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  EXPECT_EQ(set_->Remove(zemKOPContactElement), S_OK);
  EXPECT_EQ(set_->Remove(zemKOPContactElement), E_FAIL);
  EXPECT_EQ(Count(), 0);  // explicit and empty
  set_->ObjectSet()->RemoveListener(&listener);
  EXPECT_EQ(set_->Add(zemKOPContactElement), S_OK);
  // Only the successful Add and Remove made while the listener was attached are logged. The
  // refused calls leave no entry, nor does the last Add, which comes after RemoveListener.
  EXPECT_EQ(listener.log, (std::vector<std::string>{"set+ 2 notify", "set- 2 notify"}));
}

// A condition that observes the set: its elements of a type taken out of
// the set become invalid, and valid again when the type comes back.
TEST_F(ObjectSet, ConditionElementsFollowTheSet) {
  ComPtr<ICondition3> c;
  ASSERT_EQ(CCondition::Create(ICondition3::iid, c.PutVoid()), S_OK);
  ASSERT_EQ(c->SetXmlString(static_cast<StringOptionsConstants>(test::kShortCore),
                            Bstr("<DC Co=\"\"><Z9><A N=\"=\"><LI><C><O N=\"E1\"/></C></LI><I><O N=\"A1\"/></I>"
                                 "</A></Z9></DC>")),
            S_OK);
  ASSERT_EQ(set_->Add(zemKOPContactElement), S_OK);
  // The first Add has made the set explicit, so the assignment's type must be added as well as the
  // contact's.
  ASSERT_EQ(set_->Add(test::IdOf("TargetElement =")), S_OK);
  ASSERT_EQ(c->putref_ZemSetDescription(set_->GetUnknown()), S_OK);
  // A plain pointer into the condition's network, usable only while `c` keeps the condition alive.
  // The text holds a single contact, so the loop finds one match.
  CElement* contact = nullptr;
  for (CElement* e : CCondElemIterator(static_cast<CCondition*>(c.Get()), true))
    if (e->ElementId() == zemKOPContactElement) contact = e;
  ASSERT_NE(contact, nullptr);
  EXPECT_TRUE(contact->IsValid());
  ASSERT_EQ(set_->Remove(zemKOPContactElement), S_OK);
  EXPECT_FALSE(contact->IsValid());
  ASSERT_EQ(set_->Add(zemKOPContactElement), S_OK);
  EXPECT_TRUE(contact->IsValid());
  ASSERT_EQ(c->putref_ZemSetDescription(nullptr), S_OK);
}

TEST_F(ObjectSet, AddBeforeTheCatalogueLoadedFails) {
  CObjectTypeCatalog unloaded;
  ComPtr<CZemObjectTypes> set = tk::com::MakeComObject<CZemObjectTypes>(unloaded);
  // Add does not load the catalogue by itself; the count request below does, after which the same
  // Add succeeds.
  EXPECT_EQ(set->Add(zemKOPContactElement), E_FAIL);
  LONG n = 0;
  EXPECT_EQ(set->GetCountObjects(&n), S_OK);  // loads the catalogue: still implicit
  EXPECT_EQ(n, 261);
  EXPECT_EQ(set->Add(zemKOPContactElement), S_OK);
}

TEST_F(ObjectSet, ArraysAndArgumentChecks) {
  ASSERT_EQ(Load("TESSAM"), S_OK);
  std::vector<ZemMetaObjectDesc> all(154, ZemMetaObjectDesc{});
  // One slot fewer than the 154 members is refused before anything is written, as the null name in
  // the first slot shows.
  EXPECT_EQ(set_->GetAllObjectInfos(153, all.data()), E_INVALIDARG);
  EXPECT_EQ(all[0].bstrName, nullptr);
  EXPECT_EQ(set_->GetAllObjectInfos(154, nullptr), E_POINTER);
  ASSERT_EQ(set_->GetAllObjectInfos(154, all.data()), S_OK);
  EXPECT_EQ(all[153].elemId, Id("zemFUPEdgeElementNEG"));
  // The filled descriptions hold strings that the caller has to free, one description at a time.
  for (auto& d : all) FreeMetaDesc(&d);

  VARIANT_BOOL b = 0;
  EXPECT_EQ(set_->IsIdentifierContained(Bstr(""), &b), E_INVALIDARG);
  EXPECT_EQ(set_->IsIdentifierContained(nullptr, &b), E_INVALIDARG);
  EXPECT_EQ(set_->IsIdentifierContained(Bstr("SR"), nullptr), E_POINTER);
  MetaDesc d;
  EXPECT_EQ(set_->GetObjectInfoByIdentifier(Bstr("SZ"), &d), E_INVALIDARG);
  LONG dyn = -1;
  EXPECT_EQ(set_->GetCountDynamicObjectsInSet(&dyn), S_OK);
  EXPECT_EQ(dyn, 0);
  LONG ids[1] = {};
  // The length must equal the number of dynamic members, here 0; a larger buffer is refused too.
  EXPECT_EQ(set_->GetIdsOfDynamicObjectsInSet(1, ids), E_INVALIDARG);
  EXPECT_EQ(set_->GetIdsOfDynamicObjectsInSet(0, ids), S_OK);
}

// A set text with a duplicate and an unknown name, under the host target's
// resource name for the length of one test.
TEST_F(ObjectSet, SetTextWithDuplicateAndUnknownNames) {
  RegisterZemXmlResources();
  // Kept so that the shipped text can be put back; the resource table outlives this test, and
  // later loads of OVRIN read from it.
  const auto original = tk::xml::FindResource("ZEMXML/Z9ZemObjectSetOvrin.xml");
  ASSERT_TRUE(original);
  tk::xml::RegisterResource(
      "ZEMXML/Z9ZemObjectSetOvrin.xml",
      "<Z9ZEMOBJECTSET><ELEMENTID>zemKOPContactElement</ELEMENTID><Other/>"
      "<ELEMENTID>zemNoSuchElement</ELEMENTID><ELEMENTID> zemKOPOpenElement</ELEMENTID>"
      "<ELEMENTID>zemKOPContactElement</ELEMENTID><ELEMENTID>zemMidlineElement</ELEMENTID>"
      "</Z9ZEMOBJECTSET>");
  // The results are gathered first and checked only after the original text is back. Of the five
  // names, the unknown one, the one with a leading space and the repeated contact are skipped,
  // leaving the contact at index 0 and the midline at index 1.
  const HRESULT hr = Load("OVRIN");
  const LONG count = Count();
  const LONG second = count > 1 ? MemberId(1) : 0;
  tk::xml::RegisterResource("ZEMXML/Z9ZemObjectSetOvrin.xml", *original);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(second, zemMidlineElement);
}

TEST_F(ObjectSet, DynamicDescriptionsInCatalogueAndSets) {
  test::RecordingCondition condition;
  catalog_.RegisterCondition(&condition);
  test::RecordingCondition listener;
  set_->ObjectSet()->AddListener(&listener);

  auto entry = std::make_unique<ObjectDescEntry>();
  entry->name = "MyBox";
  entry->dynamic = true;
  // The catalogue takes ownership of the entry and fills in its id, command id and base element;
  // the test sets only the name and the dynamic flag.
  const LONG first = catalog_.AppendDynamic(std::move(entry));
  EXPECT_EQ(first, 366);
  EXPECT_EQ(catalog_.FindById(first)->cmdId, 501);
  EXPECT_EQ(catalog_.FindById(first)->baseElemId, zemFunctionElement);
  EXPECT_TRUE(catalog_.IsDynamicId(first));
  EXPECT_FALSE(catalog_.IsDynamicId(zemKOPContactElement));
  EXPECT_EQ(catalog_.GetFamilyOfId(first), "dynamicBox");
  EXPECT_EQ(catalog_.GetElementIdFromName("MyBox"), 0);  // dynamic names are not in the name map

  EXPECT_EQ(set_->Add(first), S_OK);
  LONG n = 0;
  EXPECT_EQ(set_->GetCountDynamicObjectsInSet(&n), S_OK);
  EXPECT_EQ(n, 1);
  LONG ids[1] = {};
  EXPECT_EQ(set_->GetIdsOfDynamicObjectsInSet(1, ids), S_OK);
  EXPECT_EQ(ids[0], first);

  auto update = std::make_unique<ObjectDescEntry>();
  update->name = "MyBox2";
  update->dynamic = true;
  // The replacement takes over the id and command id of the old entry, so sets that hold 366 stay
  // valid.
  EXPECT_EQ(catalog_.ReplaceDynamic(first, std::move(update)), S_OK);
  EXPECT_EQ(catalog_.FindById(first)->cmdId, 501);
  EXPECT_EQ(catalog_.ReplaceDynamic(zemKOPContactElement, std::make_unique<ObjectDescEntry>()), E_FAIL);

  EXPECT_EQ(set_->RemoveObjectMetaDescription(zemKOPContactElement), E_FAIL);
  // Takes the description out of the catalogue and out of this set; a second call finds nothing
  // and fails.
  EXPECT_EQ(set_->RemoveObjectMetaDescription(first), S_OK);
  EXPECT_EQ(set_->RemoveObjectMetaDescription(first), E_FAIL);
  EXPECT_EQ(Count(), 0);  // removed from the set as well

  auto second = std::make_unique<ObjectDescEntry>();
  second->dynamic = true;
  const LONG next = catalog_.AppendDynamic(std::move(second));
  // Ids and command ids are not reused: after 366 and 501 were removed, the next entry gets 367
  // and 502.
  EXPECT_EQ(next, 367);
  EXPECT_EQ(catalog_.FindById(next)->cmdId, 502);
  EXPECT_EQ(set_->GetCountDynamicObjects(&n), S_OK);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(set_->GetIdsOfDynamicObjects(2, ids), E_INVALIDARG);

  // Both recorders are locals, while the catalogue and the set live on in the fixture, so they
  // must be detached before the test ends.
  catalog_.UnregisterCondition(&condition);
  set_->ObjectSet()->RemoveListener(&listener);
  EXPECT_EQ(condition.log, (std::vector<std::string>{"updated 366", "removed 366"}));
  // Removal by way of the description is logged without "notify", unlike a plain Remove. The
  // catalogue's log has no entry for either append, only for the update and the removal.
  EXPECT_EQ(listener.log, (std::vector<std::string>{"set+ 366 notify", "set- 366"}));
}

TEST_F(ObjectSet, DynamicDescriptionTextsThatDescribeNoBox) {
  // Both start at -1 so that the 0 written to `id` on failure can be told from a value left
  // untouched.
  LONG problem = -1, id = -1;
  EXPECT_EQ(set_->AddObjectMetaDescription(Bstr("<DOCUMENT>"), &problem, &id), E_FAIL);
  EXPECT_EQ(problem, zemXMLSyntax);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(set_->AddObjectMetaDescription(Bstr(""), &problem, &id), E_INVALIDARG);
  EXPECT_EQ(set_->AddObjectMetaDescription(Bstr("<DOCUMENT/>"), nullptr, &id), E_POINTER);
  // A text without a box describes nothing: refused, nothing appended.
  EXPECT_EQ(set_->AddObjectMetaDescription(Bstr("<DOCUMENT/>"), &problem, &id), E_FAIL);
  // This text is well-formed, so the problem is its missing content and not the syntax error
  // reported for the unclosed tag above.
  EXPECT_EQ(problem, zemXMLTagSeq);
  EXPECT_EQ(id, 0);
  LONG count = -1;
  LONG* problems = nullptr;
  LONG* ids = nullptr;
  EXPECT_EQ(set_->AddObjectMetaDescriptions(Bstr("<x"), &count, &problems, &ids), E_FAIL);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(set_->UpdateObjectMetaDescription(zemKOPContactElement, Bstr("<DOCUMENT/>"), &problem), E_FAIL);

  Bstr text;
  EXPECT_EQ(set_->GetDescriptionOfDynamicObject(zemKOPContactElement, &text), E_INVALIDARG);
  // Neither id is dynamic: the first is a built-in element, the second unknown. The call fails but
  // still hands out a document with no descriptions in it.
  LONG resourceIds[] = {zemKOPContactElement, 9999};
  EXPECT_EQ(set_->GetDescriptionOfDynamicObjects(2, resourceIds, &text), E_INVALIDARG);
  EXPECT_EQ(tk::com::BstrToUtf8(text), "<DOCUMENT SyntaxVersion=\"V1.0.0.0\"></DOCUMENT>");
  EXPECT_EQ(set_->GetDescriptionOfDynamicObjects(1, nullptr, &text), E_POINTER);
}

}  // namespace
}  // namespace zem
