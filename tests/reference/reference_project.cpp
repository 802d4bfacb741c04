/*
 * Sets up a process and a temporary project in which reference charts can be compiled and
 * recompiled. The class factories are registered first, because a chart with a declaration needs
 * an interface editor created from them. A project chart then creates the project, adds the called
 * blocks and the declaration, opens the compile front on that project and builds the chart into a
 * document on the front. Compiling runs check and generation over that document's block, and
 * recompiling reads the project's block back into another document. Failures during set-up are
 * kept as a reason text that the caller must look at before using the objects.
 */
#include "tests/reference/reference_project.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include <initializer_list>
#include <stdexcept>
#include <system_error>

#include "condition/model/include/cond_server_interfaces.h"
#include "host/blkcomp/blkcomp.h"
#include "host/objbase/aut.h"
#include "model/block.h"
#include "online/compile_records.h"
#include "online/kop_statements.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/registry/store.h"

namespace tk::reference {

namespace {

constexpr int kAutTypeSfc = 1138951;

// Pads with zeros to five digits, so 64 gives "00064". A longer number is not cut, and the buffer
// holds any 32-bit int with its sign.
std::string NumberText(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%05d", number);
  return text;
}

// The outcome of the one-time set-up of the condition server, kept for
// every later caller.
struct ServedClasses {
  bool ok = false;
  std::string problem;
  // Holds a reference to each factory for as long as this record lives.
  std::vector<tk::com::ComPtr<IClassFactory>> factories;
};

// Serves the classes of one server module; false with the reason.
bool ServeModule(const char* path, std::initializer_list<CLSID> classes, ServedClasses& served) {
  // The library stays loaded: the classes it serves live in it.
  void* lib = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    served.problem = std::string("server not loaded: ") + ::dlerror();
    return false;
  }
  using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
  auto get = reinterpret_cast<GetClassObject>(::dlsym(lib, "DllGetClassObject"));
  if (!get) {
    served.problem = std::string("server without DllGetClassObject: ") + path;
    return false;
  }
  for (const CLSID& clsid : classes) {
    // The reference into the vector is good only until the next emplace_back, so it must not be
    // kept beyond this pass of the loop.
    tk::com::ComPtr<IClassFactory>& factory = served.factories.emplace_back();
    DWORD cookie = 0;
    const HRESULT made = get(clsid, IClassFactory::iid, factory.PutVoid());
    const HRESULT registered =
        made == S_OK
            ? CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie)
            : made;
    // The first failure ends the loop; classes registered before it stay registered.
    if (registered != S_OK) {
      char code[16];
      std::snprintf(code, sizeof code, "%08x", static_cast<unsigned>(registered));
      served.problem = std::string("class not served: ") + code;
      return false;
    }
  }
  return true;
}

// The second module is loaded only when the first was served completely, so the reason always
// belongs to the step that failed first.
ServedClasses Serve() {
  ServedClasses served;
  if (!::getenv("TK_REGISTRY")) {
    served.problem = "TK_REGISTRY names no store (use a temporary registry)";
    return served;
  }
  served.ok = ServeModule(TK_REFERENCE_CONDITION_SERVER, {condserver::CLSID_Condition, condserver::CLSID_CheckStrings},
                          served) &&
              ServeModule(TK_REFERENCE_IFX_EDITOR, {CLSID_IfxEditor}, served);
  return served;
}

}  // namespace

// When no folder can be made, m_dir stays empty and the environment is untouched; IsReady and the
// destructor both go by that.
CTemporaryRegistry::CTemporaryRegistry() {
  if (const char* value = ::getenv("TK_REGISTRY")) {
    m_hadValue = true;
    m_value = value;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "tk_reference_registry_XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return;
  m_dir = pattern;
  ::setenv("TK_REGISTRY", (m_dir / "registry.db").c_str(), 1);
  tk::registry::ResetDefaultStore();
}

// The store is reset before its folder is removed and before the variable gets its earlier value
// back, or is unset if it had none.
CTemporaryRegistry::~CTemporaryRegistry() {
  if (m_dir.empty()) return;
  tk::registry::ResetDefaultStore();
  if (m_hadValue)
    ::setenv("TK_REGISTRY", m_value.c_str(), 1);
  else
    ::unsetenv("TK_REGISTRY");
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(m_dir, ec);
}

bool ServeConditionClasses(std::string& problem) {
  // Made once and kept for the process, with the class objects it serves.
  static const ServedClasses& served = *new ServedClasses(Serve());
  // A failure is remembered as well: setting TK_REGISTRY after a failed first call changes
  // nothing, every later call gives the same reason.
  problem = served.problem;
  return served.ok;
}

// The function block is created last, so an early return leaves m_block null and IsOpen false.
CReferenceProject::CReferenceProject() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tk_reference_project_XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return;
  m_dir = pattern;
  if (AUTOpenProject((m_dir / "project.tkp").c_str(), AUT_OPEN_CREATE) != AUT_OK) return;
  HAUTOBJ project = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Reference", 0);
  m_program = AUTCreateWithName(AUT_TYPE_PROGRAM, project, "Program", 0);
  m_container = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, m_program, "Blocks", 0);
  // The system functions a generating compile makes sure of.
  for (int n : {64, 52, 17, 18}) NewBlock(kAutTypeSfc, "SFC" + std::to_string(n), n);
  m_block = NewBlock(AUT_TYPE_FB, "FB1", 1);
  m_application.targetMachine = 233;
}

CReferenceProject::~CReferenceProject() {
  // The container is null when the constructor returned before opening a project, and then there
  // is nothing to close.
  if (m_container) AUTCloseProject();
  std::error_code ec;
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
}

// The number is stored twice, as padded text and as a short: 64 becomes "00064" and 64.
HAUTOBJ CReferenceProject::NewBlock(int type, const std::string& name, int number) {
  HAUTOBJ b = AUTCreateWithName(type, m_container, name.c_str(), 0);
  AUTSetStringAttribute(b, AUT_ATTR_NUMBER_TEXT, NumberText(number).c_str());
  AUTSetShortAttribute(b, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(number));
  return b;
}

void CReferenceProject::AddCalledBlocks(const CReferenceChart& chart) {
  for (const CCalledBlock& c : chart.calledBlocks) {
    HAUTOBJ b = NewBlock(c.type, c.name, c.number);
    const std::string declaration = c.declaration;
    // The length counts the terminating zero, so an empty declaration is stored as one byte.
    AUTSetLongBinaryAttribute(b, BC_ATTR_INTERFACE_TEXT, declaration.c_str(),
                              static_cast<int>(declaration.size() + 1));
  }
  // An instance data block as the block library writes it: its number and
  // {10, the function block's number high byte first}.
  for (const CInstanceData& d : chart.instanceData) {
    HAUTOBJ b = NewBlock(AUT_TYPE_DB, "DB" + std::to_string(d.number), d.number);
    // For function block 300 (0x012C) the bytes are 10, 1, 44.
    const unsigned char of[3] = {10, static_cast<unsigned char>(d.functionBlock >> 8),
                                 static_cast<unsigned char>(d.functionBlock)};
    AUTSetLongBinaryAttribute(b, 0x1200010, of, 3);
  }
}

const CCompilerSettings* CReferenceProject::GetSettings() {
  // The answer changes once a chart block is set, and the pointer then leads into that block, so
  // it must not outlive the document.
  return m_chartBlock ? &m_chartBlock->GetSettings() : &m_application;
}

std::string CReferenceProject::GetLinkList() { return m_declaration; }

bool CReferenceProject::SetDeclaration(const std::string& text) {
  // The host keeps the declaration with CR LF line ends.
  m_declaration.clear();
  // Expects bare LF line ends: "a\nb" becomes "a\r\nb", while a CR already present would be
  // doubled.
  for (char c : text) {
    if (c == '\n') m_declaration += '\r';
    m_declaration += c;
  }
  // An editor from an earlier call is dropped first; with empty text none replaces it and
  // GetInterfaceObject gives null.
  m_interfaceEditor = nullptr;
  if (text.empty()) return true;
  return tk::com::CreateInstance(CLSID_IfxEditor, &m_interfaceEditor, CLSCTX_INPROC_SERVER) == S_OK &&
         m_interfaceEditor;
}

std::string CReferenceProject::GetBlockComment() { return m_chartBlock ? m_chartBlock->GetComment() : ""; }

// Every failure leaves a reason and returns at once, so the front or the document may still be
// null. Front, Doc and Block dereference without a check; ask IsReady first.
CProjectChart::CProjectChart(const CReferenceChart& chart, const DocMaker& makeDoc) {
  if (!m_project.IsOpen()) {
    m_problem = "no temporary project";
    return;
  }
  m_project.AddCalledBlocks(chart);
  if (!m_project.SetDeclaration(chart.declaration ? chart.declaration : "")) {
    m_problem = "no interface editor for the declaration";
    return;
  }
  m_front = std::make_unique<CCompilerV3>(ModelLock(), m_project);
  if (!m_front->HasSession()) {
    m_problem = "no compile session on the temporary project";
    return;
  }
  m_doc = makeDoc ? makeDoc(m_front.get()) : std::make_unique<CReferenceDoc>(m_front.get());
  // Set before the build, so that from here on the project answers with the settings and comment
  // of the chart's own block.
  m_project.SetChartBlock(m_doc->GetBlock());
  try {
    BuildReferenceChart(chart, *m_doc);
  } catch (const std::exception& e) {
    m_problem = e.what();
    return;
  }
  // The session takes the chart's settings.
  m_front->UpdateCompileInfo();
}

// Front, Doc and Block must not be called after this; the project stays open. A second call does
// nothing more.
void CProjectChart::CloseFront() {
  m_project.SetChartBlock(nullptr);
  m_doc.reset();
  m_front.reset();
}

// The project forgets the block before the document that owns it goes, so it never holds a
// dangling pointer while the front is torn down.
CProjectChart::~CProjectChart() {
  m_project.SetChartBlock(nullptr);
  m_doc.reset();
  m_front.reset();
}

// Keeps the order of the messages and any repeated numbers, so a comparison with an expected list
// is exact.
std::vector<int> CChartCompile::ErrorNumbers() const {
  std::vector<int> out;
  for (const CCompileMessageCopy& m : errors) out.push_back(m.message.number);
  return out;
}

std::vector<int> CChartCompile::WarningNumbers() const {
  std::vector<int> out;
  for (const CCompileMessageCopy& m : warnings) out.push_back(m.message.number);
  return out;
}

// Generation runs whatever the check returned, over the same source. The statement object is
// declared before the source that points to it and so outlives it.
CChartCompile CompileChart(CCompiler& front, CBlock& block) {
  CChartCompile result;
  CKopStatements conditions;
  CModelRecordSource source(block, &conditions);
  result.check = front.Check(source);
  result.generate = front.Generate(source);
  front.GetErrors();
  front.GetWarnings();
  result.errors = front.GetErrorCopy();
  result.warnings = front.GetWarningCopy();
  return result;
}

DWORD RecompileChart(CReferenceProject& project, CReferenceDoc& rebuilt) {
  CModelDoc* before = GetActiveModelDoc();
  SetActiveModelDoc(&rebuilt);
  CProjectRecompileEnv env(project);
  CVK2RecompilerV3 recompiler(&rebuilt);
  const DWORD result = recompiler.Recompile(rebuilt.GetBlock(), &env, FALSE);
  SetActiveModelDoc(before);
  return result;
}

}  // namespace tk::reference
