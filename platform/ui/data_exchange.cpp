/*
 * Moves values between a dialog's controls and variables, in the direction m_bSaveAndValidate
 * gives, and checks them on the way in. A DDX_ function records its control through PrepareCtrl,
 * makes sure the control exists and then reads or writes it through CDialogItems. A DDV_ function
 * names no control, so it must directly follow the DDX_ call whose value it checks. Failures go
 * through Fail, which reports, focuses and throws, and RunDataExchange turns that exception into
 * FALSE. Nothing is rolled back: variables stored before the failure keep their new values.
 */
#include "platform/ui/data_exchange.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "platform/base/codepage.h"

namespace {

std::mutex g_reporterLock;
// Built on first use, so a reporter can be set while other static objects are still being
// constructed. Callers hold g_reporterLock.
DdxReporter& reporter() {
  static DdxReporter& r = *new DdxReporter;  // never destroyed
  return r;
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

template <typename T>
bool parseInteger(const std::string& text, T& out) {
  // from_chars skips no blanks, so " 12 " has to be trimmed to "12" first.
  const std::string t = trim(text);
  if (t.empty()) return false;
  const char* first = t.data();
  // from_chars takes a minus for signed types but no plus, so a plus is stepped over. A lone "+"
  // leaves an empty range, which fails below.
  if (*first == '+') ++first;
  auto [p, ec] = std::from_chars(first, t.data() + t.size(), out);
  // The number must use up the whole text: "12a" stops at the "a" and is refused. A value too
  // large for T gives an error code as well.
  return ec == std::errc() && p == t.data() + t.size();
}

template <typename T>
void exchangeInteger(CDataExchange* dx, int id, T& value, DdxProblem problem) {
  dx->PrepareCtrl(id);
  if (!dx->m_pDlgItems->HasDlgItem(id)) dx->Fail({DdxProblem::missingControl, std::to_string(id), {}});
  if (dx->m_bSaveAndValidate) {
    // Parsed into a local, so `value` stays as it was when Fail throws.
    T v{};
    if (!parseInteger(dx->m_pDlgItems->GetDlgItemText(id), v)) dx->Fail({problem, {}, {}});
    value = v;
  } else {
    dx->m_pDlgItems->SetDlgItemText(id, std::to_string(value));
  }
}

std::string formatDouble(double v) {
  // Fifteen significant digits show 0.1 as "0.1" and not with the binary remainder that more
  // digits would reveal.
  std::ostringstream os;
  os.precision(15);
  os << v;
  return os.str();
}

}  // namespace

void SetDdxReporter(DdxReporter r) {
  std::lock_guard<std::mutex> g(g_reporterLock);
  reporter() = std::move(r);
}

DdxReporter GetDdxReporter() {
  std::lock_guard<std::mutex> g(g_reporterLock);
  return reporter();
}

std::string DdxMessage(const DdxReport& r) {
  switch (r.problem) {
    case DdxProblem::integer: return "Please enter an integer.";
    case DdxProblem::unsignedInteger: return "Please enter a positive integer.";
    case DdxProblem::number: return "Please enter a number.";
    case DdxProblem::range: return "Please enter a value between " + r.min + " and " + r.max + ".";
    case DdxProblem::maxChars: return "Please enter no more than " + r.min + " characters.";
    // The report has no field for an id, so the DDX_ functions pass the control's number in `min`.
    case DdxProblem::missingControl: return "The dialog has no control " + r.min + ".";
  }
  return {};
}

void CDataExchange::Fail(const DdxReport& report) {
  DdxReporter r;
  {
    // Copied under the lock but called outside it: a reporter that itself calls SetDdxReporter or
    // GetDdxReporter would otherwise block on this mutex.
    std::lock_guard<std::mutex> g(g_reporterLock);
    r = reporter();
  }
  if (r) r(report);
  // 0 means no control was prepared. The control is looked up again because a missing one is
  // itself a reason to come here.
  if (m_idLastControl != 0 && m_pDlgItems->HasDlgItem(m_idLastControl)) m_pDlgItems->FocusDlgItem(m_idLastControl);
  throw CUserException();
}

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
  dx->PrepareCtrl(id);
  if (!dx->m_pDlgItems->HasDlgItem(id)) dx->Fail({DdxProblem::missingControl, std::to_string(id), {}});
  if (dx->m_bSaveAndValidate) value = dx->m_pDlgItems->GetDlgItemText(id);
  else dx->m_pDlgItems->SetDlgItemText(id, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) { exchangeInteger(dx, id, value, DdxProblem::integer); }
void DDX_Text(CDataExchange* dx, int id, long& value) { exchangeInteger(dx, id, value, DdxProblem::integer); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
  // For an unsigned type from_chars accepts no minus, so "-1" is reported while "0" passes.
  exchangeInteger(dx, id, value, DdxProblem::unsignedInteger);
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
  dx->PrepareCtrl(id);
  if (!dx->m_pDlgItems->HasDlgItem(id)) dx->Fail({DdxProblem::missingControl, std::to_string(id), {}});
  if (!dx->m_bSaveAndValidate) {
    dx->m_pDlgItems->SetDlgItemText(id, formatDouble(value));
    return;
  }
  const std::string t = trim(dx->m_pDlgItems->GetDlgItemText(id));
  double v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars also reads "inf" and "nan", hence the test for a finite value. It knows the point
  // alone as decimal sign, so "1,5" stops at the comma and is refused.
  if (t.empty() || ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v))
    dx->Fail({DdxProblem::number, {}, {}});
  value = v;
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  dx->PrepareCtrl(id);
  if (!dx->m_pDlgItems->HasDlgItem(id)) dx->Fail({DdxProblem::missingControl, std::to_string(id), {}});
  if (dx->m_bSaveAndValidate) value = static_cast<int>(dx->m_pDlgItems->IsDlgButtonChecked(id));
  else dx->m_pDlgItems->CheckDlgButton(id, value < 0 || value > 2 ? BST_UNCHECKED : static_cast<UINT>(value));
}

void DDX_Radio(CDataExchange* dx, int firstId, int& value, int count) {
  dx->PrepareCtrl(firstId);
  // The ids must be consecutive. With firstId 100 and count 3, buttons 100 to 102 are checked for
  // presence before anything is read or written; if 102 is the checked one, value becomes 2.
  for (int i = 0; i < count; ++i)
    if (!dx->m_pDlgItems->HasDlgItem(firstId + i))
      dx->Fail({DdxProblem::missingControl, std::to_string(firstId + i), {}});
  if (dx->m_bSaveAndValidate) {
    value = -1;
    for (int i = 0; i < count; ++i)
      if (dx->m_pDlgItems->IsDlgButtonChecked(firstId + i) == BST_CHECKED) {
        value = i;
        break;
      }
  } else {
    for (int i = 0; i < count; ++i)
      dx->m_pDlgItems->CheckDlgButton(firstId + i, i == value ? BST_CHECKED : BST_UNCHECKED);
  }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  dx->PrepareCtrl(id);
  if (!dx->m_pDlgItems->HasDlgItem(id)) dx->Fail({DdxProblem::missingControl, std::to_string(id), {}});
  if (dx->m_bSaveAndValidate) index = dx->m_pDlgItems->GetComboSel(id);
  else dx->m_pDlgItems->SetComboSel(id, index);
}

void DDX_CBString(CDataExchange* dx, int id, std::string& value) { DDX_Text(dx, id, value); }

void DDX_LBIndex(CDataExchange* dx, int id, int& index) { DDX_CBIndex(dx, id, index); }

void DDX_LBString(CDataExchange* dx, int id, std::string& value) { DDX_Text(dx, id, value); }

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  dx->PrepareCtrl(id);
  if (!dx->m_pDlgItems->HasDlgItem(id)) dx->Fail({DdxProblem::missingControl, std::to_string(id), {}});
  // Controls are made as CWnd objects of their own; DDX_Control only checks the binding.
  if (dx->m_pDlgItems->GetDlgItemWnd(id) != &control && dx->m_pDlgItems->GetDlgItemWnd(id) != nullptr)
    dx->Fail({DdxProblem::missingControl, std::to_string(id), {}});
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max) {
  // Both limits are allowed values. Nothing is checked while filling the controls, so a variable
  // outside the range can still be shown.
  if (dx->m_bSaveAndValidate && (value < min || value > max))
    dx->Fail({DdxProblem::range, std::to_string(min), std::to_string(max)});
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT min, UINT max) {
  if (dx->m_bSaveAndValidate && (value < min || value > max))
    dx->Fail({DdxProblem::range, std::to_string(min), std::to_string(max)});
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double min, double max) {
  if (dx->m_bSaveAndValidate && (value < min || value > max))
    dx->Fail({DdxProblem::range, formatDouble(min), formatDouble(max)});
}

void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars) {
  // A negative limit counts as 0; cast directly to size_t it would become a huge one.
  if (dx->m_bSaveAndValidate && tk::Cp1252Length(value) > static_cast<std::size_t>(std::max(0, maxChars)))
    dx->Fail({DdxProblem::maxChars, std::to_string(maxChars), {}});
}

BOOL RunDataExchange(CDialogItems* items, BOOL saveAndValidate, const std::function<void(CDataExchange*)>& exchange) {
  CDataExchange dx(items, saveAndValidate);
  // Other exceptions than CUserException pass through to the caller.
  try {
    exchange(&dx);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}
