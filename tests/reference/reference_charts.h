// The reference charts: blocks that tests and benchmarks of every folder
// share. Each chart exists twice, as block source text stored under
// tests/reference/charts/<name>.txt (Windows-1252, CR LF, as the editor
// writes its files) and as a builder that makes the same block through the
// model's own operations. Names, numbers and operands are chosen so that
// every chart compiles into a project (see reference_project.h).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "front/compiler_front.h"
#include "model/block.h"
#include "model/block_link.h"
#include "model/model_doc.h"

namespace tk::reference {

// The block link of a reference chart: symbol, FB number, format version 3.
class CReferenceLink : public IBlockLink {
 public:
  std::string GetSymbol() override { return symbol; }
  WORD GetNumber() override { return number; }
  int GetFormatVersion() override { return formatVersion; }
  std::string symbol;
  WORD number = 1;
  int formatVersion = 3;
};

// A front without library instance that keeps its own symbol tables:
// numbers 1..999, each number and each name (in any case) once, so that a
// chart builds with checked names where no project is at hand.
class CStandaloneFront : public CCompilerV3 {
 public:
  explicit CStandaloneFront(std::recursive_mutex& lock) : CCompilerV3(lock) {}
  int32_t DefineStep(int32_t number, const std::string& name) override;
  int32_t UndefineStep(int32_t number, const std::string& name) override;
  int32_t DefineTransition(int32_t number, const std::string& name) override;
  int32_t UndefineTransition(int32_t number, const std::string& name) override;

 private:
  std::map<int32_t, std::string> m_steps, m_transitions;
};

// The document of a reference chart: the block, its link and what the block
// source writer asks. It has no linked programs; its interface text is the
// chart's own; whether the actions need the extended settings is read from
// the actions by the rule the compile records follow.
class CReferenceDoc : public CModelDoc,
                      public IDocCompileFront,
                      public IDocCommands,
                      public IDocConditions,
                      public IDocSourceWriter {
 public:
  // Built on the front it is handed (it must outlive the document's block);
  // without one, on a standalone front of its own.
  explicit CReferenceDoc(CCompiler* front = nullptr);
  // Without any front, as the editor's document is while it opens a block
  // (it makes its front after the recompile).
  struct CWithoutFront {};
  explicit CReferenceDoc(CWithoutFront);
  ~CReferenceDoc() override;
  CReferenceDoc(const CReferenceDoc&) = delete;
  CReferenceDoc& operator=(const CReferenceDoc&) = delete;

  CBlock* GetBlock() override { return m_block.get(); }
  using CModelDoc::ServicesToFill;
  CCompiler* GetCompiler() override { return m_front; }
  // The front handed out from now on; it must outlive the document's block.
  void SetFront(CCompiler* front) { m_front = front; }
  // The commands of a chart document run at once.
  void RunCommand(ITqCommand& command) override { command.Do(); }
  LONG GetConditionLanguage() override;
  IBlockLink* GetBlockLink() override { return &link; }
  std::string GetLinkedProgram(int) override { return {}; }
  BOOL GetInterfaceText(std::string& text, DWORD& number) override;
  BOOL UsesExtendedActions() override;

  CReferenceLink link;
  std::string interfaceText;
  DWORD initVarStat = 0;

 private:
  void HandServices();
  std::unique_ptr<CStandaloneFront> m_ownFront;
  CCompiler* m_front;
  std::unique_ptr<CBlock> m_block;
};

// A block the chart calls, made in the project before the chart compiles.
struct CCalledBlock {
  int type;  // AUT_TYPE_FB or AUT_TYPE_FC
  const char* name;
  int number;
  const char* declaration;  // the block interface as declaration text
};
// An instance data block of a called function block.
struct CInstanceData {
  int number;
  int functionBlock;
};

struct CReferenceChart {
  const char* name;  // the stored text is charts/<name>.txt
  const char* what;
  // Builds the chart into the document's empty block; the document must be
  // the active one while it runs (conditions make their objects through it).
  std::function<void(CReferenceDoc& doc)> build;
  std::vector<CCalledBlock> calledBlocks;
  std::vector<CInstanceData> instanceData;
  // The message numbers a generating compile of the chart lists (errors
  // first, then warnings, each in the library's order).
  std::vector<int> errors;
  std::vector<int> warnings;
  // The declaration text of a user-defined interface (the builder gives the
  // document the same text); null for the generated interfaces.
  const char* declaration = nullptr;
};

// Every reference chart, in a fixed order.
const std::vector<CReferenceChart>& ReferenceCharts();
// The chart of that name; null when there is none.
const CReferenceChart* FindReferenceChart(const std::string& name);
// The largest chart: 250 steps and 250 transitions.
constexpr const char* kLargestChart = "largest";
constexpr int kLargestSteps = 250;
// The largest chart's pattern with fewer steps (1..250), for growth series:
// one chain of `steps` steps and transitions with a jump back, four actions
// per step, eight contacts per condition. Built as BuildReferenceChart
// builds (the document active for the time of the build).
void BuildLargestChart(CReferenceDoc& doc, int steps);
// The largest chart's chain with that many steps (1 to 250), each step
// and transition as in the largest chart; no stored text.
CReferenceChart ChainChart(int steps);
// The growth series: the chain with 25, 50, 100 and 250 steps (the last is
// the largest chart itself).
const std::vector<CReferenceChart>& GrowthCharts();
constexpr int kGrowthSteps[] = {25, 50, 100, 250};
// The chart of the series with that many steps; null when there is none.
const CReferenceChart* FindGrowthChart(int steps);

// The stored text of a chart: its path and its bytes (empty when the file
// cannot be read).
std::string ReferenceChartPath(const std::string& name);
std::string ReadReferenceChartFile(const std::string& name);

// The file form (Windows-1252, CR LF) of the symbolic block source text
// that the writer makes of the document's block. Empty when the writer
// fails.
std::string WriteReferenceChart(CReferenceDoc& doc);

// Builds the chart into the document with the document made active for
// the time of the build (and the previous one active again afterwards). A
// step the model refuses (a name, a number, a branch, a condition text)
// throws std::runtime_error naming it.
void BuildReferenceChart(const CReferenceChart& chart, CReferenceDoc& doc);

}  // namespace tk::reference
