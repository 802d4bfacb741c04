/*
 * Lets the user open, create or overwrite the project's blocks and sources through one dialog.
 * Each request builds a new CListing, whose vectors turn the dialog's indices back into host
 * objects. ObjectBrowser only picks an object, while NewBrowser and SaveAsBrowser share Name,
 * which repeats the dialog until the name is usable and then finds or makes the object.
 * ObjectBrowser returns 0 or -1, the other two 0 or 1. InstallHostBrowser hands a lasting instance
 * to DocApp.
 */
#include "app/tkeditor/host_browser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/doc/doc_app.h"
#include "app/doc/host_db.h"
#include "app/tkeditor/editor_app.h"
#include "front/message_numbers.h"
#include "front/tq_error.h"
#include "host/objbase/aut.h"
#include "host/objbase/objbase.h"
#include "platform/resources/language_resources.h"
#include "views/dialogs/object_browser_dlg.h"

namespace {

constexpr UINT kCaptionOpen = 50153, kCaptionNew = 50154, kCaptionSaveAs = 50155;
constexpr UINT kTextBlockName = 50156, kTextNameExists = 50157;
constexpr int kMaxBlockNumber = 65535;

std::string Text(UINT id, const char* fallback) {
  return tk::resources::AppResources().LoadString(id).value_or(fallback);
}

void Tell(const std::string& text) {
  // Without a running editor application the message is dropped.
  if (CTqEditorApp* app = TqEditorApp()) app->Windows().MessageBox(text);
}

// The folder type that holds objects of `type`.
int FolderTypeOf(int type) {
  return type == AUT_TYPE_SOURCE ? AUT_TYPE_SOURCE_CONTAINER : AUT_TYPE_OFFLINE_CONTAINER;
}

std::vector<HAUTOBJ> Objects(int type, HAUTOBJ container) {
  std::vector<HAUTOBJ> out;
  CAutArray array;
  // A failed query gives an empty list, which callers cannot tell from an empty folder.
  if (!array || AUTGetObjectArray(type, container, nullptr, 0, array.Get()) != AUT_OK) return out;
  for (int i = 0; i < array.Size(); ++i) out.push_back(array.At(i));
  return out;
}

// The folders and objects of the types in the project, in the current set.
struct CListing {
  // folders, folderTypes and folderNames share one index, and so do objects and entries; whatever
  // is added to one must be added to its partners.
  std::vector<HAUTOBJ> folders;
  std::vector<int> folderTypes;
  std::vector<std::string> folderNames;
  std::vector<HAUTOBJ> objects;
  std::vector<CBrowserEntry> entries;

  CListing(const std::vector<int>& types, const std::string& language) {
    for (int type : types) {
      if (type <= 0) continue;
      // A folder is listed once for each type it can hold, so the same folder may appear twice;
      // folderTypes then tells which type a choice of it means.
      for (HAUTOBJ folder : Objects(FolderTypeOf(type), nullptr)) {
        const int index = static_cast<int>(folders.size());
        folders.push_back(folder);
        folderTypes.push_back(type);
        folderNames.push_back(HostPathOf(folder));
        for (HAUTOBJ object : Objects(type, folder)) {
          // The folder's own objects, made by this editor.
          if (AUTGetUnitID(object) != AUTGetObjectID(folder)) continue;
          if (!language.empty()) {
            const std::string made =
                tk::objbase::GetString(object, AUT_ATTR_LANGUAGE).value_or(std::string());
            // An object that names no language passes the filter.
            if (!made.empty() && made != language) continue;
          }
          const std::string name = tk::objbase::Name(object);
          objects.push_back(object);
          entries.push_back({folderNames.back() + "\\" + name, index, name});
        }
      }
    }
  }
  // The entry of the object, else -1.
  int EntryOf(HAUTOBJ object) const {
    // Compares host ids and not handles, so another handle to the same object is found too.
    const CHostObjectId id = HostObjectIdOf(object);
    for (size_t i = 0; object && i < objects.size(); ++i)
      if (HostObjectIdOf(objects[i]) == id) return static_cast<int>(i);
    return -1;
  }
  // The folder that is the object or holds it, else 0.
  int FolderOf(HAUTOBJ object) const {
    for (size_t i = 0; object && i < folders.size(); ++i)
      if (AUTGetObjectID(folders[i]) == AUTGetObjectID(object) ||
          AUTGetObjectID(folders[i]) == AUTGetUnitID(object))
        return static_cast<int>(i);
    // Also the answer when nothing matches, so the dialog starts at the first folder; it is no
    // valid index when the listing has no folders.
    return 0;
  }
  // The object named so in the folder, else null.
  HAUTOBJ Find(int folder, const std::string& name) const {
    // The folder must be a valid index. Names are compared with their case, so a block name has to
    // be in its canonical form.
    for (size_t i = 0; i < objects.size(); ++i)
      if (entries[i].folder == folder && entries[i].name == name) return objects[i];
    // Also one of another editor: its name is taken all the same.
    for (HAUTOBJ object :
         Objects(folderTypes[static_cast<size_t>(folder)], folders[static_cast<size_t>(folder)]))
      if (AUTGetUnitID(object) == AUTGetObjectID(folders[static_cast<size_t>(folder)]) &&
          tk::objbase::Name(object) == name)
        return object;
    return nullptr;
  }
};

// A new object of the folder as the host makes it, a block in the format
// of the block the browser started from (else the current one); null when
// refused.
HAUTOBJ MakeObject(int type, HAUTOBJ folder, const std::string& name, int number, HAUTOBJ start) {
  int format = 3;
  if (start && AUTGetObjectType(start) == AUT_TYPE_FB) AUTGetLongAttribute(start, AUT_ATTR_FORMAT, &format);
  HAUTOBJ object = AUTCreateWithName(type, folder, name.c_str(), 0);
  if (!object) return nullptr;
  bool ok = true;
  if (type == AUT_TYPE_FB) {
    char numberText[16];
    // Five digits with leading zeros: 12 becomes "00012", and the largest number, 65535, just
    // fits.
    std::snprintf(numberText, sizeof numberText, "%05d", number);
    // The chain stops at the first attribute the host refuses. Numbers above 32767 turn negative
    // in the short (40000 becomes -25536), while the number text keeps the plain digits.
    ok = AUTSetShortAttribute(object, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(number)) == AUT_OK &&
         AUTSetStringAttribute(object, AUT_ATTR_NUMBER_TEXT, numberText) == AUT_OK &&
         AUTSetStringAttribute(object, AUT_ATTR_LANGUAGE, "Takro") == AUT_OK &&
         AUTSetLongAttribute(object, AUT_ATTR_FORMAT, format) == AUT_OK;
  } else {
    // A new source's text names no file yet; it holds blocks of the format
    // the new blocks get.
    ok = AUTSetStringAttribute(object, AUT_ATTR_SOURCE_BODY, "") == AUT_OK &&
         AUTSetStringAttribute(object, AUT_ATTR_SOURCE_ATTR, "") == AUT_OK &&
         AUTSetLongAttribute(object, AUT_ATTR_FORMAT, format) == AUT_OK;
  }
  if (!ok) {
    // Takes the half-made object away again, so a refused attempt leaves no incomplete block or
    // source in the folder.
    AUTDeleteObject(object);
    return nullptr;
  }
  return object;
}

}  // namespace

std::string FunctionBlockName(const std::string& text, int& number) {
  number = 0;
  // Two letters and one to five digits; the length limit also keeps the value at 99999 or less, so
  // the int cannot overflow. "fb012" gives 12 and "FB12", while "FB0" and "FB70000" are turned
  // down by the range check below.
  if (text.size() < 3 || text.size() > 7 || std::toupper(static_cast<unsigned char>(text[0])) != 'F' ||
      std::toupper(static_cast<unsigned char>(text[1])) != 'B')
    return {};
  int value = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return {};
    value = value * 10 + (text[i] - '0');
  }
  if (value < 1 || value > kMaxBlockNumber) return {};
  number = value;
  return "FB" + std::to_string(value);
}

int CProjectBrowser::ObjectBrowser(const CBrowserRequest& request, CBrowserResult& result) {
  std::vector<int> types;
  // Several pages may ask for the same type; taken twice, it would list its folders and objects
  // twice.
  for (const CBrowserPage& page : request.pages)
    for (int type : page.types)
      if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
  const CListing listing(types, request.language);
  CObjectBrowserDlg dialog(Text(kCaptionOpen, "Öffnen"), listing.folderNames, listing.entries, false,
                           listing.EntryOf(request.start), listing.FolderOf(request.start));
  if (dialog.DoModal(m_parent) != IDOK) return -1;
  const int entry = dialog.GetEntry();
  // OK can come without a chosen entry, so the index is checked before it is used.
  if (entry < 0 || entry >= static_cast<int>(listing.objects.size())) return -1;
  HAUTOBJ chosen = listing.objects[static_cast<size_t>(entry)];
  result.objects = {chosen};
  result.pathIds = {request.openMode};
  result.path = HostPathOf(chosen);
  return 0;
}

// The open mode is left as the caller set it, here and in SaveAsBrowser.
int CProjectBrowser::NewBrowser(const std::vector<int>& types, HAUTOBJ& object, int&, std::string& path) {
  return Name(types, object, path, false, kCaptionNew);
}

int CProjectBrowser::SaveAsBrowser(const std::vector<int>& types, HAUTOBJ& object, int&, std::string& path) {
  return Name(types, object, path, true, kCaptionSaveAs);
}

int CProjectBrowser::Name(const std::vector<int>& types, HAUTOBJ& object, std::string& path, bool existing,
                          UINT caption) {
  // No language filter here: blocks made in another language must show up as well, since their
  // names are taken.
  const CListing listing(types, {});
  if (listing.folders.empty()) return 1;
  // Kept because object is overwritten below, while MakeObject still needs the starting block for
  // its format.
  const HAUTOBJ start = object;
  int entry = listing.EntryOf(object);
  int folder = listing.FolderOf(object);
  std::string name;
  for (;;) {
    CObjectBrowserDlg dialog(Text(caption, caption == kCaptionNew ? "Neu" : "Speichern unter"),
                             listing.folderNames, listing.entries, true, entry, folder);
    // After a cancel, object and path are unchanged.
    if (dialog.DoModal(m_parent) != IDOK) return 1;
    // The check for an empty listing above makes the upper bound at least 0, which std::clamp
    // needs. Folder and entry carry over, so the dialog reopens at the user's last choice.
    folder = std::clamp(dialog.GetFolder(), 0, static_cast<int>(listing.folders.size()) - 1);
    entry = dialog.GetEntry();
    const int type = listing.folderTypes[static_cast<size_t>(folder)];
    name = dialog.GetName();
    int number = 0;
    if (type == AUT_TYPE_FB) {
      // From here on the name is the canonical one: "fb012" is looked up and created as "FB12".
      name = FunctionBlockName(name, number);
      if (name.empty()) {
        Tell(Text(kTextBlockName, "Ein Funktionsbaustein heißt FB und seine Nummer (1 bis 65535)."));
        continue;
      }
    } else if (name.empty() || name.find('\\') != std::string::npos) {
      // An empty name or one with a backslash, the separator in paths, brings the dialog back
      // without a message.
      continue;
    }
    if (HAUTOBJ found = listing.Find(folder, name)) {
      if (!existing) {
        Tell(Text(kTextNameExists, "Ein Objekt dieses Namens ist schon vorhanden."));
        continue;
      }
      // An existing block is overwritten only when the user says so.
      std::string question = tk::online::GetHostMessageText(kMsgOverwriteFB);
      if (question.empty()) question = "Der Funktionsbaustein %1 ist schon vorhanden. Überschreiben?";
      // "%1" in the host's text gives way to the name; a text without it gets the name in front,
      // so the user still sees which object is meant.
      if (const size_t at = question.find("%1"); at != std::string::npos)
        question.replace(at, 2, name);
      else
        question = name + ": " + question;
      if (AfxMessageBox(question, MB_YESNO) != IDYES) continue;
      // Only the handle is passed on; the content of the existing object is not touched here.
      object = found;
    } else {
      object = MakeObject(type, listing.folders[static_cast<size_t>(folder)], name, number, start);
      // A refusal leaves object null, unlike a cancel, which keeps the caller's object.
      if (!object) {
        AUTFlushDelayedError(nullptr, 0);
        return 1;
      }
    }
    path = HostPathOf(object);
    return 0;
  }
}

void InstallHostBrowser(CWnd* parent) {
  // Made once and not deleted. A later install assigns the new parent to the same instance, so the
  // pointer in DocApp stays valid.
  static CProjectBrowser& browser = *new CProjectBrowser(nullptr);
  browser = CProjectBrowser(parent);
  DocApp().hostBrowser = &browser;
}

void RemoveHostBrowser() { DocApp().hostBrowser = nullptr; }
