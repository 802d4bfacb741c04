// Dialog data exchange: moving values between a dialog's controls and its
// member variables (DDX_) and checking them on the way in (DDV_). A failed
// conversion or check reports the problem, remembers the control and throws
// CUserException; UpdateData catches it, focuses that control and answers
// FALSE, so the member keeps its previous value.
//
// The exchange reads and writes controls through CDialogItems, which dialogs
// and property pages implement (and tests fake).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/ui/messages.h"

class CWnd;

class CDialogItems {
 public:
  virtual ~CDialogItems() = default;
  virtual bool HasDlgItem(int id) const = 0;
  virtual std::string GetDlgItemText(int id) const = 0;
  virtual void SetDlgItemText(int id, const std::string& text) = 0;
  virtual UINT IsDlgButtonChecked(int id) const = 0;  // BST_ values
  virtual void CheckDlgButton(int id, UINT check) = 0;
  virtual int GetComboSel(int id) const = 0;          // -1: none
  virtual void SetComboSel(int id, int index) = 0;
  virtual void FocusDlgItem(int id) = 0;
  // A CWnd of ours standing for the control (DDX_Control); null when none.
  virtual CWnd* GetDlgItemWnd(int id) { return nullptr; }
};

constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BST_INDETERMINATE = 2;

class CUserException : public std::runtime_error {
 public:
  CUserException() : std::runtime_error("user input rejected") {}
};

// Why an exchange failed; the report turns it into text for the user.
enum class DdxProblem { integer, unsignedInteger, number, range, maxChars, missingControl };
struct DdxReport {
  DdxProblem problem;
  std::string min;  // range bounds or the character limit, as text
  std::string max;
};
// Where failures are reported (a message box in the program, a list in tests).
using DdxReporter = std::function<void(const DdxReport&)>;
// The application installs a message box at start unless a reporter is set;
// without any, failures are not shown (they still fail).
void SetDdxReporter(DdxReporter reporter);
DdxReporter GetDdxReporter();
// The text of a failure as the message box shows it.
std::string DdxMessage(const DdxReport& report);

class CDataExchange {
 public:
  CDataExchange(CDialogItems* items, BOOL saveAndValidate) : m_pDlgItems(items), m_bSaveAndValidate(saveAndValidate) {}
  CDialogItems* m_pDlgItems;
  BOOL m_bSaveAndValidate;
  int m_idLastControl = 0;

  // Makes `id` the control a later failure points at.
  void PrepareCtrl(int id) { m_idLastControl = id; }
  // Reports, focuses the last control and throws CUserException.
  [[noreturn]] void Fail(const DdxReport& report);
};

void DDX_Text(CDataExchange* dx, int id, std::string& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// value = index of the checked button in the group firstId, firstId + 1, ...; -1 for none.
void DDX_Radio(CDataExchange* dx, int firstId, int& value, int count);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, std::string& value);
// List boxes: the selected index (-1: none) or the selected entry's text.
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBString(CDataExchange* dx, int id, std::string& value);
// Binds a control object to the control; once, on the first exchange.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT min, UINT max);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double min, double max);
// Counts characters of the Windows-1252 form of the UTF-8 text.
void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars);

// Runs `exchange` and answers FALSE (nothing thrown) when it failed.
BOOL RunDataExchange(CDialogItems* items, BOOL saveAndValidate, const std::function<void(CDataExchange*)>& exchange);
