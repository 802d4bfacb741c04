// Where the reference charts compile: the condition server's classes served
// to the process, and a temporary project with the chart's block, the
// blocks it calls and the system functions a generating compile makes sure
// of, which is also the compile session's environment.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "front/compile_session.h"
#include "front/compiler_front.h"
#include "host/ifxeditor/ifxeditor.h"
#include "host/objbase/objbase.h"
#include "online/compile_messages.h"
#include "online/recompile.h"
#include "platform/com/com_ptr.h"
#include "tests/reference/reference_charts.h"

namespace tk::reference {

// A registry store of its own in a temporary folder: TK_REGISTRY names it
// while the object lives; afterwards the variable is as it was and the
// folder is gone.
class CTemporaryRegistry {
 public:
  CTemporaryRegistry();
  ~CTemporaryRegistry();
  CTemporaryRegistry(const CTemporaryRegistry&) = delete;
  CTemporaryRegistry& operator=(const CTemporaryRegistry&) = delete;
  bool IsReady() const { return !m_dir.empty(); }

 private:
  std::filesystem::path m_dir;
  bool m_hadValue = false;
  std::string m_value;
};

// Loads the condition server and the interface editor from their build
// paths and serves their classes from the process class table, once per
// process (the servers stay loaded).
// The registry must be a temporary one (TK_REGISTRY set). False with the
// reason when it cannot.
bool ServeConditionClasses(std::string& problem);

class CReferenceProject : public ICompileSessionEnv {
 public:
  // A new project file in a temporary folder with one function block.
  CReferenceProject();
  // Closes the project and removes its folder.
  ~CReferenceProject() override;
  CReferenceProject(const CReferenceProject&) = delete;
  CReferenceProject& operator=(const CReferenceProject&) = delete;

  bool IsOpen() const { return m_block != nullptr; }
  // The chart's called blocks and instance data blocks.
  void AddCalledBlocks(const CReferenceChart& chart);
  // The block whose settings and comment the session reads; until one is
  // set, the application's settings.
  void SetChartBlock(CBlock* block) { m_chartBlock = block; }
  // A user-defined interface: the session opens on an interface editor
  // that reads this declaration text (the session reads it at opening,
  // before the chart is built). False when no editor can be made.
  bool SetDeclaration(const std::string& text);
  HAUTOBJ GetContainerObject() const { return m_container; }

  bool HasBlockLink() override { return true; }
  HAUTOBJ GetProgramObject() override { return m_program; }
  HAUTOBJ GetContainer() override { return m_container; }
  HAUTOBJ GetBlockObject() override { return m_block; }
  HAUTOBJ GetInstanceDB(bool) override { return nullptr; }
  int32_t GetFBNumber() override { return 1; }
  void* GetInterfaceObject() override { return static_cast<IUnknown*>(m_interfaceEditor.Get()); }
  void* GetMainWindow() override { return nullptr; }
  const CCompilerSettings* GetSettings() override;
  const CCompilerSettings* GetApplicationSettings() override { return &m_application; }
  char GetMnemonic() override { return 'S'; }
  std::string GetLinkList() override;
  uint32_t GetInputPresenceMask() override { return 0; }
  uint32_t GetOutputPresenceMask() override { return 0; }
  uint32_t GetSwitchDefaults() override { return 0; }
  bool IsReadOnlyOrOnline() override { return false; }
  bool IsFromSource() override { return false; }
  bool IsUnsaved() override { return false; }
  bool IsNewBlock() override { return false; }
  bool IsNewDocument() override { return false; }
  uint8_t GetLinkFlag() override { return 0; }
  bool GetRenewFlag() override { return false; }
  std::string GetParentPath() override { return {}; }
  std::string GetBlockComment() override;
  int32_t GetChangeBits() override { return 4; }
  bool DiagnosticStructures() override { return false; }
  bool IsSecondProductMode() override { return false; }

 private:
  HAUTOBJ NewBlock(int type, const std::string& name, int number);

  std::filesystem::path m_dir;
  HAUTOBJ m_program = nullptr;
  HAUTOBJ m_container = nullptr;
  HAUTOBJ m_block = nullptr;
  CBlock* m_chartBlock = nullptr;
  CCompilerSettings m_application;
  std::string m_declaration;
  // Outlives the session that holds it.
  tk::com::ComPtr<IIfxEditor> m_interfaceEditor;
};

// A reference chart built on the compiler front of a temporary project of
// its own that holds the blocks the chart calls; the chart's names stand in
// the library's tables. The document goes before the front, the front
// before the project.
class CProjectChart {
 public:
  // The document is made on the front by `makeDoc` (a plain reference
  // document when none is given).
  using DocMaker = std::function<std::unique_ptr<CReferenceDoc>(CCompiler* front)>;
  explicit CProjectChart(const CReferenceChart& chart, const DocMaker& makeDoc = {});
  ~CProjectChart();
  CProjectChart(const CProjectChart&) = delete;
  CProjectChart& operator=(const CProjectChart&) = delete;

  // False, with the reason, when the project, the session or the chart
  // could not be made.
  bool IsReady() const { return m_problem.empty(); }
  const std::string& Problem() const { return m_problem; }
  CReferenceProject& Project() { return m_project; }
  CCompilerV3& Front() { return *m_front; }
  CReferenceDoc& Doc() { return *m_doc; }
  CBlock& Block() { return *m_doc->GetBlock(); }
  // Lets go of the document and of the compile session (the front holds
  // the block open while it lives), so that a recompile can open the block.
  void CloseFront();

 private:
  CReferenceProject m_project;
  std::unique_ptr<CCompilerV3> m_front;
  std::unique_ptr<CReferenceDoc> m_doc;
  std::string m_problem;
};

// The document's and the application's side of a recompile from the
// reference project: nothing is online, nothing cancels.
class CProjectRecompileEnv : public IRecompileEnv {
 public:
  explicit CProjectRecompileEnv(CReferenceProject& project) : m_project(project) {}
  HAUTOBJ GetBlockObject() override { return m_project.GetBlockObject(); }
  HAUTOBJ GetContainer() override { return m_project.GetContainerObject(); }
  HAUTOBJ GetSessionProgram() override { return m_project.GetProgramObject(); }
  bool IsOnline() override { return false; }
  bool IsReadOnly() override { return false; }
  int GetVersionWord() override { return 3; }
  bool GetSymbolReload() override { return false; }
  void SetRebuiltWithoutSymbols(bool) override {}
  HAUTOBJ GetOfflineInstanceDB(bool) override { return nullptr; }
  char GetMnemonic() override { return 'S'; }
  HAUTTRACE GetTraceBuffer() override { return nullptr; }
  std::string GetHostVersionText() override { return "5.1"; }
  void SetProgressRange(int, int) override {}
  void SetProgressStep(int) override {}
  void StepProgress() override {}
  bool PollEscapeKey() override { return false; }
  void AddStructureChanges(int) override {}
  void AddActionChanges(int) override {}
  void AddRecompiledChanges(int n) override { m_recompiled += n; }
  bool HasRecompiledChanges() override { return m_recompiled != 0; }
  void AddPermanentListChanges(int) override {}
  void AddInterfaceChanges(int) override {}
  int RegisterAlarmMessages() override { return 1; }
  int LoadAlarmTexts(bool, bool) override { return 1; }
  LONG GetMessageClassNumber(HAUTOBJ, const std::string&) override { return -1; }

 private:
  CReferenceProject& m_project;
  int m_recompiled = 0;
};

// Recompiles the project's compiled block into the document's empty block,
// with the document active for the time of the recompile (and the previous
// one active again afterwards); the recompile's result.
DWORD RecompileChart(CReferenceProject& project, CReferenceDoc& rebuilt);

// What a generating compile of a chart gave: the check's and the
// generation's results and the message numbers, errors then warnings.
struct CChartCompile {
  int32_t check = -1;
  int32_t generate = -1;
  std::vector<CCompileMessageCopy> errors, warnings;
  std::vector<int> ErrorNumbers() const;
  std::vector<int> WarningNumbers() const;
};

// Checks and generates the document's block through the front's compile
// session, with the conditions as statement lists.
CChartCompile CompileChart(CCompiler& front, CBlock& block);

}  // namespace tk::reference
