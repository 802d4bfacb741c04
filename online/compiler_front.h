// The editor's door into the compiler library: one instance per document,
// its step and transition symbol tables and the checks of operands and
// action parts. Every library call is made under the lock handed to the
// front (the model lock), which the background check shares.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "compiler/tkcomp.h"
#include "platform/base/types.h"

// Told when the front has defined or removed a step or transition, so that
// the block interface follows. Trial definitions clear the enable flag.
class CIfcObjectUpdate {
 public:
  virtual ~CIfcObjectUpdate() = default;
  virtual BOOL OnStepDefined(const std::string& name) = 0;
  virtual BOOL OnStepRemoved(const std::string& name) = 0;
  virtual BOOL OnTransitionDefined(const std::string& name) = 0;
  virtual BOOL OnTransitionRemoved(const std::string& name) = 0;

  bool IsEnabled() const { return m_enabled; }
  void SetEnabled(bool enabled) { m_enabled = enabled; }

 private:
  bool m_enabled = true;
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

class CCompiler {
 public:
  // A front without a library instance: every question gets its "nothing"
  // answer, so that a block still opens and shows.
  explicit CCompiler(std::recursive_mutex& lock);
  // Opens a library instance with the record. A failure is reported (the
  // library's reason, then 4) and leaves the front without instance.
  CCompiler(std::recursive_mutex& lock, const gc_open_record& record);
  virtual ~CCompiler();
  CCompiler(const CCompiler&) = delete;
  CCompiler& operator=(const CCompiler&) = delete;

  bool HasSession() const { return m_handle > 0; }
  // The instance handle, 0 without instance.
  int32_t GetHandle() const { return m_handle > 0 ? m_handle : 0; }
  // Result and reason of the open; both 0 after a successful open.
  int32_t GetOpenResult() const { return m_openResult; }
  int32_t GetOpenReason() const { return m_openReason; }

  void SetInterfaceUpdater(CIfcObjectUpdate* updater) { m_updater = updater; }
  CIfcObjectUpdate* GetInterfaceUpdater() const { return m_updater; }

  // Symbol tables. Define: 0 defined, 201 number used, 202 name used, 205
  // number outside 1..999, 206 name not valid or reserved, 101/102 table
  // full, 4/49 no instance in the library. Undefine: 0 removed, 205 not
  // defined. The name passed to Undefine is for the interface updater only.
  virtual int32_t DefineStep(int32_t number, const std::string& name);
  virtual int32_t UndefineStep(int32_t number, const std::string& name);
  virtual int32_t DefineTransition(int32_t number, const std::string& name);
  virtual int32_t UndefineTransition(int32_t number, const std::string& name);
  // Rank of a defined number; 0 when undefined.
  int32_t GetStepIndex(int32_t number);
  int32_t GetTransitionIndex(int32_t number);

  // Checks of action and condition parts. The library's code is passed on
  // unchanged (49 while its operand and action languages are not built);
  // the texts are filled only for code 0.
  int32_t CheckActOperator(const std::string& op, std::string& normalised, int32_t& kind);
  COperandCheck CheckActOperand2(const std::string& operand);
  COperandCheck CheckCondOperand(const std::string& operand);
  COperandCheck CheckCoil(const std::string& operand);

 private:
  template <typename F>
  auto Locked(F f) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return f();
  }
  using OperandFn = int32_t (*)(int32_t, const char*, char*, char*);
  COperandCheck CheckOperand(OperandFn fn, const std::string& operand);

  std::recursive_mutex& m_lock;
  int32_t m_handle = -1;
  int32_t m_openResult = 0;
  int32_t m_openReason = 0;
  CIfcObjectUpdate* m_updater = nullptr;
};
