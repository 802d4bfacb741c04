// The editor's door into the compiler library: one instance per document,
// its step and transition symbol tables and the checks of operands and
// action parts. Every library call is made under the lock handed to the
// front (the model lock), which the background check shares.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compiler/tkcomp.h"
#include "front/compile_session.h"
#include "platform/base/types.h"

// Told when the front has defined or removed a step or transition, so that
// the block interface follows. Trial definitions clear the enable flag; the
// background check keeps its thread out for its run.
class CIfcObjectUpdate {
 public:
  virtual ~CIfcObjectUpdate() = default;
  virtual BOOL OnStepDefined(const std::string& name) = 0;
  virtual BOOL OnStepRemoved(const std::string& name) = 0;
  virtual BOOL OnTransitionDefined(const std::string& name) = 0;
  virtual BOOL OnTransitionRemoved(const std::string& name) = 0;

  bool IsEnabled() const { return m_enabled; }
  void SetEnabled(bool enabled) { m_enabled = enabled; }

  // Definitions made on a suppressed thread never reach the interface. A
  // thread suppressed twice stays so until allowed twice.
  void SuppressThread(std::thread::id thread);
  void AllowThread(std::thread::id thread);
  bool IsThreadSuppressed(std::thread::id thread) const;

 private:
  bool m_enabled = true;
  mutable std::mutex m_threadsLock;
  std::vector<std::thread::id> m_suppressed;
};

// Keeps the calling thread out of the updater for its lifetime.
class CIfcThreadSuppress {
 public:
  explicit CIfcThreadSuppress(CIfcObjectUpdate* updater);
  ~CIfcThreadSuppress();
  CIfcThreadSuppress(const CIfcThreadSuppress&) = delete;
  CIfcThreadSuppress& operator=(const CIfcThreadSuppress&) = delete;

 private:
  CIfcObjectUpdate* m_updater;
};

// Clears the updater's enable flag for its lifetime and restores it.
class CIfcUpdateSuspend {
 public:
  explicit CIfcUpdateSuspend(CIfcObjectUpdate* updater);
  ~CIfcUpdateSuspend();
  CIfcUpdateSuspend(const CIfcUpdateSuspend&) = delete;
  CIfcUpdateSuspend& operator=(const CIfcUpdateSuspend&) = delete;

 private:
  CIfcObjectUpdate* m_updater;
  bool m_saved;
};

// Result of an operand check: texts in UTF-8.
struct COperandCheck {
  int32_t code = 0;
  std::string text;         // normalised form
  std::string alternative;  // the other form (symbolic beside absolute), or the comment
};

// Result of the check of a comparator box: the result, one code per part
// (operand 1, operand 2, comparator) and the checked texts.
struct CComparatorCheck {
  int32_t code = 0;
  std::string opd1, opd1Alternative;
  std::string opd2, opd2Alternative;
  std::string plain;  // the comparator without type ("==")
  std::string typed;  // the comparator with its comparison type ("==I")
  int32_t opd1Code = 0, opd2Code = 0, comparatorCode = 0;
};

// Description of an operand for the operand table and the online display.
struct COperandDesc {
  char area = '-';  // area letter, '-' when not recognised
  int32_t first = 0;
  int32_t second = 0;
  int32_t third = 0;
  int32_t word = 0;  // in: address kind; out as the library leaves it
  int32_t outWord = 0;
};

// Signal-list description of an operand.
struct CSignalDesc {
  std::string absolute;
  std::string dataType;
  std::string symbolic;
  std::string comment;  // not filled for kind 1
  uint8_t flag = 0;
};

// Cross-reference description of an operand.
struct CXrefDesc {
  int32_t area = 0;
  int32_t width = 0;
  int32_t byteAddress = 0;
  int32_t bit = 0;
  int32_t blockNumber = 0;
  std::string text;
};

// Result of the check of one action line: one code per part and the
// normalised texts.
struct CActLineCheck {
  int32_t code = 0;
  std::string op;
  int32_t operandCount = 0;
  std::string opd1Absolute, opd1Symbolic;
  std::string opd2Absolute, opd2Symbolic;
  int32_t opCode = 0, opd1Code = 0, opd2Code = 0;
};

// The records of a gc_parse_call request come from calloc (the library may
// append records of its own); the whole chain is freed with free().
struct CallLineFree {
  void operator()(gc_call_line* line) const;
};
using CallLineList = std::unique_ptr<gc_call_line, CallLineFree>;

// The callee and the instance as written: split at the first "," of the
// first 64 characters outside double quotes, as the library splits.
void SplitCall(const std::string& call, std::string& callee, std::string& instance);

// Parses a block call for the front (the model's call parser): the callee
// and the instance text it found and the checked forms of the callee.
class CCallParseService {
 public:
  virtual ~CCallParseService() = default;
  struct Result {
    int32_t code = 0;
    std::string callee;    // callee as written, e.g. "FB5"
    std::string instance;  // instance name as written, e.g. "DB7"
    std::string absolute;
    std::string symbolic;
  };
  virtual Result ParseCall(const std::string& call) = 0;
};

// What a call check may ask of the document: questions and notices to the
// user. A host-driven document answers yes without asking and shows nothing.
class CCallCheckHost {
 public:
  virtual ~CCallCheckHost() = default;
  virtual bool IsHostDriven() = 0;
  // Yes/no question with a text of the language resources formatted with
  // the arguments; true for yes.
  virtual bool AskYesNo(int stringId, const std::vector<std::string>& args) = 0;
  virtual void ShowMessage(int stringId, const std::vector<std::string>& args) = 0;
};

// One message record as the front copies it from the library: the error
// flag (1 for a copy of the library's error list, so that an error stays an
// error whatever group the host's message tables give it), the five
// integers of the library's record and an extra text.
struct CCompileMessageCopy {
  int32_t reserved = 0;
  gc_message message{};
  std::string text;
};

class CCompiler {
 public:
  // A front without a library instance: every question gets its "nothing"
  // answer, so that a block still opens and shows.
  explicit CCompiler(std::recursive_mutex& lock);
  // Opens a library instance with the record. A failure is reported (the
  // library's reason, then 4) and leaves the front without instance.
  CCompiler(std::recursive_mutex& lock, const gc_open_record& record);
  // Opens a compile session for the document's environment with the
  // chart-source version (24 or 34). A failed open leaves the front without
  // session and instance.
  CCompiler(std::recursive_mutex& lock, ICompileSessionEnv& env, int32_t chartSourceVersion);
  virtual ~CCompiler();
  CCompiler(const CCompiler&) = delete;
  CCompiler& operator=(const CCompiler&) = delete;

  bool HasSession() const { return m_handle > 0; }
  // The instance handle, 0 without instance.
  int32_t GetHandle() const { return m_handle > 0 ? m_handle : 0; }
  // Result and reason of the open; both 0 after a successful open.
  int32_t GetOpenResult() const { return m_openResult; }
  int32_t GetOpenReason() const { return m_openReason; }

  // The library's reaction to changes of the block interface, switched off
  // while the editor changes the interface itself (nothing without instance).
  void SetInterfaceSink(bool on);
  // The interface editor finished an update (the item it names, 0 for
  // any): the library reads the interface's variables again. Its answer
  // (0 when nothing is to be reported).
  int32_t InterfaceUpdateDone(int32_t item);
  // The library creates the standard parameter it asked for while the
  // interface editor inserted items (the item code it posted: an input
  // row, or with the sign bit an output row); nothing without a session.
  void CreateInterfaceItem(int32_t item);
  // The block interface as declaration text and the mode switches' initial
  // word; empty and 0 without a session.
  BOOL GetInterfaceText(std::string& text, DWORD& number);

  void SetInterfaceUpdater(CIfcObjectUpdate* updater) { m_updater = updater; }
  CIfcObjectUpdate* GetInterfaceUpdater() const { return m_updater; }

  // Symbol tables (message_numbers.h). Define: 0 defined, kMsgNumberUsed,
  // kMsgNameUsed, kMsgNumberInvalid (outside 1..999), kMsgNameInvalid (not
  // valid or reserved), 101/102 table full, 4/49 no instance in the library.
  // Undefine: 0 removed, kMsgNumberInvalid not defined. The name passed to
  // Undefine is for the interface updater only.
  virtual int32_t DefineStep(int32_t number, const std::string& name);
  virtual int32_t UndefineStep(int32_t number, const std::string& name);
  virtual int32_t DefineTransition(int32_t number, const std::string& name);
  virtual int32_t UndefineTransition(int32_t number, const std::string& name);
  // Rank of a defined number; 0 when undefined.
  int32_t GetStepIndex(int32_t number);
  int32_t GetTransitionIndex(int32_t number);

  // The library's symbol table handle (the program session); null without
  // instance. Under the lock like every library call: the background
  // check's thread calls the library at the same time.
  HBCSESSION GetSymtabHandle();

  // Checks of action and condition parts. The library's code is passed on
  // unchanged (49 while its action language is not built);
  // the texts are filled only for code 0.
  int32_t CheckActOperator(const std::string& op, std::string& normalised, int32_t& kind);
  COperandCheck CheckActOperand2(const std::string& operand);
  COperandCheck CheckCondOperand(const std::string& operand);
  COperandCheck CheckCoil(const std::string& operand);
  // A whole comparator box; every output is cleared first.
  CComparatorCheck CheckComparator(const std::string& opd1, const std::string& opd2,
                                   const std::string& comparator);
  // Whole action line; every output is cleared first.
  CActLineCheck CheckActLine(const std::string& op, const std::string& opd1, const std::string& opd2);

  // The parts of an action line (destination, operands) in order. Empty
  // without instance; the library's code is returned.
  int32_t SplitActLine(const std::string& line, std::vector<std::string>& parts);
  // The offsets of the transition records (first) and the step records
  // (second) in the instance data block that the library holds; -1 each
  // when unknown, and without instance. Setting them needs an instance.
  void GetStartAddresses(int32_t& first, int32_t& second);
  void SetStartAddresses(int32_t first, int32_t second);
  // 4 without instance; the area is '-' unless the code is 0.
  int32_t GetActOperandDesc(const std::string& operand, COperandDesc& desc);
  // kind 1 leaves the comment out. kMsgNoOperandDesc without instance.
  virtual int32_t GetSignalListDesc(const std::string& operand, int kind, CSignalDesc& desc);
  // kMsgNoOperandDesc without instance; all fields zero or empty unless the
  // code is 0.
  int32_t GetXrefDesc(const std::string& operand, CXrefDesc& desc);
  // The condition description of the last compile for a transition ('T')
  // or a step's interlock ('L') by its diagnostic number: the bytes (valid
  // until the next compile) and their count; null without one.
  const uint8_t* GetCondDesc(char kind, int32_t index, int32_t& count);

  // Checks a block call with the call parser (without one, through the
  // library's gc_parse_call) and offers to create the instance data block
  // that does not fit (kMsgInstanceDb...). askingThread: the thread the
  // check runs on. Only the thread that made the front (the user's thread)
  // asks; a check running anywhere else, such as the background check,
  // never opens a question. A host-driven document takes the yes without
  // asking only for a data block that does not exist yet: one that exists
  // is never replaced without the user's answer. A failed generation is
  // shown, or reported through CTqError for a host-driven document.
  // A called block missing from the project (106, 111, 112, 113) is copied
  // from its standard library only on the user's yes to the question
  // kStrCopyCalledBlock (the block's name), and the call is checked again;
  // a failed copy is shown (kStrCopyCalledBlockFailed: the block's name and
  // the library's code) and its code returned. A host-driven document, or
  // a check on another thread, copies nothing and keeps the code.
  static constexpr int kStrCopyCalledBlock = 50451;
  static constexpr int kStrCopyCalledBlockFailed = 50452;
  int32_t CheckCall(const std::string& call, std::string& absolute, std::string& symbolic,
                    std::thread::id askingThread = std::this_thread::get_id());
  void SetCallParser(CCallParseService* parser) { m_parser = parser; }
  void SetCallCheckHost(CCallCheckHost* host) { m_host = host; }
  // Compiles an instance data block (4 without instance).
  virtual int32_t CompileData(int32_t fbNumber, int32_t dbNumber, int32_t systemBlock, int32_t full,
                              int32_t mode);
  // Copies a called block of kind (23 FB, 24 FC, 32 SFB, 33 SFC) and
  // number from its standard library into the project (4 without
  // instance; else the library's code, GC_LIB_... on a failure).
  virtual int32_t CopyCalledBlock(int32_t kind, int32_t number);

  // ---- compile session ----
  CCompileSession* GetSession() const { return m_session.get(); }
  // Checks the chart (no code): the compile's result, 0 without session.
  // The first check after the front was made passes the first-compile flag.
  int32_t Check(ICompileRecordSource& source);
  // Compiles and stores the block: the compile's result, 4 without session.
  int32_t Generate(ICompileRecordSource& source);
  // 0 from the start for a document opened from a source object.
  void SetFirstCompile(bool first) { m_firstCompile = first ? 1 : 0; }
  int32_t GetFirstCompile() const { return m_firstCompile; }
  // Copies the library's message lists; the count (0 without session).
  int32_t GetErrors();
  int32_t GetWarnings();
  const std::vector<CCompileMessageCopy>& GetErrorCopy() const { return m_errorCopy; }
  const std::vector<CCompileMessageCopy>& GetWarningCopy() const { return m_warningCopy; }
  // Refreshes the session's open record; a failure leaves the front
  // without instance.
  void UpdateCompileInfo();

 private:
  int32_t CopyMessages(int32_t (*get)(int32_t, const gc_message**), std::vector<CCompileMessageCopy>& copy,
                       int32_t errorFlag);
  template <typename F>
  auto Locked(F f) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return f();
  }
  using OperandFn = int32_t (*)(int32_t, const char*, char*, char*);
  CCallParseService::Result ParseCallInLibrary(const std::string& call);
  // Whether the project holds data block `number` (true when the front
  // cannot tell: nothing is replaced on a guess).
  bool DataBlockExists(int32_t number) const;
  COperandCheck CheckOperand(OperandFn fn, const std::string& operand);

  std::recursive_mutex& m_lock;
  int32_t m_handle = -1;
  int32_t m_openResult = 0;
  int32_t m_openReason = 0;
  HAUTOBJ m_container = nullptr;  // the block folder of the open record
  CIfcObjectUpdate* m_updater = nullptr;
  std::thread::id m_userThread = std::this_thread::get_id();
  CCallParseService* m_parser = nullptr;
  CCallCheckHost* m_host = nullptr;
  std::unique_ptr<CCompileSession> m_session;
  int32_t m_firstCompile = 1;
  std::vector<CCompileMessageCopy> m_errorCopy;
  std::vector<CCompileMessageCopy> m_warningCopy;
};

// The open record with the chart-source version of a block format.
inline gc_open_record WithVersion(gc_open_record record, int32_t version) {
  record.chart_source_version = version;
  return record;
}

// Front of a document of block format version 2 (chart source 24).
class CCompilerV2 : public CCompiler {
 public:
  explicit CCompilerV2(std::recursive_mutex& lock) : CCompiler(lock) {}
  CCompilerV2(std::recursive_mutex& lock, ICompileSessionEnv& env) : CCompiler(lock, env, 24) {}
  CCompilerV2(std::recursive_mutex& lock, gc_open_record record) : CCompiler(lock, WithVersion(record, 24)) {}
};

// Front of a document of block format version 3 (chart source 34); only
// this front is asked for call checks.
class CCompilerV3 : public CCompiler {
 public:
  explicit CCompilerV3(std::recursive_mutex& lock) : CCompiler(lock) {}
  CCompilerV3(std::recursive_mutex& lock, ICompileSessionEnv& env) : CCompiler(lock, env, 34) {}
  CCompilerV3(std::recursive_mutex& lock, gc_open_record record) : CCompiler(lock, WithVersion(record, 34)) {}
};
