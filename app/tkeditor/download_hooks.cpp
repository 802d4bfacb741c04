/*
 * Connects the document layer's callbacks in DocApp to modal dialogs, so that layer can ask for a
 * data block or download options without knowing the window classes. Installing fills the slots
 * and stores one parent window that the dialogs share; removing empties both. The callbacks that
 * take a block link wrap it for their dialog, and they write choices back only after OK.
 */
#include "app/tkeditor/download_hooks.h"

#include <string>
#include <vector>

#include "app/doc/block_link.h"
#include "app/doc/doc_app.h"
#include "app/doc/download.h"
#include "app/doc/tq_doc.h"
#include "app/tkeditor/editor_app.h"
#include "host/objbase/aut.h"
#include "host/objbase/objbase.h"
#include "platform/resources/language_resources.h"
#include "views/dialogs/idb_dialogs.h"

namespace {

constexpr UINT kBrowserCaption = 50140;

// Read when a dialog opens, not captured at installation, so the window has to stay valid until
// RemoveInstanceDBDialogs clears it.
CWnd* g_parent = nullptr;

// The dialogs' view of the document's block link.
class CLinkForDialog : public IInstanceDBLink {
 public:
  CLinkForDialog(CBlockLink& link, bool offline) : m_link(link), m_offline(offline) {}
  WORD GetFBNumber() override { return m_link.GetNumber(); }
  WORD GetDBNumber() override { return m_link.GetDBNumber(); }
  bool Browse(bool newName) override {
    const BOOL offline = m_offline ? TRUE : FALSE;
    // The dialog learns only whether the browse produced an object, not which one.
    return (newName ? m_link.BrowseNewInstanceDB(offline) : m_link.BrowseInstanceDB(offline)) != nullptr;
  }

 private:
  CBlockLink& m_link;
  bool m_offline;
};

// The objects of a type in the folder, by name.
HAUTOBJ BrowseObject(int type, HAUTOBJ container, bool) {
  if (!container) return nullptr;
  HAUTARRAY array = AUTObjectArrayCreate();
  if (!array) return nullptr;
  std::vector<HAUTOBJ> objects;
  std::vector<std::string> names;
  // A failed query leaves both lists empty, and the dialog still opens, without entries.
  if (AUTGetObjectArray(type, container, nullptr, 0, array) == AUT_OK) {
    const int n = AUTObjectArraySize(array);
    for (int i = 0; i < n; ++i) {
      HAUTOBJ object = AUTObjectArrayGetAt(array, i);
      // Both vectors grow in step, so an index chosen among the names also finds its object.
      objects.push_back(object);
      names.push_back(tk::objbase::Name(object));
    }
  }
  // The handles are already copied out, so neither return below has to free the array.
  AUTObjectArrayDelete(array);
  CObjectChoiceDlg dialog(
      tk::resources::AppResources().LoadString(kBrowserCaption).value_or("Datenbaustein wählen"), names);
  if (dialog.DoModal(g_parent) != IDOK) return nullptr;
  const int choice = dialog.GetChoice();
  // With three objects, choices 0 to 2 return a handle, while -1 or 3 gives null.
  return choice >= 0 && choice < static_cast<int>(objects.size()) ? objects[static_cast<size_t>(choice)]
                                                                  : nullptr;
}

}  // namespace

void InstallInstanceDBDialogs(CWnd* parent) {
  g_parent = parent;
  CDocAppState& app = DocApp();
  app.askInstanceDB = [](CBlockLink& link, std::string& dbText) {
    // False lets this dialog browse with offline off; the other two callbacks pass true.
    CLinkForDialog view(link, false);
    CStatusStartDlg dialog(view, dbText);
    if (dialog.DoModal(g_parent) != IDOK) return false;
    dbText = dialog.GetDBText();
    return true;
  };
  app.askNewInstanceDB = [](CBlockLink& link, UINT titleId, std::string& dbText) {
    CLinkForDialog view(link, true);
    CIDBGen dialog(view, dbText, titleId);
    if (dialog.DoModal(g_parent) != IDOK) return false;
    dbText = dialog.GetDBText();
    return true;
  };
  app.askDownload = [](CBlockLink& link, CDownloadChoice& choice) {
    CLinkForDialog view(link, true);
    CDownLoad dialog(view, choice.dbText, choice.downloadDB != FALSE, choice.offerFC != FALSE,
                     choice.downloadFC != FALSE, choice.fcNumber, choice.resetAvailable != FALSE);
    // Cancel returns before the write-back below, so a false result comes without new choices from
    // here.
    if (dialog.DoModal(g_parent) != IDOK) return false;
    choice.dbText = dialog.GetDBText();
    choice.downloadDB = dialog.DownloadDB() ? TRUE : FALSE;
    choice.resetSequencer = dialog.ResetSequencer() ? TRUE : FALSE;
    choice.downloadFC = dialog.DownloadFunction() ? TRUE : FALSE;
    return true;
  };
  app.browseObject = BrowseObject;
  app.closeOtherOnlineDocument = [](CBlockLink& except) {
    CTqEditorApp* editor = TqEditorApp();
    if (!editor) return;
    for (std::size_t i = 0; CMyDocTemplate* docTemplate = editor->GetTemplate(i); ++i)
      for (const auto& doc : docTemplate->Documents())
        if (doc->GetLink() && doc->GetLink() != &except && doc->GetLink()->IsOnline() && !doc->IsClosed()) {
          doc->CloseDocument();
          // Closes at most one document per call; returning at once also avoids continuing through
          // a list that the close may have changed.
          return;
        }
  };
}

void RemoveInstanceDBDialogs() {
  CDocAppState& app = DocApp();
  app.askInstanceDB = nullptr;
  app.askNewInstanceDB = nullptr;
  app.askDownload = nullptr;
  app.browseObject = nullptr;
  app.closeOtherOnlineDocument = nullptr;
  g_parent = nullptr;
}
