// A temporary project laid out as the host lays it out: project, program
// with offline block folder, source folder and symbol table, a CPU module
// with its online block folder; error boxes recorded instead of shown.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/doc/doc_app.h"
#include "host/objbase/objbase.h"
#include "host/symtable/symtable.h"

namespace app_doc_fixture {

class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "app_doc_test_XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    ASSERT_EQ(AUT_OK, AUTOpenProject((dir_ + "/plant.tkp").c_str(), AUT_OPEN_CREATE))
        << tk::objbase::LastError();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, AUT_ERRMODE_SHOW);
    tk::objbase::SetErrorBox([this](const tk::objbase::ErrorBox& box) {
      boxes.push_back(box.text);
      return answer;
    });
    DocApp() = CDocAppState{};
    project = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Plant", 0);
    program = AUTCreateWithName(AUT_TYPE_PROGRAM, project, "Program", 0);
    blocks = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, program, "Blocks", 0);
    sources = AUTCreateWithName(AUT_TYPE_SOURCE_CONTAINER, program, "Sources", 0);
    symbols = SymtabOfProgram(program, 1);
    ASSERT_NE(nullptr, symbols);
    module = AUTCreateWithName(AUT_TYPE_CPU_MODULE, project, "CPU", 0);
    online = AUTCreateWithName(AUT_TYPE_ONLINE_CONTAINER, module, "Blocks", 0);
    ASSERT_NE(nullptr, online);
    ASSERT_EQ(AUT_OK, AUTSetLongBinaryAttribute(program, AUT_ATTR_PROGRAM_REF, Ref(module).data(), 4));
    ASSERT_EQ(AUT_OK, AUTSetLongBinaryAttribute(module, AUT_ATTR_PROGRAM_REF, Ref(program).data(), 4));
    ASSERT_EQ(AUT_OK, AUTCreateLink(program, blocks, AUT_LINK_BLOCK_FOLDER));
    ASSERT_EQ(AUT_OK, AUTCreateLink(module, online, AUT_LINK_UNIT));
  }
  void TearDown() override {
    tk::objbase::SetErrorBox({});
    DocApp() = CDocAppState{};
    AUTSetCurrentObjectSet(nullptr);
    AUTCloseProject();
    EXPECT_EQ("", tk::objbase::OpenHandles());  // the link closes what it opens
    std::filesystem::remove_all(dir_);
  }

  static std::vector<unsigned char> Ref(HAUTOBJ obj) {
    auto id = static_cast<unsigned>(AUTGetObjectID(obj));
    return {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
            static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
  }
  static std::string NumberText(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d", number);
    return text;
  }
  // A block of the kind in the folder, numbered as the host numbers it.
  static HAUTOBJ Block(int type, HAUTOBJ folder, int number, int format = 3) {
    std::string name = (type == AUT_TYPE_DB ? "DB" : "FB") + std::to_string(number);
    HAUTOBJ b = AUTCreateWithName(type, folder, name.c_str(), 0);
    AUTSetShortAttribute(b, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(number));
    AUTSetStringAttribute(b, AUT_ATTR_NUMBER_TEXT, NumberText(number).c_str());
    AUTSetLongAttribute(b, AUT_ATTR_FORMAT, format);
    return b;
  }
  HAUTOBJ FB(int number, int format = 3) { return Block(AUT_TYPE_FB, blocks, number, format); }
  HAUTOBJ DB(int number) { return Block(AUT_TYPE_DB, blocks, number); }
  static void Stamp(HAUTOBJ object, int attribute, unsigned char last) {
    const unsigned char stamp[6] = {1, 2, 3, 4, 5, last};
    ASSERT_EQ(AUT_OK, AUTSetTimestampAttribute(object, attribute, stamp));
  }
  // Whether an object with that id still exists in the project.
  static bool Exists(int id) { return tk::objbase::FindById(id) != nullptr; }
  // The error boxes that named "TKR <number>".
  bool Shown(int number) const {
    for (const std::string& b : boxes)
      if (b.find("TKR " + std::to_string(number)) != std::string::npos) return true;
    return false;
  }

  std::string dir_;
  HAUTOBJ project = nullptr, program = nullptr, blocks = nullptr, sources = nullptr, symbols = nullptr;
  HAUTOBJ module = nullptr, online = nullptr;
  std::vector<std::string> boxes;
  int answer = AUT_ANSWER_OK;
};

}  // namespace app_doc_fixture
