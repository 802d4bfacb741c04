// The object browser of the host project: the objects the caller lists,
// each in one of its folders, one of them chosen; with new names allowed,
// a folder and a name typed for an object to make (or of one that exists).
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/ui/dialog.h"

struct CBrowserEntry {
  // What the list shows.
  std::string text;
  // The folder's index and the object's own name.
  int folder = 0;
  std::string name;
};

class CObjectBrowserDlg : public CDialog {
 public:
  static constexpr int kList = 1101, kFolder = 1102, kName = 1103, kFolderLabel = 1104, kNameLabel = 1105;

  // `namesNew`: the folder and name fields are shown; `entry` is the entry
  // chosen first (-1: none), `folder` the folder shown first.
  CObjectBrowserDlg(const std::string& caption, std::vector<std::string> folders,
                    std::vector<CBrowserEntry> entries, bool namesNew, int entry, int folder);

  // After IDOK: the chosen entry (-1: none), the folder and the name.
  int GetEntry() const { return m_entry; }
  int GetFolder() const { return m_folder; }
  const std::string& GetName() const { return m_name; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  std::vector<CBrowserEntry> m_entries;
  bool m_namesNew;
  int m_entry;
  int m_folder;
  std::string m_name;
};
