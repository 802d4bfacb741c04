// Project files as outside input: the bytes are written to a temporary
// file, opened as a project and walked (objects, names, paths, attributes,
// user attributes, links, search with a filter). A damaged file must give a
// clear error or readable data, never a crash.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/objbase/objbase.h"

namespace {

void Walk() {
  HAUTSET set = AUTOpenObjectSet(AUT_SET_PROJECT);
  if (!set) return;
  AUTSetCurrentObjectSet(set);
  HAUTARRAY all = AUTObjectArrayCreate();
  HAUTARRAY linked = AUTObjectArrayCreate();
  AUTGetObjectArray(0, nullptr, nullptr, 0, all);
  int n = AUTObjectArraySize(all);
  for (int i = 0; i < n && i < 2000; ++i) {
    HAUTOBJ obj = AUTObjectArrayGetAt(all, i);
    char buf[256];
    AUTGetName(obj, buf, sizeof buf);
    AUTGetPath(obj, buf, sizeof buf);
    AUTGetEnvObject(obj);
    AUTGetUnitID(obj);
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
  HAUTFILTER f = AUTCreateFilter();
  AUTAddFilterTextItem(f, 0, AUT_ATTR_NUMBER_TEXT, 32, "00005", 0, 4);
  if (n > 0) AUTFindObject(AUT_TYPE_FB, AUTObjectArrayGetAt(all, 0), f);
  AUTDestroyFilter(f);
  AUTObjectArrayDelete(linked);
  AUTObjectArrayDelete(all);
  AUTOSCloseObjectSet(set);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "project_fuzz_XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
  }();
  std::string path = dir + "/input.tkp";
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (AUTOpenProject(path.c_str(), 0) == AUT_OK) {
    Walk();
  } else if (tk::objbase::LastError().empty()) {
    std::abort();  // a refused file must say why
  }
  AUTCloseProject();
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
  return 0;
}
