// The help viewer: a COM server that shows a topic of the editor's compiled
// help file (the editor serves one of its own, help_window.h). The editor
// makes it on first use and keeps it until shutdown; a help request fails
// when the viewer is not there or refuses.
#pragma once

#include <string>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

// The viewer's interface: shows "<help file>::<topic>", or the topic of a
// help context of the help file, or the viewer's own page on how to use the
// help (in the language of the help file); a viewer without that page
// answers E_NOTIMPL.
struct IHelpViewer : IUnknown {
  TK_COM_INTERFACE(IHelpViewer, IUnknown, "{9DB5989E-58FC-4521-835E-E470F080250B}")
  virtual HRESULT ShowTopic(BSTR helpText) = 0;
  virtual HRESULT ShowContext(BSTR helpFile, DWORD context) = 0;
  virtual HRESULT ShowHelpOnHelp(BSTR /*helpFile*/) { return E_NOTIMPL; }
};

// The page of a help file that tells how to use the help.
inline constexpr const char* kHelpOnHelpTopic = "HelpOnHelp";

inline constexpr const char* kHelpViewerClsid = "{840F57AE-C2E9-4DBF-B099-BB759D8B4871}";

// Shows `topic` of `compiledHelpFile`; false when the viewer cannot be
// made or does not show it (nothing is reported to the user).
bool ShowHelpTopic(const std::string& compiledHelpFile, const std::string& topic);
// Shows the topic of help context `context`; false as ShowHelpTopic.
bool ShowHelpContext(const std::string& compiledHelpFile, DWORD context);
// Help on help: the viewer's page on how to use the help; false as
// ShowHelpTopic.
bool ShowHelpOnHelp(const std::string& compiledHelpFile);
// Shutdown: the help object is released (made again by a later request).
void ReleaseHelpViewer();
