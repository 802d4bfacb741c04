/*
 * Wraps a session of the compiler's C library: the second constructor opens it, the destructor
 * closes it, and every library call in between goes through Locked. Names and operands are
 * converted to Windows-1252 on the way in, and result texts back to UTF-8. Without a session the
 * calls do nothing and return 0 or a default result, so a 0 alone does not prove that the library
 * was asked.
 */
#include "online/compiler_front.h"

#include <array>

#include "online/tq_error.h"
#include "platform/base/codepage.h"

namespace {

// Library texts are Windows-1252.
std::string ToLib(const std::string& utf8) { return tk::Utf8ToCp1252(utf8); }

// Stops at the first zero byte or at the buffer's end, so a text that fills the buffer needs no
// terminator.
std::string FromLib(const char* buf, size_t size) {
  size_t n = 0;
  while (n < size && buf[n] != '\0') ++n;
  return tk::Cp1252ToUtf8(std::string_view(buf, n));
}

// The library is not told this size, so it has to cover the longest text it returns.
constexpr size_t kTextSize = 256;

}  // namespace

// Nested suspensions work because each restores the state it found: the inner one puts back false,
// the outer one the original setting.
CIfcUpdateSuspend::CIfcUpdateSuspend(CIfcObjectUpdate* updater)
    : m_updater(updater), m_saved(updater ? updater->IsEnabled() : false) {
  if (m_updater) m_updater->SetEnabled(false);
}

CIfcUpdateSuspend::~CIfcUpdateSuspend() {
  if (m_updater) m_updater->SetEnabled(m_saved);
}

CCompiler::CCompiler(std::recursive_mutex& lock) : m_lock(lock) {}

CCompiler::CCompiler(std::recursive_mutex& lock, const gc_open_record& record) : m_lock(lock) {
  gc_open_result result{};
  // Preset so that a call that leaves the handle untouched counts as a failure.
  result.handle = -1;
  m_openResult = Locked([&] { return gc_com_open(&record, &result); });
  m_openReason = result.reason;
  if (m_openResult != 0 || result.reason != 0 || result.handle <= 0) {
    // A handle delivered together with an error is closed here, since m_handle is not set and the
    // destructor would skip it.
    if (result.handle > 0) Locked([&] { return gc_com_close(result.handle); });
    CTqError(m_openReason != 0 ? m_openReason : m_openResult, 0, 3);
    CTqError(4, 0, 3);
    return;
  }
  m_handle = result.handle;
}

CCompiler::~CCompiler() {
  if (m_handle <= 0) return;
  int32_t rc = Locked([&] { return gc_com_close(m_handle); });
  if (rc != 0) CTqError(49, 0, 3);
}

int32_t CCompiler::DefineStep(int32_t number, const std::string& name) {
  if (!HasSession()) return 0;
  int32_t rc = Locked([&] { return gc_sym_def_s(m_handle, number, ToLib(name).c_str()); });
  // The updater hears only of definitions the library accepted, and gets the name in UTF-8, not in
  // the library's code page.
  if (rc == 0 && m_updater && m_updater->IsEnabled()) m_updater->OnStepDefined(name);
  return rc;
}

// The library needs just the number; the name serves the updater.
int32_t CCompiler::UndefineStep(int32_t number, const std::string& name) {
  if (!HasSession()) return 0;
  int32_t rc = Locked([&] { return gc_sym_undef_s(m_handle, number); });
  if (rc == 0 && m_updater && m_updater->IsEnabled()) m_updater->OnStepRemoved(name);
  return rc;
}

int32_t CCompiler::DefineTransition(int32_t number, const std::string& name) {
  if (!HasSession()) return 0;
  int32_t rc = Locked([&] { return gc_sym_def_t(m_handle, number, ToLib(name).c_str()); });
  if (rc == 0 && m_updater && m_updater->IsEnabled()) m_updater->OnTransitionDefined(name);
  return rc;
}

int32_t CCompiler::UndefineTransition(int32_t number, const std::string& name) {
  if (!HasSession()) return 0;
  int32_t rc = Locked([&] { return gc_sym_undef_t(m_handle, number); });
  if (rc == 0 && m_updater && m_updater->IsEnabled()) m_updater->OnTransitionRemoved(name);
  return rc;
}

int32_t CCompiler::GetStepIndex(int32_t number) {
  if (!HasSession()) return 0;
  return Locked([&] { return gc_sym_get_sidx(m_handle, number); });
}

int32_t CCompiler::GetTransitionIndex(int32_t number) {
  if (!HasSession()) return 0;
  return Locked([&] { return gc_sym_get_tidx(m_handle, number); });
}

int32_t CCompiler::CheckActOperator(const std::string& op, std::string& normalised, int32_t& kind) {
  // Cleared first, so a failed check leaves an empty text and kind 0.
  normalised.clear();
  kind = 0;
  if (!HasSession()) return 0;
  std::array<char, kTextSize> text{};
  int32_t k = 0;
  int32_t rc = Locked([&] { return gc_act_operator(m_handle, ToLib(op).c_str(), &k, text.data()); });
  if (rc == 0) {
    normalised = FromLib(text.data(), text.size());
    kind = k;
  }
  return rc;
}

// Shared by the three operand checks, which differ only in the library function. The texts are
// filled in only for code 0.
COperandCheck CCompiler::CheckOperand(OperandFn fn, const std::string& operand) {
  COperandCheck out;
  if (!HasSession()) return out;
  std::array<char, kTextSize> text{}, alternative{};
  out.code = Locked([&] { return fn(m_handle, ToLib(operand).c_str(), text.data(), alternative.data()); });
  if (out.code == 0) {
    out.text = FromLib(text.data(), text.size());
    out.alternative = FromLib(alternative.data(), alternative.size());
  }
  return out;
}

COperandCheck CCompiler::CheckActOperand2(const std::string& operand) {
  return CheckOperand(&gc_act_operand2, operand);
}

COperandCheck CCompiler::CheckCondOperand(const std::string& operand) {
  return CheckOperand(&gc_cond_operand, operand);
}

COperandCheck CCompiler::CheckCoil(const std::string& operand) { return CheckOperand(&gc_cond_coil, operand); }
