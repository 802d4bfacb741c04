// Fixture of the code phases of a recompile: a temporary project with one
// function block whose code section holds networks assembled from
// statement texts (as the generators write them), the block's interface
// text so that its names resolve, a chart model with numbered steps and
// transitions, and a recompile run over both.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/blkcomp/blkcomp.h"
#include "host/objbase/objbase.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/step.h"
#include "model/transition.h"
#include "online/recompile.h"
#include "online/recompile_operands_code.h"
#include "tests/model/kop_support.h"
#include "tests/online/recompile_support.h"

namespace recompile_code_support {

// The step record of the fixture's interface (the members the actions use).
inline const char* StepRecordMembers() {
  // The members stand between STRUCT and END_STRUCT in the interface text, so each one, the last
  // included, has to end with its own semicolon.
  return "S1 : BOOL; L1 : BOOL; V1 : BOOL; R1 : BOOL; A1 : BOOL; S0 : BOOL; L0 : BOOL; V0 : BOOL; X : BOOL; "
         "LA : BOOL; T : TIME;";
}

// TqS and TqT are indexed by table position, not by the number a step or transition carries. With
// steps 12 and 7, TqS[2] is the record of step 7. CRIT offers the 32 bits 0 to 31 that criteria
// networks store into.
inline std::string FixtureInterface() {
  return std::string("VAR\n  TqS : ARRAY [0 .. 3] OF STRUCT ") + StepRecordMembers() +
         " END_STRUCT ;\n  TqT : ARRAY [0 .. 3] OF STRUCT TV : BOOL; TT : BOOL; TS : BOOL; END_STRUCT ;\n"
         "  CRIT : ARRAY [0 .. 31] OF BOOL;\nEND_VAR\n";
}

// Tests call SetNodes and SetNetworks before they run a phase over Run(), then read the results
// from the nodes and from Messages(). The handles opened in SetUp stay private because TearDown
// alone releases them.
class RecoCodeTest : public ::testing::Test {
 protected:
  // The order is fixed by what each call takes: the container needs the program, the block needs
  // the container, and opening the block needs the session. The run comes last because it is
  // assembled from the recompiler, the document and the context.
  void SetUp() override {
    SetActiveModelDoc(&doc);
    // mkdtemp replaces the X characters in the buffer it is given, so the pattern has to be a
    // writable string. The finished name is read back from that same string.
    std::string pattern = (std::filesystem::temp_directory_path() / "recompile_code_XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    ASSERT_EQ(AUT_OK, AUTOpenProject((dir_ + "/project.tkp").c_str(), AUT_OPEN_CREATE));
    HAUTOBJ project = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Demo", 0);
    env.program = AUTCreateWithName(AUT_TYPE_PROGRAM, project, "Program", 0);
    env.container = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, env.program, "Blocks", 0);
    env.block = NewBlock(AUT_TYPE_FB, "Chart", 1);
    ASSERT_EQ(BC_OK, blkcomp_OpenSession(&session_, env.program));
    ASSERT_EQ(BC_OK, blkcomp_OpenBlock(env.block, session_, 0));
    // No run exists yet at this point, so SetInterface only fills declarations_. The list is
    // handed to the run's context further down.
    SetInterface(FixtureInterface());
    ASSERT_EQ(BC_OK, blkcomp_CreateContext(&context_, 0x10, 0, nullptr, nullptr, nullptr, 0));
    reco_ = std::make_unique<CVK2Recompiler>(&doc);
    reco_->m_release = 40;
    run_ = std::make_unique<CRecompileRun>(
        CRecompileRun{*reco_, env, &doc, *doc.GetBlock(), doc.GetBlock()->GetSettings(), {}, context_, {}, FALSE, {}});
    // The fixture has already opened the block and closes it itself, so the context receives the
    // open block along with its session and container.
    run_->ctx.blockOpened = true;
    run_->ctx.block = env.block;
    run_->ctx.container = env.container;
    run_->ctx.session = session_;
    run_->ctx.declarations = declarations_;
    run_->ctx.SetWord(6, 1);
    run_->ctx.SetWord(7, 1);
  }
  // Releases in the reverse direction of SetUp: the run before the recompiler it was built from,
  // the block before its session, and the project before the directory that holds its file. The
  // document stops being the active one only at the end.
  void TearDown() override {
    run_.reset();
    reco_.reset();
    if (declarations_)
      while (blkcomp_DeclFreeNext(declarations_) == BC_OK) {
      }
    blkcomp_DeleteContext(context_);
    blkcomp_CloseBlock(env.block);
    blkcomp_CloseSession(session_);
    AUTCloseProject();
    std::filesystem::remove_all(dir_);
    SetActiveModelDoc(nullptr);
  }

  // Needs env.container. The number is stored twice, as five-digit text and as a short: 1 becomes
  // "00001" and 1. The block is returned unopened, so the caller opens it before writing to it.
  HAUTOBJ NewBlock(int type, const char* name, int number) {
    HAUTOBJ b = AUTCreateWithName(type, env.container, name, 0);
    char text[16];
    std::snprintf(text, sizeof text, "%05d", number);
    AUTSetStringAttribute(b, AUT_ATTR_NUMBER_TEXT, text);
    AUTSetShortAttribute(b, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(number));
    return b;
  }

  // The block's interface as declaration text (attribute and the list the
  // run reads).
  void SetInterface(const std::string& text) {
    ASSERT_EQ(BC_OK, blkcomp_WriteAttr(env.block, BC_ATTR_INTERFACE_TEXT, static_cast<uint32_t>(text.size()),
                                       text.data(), 0));
    ASSERT_EQ(BC_OK, blkcomp_StoreBlock(env.block, 2));
    // Each call frees one declaration, so the loop goes on until the result is no longer BC_OK.
    // The pointer is then cleared, so that a failing parse below does not leave a freed list for
    // TearDown to free again.
    if (declarations_)
      while (blkcomp_DeclFreeNext(declarations_) == BC_OK) {
      }
    declarations_ = nullptr;
    uint32_t at = 0;
    ASSERT_EQ(BC_OK, blkcomp_DeclFromSource(nullptr, text.c_str(), &declarations_, &at, nullptr)) << at;
    // The run's context holds its own copy of the handle. Without this line it would still point
    // to the list just freed.
    if (run_) run_->ctx.declarations = declarations_;
  }

  // Writes the code section: element e (1-based) holds networks[e - 1].
  void SetNetworks(const std::vector<std::vector<std::string>>& networks) {
    // Elements count from 1, so networks[0] becomes element 1. Only as many elements as there are
    // networks are written; a later, shorter call does not touch the elements beyond its own.
    for (size_t e = 0; e < networks.size(); ++e) {
      blkcomp_CodeList* list = nullptr;
      ASSERT_EQ(0u, blkcomp_CodeCreate(&list, env.block));
      for (const std::string& line : networks[e]) {
        // "CALL FC 5 | 1=MW 30 | 3=M 3.0": a call and its parameters.
        std::vector<std::string> parts;
        // Splits at the three characters " | ", hence the step of 3. "CALL FC 5 | 1=MW 30 | 3=M
        // 3.0" gives "CALL FC 5", "1=MW 30" and "3=M 3.0"; a line without a bar gives one part,
        // the statement itself.
        for (size_t at = 0;;) {
          const size_t bar = line.find(" | ", at);
          parts.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
          if (bar == std::string::npos) break;
          at = bar + 3;
        }
        const std::string& text = parts[0];
        blkcomp_StatementRecord record{};
        uint32_t kind = 0;
        ASSERT_EQ(0u, blkcomp_AssembleStatement(context_, text.c_str(), env.container, declarations_, session_,
                                                &kind, &record, nullptr))
            << text;
        uint16_t position = 0;
        EXPECT_EQ(0u, blkcomp_CodeAppend(list, &record, &position)) << text;
        // The assembled record brings operands that the caller must release. This waits until the
        // append has taken the record.
        for (blkcomp_Operand*& operand : record.operand)
          if (operand) blkcomp_ReleaseOperand(context_, nullptr, nullptr, nullptr, 0, &operand);
        // In "3=M 3.0" the text before the first equals sign is the parameter number 3 and the
        // rest is the operand. The parameter is attached to the call through the position that the
        // append returned.
        for (size_t p = 1; p < parts.size(); ++p) {
          const size_t equals = parts[p].find('=');
          const uint32_t n = static_cast<uint32_t>(std::stoul(parts[p].substr(0, equals)));
          blkcomp_Operand* operand = nullptr;
          ASSERT_EQ(0u, blkcomp_ParseOperand(context_, parts[p].substr(equals + 1).c_str(), env.container,
                                             declarations_, session_, nullptr, nullptr, &operand, nullptr))
              << parts[p];
          EXPECT_EQ(0u, blkcomp_CodeSetCallParam(list, position, n, operand, 0)) << parts[p];
          blkcomp_ReleaseOperand(context_, nullptr, nullptr, nullptr, 0, &operand);
        }
      }
      // The buffer is sized for the largest network; the generator reports the length it used, and
      // only those bytes go into the section.
      std::vector<uint8_t> code(65535);
      uint32_t length = 0, count = 0;
      ASSERT_EQ(0u, blkcomp_CodeGenerate(list, static_cast<uint32_t>(code.size()), code.data(), &length, &count));
      blkcomp_CodeFree(&list);
      ASSERT_EQ(BC_OK, blkcomp_WriteSection(env.block, BC_SECTION_CODE, static_cast<uint32_t>(e + 1), length,
                                            code.data(), 0, BC_WRITE_REPLACE));
    }
  }

  // Steps and transitions at table indexes 1.. with these numbers, and the
  // counts of the run's tables.
  void SetNodes(const std::vector<int>& steps, const std::vector<int>& transitions, int supervisions = 0,
                int interlocks = 0) {
    CBlock* block = doc.GetBlock();
    // Entry 0 is a null placeholder, because the tables count from 1. SetNodes({12, 7}, ...) makes
    // StepAt(1) the step numbered 12 and StepAt(2) the step numbered 7. Each call starts both
    // tables afresh.
    reco_->m_stepNodes.assign(1, nullptr);
    reco_->m_transitionNodes.assign(1, nullptr);
    for (int n : steps) reco_->m_stepNodes.push_back(block->Create<CStep>(&doc, nullptr, nullptr, n));
    for (int n : transitions)
      reco_->m_transitionNodes.push_back(block->Create<CTransition>(&doc, nullptr, nullptr, n));
    // The counts are single bytes, so each list must stay within 255 entries. Supervisions and
    // interlocks get no nodes here, only counts, which shift the element numbers that StepElement
    // works out.
    run_->tables.sCount = static_cast<BYTE>(steps.size());
    run_->tables.tCount = static_cast<BYTE>(transitions.size());
    run_->tables.supCount = static_cast<BYTE>(supervisions);
    run_->tables.lockCount = static_cast<BYTE>(interlocks);
  }

  // A block of the container with its interface text (the called blocks).
  HAUTOBJ CalledBlock(int type, const char* name, int number, const std::string& interfaceText) {
    HAUTOBJ b = NewBlock(type, name, number);
    // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
    // value. The block is stored and closed again before its handle is returned.
    EXPECT_EQ(BC_OK, blkcomp_OpenBlock(b, session_, 0));
    EXPECT_EQ(BC_OK, blkcomp_WriteAttr(b, BC_ATTR_INTERFACE_TEXT, static_cast<uint32_t>(interfaceText.size()),
                                       interfaceText.data(), 0));
    EXPECT_EQ(BC_OK, blkcomp_StoreBlock(b, 2));
    EXPECT_EQ(BC_OK, blkcomp_CloseBlock(b));
    return b;
  }

  // Element of step j's network.
  uint32_t StepElement(int j) const {
    // The step networks follow two leading elements, the transitions, supervisions and interlocks,
    // and one more element. With 2 transitions, 1 supervision and 1 interlock, step 1 is at 2 + 1
    // + 1 + 3 + 1 = 8 and step 2 at 9.
    const RecoTables& t = run_->tables;
    return static_cast<uint32_t>(t.tCount) + t.supCount + t.lockCount + 3 + static_cast<uint32_t>(j);
  }

  // Takes the table index, not the step's number. Index 0 gives null, and an index beyond the
  // count given to SetNodes is not checked.
  CStep* StepAt(int j) { return reco_->m_stepNodes[static_cast<size_t>(j)]; }
  CTransition* TransitionAt(int i) { return reco_->m_transitionNodes[static_cast<size_t>(i)]; }
  CRecompileRun& Run() { return *run_; }
  CVK2Recompiler& Reco() { return *reco_; }
  HBCCONTEXT Context() const { return context_; }

  // The actions of a step as "text|operand 1|operand 2" lines.
  static std::vector<std::string> Actions(CStep* step) {
    std::vector<std::string> out;
    CActList* list = step->GetActList();
    for (int i = 0; i < list->GetCount(); ++i) {
      CActItem* item = list->GetItem(i);
      std::string line = item->GetOperator().GetText() + "|";
      // A call shows its callee in the place where other actions show operand 1, so every line
      // keeps three fields.
      line += item->IsCall() ? item->GetCallee().GetText() : item->GetOperand1().GetText();
      line += "|" + item->GetOperand2().GetText();
      out.push_back(line);
    }
    return out;
  }

  // The messages the run gave, as "number/value/location kind/number/number kind".
  static std::vector<std::string> Messages() {
    std::vector<std::string> out;
    RecoMessage m;
    // Argument 1 fetches the first message and 2 each following one; a nonzero result ends the
    // list. The line has four fields: "1041/4/12/1" is message 1041, location kind 4, location
    // number 12, number kind 1. The list is not tied to a run, so tests clear it between cases.
    for (DWORD r = NextRecompileMessage(1, &m); r == 0; r = NextRecompileMessage(2, &m))
      out.push_back(std::to_string(m.number) + "/" + std::to_string(m.locationKind) + "/" +
                    std::to_string(m.locationNumber) + "/" + std::to_string(m.numberKind));
    return out;
  }
  // The expression of a condition (what follows its head).
  static std::string Body(CKop* kop) {
    // A null condition gives the empty string, so a comparison of two bodies should be backed by a
    // check that the text is not empty.
    std::string body;
    if (kop) kop->GetText(body, TRUE);
    return body;
  }
  // The expression as the condition object writes it when given the text.
  std::string AsWritten(const std::string& expression) {
    // Passing the expected text through a condition object puts both sides of a comparison into
    // the same written form, so spacing in the test tables does not matter. Text that the object
    // refuses fails here, under its own name.
    CKop kop(&doc);
    EXPECT_TRUE(kop.SetConditionText("CONDITION := " + expression)) << expression;
    return Body(&kop);
  }

  // Declared ahead of the run and the recompiler, so both outlive them when the members are
  // destroyed in reverse order.
  CKopDoc doc;
  recompile_support::CRecompileEnvDouble env;

 private:
  std::string dir_;
  HBCSESSION session_ = nullptr;
  HBCCONTEXT context_ = nullptr;
  HBCDECL declarations_ = nullptr;
  std::unique_ptr<CVK2Recompiler> reco_;
  std::unique_ptr<CRecompileRun> run_;
};

}  // namespace recompile_code_support
