// A project for the fuzz targets of the block library: made once per
// process in the scratch folder, with a program, its block folder, a
// session and a compile context (German mnemonics). Targets add the blocks
// they need.
#pragma once

#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/blkcomp/blkcomp.h"
#include "host/objbase/objbase.h"

namespace tkfuzz {

constexpr int kTypeUdt = 1138950;  // data type objects

struct Project {
  HAUTOBJ project = nullptr;
  HAUTOBJ program = nullptr;
  HAUTOBJ blocks = nullptr;
  HBCSESSION session = nullptr;
  HBCCONTEXT context = nullptr;

  // A block of `type` named `name` with its number.
  HAUTOBJ NewBlock(int type, const std::string& name, int number) const {
    HAUTOBJ b = AUTCreateWithName(type, blocks, name.c_str(), 0);
    Require(b != nullptr, "create a block");
    char text[16];
    std::snprintf(text, sizeof text, "%05d", number);
    Require(AUTSetStringAttribute(b, AUT_ATTR_NUMBER_TEXT, text) == AUT_OK, "number a block");
    Require(AUTSetShortAttribute(b, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(number)) == AUT_OK, "number a block");
    return b;
  }
  // Stores `bytes` as the attribute, or removes it when null.
  static void SetAttr(HAUTOBJ object, int attr, const void* bytes, size_t size) {
    if (bytes && size) {
      Require(AUTSetLongBinaryAttribute(object, attr, bytes, static_cast<int>(size)) == AUT_OK, "store an attribute");
    } else if (AUTGetLongBinaryAttributeSize(object, attr) >= 0) {
      Require(AUTDeleteAttribute(object, attr) == AUT_OK, "remove an attribute");
    }
  }
};

// The object handles one input makes belong to an object set that is
// closed after it, so that the process does not grow from input to input
// (handles outside a set live until the project is closed). Objects made
// before it (the project, fixed blocks) keep their handles.
class InputObjectSet {
 public:
  InputObjectSet() : set_(AUTOpenObjectSet(AUT_SET_WORKING)) {
    Require(set_ != nullptr && AUTSetCurrentObjectSet(set_) == AUT_OK, "open the input's object set");
  }
  ~InputObjectSet() {
    AUTSetCurrentObjectSet(nullptr);
    AUTOSCloseObjectSet(set_);
  }
  InputObjectSet(const InputObjectSet&) = delete;
  InputObjectSet& operator=(const InputObjectSet&) = delete;

 private:
  HAUTSET set_;
};

inline const Project& FuzzProject(const std::string& target) {
  static Project* p = [&] {
    const std::string path = (ScratchDir(target) / "project.tkp").string();
    if (AUTOpenProject(path.c_str(), AUT_OPEN_CREATE) != AUT_OK) Fail("open the scratch project");
    auto* made = new Project;
    made->project = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Fuzz", 0);
    made->program = AUTCreateWithName(AUT_TYPE_PROGRAM, made->project, "Program", 0);
    made->blocks = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, made->program, "Blocks", 0);
    Require(made->blocks != nullptr, "make the block folder");
    Require(blkcomp_OpenSession(&made->session, made->program) == BC_OK, "open a session");
    Require(blkcomp_CreateContext(&made->context, 0x10, 1, nullptr, nullptr, nullptr, 0) == BC_OK,
            "create a context");
    return made;
  }();
  return *p;
}

}  // namespace tkfuzz
