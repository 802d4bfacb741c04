// The condition controls' about box: the texts of its items from the
// product's registry entries, and how its buttons end it. Its window is made
// by the container: a control module does not link the window layer, so
// DoModal asks the control's site for the dialog service
// (platform/ui/control_dialogs.h).
#pragma once

#include <map>
#include <string>

#include "platform/com/com.h"

namespace pel {

class CAboutBox {
 public:
  static constexpr int kDialogId = 121;
  static constexpr int kProductItem = 122;
  static constexpr int kVersionItem = 124;
  static constexpr int kCompanyItem = 126;
  static constexpr int kUserItem = 127;
  static constexpr int kRevisionItem = 128;
  static constexpr int kRevisionLabelItem = 129;

  // How registry texts are prepared for a static text: the earlier controls
  // drop every "&", the version-3 control doubles it (a static text shows
  // "&&" as one "&").
  enum class Ampersands { removed, doubled };
  struct Style {
    std::string product;
    Ampersands ampersands;
  };
  static Style Version3();
  static Style Earlier();

  explicit CAboutBox(Style style);

  // The dialog's initialisation: default texts, then the registry values
  // (HKEY_LOCAL_MACHINE, read access; REG_SZ or REG_EXPAND_SZ of at most
  // 255 bytes; a missing or unfit value keeps the default).
  void Initialize();
  std::string ItemText(int id) const;
  bool IsItemVisible(int id) const;
  // A command id: OK (1) and Cancel (2) end the dialog with that id (the
  // answer); any other id leaves it open (0).
  static int OnCommand(int id);
  // Shows dialog kDialogId modally over the active window through the
  // dialog service of `site` (the control's client site): S_OK once it has
  // closed, whatever it ended with. A site that offers no dialog service
  // (or no site) answers E_NOINTERFACE, any other failure its result; then
  // `error` tells what went wrong.
  HRESULT DoModal(IUnknown* site, std::string& error);

  // Prepares a registry text as the style says.
  static std::string PrepareText(const std::string& text, Ampersands ampersands);

 private:
  Style style_;
  std::map<int, std::string> texts_;
  bool revisionShown_ = false;
};

}  // namespace pel
