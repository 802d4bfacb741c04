// The three dialogs that name the instance data block of the open function
// block: before it is generated (CIDBGen), before the status display starts
// (CStatusStartDlg) and before a download (CDownLoad, which also offers
// the instance data block's download, the sequencer's reset and the
// sequencer's FC). Each shows the block as "FB<n>" and the data block as
// "DB<n>" and lets the user browse the project for a data block; the
// caller checks the name and shows the dialog again until it is valid.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/ui/dialog.h"
#include "views/dialogs/tq_dialog_base.h"

// What the dialogs ask of the block's link to the project.
class IInstanceDBLink {
 public:
  virtual ~IInstanceDBLink() = default;
  virtual WORD GetFBNumber() = 0;
  // 0 while none is chosen.
  virtual WORD GetDBNumber() = 0;
  // The host's browser for a data block (`newName`: a name for a new one);
  // true when one was chosen: the DB number is then its number.
  virtual bool Browse(bool newName) = 0;
};

class CInstanceDBDialog : public CTqDialogBase {
 public:
  static constexpr int kFB = 1001, kDB = 1002, kBrowse = 1016;
  static constexpr int kNameChars = 7;

  // The data block's text as the user left it.
  const std::string& GetDBText() const { return m_dbText; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  CInstanceDBDialog(UINT templateId, IInstanceDBLink& link, const std::string& dbText, bool newName);
  // The browse button was pressed and a data block chosen.
  virtual void OnBrowsed() {}

  IInstanceDBLink& m_link;
  std::string m_fbText;
  std::string m_dbText;

 private:
  bool m_newName;
};

class CIDBGen : public CInstanceDBDialog {
 public:
  static constexpr UINT kTemplate = 144;
  // titleId: a string id for the caption; 0 keeps the template's.
  CIDBGen(IInstanceDBLink& link, const std::string& dbText, UINT titleId);
  BOOL OnInitDialog() override;

 private:
  UINT m_titleId;
};

class CStatusStartDlg : public CInstanceDBDialog {
 public:
  static constexpr UINT kTemplate = 141;
  CStatusStartDlg(IInstanceDBLink& link, const std::string& dbText);
};

class CDownLoad : public CInstanceDBDialog {
 public:
  static constexpr UINT kTemplate = 132;
  static constexpr int kDownloadDB = 1000, kReset = 1262, kFunction = 1003, kFunctionText = 1305;
  static constexpr int kFunctionLabel = 1306, kFunctionNote = 1307;

  // downloadDB: the instance data block's check; offerFunction: the FC
  // check is offered (set as `functionChecked`); resetAvailable: the
  // reset is offered, first checked as the instance data block.
  CDownLoad(IInstanceDBLink& link, const std::string& dbText, bool downloadDB, bool offerFunction,
            bool functionChecked, int functionNumber, bool resetAvailable);

  bool DownloadDB() const { return m_downloadDB != 0; }
  bool ResetSequencer() const { return m_reset != 0; }
  bool DownloadFunction() const { return m_function != 0; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void EnableDBControls(bool on);

  int m_downloadDB;
  int m_reset;
  int m_function;
  std::string m_functionText;
  bool m_offerFunction;
  bool m_resetAvailable;
};

// The object browser that stands in for the host's: the objects of one
// folder by name, one of them chosen.
class CObjectChoiceDlg : public CDialog {
 public:
  static constexpr int kList = 1020;
  CObjectChoiceDlg(const std::string& caption, std::vector<std::string> names);
  // The chosen entry after IDOK, -1 for none.
  int GetChoice() const { return m_choice; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  int m_choice = -1;
  bool m_empty;
};
