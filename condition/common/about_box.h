// The condition controls' about box as dialog data: the texts of its items
// from the product's registry entries, and how its buttons end it. The
// dialog window itself needs the window layer, which a control module does
// not link; DoModal fails loudly until a module-side dialog exists.
#pragma once

#include <map>
#include <string>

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
  // Shows the dialog modally over the active window.
  int DoModal();

  // Prepares a registry text as the style says.
  static std::string PrepareText(const std::string& text, Ampersands ampersands);

 private:
  Style style_;
  std::map<int, std::string> texts_;
  bool revisionShown_ = false;
};

}  // namespace pel
