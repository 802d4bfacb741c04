// The compile session behind a compiler front: one instance of the compiler
// library, the open record, and the chart record of every check or compile
// with its node network, action tables, statement lists and permanent
// operations. The session knows nothing of the chart model: the chart's part
// of the record is built by a record source above the model, the host
// objects and flags come from the document through its environment.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "compiler/tkcomp.h"
#include "front/compiler_settings.h"

// Memory of one compile's records. Everything the library reads comes
// zero-filled from calloc and is freed with free() when the records go.
class CCompileRecords {
 public:
  CCompileRecords() = default;
  ~CCompileRecords();
  CCompileRecords(const CCompileRecords&) = delete;
  CCompileRecords& operator=(const CCompileRecords&) = delete;

  // Null on allocation failure (reported by the caller as error 6).
  gc_chart_node* NewNodes(size_t count);
  gc_action_entry* NewActions(size_t rows);     // rows + the end record
  gc_statement* NewStatements(size_t records);  // records including the end record
  gc_perm_op* NewPermOp();
  // A zero-terminated copy, null for an empty text.
  const char* CopyText(const std::string& text);
  void FreeAll();

  // Copies text into a fixed field of `size` bytes, cut to size - 1.
  static void Put(char* field, size_t size, const std::string& text);
  template <size_t N>
  static void Put(char (&field)[N], const std::string& text) {
    Put(field, N, text);
  }

  // Status of the build: 2 after a failed step; the compile goes on.
  int32_t status = 0;
  // Set when a step action uses the extended action set.
  bool extendedActions = false;
  // The AND operation of the mnemonic language ('U' German, 'A' international).
  char andLetter = 'U';
  // The block's settings for the duration of the build.
  const CCompilerSettings* settings = nullptr;
  int32_t chainCount = 0;
  int32_t nodeCount = 0;

 private:
  void* Alloc(size_t count, size_t size);
  std::vector<void*> m_blocks;
};

// Builds the chart's part of the record from the chart model.
class ICompileRecordSource {
 public:
  virtual ~ICompileRecordSource() = default;
  // Whether the block has at least one chain.
  virtual bool HasChain() = 0;
  // Builds the chain heads and nodes and links the first chain head below
  // the head transition (its down link). Failures are reported and leave
  // records.status at 2.
  virtual void BuildNodeNetwork(CCompileRecords& records, gc_chart_node& headTransition) = 0;
  // The permanent operations before ('P') or after ('Q') the chains.
  virtual gc_perm_op* BuildPermOps(CCompileRecords& records, char which) = 0;
};

// What the session takes from the document, its block link and the
// application, asked afresh each time it is needed.
class ICompileSessionEnv {
 public:
  virtual ~ICompileSessionEnv() = default;
  virtual bool HasBlockLink() = 0;
  virtual HAUTOBJ GetProgramObject() = 0;
  virtual HAUTOBJ GetContainer() = 0;
  virtual HAUTOBJ GetBlockObject() = 0;
  // The instance data block; the project is searched only when `search`.
  virtual HAUTOBJ GetInstanceDB(bool search) = 0;
  virtual int32_t GetFBNumber() = 0;
  virtual void* GetInterfaceObject() = 0;
  virtual void* GetMainWindow() = 0;
  // The block's compiler settings, null when the block has none.
  virtual const CCompilerSettings* GetSettings() = 0;
  // The application's settings with the default alarm texts and switches.
  virtual const CCompilerSettings* GetApplicationSettings() = 0;
  virtual char GetMnemonic() = 0;  // 'S' or 'I'
  virtual std::string GetLinkList() = 0;
  virtual uint32_t GetInputPresenceMask() = 0;
  virtual uint32_t GetOutputPresenceMask() = 0;
  virtual uint32_t GetSwitchDefaults() = 0;
  virtual bool IsReadOnlyOrOnline() = 0;  // true without document
  virtual bool IsFromSource() = 0;
  virtual bool IsUnsaved() = 0;  // either not-yet-saved flag of the block link
  virtual bool IsNewBlock() = 0;
  virtual bool IsNewDocument() = 0;
  virtual uint8_t GetLinkFlag() = 0;
  virtual bool GetRenewFlag() = 0;
  virtual std::string GetParentPath() = 0;
  virtual std::string GetBlockComment() = 0;
  virtual int32_t GetChangeBits() = 0;  // see ChartChangeBits
  virtual bool DiagnosticStructures() = 0;
  virtual bool IsSecondProductMode() = 0;
};

// The document's change counters as far as the change bits read them.
struct CChartChanges {
  bool comments = false;   // block or step comment
  bool actions = false;    // actions, supervisions, permanent contents
  bool structure = false;  // structure, permanent list, compiler settings
  bool settingsPage = false;
  bool interfaceChanged = false;
  bool conditions = false;  // interlock or transition condition
  bool recompiled = false;  // conditions changed by recompilation
};
// The change bits of the chart record.
int32_t ChartChangeBits(const CChartChanges& changes, const CCompilerSettings* settings, bool newBlock,
                        bool containerMarked);

class CCompileSession {
 public:
  // Opens an instance (gc_com_open) for the environment; `opened` is set
  // only when it succeeded. Failures are reported as CTqError of "TKR".
  CCompileSession(ICompileSessionEnv& env, int32_t chartSourceVersion, bool& opened);
  ~CCompileSession();
  CCompileSession(const CCompileSession&) = delete;
  CCompileSession& operator=(const CCompileSession&) = delete;

  void Close();
  bool IsOpen() const { return !m_notOpen; }
  int32_t GetHandle() const { return m_handle; }
  HBCSESSION GetHostSession() const { return m_hostSession; }
  HBCCONTEXT GetCompileContext() const { return m_context; }
  int32_t GetStatus() const { return m_status; }
  char GetAndLetter() const { return m_andLetter; }
  bool UsedExtendedActions() const { return m_extended; }

  // Builds the records with the source, compiles, frees: 4 when not open,
  // 5 when the block has no chain, else the library's result.
  int32_t Compile(ICompileRecordSource& source, int32_t generate, int32_t firstCompile);
  int32_t CompileData(int32_t dbNumber, int32_t mode);
  void UpdateCompileInfo();

  // Passes the settings in their fixed order; the first refused one stops
  // with its error. 0 when all were taken, else the error reported.
  static int32_t ApplyCompilerOptions(int32_t handle, const CCompilerSettings* settings,
                                      bool secondProductMode);

  // The head nodes (valid while the session lives).
  const gc_chart_node& HeadStep() const { return m_headStep; }
  const gc_chart_node& HeadTransition() const { return m_headTransition; }

 private:
  bool FillOpenRecord(gc_open_record& record, std::string& linkList, bool checkRelease);
  void InitHeads();

  ICompileSessionEnv& m_env;
  int32_t m_handle = -1;
  bool m_extended = false;
  gc_chart_node m_headStep{};
  gc_chart_node m_headTransition{};
  gc_action_entry m_headActions[2]{};
  gc_statement m_headCondition[2]{};
  bool m_notOpen = true;
  int32_t m_status = 0;
  char m_andLetter = 'U';
  int32_t m_version = 34;
  HBCSESSION m_hostSession = nullptr;
  HBCCONTEXT m_context = nullptr;
  HAUTOBJ m_blockObject = nullptr;  // attached to the host session
};

// Statement-list helpers shared with the condition conversions.
namespace tk::online {
// The node kind of a model node type (0..8), 99 for any other.
int32_t NodeKindOf(int modelType);
// An event text of the extended action set: after a two-character prefix
// "x0"/"x1" (when longer), at least two characters starting with T or C.
bool IsExtendedActionEvent(const std::string& event);
// An '=' outside double quotes.
bool HasAssignment(const std::string& operand);
// ("CALL", call), ("PARAM", parameter)..., end record.
gc_statement* CallStatements(CCompileRecords& records, const std::string& call,
                             const std::vector<std::string>& parameters);
// The statement list of a permanent condition of exactly two elements
// (the coil kind "=", "S", "R" or "?", the operand "NO_OP" when empty).
gc_statement* TwoElementStatements(CCompileRecords& records, const std::string& coilKind,
                                   const std::string& operand);
// Coil kind as the record takes it: "=" or empty → "=", "S", "R", else "?".
std::string NormaliseCoilKind(const std::string& kind);
}  // namespace tk::online
