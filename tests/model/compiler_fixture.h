// A temporary project with one function block and a compiler front opened
// on it with the real compiler library; a document double that hands the
// front to the model and records the status texts it is asked to show.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "front/compiler_front.h"
#include "host/blkcomp/blkcomp.h"  // BC_ATTR_INTERFACE_TEXT
#include "host/objbase/objbase.h"
#include "model/check_job.h"
#include "model/model_doc.h"
#include "tests/model/fixture.h"

class CUpdaterDouble : public CIfcObjectUpdate {
 public:
  BOOL OnStepDefined(const std::string& n) override { return Note("+S " + n); }
  BOOL OnStepRemoved(const std::string& n) override { return Note("-S " + n); }
  BOOL OnTransitionDefined(const std::string& n) override { return Note("+T " + n); }
  BOOL OnTransitionRemoved(const std::string& n) override { return Note("-T " + n); }
  std::vector<std::string> calls;

 private:
  BOOL Note(std::string s) {
    calls.push_back(std::move(s));
    return TRUE;
  }
};

class CCompilerDoc : public CTestDoc, public IDocCompileFront, public IDocNotices {
 public:
  CCompilerDoc() {
    ServicesToFill().compileFront = this;
    ServicesToFill().notices = this;
  }
  // The services go before the block of the base document does.
  ~CCompilerDoc() override {
    ServicesToFill().compileFront = nullptr;
    ServicesToFill().notices = nullptr;
  }
  CCompiler* GetCompiler() override { return compiler; }
  void ShowStatusText(int id) override { statusTexts.push_back(id); }
  CCompiler* compiler = nullptr;
  std::vector<int> statusTexts;
};

// A version-3 front on the library that records the instance data
// compiles of its call checks instead of running them.
class CRecordingFront : public CCompilerV3 {
 public:
  using CCompilerV3::CCompilerV3;
  int32_t CompileData(int32_t fb, int32_t db, int32_t system, int32_t full, int32_t mode) override {
    compiles.push_back({fb, db, system, full, mode});
    return result;
  }
  std::vector<std::vector<int32_t>> compiles;
  int32_t result = 0;
};

// The document's side of a call check: records the questions (answered
// with `yes`) and the messages as "id arg arg".
class CHostDouble : public CCallCheckHost {
 public:
  bool IsHostDriven() override { return hostDriven; }
  bool AskYesNo(int id, const std::vector<std::string>& args) override {
    asked.push_back(Describe(id, args));
    return yes;
  }
  void ShowMessage(int id, const std::vector<std::string>& args) override { shown.push_back(Describe(id, args)); }
  static std::string Describe(int id, const std::vector<std::string>& args) {
    std::string s = std::to_string(id);
    for (const std::string& a : args) s += " " + a;
    return s;
  }
  bool hostDriven = false;
  bool yes = false;
  std::vector<std::string> asked, shown;
};

// Keeps the messages a check files.
class CMessageSinkDouble : public CCompileMessageSink {
 public:
  void AddMessage(const CCompileMessageRecord& record) override { records.push_back(record); }
  // "class/word/part:number" of every message.
  std::vector<std::string> Describe() const {
    std::vector<std::string> out;
    for (const auto& r : records)
      out.push_back(std::to_string(r.locationClass) + "/" + std::to_string(r.locationWord) + "/" +
                    std::to_string(r.linePart) + ":" + std::to_string(r.errorNumber));
    return out;
  }
  std::vector<CCompileMessageRecord> records;
};

class CompilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tk_model_XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    ASSERT_EQ(AUT_OK, AUTOpenProject((dir_ + "/project.tkp").c_str(), AUT_OPEN_CREATE));
    HAUTOBJ project = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Demo", 0);
    program_ = AUTCreateWithName(AUT_TYPE_PROGRAM, project, "Program", 0);
    blocks_ = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, program_, "Blocks", 0);
    block_ = AUTCreateWithName(AUT_TYPE_FB, blocks_, "FB1", 0);
    AUTSetShortAttribute(block_, AUT_ATTR_BLOCK_NUMBER, 1);
    compiler = std::make_unique<CCompiler>(ModelLock(), Record());
    ASSERT_TRUE(compiler->HasSession());
    compiler->SetInterfaceUpdater(&updater);
    doc.compiler = compiler.get();
    SetActiveModelDoc(&doc);
  }
  void TearDown() override {
    SetActiveModelDoc(nullptr);
    compiler.reset();
    AUTCloseProject();
    std::filesystem::remove_all(dir_);
  }

  gc_open_record Record() const {
    gc_open_record r{};
    r.program = program_;
    r.container = blocks_;
    r.block = block_;
    r.fb_interface = 252;
    r.mnemonic_set = 'S';
    r.chart_source_version = 34;
    return r;
  }

  // A block of the project's block folder with its number and its
  // interface as declaration text.
  HAUTOBJ CreateBlock(int type, const std::string& name, int number, const std::string& declaration) {
    HAUTOBJ b = AUTCreateWithName(type, Record().container, name.c_str(), 0);
    AUTSetStringAttribute(b, AUT_ATTR_NUMBER_TEXT, NumberText(number).c_str());
    AUTSetShortAttribute(b, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(number));
    SetBlockInterface(b, declaration);
    return b;
  }
  static void SetBlockInterface(HAUTOBJ block, const std::string& declaration) {
    AUTSetLongBinaryAttribute(block, BC_ATTR_INTERFACE_TEXT, declaration.c_str(),
                              static_cast<int>(declaration.size() + 1));
  }
  // An instance data block as the block library writes it: its number and
  // {10, the function block's number high byte first}.
  HAUTOBJ CreateInstanceData(int db, int fb) {
    HAUTOBJ b = AUTCreateWithName(AUT_TYPE_DB, Record().container, ("DB" + std::to_string(db)).c_str(), 0);
    AUTSetStringAttribute(b, AUT_ATTR_NUMBER_TEXT, NumberText(db).c_str());
    const unsigned char of[3] = {10, static_cast<unsigned char>(fb >> 8), static_cast<unsigned char>(fb)};
    AUTSetLongBinaryAttribute(b, 0x1200010, of, 3);
    return b;
  }
  HAUTOBJ FindBlock(int type, int number) {
    HAUTFILTER f = AUTCreateFilter();
    AUTAddFilterTextItem(f, 0, AUT_ATTR_NUMBER_TEXT, 0, NumberText(number).c_str(), 0, 1);
    HAUTOBJ found = AUTFindObject(type, Record().container, f);
    AUTDestroyFilter(f);
    return found;
  }
  static std::string NumberText(int number) {
    char text[16];
    snprintf(text, sizeof text, "%05d", number);
    return text;
  }

  CTakroNet* NewChainOf(CStep** first) {
    CStep* s = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
    *first = s;
    return doc.GetBlock()->AddChain(s);
  }
  static CStep* S(CNode* n) { return static_cast<CStep*>(n); }
  static CTransition* T(CNode* n) { return static_cast<CTransition*>(n); }

  CUpdaterDouble updater;
  std::unique_ptr<CCompiler> compiler;
  CCompilerDoc doc;
  // The fixture's temporary folder, with the project file in it.
  const std::string& Folder() const { return dir_; }

 private:
  std::string dir_;
  HAUTOBJ program_ = nullptr;
  HAUTOBJ blocks_ = nullptr;
  HAUTOBJ block_ = nullptr;
};
