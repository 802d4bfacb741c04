// The host's object browsers in the running editor: the project's blocks
// and sources in a dialog; a new object made as the host makes one (a
// block named and numbered "FB<n>", a source with an empty text).
#pragma once

#include <string>
#include <vector>

#include "app/doc/host_browser.h"

class CWnd;

class CProjectBrowser : public IHostBrowser {
 public:
  explicit CProjectBrowser(CWnd* parent) : m_parent(parent) {}

  int ObjectBrowser(const CBrowserRequest& request, CBrowserResult& result) override;
  int NewBrowser(const std::vector<int>& types, HAUTOBJ& object, int& openMode, std::string& path) override;
  int SaveAsBrowser(const std::vector<int>& types, HAUTOBJ& object, int& openMode,
                    std::string& path) override;

 private:
  // Names a new object or chooses one (`existing`: an object of that name
  // may be chosen after the user's yes); 0 when one was chosen.
  int Name(const std::vector<int>& types, HAUTOBJ& object, std::string& path, bool existing, UINT caption);

  CWnd* m_parent;
};

// The canonical name of a function block's text ("fb12" -> "FB12") and
// its number; empty and 0 when the text names none (1 to 65535).
std::string FunctionBlockName(const std::string& text, int& number);

// The editor's browsers become the block link's (DocApp) until removed.
void InstallHostBrowser(CWnd* parent);
void RemoveHostBrowser();
