// Project files as outside input, opened in memory (no file, no log, no
// sync per run) with the checks of a project open, then read and changed
// the way the commands do. Two kinds of input:
//  - the bytes of a project file;
//  - "tkp-sql\n" and SQL: the SQL runs on a good project file in a
//    connection of its own (bounded, nothing attached, no extensions), and
//    the file that results is opened. So views, triggers and changed column
//    types reach the open, not only damaged pages; the SQL never runs on
//    the connection that the store then opens.
// A refused file must say why; nothing may crash, hang or stay open.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/sqlite_pool.h"
#include "host/objbase/objbase.h"

namespace {

constexpr std::string_view kSqlPrefix = "tkp-sql\n";

// A good project file with a little of everything, made once.
const std::string& GoodProject() {
  static const std::string& bytes = *new std::string([] {
    std::string pattern = (std::filesystem::temp_directory_path() / "project_fuzz_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::string path = pattern + "/good.tkp";
    if (AUTOpenProject(path.c_str(), AUT_OPEN_CREATE) != AUT_OK) std::abort();
    HAUTOBJ project = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Plant", 0);
    HAUTOBJ program = AUTCreateWithName(AUT_TYPE_PROGRAM, project, "Program", 0);
    HAUTOBJ blocks = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, program, "Blocks", 0);
    HAUTOBJ sources = AUTCreateWithName(AUT_TYPE_SOURCE_CONTAINER, program, "Sources", 0);
    HAUTOBJ fb = AUTCreateWithName(AUT_TYPE_FB, blocks, "FB5", 0);
    HAUTOBJ db = AUTCreateWithName(AUT_TYPE_DB, blocks, "DB5", 0);
    HAUTOBJ main = AUTCreateWithName(AUT_TYPE_SOURCE, sources, "Main", 0);
    unsigned char stamp[6] = {1, 2, 3, 4, 5, 6};
    AUTSetShortAttribute(fb, AUT_ATTR_BLOCK_NUMBER, 5);
    AUTSetStringAttribute(fb, AUT_ATTR_NUMBER_TEXT, "00005");
    AUTSetTimestampAttribute(fb, AUT_ATTR_CREATED, stamp);
    AUTSetLongBinaryAttribute(db, AUT_ATTR_DATA, stamp, 6);
    AUTSetByteAttribute(db, 100, 7);
    AUTSetStringAttribute(main, AUT_ATTR_SOURCE_BODY, "FUNCTION_BLOCK FB5\nEND_FUNCTION_BLOCK\n");
    AUTSetUserAttribute(fb, "Z9_merok", "true");
    AUTCreateLink(fb, db, AUT_LINK_UNIT);
    AUTCloseProject();
    std::ifstream in(path, std::ios::binary);
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(pattern);
    return out;
  }());
  return bytes;
}

// Statements of the input SQL may not reach files, other databases or the
// process's settings.
int Authorize(void*, int action, const char* a, const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      return SQLITE_DENY;
    case SQLITE_PRAGMA: {
      for (const char* allowed : {"writable_schema", "user_version", "application_id", "schema_version",
                                  "foreign_keys", "legacy_alter_table", "recursive_triggers", "secure_delete"})
        if (a && sqlite3_stricmp(a, allowed) == 0) return SQLITE_OK;
      return SQLITE_DENY;
    }
    default:
      return SQLITE_OK;
  }
}

int Progress(void* steps) { return ++*static_cast<int*>(steps) > 5000 ? 1 : 0; }

// The good project with the input SQL applied, as file bytes.
std::string Altered(std::string_view sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return out;
  }
  const std::string& good = GoodProject();
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(good.size()));
  if (copy) {
    std::memcpy(copy, good.data(), good.size());
    if (good.size() >= 20) copy[18] = copy[19] = 1;  // no log in memory
    if (sqlite3_deserialize(db, "main", copy, static_cast<sqlite3_int64>(good.size()),
                            static_cast<sqlite3_int64>(good.size()),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) == SQLITE_OK) {
      int steps = 0;
      sqlite3_int64 maxSize = 8 << 20;
      sqlite3_file_control(db, "main", SQLITE_FCNTL_SIZE_LIMIT, &maxSize);
      sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
      sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
      sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
      sqlite3_set_authorizer(db, Authorize, nullptr);
      sqlite3_progress_handler(db, 1000, Progress, &steps);
      std::string text(sql);
      sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr);  // what fails stops there
      sqlite3_progress_handler(db, 0, nullptr, nullptr);
      sqlite3_set_authorizer(db, nullptr, nullptr);
      sqlite3_int64 size = 0;
      if (unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0)) {
        out.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
        sqlite3_free(bytes);
      }
    }
  }
  sqlite3_close(db);
  return out;
}

// Reads everything the commands read, inside a read bracket as they do.
void Walk() {
  HAUTSET set = AUTOpenObjectSet(AUT_SET_PROJECT);
  if (!set) return;
  AUTSetCurrentObjectSet(set);
  tk::objbase::BeginRead();
  HAUTARRAY all = AUTObjectArrayCreate();
  HAUTARRAY linked = AUTObjectArrayCreate();
  AUTGetObjectArray(0, nullptr, nullptr, 0, all);
  int n = AUTObjectArraySize(all);
  for (int i = 0; i < n && i < 2000; ++i) {
    HAUTOBJ obj = AUTObjectArrayGetAt(all, i);
    char buf[256];
    AUTGetName(obj, buf, sizeof buf);
    tk::objbase::Path(obj);
    AUTGetEnvObject(obj);
    AUTGetUnitID(obj);
    tk::objbase::FindById(AUTGetObjectID(obj));
    for (const auto& a : tk::objbase::ListAttributes(obj)) {
      unsigned char b;
      short s;
      int l;
      unsigned char stamp[6];
      AUTGetByteAttribute(obj, a.id, &b);
      AUTGetShortAttribute(obj, a.id, &s);
      AUTGetLongAttribute(obj, a.id, &l);
      AUTGetStringAttribute(obj, a.id, buf, sizeof buf);
      AUTGetTimestampAttribute(obj, a.id, stamp);
      AUTGetLongBinaryAttribute(obj, a.id, buf, sizeof buf);
    }
    tk::objbase::ListUserAttributes(obj);
    AUTGetLinkedObjects(obj, AUT_LINK_ANY, 0, linked);
    AUTGetLinkedObjects(obj, AUT_LINK_PARENT, 0, linked);
  }
  HAUTFILTER byName = AUTCreateFilter();
  AUTAddFilterTextItem(byName, 0, AUT_ATTR_NAME, 0, "FB5", 0, 1);
  HAUTFILTER byText = AUTCreateFilter();
  AUTAddFilterTextItem(byText, 0, AUT_ATTR_NUMBER_TEXT, 32, "00005", 0, 4);
  if (n > 0) {
    HAUTOBJ first = AUTObjectArrayGetAt(all, 0);
    AUTFindObject(AUT_TYPE_FB, first, byText);
    AUTFindObject(AUT_TYPE_FB, first, byName);
  }
  AUTFindObject(0, nullptr, byName);
  tk::objbase::EndRead();
  // Changes to a damaged file fail or land whole.
  if (n > 0) {
    HAUTOBJ first = AUTObjectArrayGetAt(all, 0);
    AUTBeginUpdate(first);
    HAUTOBJ made = AUTCreateWithName(AUT_TYPE_FB, first, "FB9", 0);
    AUTSetLongAttribute(first, 100, 1);
    AUTCopyObject(AUTObjectArrayGetAt(all, n - 1), made, 0);
    AUTEndUpdate(first);
    AUTDeleteObject(made);
  }
  AUTDestroyFilter(byText);
  AUTDestroyFilter(byName);
  AUTObjectArrayDelete(linked);
  AUTObjectArrayDelete(all);
  AUTOSCloseObjectSet(set);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef TK_FUZZ_CAMPAIGN
  [[maybe_unused]] static const bool pooled = (tk_fuzz::SqlitePool::Install(), true);
#endif
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string altered;
  if (input.substr(0, kSqlPrefix.size()) == kSqlPrefix) {
    altered = Altered(input.substr(kSqlPrefix.size()));
    input = altered;
  }
  if (tk::objbase::OpenProjectImage(input.data(), input.size()) == AUT_OK) {
    Walk();
  } else if (tk::objbase::LastError().empty()) {
    std::abort();  // a refused file must say why
  }
  AUTCloseProject();
  if (!tk::objbase::OpenHandles().empty()) std::abort();  // everything closed again
  return 0;
}
