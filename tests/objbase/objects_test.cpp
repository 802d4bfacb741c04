// Objects, sets, attributes, user attributes, links, filters, copies.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/objbase/aut_ids.h"
#include "tests/objbase/project_fixture.h"

namespace objbase_test {
namespace {

std::vector<HAUTOBJ> Items(HAUTARRAY a) {
  std::vector<HAUTOBJ> out;
  for (int i = 0, n = AUTObjectArraySize(a); i < n; ++i) out.push_back(AUTObjectArrayGetAt(a, i));
  return out;
}

std::vector<std::string> Names(HAUTARRAY a) {
  std::vector<std::string> out;
  for (HAUTOBJ o : Items(a)) out.push_back(tk::objbase::Name(o));
  return out;
}

using ObjectTest = ProjectTest;

TEST_F(ObjectTest, SixNumbersNameTheObjectThroughItsParentAndProject) {
  HAUTOBJ fb = Block("FB1");
  ASSERT_NE(nullptr, fb);
  EXPECT_EQ(AUT_TYPE_FB, AUTGetObjectType(fb));
  EXPECT_EQ(AUT_TYPE_OFFLINE_CONTAINER, AUTGetUnitType(fb));
  EXPECT_EQ(AUTGetObjectID(blocks_), AUTGetUnitID(fb));
  EXPECT_EQ(AUT_TYPE_PROJECT, AUTGetEnvType(fb));
  EXPECT_EQ(AUTGetObjectID(project_), AUTGetEnvID(fb));
  // A root is its own environment and has no unit.
  EXPECT_EQ(0, AUTGetUnitType(project_));
  EXPECT_EQ(AUTGetObjectID(project_), AUTGetEnvID(project_));
  EXPECT_EQ(AUTGetObjectID(project_), AUTGetObjectID(AUTGetEnvObject(fb)));

  int six[6] = {AUTGetObjectType(fb), AUTGetObjectID(fb), AUTGetUnitType(fb),
                AUTGetUnitID(fb),     AUTGetEnvType(fb),   AUTGetEnvID(fb)};
  EXPECT_EQ(fb, AUTGetObject(six[0], six[1], six[2], six[3], six[4], six[5]));
  for (int wrong = 0; wrong < 6; ++wrong) {
    int w[6];
    std::copy(six, six + 6, w);
    w[wrong] += 1;
    EXPECT_EQ(nullptr, AUTGetObject(w[0], w[1], w[2], w[3], w[4], w[5])) << "number " << wrong;
  }

  char buf[64];
  ASSERT_EQ(AUT_OK, AUTGetPath(fb, buf, sizeof buf));
  EXPECT_STREQ("Demo/Program/Blocks/FB1", buf);
  ASSERT_EQ(AUT_OK, AUTGetTypeName(AUT_TYPE_FB, buf, sizeof buf));
  EXPECT_STREQ("Function block", buf);
}

TEST_F(ObjectTest, NamesAreUniquePerTypeUnderAParentAndRenameChecksThat) {
  HAUTOBJ fb1 = Block("FB1");
  HAUTOBJ fb2 = Block("FB2");
  EXPECT_EQ(nullptr, Block("FB1"));
  EXPECT_EQ(AUT_E_EXISTS, AUTSetName(fb2, "FB1"));
  // Another type may carry the name.
  EXPECT_NE(nullptr, AUTCreateWithName(AUT_TYPE_DB, blocks_, "FB1", 0));
  ASSERT_EQ(AUT_OK, AUTSetName(fb1, "FB10"));
  char buf[8];
  EXPECT_EQ(AUT_OK, AUTGetName(fb1, buf, sizeof buf));
  EXPECT_STREQ("FB10", buf);
  char small[3];
  EXPECT_EQ(AUT_E_BUFFER, AUTGetName(fb1, small, sizeof small));
  EXPECT_STREQ("FB", small);
  // The name is string attribute 4097 as well.
  ASSERT_EQ(AUT_OK, AUTSetStringAttribute(fb1, AUT_ATTR_NAME, "FB11"));
  EXPECT_EQ("FB11", tk::objbase::Name(fb1));
}

TEST_F(ObjectTest, DeletingRemovesTheTreeAndItsHandlesFail) {
  HAUTOBJ fb = Block("FB1");
  HAUTOBJ child = AUTCreateObject(AUT_TYPE_DIAG_CRITERION, fb);
  ASSERT_NE(nullptr, child);
  int childId = AUTGetObjectID(child);
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(child, 5, 1));
  ASSERT_EQ(AUT_OK, AUTDeleteObject(fb));
  EXPECT_EQ(AUT_E_NOTFOUND, AUTReloadObject(fb));
  EXPECT_EQ(AUT_E_NOTFOUND, AUTReloadObject(child));
  EXPECT_EQ(0, AUTGetObjectType(fb));
  int v;
  EXPECT_EQ(AUT_E_NOTFOUND, AUTGetLongAttribute(child, 5, &v));
  EXPECT_EQ(nullptr, AUTFindObject(AUT_TYPE_DIAG_CRITERION, nullptr, nullptr));
  EXPECT_EQ(nullptr, AUTGetObject(AUT_TYPE_DIAG_CRITERION, childId, AUT_TYPE_FB, AUTGetObjectID(fb), AUT_TYPE_PROJECT,
                                  AUTGetObjectID(project_)));
  EXPECT_EQ(AUT_E_HANDLE, AUTReloadObject(reinterpret_cast<HAUTOBJ>(std::uintptr_t{7})));
  EXPECT_EQ(AUT_E_HANDLE, AUTDeleteObject(nullptr));
}

TEST_F(ObjectTest, SetsOwnTheirHandlesAndClosingInvalidatesThem) {
  HAUTOBJ fb = Block("FB1");
  HAUTSET other = AUTOpenObjectSet(AUT_SET_WORKING);
  ASSERT_NE(nullptr, other);
  HAUTOBJ entered = AUTOSEnterObjectSet(other, fb);
  ASSERT_NE(nullptr, entered);
  EXPECT_NE(fb, entered);
  EXPECT_EQ(entered, AUTOSEnterObjectSet(other, fb));  // one handle per object and set
  EXPECT_EQ(set_, AUTGetObjectsObjectSet(fb));
  EXPECT_EQ(other, AUTGetObjectsObjectSet(entered));
  EXPECT_EQ(entered, AUTOSGetObject(other, AUTGetObjectType(fb), AUTGetObjectID(fb), AUTGetUnitType(fb),
                                    AUTGetUnitID(fb), AUTGetEnvType(fb), AUTGetEnvID(fb)));
  EXPECT_EQ(AUT_OK, AUTOSSaveObjectSet(other, AUT_SET_WORKING));
  EXPECT_EQ(AUT_OK, AUTOSReloadObjectSet(other, 0));

  ASSERT_EQ(AUT_OK, AUTSetCurrentObjectSet(other));
  EXPECT_EQ(other, AUTGetCurrentObjectSet());
  ASSERT_EQ(AUT_OK, AUTOSCloseObjectSet(other));
  EXPECT_EQ(nullptr, AUTGetCurrentObjectSet());
  EXPECT_EQ(AUT_E_HANDLE, AUTReloadObject(entered));
  EXPECT_EQ(AUT_E_HANDLE, AUTOSCloseObjectSet(other));
  EXPECT_EQ(AUT_OK, AUTReloadObject(fb));  // the other set's handle lives on

  // A reload notices an object that was deleted through another handle.
  HAUTOBJ again = AUTOSEnterObjectSet(set_, fb);
  EXPECT_EQ(fb, again);
  HAUTSET third = AUTOpenObjectSet(AUT_SET_PROJECT);
  HAUTOBJ h3 = AUTOSEnterObjectSet(third, fb);
  ASSERT_EQ(AUT_OK, AUTDeleteObject(h3));
  EXPECT_EQ(AUT_E_NOTFOUND, AUTOSReloadObjectSet(set_, 0));
  EXPECT_EQ(nullptr, AUTOpenObjectSet(2));
}

struct IntCase {
  const char* what;
  int (*set)(HAUTOBJ, int);
  int expectByte, expectShort, expectLong;  // AUT_OK or the failure code
  int value;
};

int SetByte(HAUTOBJ o, int v) { return AUTSetByteAttribute(o, 10, static_cast<unsigned char>(v)); }
int SetShort(HAUTOBJ o, int v) { return AUTSetShortAttribute(o, 10, static_cast<short>(v)); }
int SetLong(HAUTOBJ o, int v) { return AUTSetLongAttribute(o, 10, v); }

TEST_F(ObjectTest, IntegerAttributesReadThroughEveryIntegerGetterWhenTheyFit) {
  HAUTOBJ fb = Block("FB1");
  const IntCase cases[] = {
      {"byte 200", SetByte, AUT_OK, AUT_OK, AUT_OK, 200},
      {"short -5", SetShort, AUT_E_ATTRTYPE, AUT_OK, AUT_OK, -5},
      {"long 70000", SetLong, AUT_E_ATTRTYPE, AUT_E_ATTRTYPE, AUT_OK, 70000},
      {"long -1", SetLong, AUT_E_ATTRTYPE, AUT_OK, AUT_OK, -1},
      {"long 7", SetLong, AUT_OK, AUT_OK, AUT_OK, 7},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(AUT_OK, c.set(fb, c.value));
    unsigned char b = 0;
    short s = 0;
    int l = 0;
    EXPECT_EQ(c.expectByte, AUTGetByteAttribute(fb, 10, &b));
    EXPECT_EQ(c.expectShort, AUTGetShortAttribute(fb, 10, &s));
    ASSERT_EQ(c.expectLong, AUTGetLongAttribute(fb, 10, &l));
    EXPECT_EQ(c.value, l);
    if (c.expectShort == AUT_OK) {
      EXPECT_EQ(c.value, s);
    }
    if (c.expectByte == AUT_OK) {
      EXPECT_EQ(c.value, b);
    }
  }
  int l;
  EXPECT_EQ(AUT_E_NOATTR, AUTGetLongAttribute(fb, 11, &l));
  ASSERT_EQ(AUT_OK, AUTSetStringAttribute(fb, 12, "x"));
  EXPECT_EQ(AUT_E_ATTRTYPE, AUTGetLongAttribute(fb, 12, &l));
}

// A data block's data are read as far as its length attribute counts them:
// a length without as many data bytes behind it reads nothing.
TEST_F(ObjectTest, ADataBlocksDataAreReadAsItsLengthAttributeCountsThem) {
  const std::vector<unsigned char> bytes = {1, 2, 3, 4};
  struct Case {
    const char* what;
    bool setLength;
    int length;
    tk::objbase::BlockDataResult result;
  } cases[] = {
      {"no length", false, 0, tk::objbase::BlockDataResult::Unreadable},
      {"length 0", true, 0, tk::objbase::BlockDataResult::Empty},
      {"the whole data", true, 4, tk::objbase::BlockDataResult::Ok},
      {"a length beyond the data", true, 6, tk::objbase::BlockDataResult::Unreadable},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HAUTOBJ db = AUTCreateWithName(AUT_TYPE_DB, blocks_, ("DB" + std::to_string(++n)).c_str(), 0);
    ASSERT_NE(nullptr, db);
    ASSERT_EQ(AUT_OK, AUTSetLongBinaryAttribute(db, AUT_ATTR_DATA, bytes.data(), 4));
    if (c.setLength) {
      ASSERT_EQ(AUT_OK, AUTSetLongAttribute(db, AUT_ATTR_DATA_LENGTH, c.length));
    }
    std::vector<unsigned char> data = {9};
    EXPECT_EQ(c.result, tk::objbase::ReadBlockData(db, data));
    EXPECT_EQ(c.result == tk::objbase::BlockDataResult::Ok ? bytes : std::vector<unsigned char>{}, data);
  }
}

TEST_F(ObjectTest, TextStampAndBinaryAttributesKeepTheirBytesAcrossReopen) {
  HAUTOBJ fb = Block("FB1");
  const unsigned char stamp[6] = {1, 2, 3, 4, 5, 6};
  std::vector<unsigned char> blob(3000);
  for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<unsigned char>(i * 7);
  blob[5] = 0;
  ASSERT_EQ(AUT_OK, AUTSetStringAttribute(fb, AUT_ATTR_LANGUAGE, "Takro \xC3\xA4"));
  ASSERT_EQ(AUT_OK, AUTSetTimestampAttribute(fb, AUT_ATTR_CREATED, stamp));
  ASSERT_EQ(AUT_OK, AUTSetLongBinaryAttribute(fb, AUT_ATTR_DATA, blob.data(), static_cast<int>(blob.size())));
  ASSERT_EQ(AUT_OK, AUTSetLongBinaryAttribute(fb, AUT_ATTR_INTERFACE, nullptr, 0));
  int id = AUTGetObjectID(fb), unit = AUTGetUnitID(fb), env = AUTGetEnvID(fb);
  Reopen();
  HAUTOBJ again = AUTGetObject(AUT_TYPE_FB, id, AUT_TYPE_OFFLINE_CONTAINER, unit, AUT_TYPE_PROJECT, env);
  ASSERT_NE(nullptr, again);

  char text[16];
  EXPECT_EQ(AUT_OK, AUTGetStringAttribute(again, AUT_ATTR_LANGUAGE, text, sizeof text));
  EXPECT_STREQ("Takro \xC3\xA4", text);
  EXPECT_EQ(9, AUTGetStringAttributeSize(again, AUT_ATTR_LANGUAGE));
  char cut[8];  // the cut keeps whole characters
  EXPECT_EQ(AUT_E_BUFFER, AUTGetStringAttribute(again, AUT_ATTR_LANGUAGE, cut, sizeof cut));
  EXPECT_STREQ("Takro ", cut);

  unsigned char s[6] = {};
  ASSERT_EQ(AUT_OK, AUTGetTimestampAttribute(again, AUT_ATTR_CREATED, s));
  EXPECT_EQ(0, std::memcmp(stamp, s, 6));
  EXPECT_EQ(AUT_E_ATTRTYPE, AUTGetTimestampAttribute(again, AUT_ATTR_LANGUAGE, s));

  std::vector<unsigned char> back(4000);
  EXPECT_EQ(3000, AUTGetLongBinaryAttributeSize(again, AUT_ATTR_DATA));
  ASSERT_EQ(3000, AUTGetLongBinaryAttribute(again, AUT_ATTR_DATA, back.data(), 4000));
  EXPECT_TRUE(std::equal(blob.begin(), blob.end(), back.begin()));
  unsigned char head[3];
  EXPECT_EQ(3, AUTGetLongBinaryAttribute(again, AUT_ATTR_DATA, head, 3));  // a prefix is fine
  EXPECT_EQ(0, AUTGetLongBinaryAttribute(again, AUT_ATTR_INTERFACE, head, 3));
  EXPECT_EQ(-1, AUTGetLongBinaryAttribute(again, 999, head, 3));
  EXPECT_EQ(-1, AUTGetLongBinaryAttribute(again, AUT_ATTR_LANGUAGE, head, 3));
  // The start of a long value, with its length, without reading the rest.
  int rc = AUT_OK;
  auto prefix = tk::objbase::GetPrefix(again, AUT_ATTR_DATA, 10, &rc);
  ASSERT_TRUE(prefix) << rc;
  EXPECT_EQ(3000u, prefix->length);
  EXPECT_EQ(std::string(blob.begin(), blob.begin() + 10), prefix->bytes);
  prefix = tk::objbase::GetPrefix(again, AUT_ATTR_LANGUAGE, 100, &rc);
  ASSERT_TRUE(prefix) << rc;
  EXPECT_EQ("Takro \xC3\xA4", prefix->bytes);
  EXPECT_EQ(8u, prefix->length);
  EXPECT_FALSE(tk::objbase::GetPrefix(again, AUT_ATTR_CREATED, 10, &rc));
  EXPECT_EQ(AUT_E_ATTRTYPE, rc);
  EXPECT_FALSE(tk::objbase::GetPrefix(again, 999, 10, &rc));
  EXPECT_EQ(AUT_E_NOATTR, rc);
  EXPECT_EQ(AUT_OK, AUTDeleteAttribute(again, AUT_ATTR_DATA));
  EXPECT_EQ(AUT_E_NOATTR, AUTDeleteAttribute(again, AUT_ATTR_DATA));
}

// Parents that form a cycle (only a damaged file has them) cut objects off
// their project: its lists report the damage instead of leaving them out.
TEST_F(ObjectTest, AParentCycleIsReportedByTheProjectsLists) {
  ASSERT_NE(nullptr, Block("FB1"));
  const std::string program = std::to_string(AUTGetObjectID(program_));
  const std::string blocks = std::to_string(AUTGetObjectID(blocks_));
  AUTCloseProject();
  const std::string cycles[] = {
      "UPDATE objects SET parent = " + blocks + " WHERE id = " + program,  // program and its folder
      "UPDATE objects SET parent = id WHERE id = " + blocks,               // the folder its own parent
  };
  const std::string good = dir_ + "/good.tkp";
  std::filesystem::copy_file(path_, good);
  for (const std::string& sql : cycles) {
    SCOPED_TRACE(sql);
    std::filesystem::copy_file(good, path_, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path_.c_str(), &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
    sqlite3_close(db);
    ASSERT_EQ(AUT_OK, AUTOpenProject(path_.c_str(), 0)) << tk::objbase::LastError();
    Enter();
    HAUTOBJ project = AUTFindObject(AUT_TYPE_PROJECT, nullptr, nullptr);
    ASSERT_NE(nullptr, project);
    HAUTARRAY a = AUTObjectArrayCreate();
    HAUTFILTER byName = AUTCreateFilter();
    AUTAddFilterTextItem(byName, 0, AUT_ATTR_NAME, 0, "FB1", 0, 1);
    for (int type : {AUT_TYPE_FB, 0}) {
      EXPECT_EQ(AUT_E_BADPROJECT, AUTGetObjectArray(type, project, nullptr, 0, a)) << type;
      EXPECT_NE(std::string::npos, tk::objbase::LastError().find("cycle")) << tk::objbase::LastError();
      EXPECT_EQ(AUT_E_BADPROJECT, AUTGetObjectArray(type, project, byName, 0, a)) << type;
    }
    // Without the project as the container the objects are still found.
    EXPECT_EQ(AUT_OK, AUTGetObjectArray(AUT_TYPE_FB, nullptr, byName, 0, a));
    EXPECT_EQ(1, AUTObjectArraySize(a));
    AUTDestroyFilter(byName);
    AUTObjectArrayDelete(a);
    AUTCloseProject();
  }
  ASSERT_EQ(AUT_OK, AUTOpenProject(path_.c_str(), 0));  // for the fixture to close
}

TEST_F(ObjectTest, GenericSetterStoresEachTypeAsItsTypedSetterWould) {
  HAUTOBJ fb = Block("FB1");
  short s16 = -3;
  int s32 = 123456;
  unsigned char bytes[3] = {9, 8, 7};
  short shorts[2] = {1, 2};
  struct Case {
    int type, length;
    const void* value;
    int expect;
  } cases[] = {
      {AUT_ATTRTYPE_TEXT, 6, "hello", AUT_OK},
      {AUT_ATTRTYPE_ADDRESS, 6, "FB 12", AUT_OK},
      {AUT_ATTRTYPE_SHORT, 2, &s16, AUT_OK},
      {AUT_ATTRTYPE_LONG, 4, &s32, AUT_OK},
      {AUT_ATTRTYPE_BYTES, 3, bytes, AUT_OK},
      {AUT_ATTRTYPE_SHORTS, 4, shorts, AUT_OK},
      {AUT_ATTRTYPE_SHORT, 4, &s32, AUT_E_ARG},
      {AUT_ATTRTYPE_SHORTS, 3, shorts, AUT_E_ARG},
      {77, 4, &s32, AUT_E_ARG},
  };
  int id = 100;
  for (const Case& c : cases) EXPECT_EQ(c.expect, AUTSetAttr(fb, ++id, c.type, c.length, c.value)) << id;
  EXPECT_EQ("hello", tk::objbase::GetString(fb, 101).value_or("?"));
  EXPECT_EQ("FB 12", tk::objbase::GetString(fb, 102).value_or("?"));
  short s = 0;
  int l = 0;
  EXPECT_EQ(AUT_OK, AUTGetShortAttribute(fb, 103, &s));
  EXPECT_EQ(-3, s);
  EXPECT_EQ(AUT_OK, AUTGetLongAttribute(fb, 104, &l));
  EXPECT_EQ(123456, l);
  EXPECT_EQ(3, AUTGetLongBinaryAttributeSize(fb, 105));
  EXPECT_EQ(4, AUTGetLongBinaryAttributeSize(fb, 106));
}

TEST_F(ObjectTest, UserAttributesAreNamedTexts) {
  HAUTOBJ fb = Block("FB1");
  char buf[64];
  EXPECT_EQ(AUT_E_NOATTR, AUTGetUserAttribute(fb, "Z9_linklist", buf, sizeof buf));
  ASSERT_EQ(AUT_OK, AUTSetUserAttribute(fb, "Z9_linklist", "A;B;"));
  ASSERT_EQ(AUT_OK, AUTSetUserAttribute(fb, "Z9_merok", "true"));
  ASSERT_EQ(AUT_OK, AUTSetUserAttribute(fb, "Z9_linklist", "C;"));
  EXPECT_EQ(AUT_OK, AUTGetUserAttribute(fb, "Z9_linklist", buf, sizeof buf));
  EXPECT_STREQ("C;", buf);
  EXPECT_EQ(3, AUTGetUserAttributeSize(fb, "Z9_linklist"));
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ((Pairs{{"Z9_linklist", "C;"}, {"Z9_merok", "true"}}), tk::objbase::ListUserAttributes(fb));
  EXPECT_EQ(AUT_OK, AUTDeleteUserAttribute(fb, "Z9_linklist"));
  EXPECT_EQ(AUT_E_NOATTR, AUTDeleteUserAttribute(fb, "Z9_linklist"));
  EXPECT_EQ(AUT_E_ARG, AUTSetUserAttribute(fb, "", "x"));
  EXPECT_EQ(AUT_E_ARG, AUTSetUserAttribute(fb, nullptr, "x"));
}

TEST_F(ObjectTest, LinkedObjectsByKindDirectionAndType) {
  HAUTOBJ fb = Block("FB1");
  HAUTOBJ db = AUTCreateWithName(AUT_TYPE_DB, blocks_, "DB1", 0);
  HAUTOBJ symbols = AUTCreateWithName(AUT_TYPE_SYMBOL_TABLE, program_, "Symbols", 0);
  HAUTOBJ cpu = AUTCreateWithName(AUT_TYPE_CPU_MODULE, project_, "CPU", 0);
  ASSERT_EQ(AUT_OK, AUTCreateLink(db, fb, AUT_LINK_FOLDER));
  ASSERT_EQ(AUT_OK, AUTCreateLink(program_, cpu, AUT_LINK_CPU));
  HAUTARRAY a = AUTObjectArrayCreate();

  struct Case {
    const char* what;
    HAUTOBJ object;
    int kind, type;
    std::vector<std::string> expect;
  } cases[] = {
      {"parent", fb, AUT_LINK_PARENT, 0, {"Blocks"}},
      {"parent of a root", project_, AUT_LINK_PARENT, 0, {}},
      {"any from program", program_, AUT_LINK_ANY, 0, {"Demo", "Blocks", "Symbols", "CPU"}},
      {"any of a type", program_, AUT_LINK_ANY, AUT_TYPE_SYMBOL_TABLE, {"Symbols"}},
      {"kind forward", db, AUT_LINK_FOLDER, 0, {"FB1"}},
      {"kind backward", fb, AUT_LINK_FOLDER, 0, {"DB1"}},
      {"kind of no link", fb, AUT_LINK_CPU, 0, {}},
      {"kind and wrong type", cpu, AUT_LINK_CPU, AUT_TYPE_FB, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(AUT_OK, AUTGetLinkedObjects(c.object, c.kind, c.type, a)) << c.what;
    EXPECT_EQ(c.expect, Names(a)) << c.what;
  }
  (void)symbols;
  ASSERT_EQ(AUT_OK, AUTDeleteLink(db, fb, AUT_LINK_FOLDER));
  EXPECT_EQ(AUT_E_NOTFOUND, AUTDeleteLink(db, fb, AUT_LINK_FOLDER));
  ASSERT_EQ(AUT_OK, AUTDeleteObject(cpu));
  ASSERT_EQ(AUT_OK, AUTGetLinkedObjects(program_, AUT_LINK_CPU, 0, a));
  EXPECT_EQ(0, AUTObjectArraySize(a));
  EXPECT_EQ(AUT_E_ARG, AUTGetLinkedObjects(fb, -2, 0, a));
  EXPECT_EQ(AUT_E_ARG, AUTCreateLink(fb, db, 0));
  EXPECT_EQ(AUT_OK, AUTObjectArrayDelete(a));
  EXPECT_EQ(AUT_E_HANDLE, AUTGetLinkedObjects(fb, 0, 0, a));
}

TEST_F(ObjectTest, FiltersSelectByTextItemsBelowAContainer) {
  for (int n : {5, 12, 40}) {
    std::string name = "FB" + std::to_string(n);
    HAUTOBJ fb = Block(name.c_str());
    char text[8];
    std::snprintf(text, sizeof text, "%05d", n);
    ASSERT_EQ(AUT_OK, AUTSetStringAttribute(fb, AUT_ATTR_NUMBER_TEXT, text));
    ASSERT_EQ(AUT_OK, AUTSetStringAttribute(fb, AUT_ATTR_LANGUAGE, n == 40 ? "other" : "Takro"));
    ASSERT_EQ(AUT_OK, AUTSetShortAttribute(fb, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(n)));
  }
  // A block of the same number in another project is outside the container.
  HAUTOBJ other = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Other", 0);
  HAUTOBJ otherFb = AUTCreateWithName(AUT_TYPE_FB, other, "FB5", 0);
  ASSERT_EQ(AUT_OK, AUTSetStringAttribute(otherFb, AUT_ATTR_NUMBER_TEXT, "00005"));

  struct Item {
    int combine, attr, maxLength;
    const char* value;
    int op;
  };
  struct Case {
    const char* what;
    std::vector<Item> items;
    std::vector<std::string> expect;
  } cases[] = {
      {"no items", {}, {"FB5", "FB12", "FB40"}},
      {"number text", {{0, AUT_ATTR_NUMBER_TEXT, 32, "00012", 4}}, {"FB12"}},
      {"short as decimal", {{0, AUT_ATTR_BLOCK_NUMBER, 32, "40", 1}}, {"FB40"}},
      {"ignoring case", {{0, AUT_ATTR_LANGUAGE, 32, "TAKRO", 4}}, {"FB5", "FB12"}},
      {"exact case", {{0, AUT_ATTR_LANGUAGE, 32, "TAKRO", 1}}, {}},
      {"not equal", {{0, AUT_ATTR_LANGUAGE, 32, "Takro", 2}}, {"FB40"}},
      {"begins with", {{0, AUT_ATTR_NAME, 0, "FB1", 3}}, {"FB12"}},
      {"contains", {{0, AUT_ATTR_NAME, 0, "4", 5}}, {"FB40"}},
      {"max length", {{0, AUT_ATTR_NUMBER_TEXT, 3, "000xx", 1}}, {"FB5", "FB12", "FB40"}},
      {"and", {{0, AUT_ATTR_LANGUAGE, 0, "Takro", 1}, {0, AUT_ATTR_NAME, 0, "FB5", 1}}, {"FB5"}},
      {"or", {{0, AUT_ATTR_NAME, 0, "FB5", 1}, {1, AUT_ATTR_NAME, 0, "FB40", 1}}, {"FB5", "FB40"}},
      {"missing attribute", {{0, 999, 0, "x", 1}}, {}},
  };
  HAUTARRAY a = AUTObjectArrayCreate();
  for (const Case& c : cases) {
    HAUTFILTER f = AUTCreateFilter();
    for (const Item& i : c.items)
      ASSERT_EQ(AUT_OK, AUTAddFilterTextItem(f, i.combine, i.attr, i.maxLength, i.value, 0, i.op)) << c.what;
    ASSERT_EQ(AUT_OK, AUTGetObjectArray(AUT_TYPE_FB, blocks_, f, 0, a)) << c.what;
    EXPECT_EQ(c.expect, Names(a)) << c.what;
    HAUTOBJ first = AUTFindObject(AUT_TYPE_FB, project_, f);
    EXPECT_EQ(c.expect.empty() ? std::string() : c.expect.front(), first ? tk::objbase::Name(first) : "") << c.what;
    EXPECT_EQ(AUT_OK, AUTDestroyFilter(f));
  }
  HAUTFILTER f = AUTCreateFilter();
  EXPECT_EQ(AUT_E_ARG, AUTAddFilterTextItem(f, 0, 1, 0, "x", 0, 9));
  EXPECT_EQ(AUT_E_ARG, AUTAddFilterTextItem(f, 2, 1, 0, "x", 0, 1));
  EXPECT_EQ(AUT_E_ARG, AUTAddFilterTextItem(f, 0, 1, 0, nullptr, 0, 1));
  ASSERT_EQ(AUT_OK, AUTAddFilterTextItem(f, 0, AUT_ATTR_NUMBER_TEXT, 32, "00005", 0, 4));
  ASSERT_EQ(AUT_OK, AUTGetObjectArray(AUT_TYPE_FB, nullptr, f, 0, a));
  EXPECT_EQ(2, AUTObjectArraySize(a));  // without a container every project counts
  AUTDestroyFilter(f);
  EXPECT_EQ(AUT_E_HANDLE, AUTDestroyFilter(f));
  EXPECT_EQ(nullptr, AUTFindObject(AUT_TYPE_FB, blocks_, f));
}

TEST_F(ObjectTest, CopiesTakeAttributesAndTheTreeBelow) {
  HAUTOBJ fb = Block("FB1");
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(fb, 7, 70));
  ASSERT_EQ(AUT_OK, AUTSetUserAttribute(fb, "u", "v"));
  HAUTOBJ crit = AUTCreateWithName(AUT_TYPE_DIAG_CRITERION, fb, "c", 0);
  ASSERT_EQ(AUT_OK, AUTSetStringAttribute(crit, 8, "inner"));
  HAUTOBJ online = AUTCreateWithName(AUT_TYPE_ONLINE_CONTAINER, program_, "Online", 0);

  HAUTOBJ copy = AUTCopyObject(fb, online, 0);
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(AUTGetObjectID(fb), AUTGetObjectID(copy));
  EXPECT_EQ(AUTGetObjectID(online), AUTGetUnitID(copy));
  int v = 0;
  EXPECT_EQ(AUT_OK, AUTGetLongAttribute(copy, 7, &v));
  EXPECT_EQ(70, v);
  EXPECT_EQ(1u, tk::objbase::ListUserAttributes(copy).size());
  HAUTARRAY a = AUTObjectArrayCreate();
  ASSERT_EQ(AUT_OK, AUTGetObjectArray(AUT_TYPE_DIAG_CRITERION, copy, nullptr, 0, a));
  ASSERT_EQ(1, AUTObjectArraySize(a));
  EXPECT_EQ("inner", tk::objbase::GetString(AUTObjectArrayGetAt(a, 0), 8).value_or(""));

  EXPECT_EQ(nullptr, AUTCopyObject(fb, online, 0));  // the name is taken
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(fb, 7, 71));
  HAUTOBJ replaced = AUTCopyObject(fb, online, 1);
  ASSERT_NE(nullptr, replaced);
  EXPECT_EQ(AUT_E_NOTFOUND, AUTReloadObject(copy));
  EXPECT_EQ(AUT_OK, AUTGetLongAttribute(replaced, 7, &v));
  EXPECT_EQ(71, v);
  EXPECT_EQ(nullptr, AUTCopyObject(fb, crit, 1));  // not into itself

  // Many at once, null entries skipped.
  HAUTARRAY many = AUTObjectArrayCreate();
  HAUTOBJ fb2 = Block("FB2");
  AUTObjectArrayAdd(many, fb2);
  AUTObjectArrayAdd(many, nullptr);
  HAUTARRAY copies = AUTObjectArrayCreate();
  int count = -1;
  ASSERT_EQ(AUT_OK, AUTCopyManyObjects(many, copies, &count, online));
  EXPECT_EQ(1, count);
  EXPECT_EQ(std::vector<std::string>{"FB2"}, Names(copies));

  // Save as: the target keeps its name and identity, takes the contents.
  HAUTOBJ target = Block("FB9");
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(target, 99, 1));
  ASSERT_EQ(target, AUTSaveObjectAs(fb, target));
  EXPECT_EQ("FB9", tk::objbase::Name(target));
  EXPECT_EQ(AUT_E_NOATTR, AUTGetLongAttribute(target, 99, &v));
  EXPECT_EQ(AUT_OK, AUTGetLongAttribute(target, 7, &v));
  EXPECT_EQ(71, v);
  ASSERT_EQ(AUT_OK, AUTGetObjectArray(AUT_TYPE_DIAG_CRITERION, target, nullptr, 0, a));
  EXPECT_EQ(1, AUTObjectArraySize(a));
}

TEST_F(ObjectTest, AnUpdateBracketIsOneTransaction) {
  HAUTOBJ fb = Block("FB1");
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(fb, 7, 1));
  int id = AUTGetObjectID(fb);
  int unit = AUTGetUnitID(fb);
  ASSERT_EQ(AUT_OK, AUTBeginUpdate(fb));
  ASSERT_EQ(AUT_OK, AUTBeginUpdate(fb));  // nested
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(fb, 7, 2));
  ASSERT_EQ(AUT_OK, AUTEndUpdate(fb));
  ASSERT_NE(nullptr, Block("FB2"));
  EXPECT_EQ(nullptr, Block("FB2"));  // a failed call inside the bracket leaves the rest
  // Closing without the end throws the bracket away.
  Reopen();
  HAUTOBJ again = AUTGetObject(AUT_TYPE_FB, id, AUT_TYPE_OFFLINE_CONTAINER, unit, AUT_TYPE_PROJECT, 1);
  ASSERT_NE(nullptr, again);
  int v = 0;
  EXPECT_EQ(AUT_OK, AUTGetLongAttribute(again, 7, &v));
  EXPECT_EQ(1, v);
  HAUTFILTER f = AUTCreateFilter();
  AUTAddFilterTextItem(f, 0, AUT_ATTR_NAME, 0, "FB2", 0, 1);
  EXPECT_EQ(nullptr, AUTFindObject(AUT_TYPE_FB, nullptr, f));
  AUTDestroyFilter(f);

  EXPECT_EQ(AUT_E_UPDATE, AUTEndUpdate(again));
  ASSERT_EQ(AUT_OK, AUTBeginUpdate(again));
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(again, 7, 3));
  ASSERT_EQ(AUT_OK, AUTEndUpdate(again));
  Reopen();
  again = AUTGetObject(AUT_TYPE_FB, id, AUT_TYPE_OFFLINE_CONTAINER, unit, AUT_TYPE_PROJECT, 1);
  EXPECT_EQ(AUT_OK, AUTGetLongAttribute(again, 7, &v));
  EXPECT_EQ(3, v);
}

TEST_F(ObjectTest, AnAbortedUpdateDropsItsChangesOnly) {
  HAUTOBJ fb = Block("FB1");
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(fb, 7, 1));
  ASSERT_EQ(AUT_OK, AUTBeginUpdate(fb));
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(fb, 7, 2));
  ASSERT_EQ(AUT_OK, AUTBeginUpdate(fb));  // nested: aborting it keeps the outer change
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(fb, 8, 5));
  ASSERT_EQ(AUT_OK, AUTAbortUpdate(fb));
  ASSERT_EQ(AUT_OK, AUTEndUpdate(fb));
  int v = 0;
  EXPECT_EQ(AUT_OK, AUTGetLongAttribute(fb, 7, &v));
  EXPECT_EQ(2, v);
  EXPECT_NE(AUT_OK, AUTGetLongAttribute(fb, 8, &v));

  ASSERT_EQ(AUT_OK, AUTBeginUpdate(fb));  // outer: nothing of it stays
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(fb, 7, 3));
  ASSERT_EQ(AUT_OK, AUTAbortUpdate(fb));
  EXPECT_EQ(AUT_OK, AUTGetLongAttribute(fb, 7, &v));
  EXPECT_EQ(2, v);
  EXPECT_EQ(AUT_E_UPDATE, AUTAbortUpdate(fb));  // no bracket open
}

TEST(ProjectFile, CallsWithoutAProjectFailClearly) {
  AUTCloseProject();
  unsetenv("TK_PROJECT");
  EXPECT_EQ(nullptr, AUTOpenObjectSet(AUT_SET_PROJECT));
  EXPECT_EQ(nullptr, AUTCreateObject(AUT_TYPE_PROJECT, nullptr));
  EXPECT_NE(std::string::npos, tk::objbase::LastError().find("no project"));
  EXPECT_EQ(AUT_OK, AUTRegisterApp());  // no project named: fine until one is needed
  EXPECT_EQ(AUT_OK, AUTUnregisterApp());

  std::string dir = TempDir();
  std::string path = dir + "/p.tkp";
  ASSERT_EQ(AUT_OK, AUTOpenProject(path.c_str(), AUT_OPEN_CREATE));
  ASSERT_NE(nullptr, AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "P", 0));
  AUTCloseProject();
  // TK_PROJECT names the file when nothing was opened.
  setenv("TK_PROJECT", path.c_str(), 1);
  EXPECT_EQ(AUT_OK, AUTRegisterApp());
  EXPECT_NE(nullptr, AUTFindObject(AUT_TYPE_PROJECT, nullptr, nullptr));
  AUTUnregisterApp();
  AUTCloseProject();
  setenv("TK_PROJECT", (dir + "/missing.tkp").c_str(), 1);
  EXPECT_EQ(AUT_E_IO, AUTRegisterApp());
  unsetenv("TK_PROJECT");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace objbase_test

namespace objbase_test {
namespace {

TEST(ProjectFile, DamagedOrForeignFilesAreRefusedWithAReason) {
  std::string dir = TempDir();
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::string p = dir + "/" + name;
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return p;
  };
  // A good project changed behind our back by SQL.
  auto altered = [&](const std::string& name, const char* sql) {
    std::string p = dir + "/" + name;
    EXPECT_EQ(AUT_OK, AUTOpenProject(p.c_str(), AUT_OPEN_CREATE));
    AUTCloseProject();
    sqlite3* db = nullptr;
    sqlite3_open(p.c_str(), &db);
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
    sqlite3_close(db);
    return p;
  };
  struct Case {
    std::string path;
    int code;
    std::string reason;
  } cases[] = {
      {write("empty.tkp", ""), AUT_E_BADPROJECT, "holds no project"},
      {write("text.tkp", "just some text, long enough to look like a header...................."), AUT_E_BADPROJECT,
       "not a project file"},
      {altered("version.tkp", "UPDATE meta SET value = '3' WHERE key = 'version'"), AUT_E_BADPROJECT, "version 3"},
      {altered("format.tkp", "UPDATE meta SET value = 'other' WHERE key = 'format'"), AUT_E_BADPROJECT,
       "not a project file"},
      {altered("table.tkp", "DROP TABLE links"), AUT_E_BADPROJECT, "damaged"},
      {dir + "/missing.tkp", AUT_E_IO, "cannot open"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, AUTOpenProject(c.path.c_str(), 0)) << c.path;
    EXPECT_NE(std::string::npos, tk::objbase::LastError().find(c.reason)) << tk::objbase::LastError();
    EXPECT_EQ(nullptr, AUTOpenObjectSet(AUT_SET_PROJECT));  // nothing half-open
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing.tkp"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace objbase_test
