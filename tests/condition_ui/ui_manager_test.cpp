// The UI manager with language files in a folder of the test's own: the
// choice of the language file, the category and item tables, invalidation
// on a language change, failures, and two managers of different languages.
#include "condition/ui/ui_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "condition/ui/include/pelui_interfaces.h"
#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "tests/condition_ui/server_support.h"

namespace ui_manager_test {

namespace fs = std::filesystem;
using condition_ui_test::TakeErrorText;
using pelui::CUIManager;
using tk::com::ComPtr;
using tk::com::Variant;

// Runs CUIManager against language files that the tests derive from the shipped English one, where
// a letter in front of each text tells which file was read. The fixture owns a temporary folder
// and the host language entries in the registry, the two inputs that decide the file. A manager
// gets its folder and language first and loads when the categories are asked for; the path then
// leads from categories to a category, its items and an item. The tests follow that path for
// values, for objects held across a language change, and for files that are absent or incomplete.
const fs::path kLanguageFiles = PELUI_LANGUAGE_FILES;

// Reads in binary mode so that the bytes reach the derived files unchanged. A file that cannot be
// opened gives an empty text.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The shipped English file turned into the file of `letter`: every text
// starts with the letter, so that the file read shows in the texts.
std::string LanguageFile(char letter) {
  std::string text = ReadText(kLanguageFiles / "peluiresb.xml");
  // The language attribute has to follow the letter too, so that the file name and its content
  // agree.
  text = std::regex_replace(text, std::regex("language=\"b\""), std::string("language=\"") + letter + "\"");
  // The opening tag is captured and put back with the letter behind it: for 'c', the text
  // Assignment under id 633 becomes c:Assignment. A letter after $1 cannot be taken for part of
  // the group number, as a digit could.
  return std::regex_replace(text, std::regex("(<string id=\"[0-9]+\">)"), std::string("$1") + letter + ":");
}

// Takes over the BSTR and frees it, so a caller must not use the string afterwards.
std::string Text(BSTR text) {
  std::string out = tk::com::BstrToUtf8(text);
  SysFreeString(text);
  return out;
}

// Managers made here look in the fixture's folder, not beside a module, so a test decides exactly
// which languages exist.
class UIManagerFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tk_pelui_lang_XXXXXX").string();
    // mkdtemp replaces the six X in place, which is why it gets the string's own writable buffer;
    // pattern holds the real folder name afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    // The registry entries outlive a single test, so they are removed here; otherwise a host
    // letter could steer the file choice of the next test.
    SetHostLanguage("", "");
    std::error_code ec;
    // With an error code given, a folder that cannot be removed raises no exception during the
    // cleanup.
    fs::remove_all(folder, ec);
  }

  void Write(char letter, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a manager reads it. An existing file of that letter is replaced.
    std::ofstream(folder / (std::string("peluires") + letter + ".xml"), std::ios::binary) << text;
  }
  void WriteLanguages(const std::string& letters) {
    for (char letter : letters) Write(letter, LanguageFile(letter));
  }
  // The host's current language and its letter; empty texts remove both.
  static void SetHostLanguage(const std::string& name, const std::string& letter) {
    const char* languages = "Software\\Korvath\\Ovrin\\2.0\\General\\Languages";
    const char* extensions = "Software\\Korvath\\Ovrin\\2.0\\General\\LangExtensions";
    // Both keys go first, so the result does not depend on earlier calls. Keys that do not exist
    // make these calls fail, which does not matter here.
    RegDeleteKey(HKEY_LOCAL_MACHINE, languages);
    RegDeleteKey(HKEY_LOCAL_MACHINE, extensions);
    if (name.empty()) return;
    // The letter is reached in two steps: Current under Languages names the language, and the
    // value of that name under LangExtensions holds its letter. For "Host" and "E" that is Current
    // = Host and Host = E.
    for (const auto& [key, value, data] :
         {std::tuple{languages, std::string("Current"), name}, std::tuple{extensions, name, letter}}) {
      HKEY handle = nullptr;
      ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
                ERROR_SUCCESS);
      // The size of a REG_SZ value includes the closing null, hence the added one.
      RegSetValueEx(handle, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                    static_cast<DWORD>(data.size() + 1));
      RegCloseKey(handle);
    }
  }

  // Returns a manager that is set up but has not read a file yet; a test may still write or change
  // files until it asks for the categories.
  ComPtr<CUIManager> NewManager(LanguageConstants language = zemDefaultLanguage) {
    ComPtr<CUIManager> manager = tk::com::MakeComObject<CUIManager>();
    manager->SetLibraryFolder(folder.string());
    EXPECT_EQ(manager->put_Language(language), S_OK);
    return manager;
  }
  // Fetches a category by its index from 1. On failure it records the error and returns null, so a
  // caller that goes on with the pointer should assert it first.
  static ComPtr<IUICategory> Category(IUIManager* manager, LONG index) {
    ComPtr<IUICategories> categories;
    // The streamed part is evaluated only when the check fails, so a passing call does not use up
    // the thread's error information.
    EXPECT_EQ(manager->get_UICategories(&categories), S_OK) << TakeErrorText();
    ComPtr<IUICategory> category;
    if (categories) {
      EXPECT_EQ(categories->get_Item(index, &category), S_OK);
    }
    return category;
  }
  // The category must not be null. Asking for its items is what makes them be built, so a test can
  // place that moment where it needs it.
  static ComPtr<IUIItem> Item(IUICategory* category, LONG index) {
    ComPtr<IUIItems> items;
    EXPECT_EQ(category->get_UIItems(&items), S_OK) << TakeErrorText();
    ComPtr<IUIItem> item;
    if (items) {
      EXPECT_EQ(items->get_Item(index, &item), S_OK);
    }
    return item;
  }
  static std::string MenuText(IUICategory* category) {
    BSTR text = nullptr;
    EXPECT_EQ(category->get_MenuText(&text), S_OK);
    return Text(text);
  }
  // The answer depends on the moment: the constant that was set before a load, the language of the
  // loaded file after it.
  static LanguageConstants Language(IUIManager* manager) {
    LanguageConstants language = zemDefaultLanguage;
    EXPECT_EQ(manager->get_Language(&language), S_OK);
    return language;
  }

  fs::path folder;
};

// The language's letter, the host's letter, then A to E; the language then
// reads the one of the file loaded.
TEST_F(UIManagerFolder, LoadsTheFirstLanguageFileOfTheCandidates) {
  // In the first row German has no file a and there is no host letter, so the search from A to E
  // stops at b and English is reported. In the fourth row the host's E wins although a exists,
  // because the host's letter is tried before that search.
  const struct {
    const char* files;
    LanguageConstants language;
    const char* hostLetter;  // "" for none
    LanguageConstants loaded;
    const char* ladMenu;
  } cases[] = {
      {"bc", zemGerman, "", zemEnglish, "b:&LAD Elements"},
      {"bc", zemFrench, "", zemFrench, "c:&LAD Elements"},
      {"bc", zemDefaultLanguage, "", zemEnglish, "b:&LAD Elements"},
      {"abce", zemDefaultLanguage, "E", zemItalian, "e:&LAD Elements"},
      {"ab", zemItalian, "B", zemEnglish, "b:&LAD Elements"},
      {"ad", zemSpanish, "B", zemSpanish, "d:&LAD Elements"},
      // A lower-case letter of the host finds its file but names no language.
      {"ab", zemDefaultLanguage, "b", zemDefaultLanguage, "b:&LAD Elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.files) + " " + std::to_string(c.language) + " " + c.hostLetter);
    // The folder is emptied for each row; a file left from the row before would otherwise be found
    // as a candidate.
    fs::remove_all(folder);
    fs::create_directory(folder);
    WriteLanguages(c.files);
    // An empty letter clears the host entries, so the row runs as if no host were installed.
    SetHostLanguage(*c.hostLetter ? "Host" : "", c.hostLetter);
    ComPtr<CUIManager> manager = NewManager(c.language);
    // This call loads the file. The language is compared after it because the load settles which
    // one is reported.
    ComPtr<IUICategory> lad = Category(manager.Get(), 1);
    ASSERT_TRUE(lad);
    EXPECT_EQ(MenuText(lad.Get()), c.ladMenu);
    EXPECT_EQ(Language(manager.Get()), c.loaded);
  }
}

TEST_F(UIManagerFolder, GivesTheCategoryAndItemTables) {
  WriteLanguages("b");
  ComPtr<CUIManager> manager = NewManager(zemEnglish);
  ComPtr<IUICategories> categories;
  ASSERT_EQ(manager->get_UICategories(&categories), S_OK);
  LONG count = 0;
  EXPECT_EQ(categories->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);
  // The indexes run from 1 to 2; 0 and 3 are the nearest wrong ones on either side.
  for (LONG index : {0, 3}) {
    ComPtr<IUICategory> none;
    EXPECT_EQ(categories->get_Item(index, &none), E_INVALIDARG);
    EXPECT_EQ(TakeErrorText(), "Invalid index!");
    // A refused index must leave the caller's pointer empty.
    EXPECT_FALSE(none);
  }
  // The index gives the menu order, while the toolbar index gives the position of the image in the
  // bitmap, and the two differ: the assignment is third in the FBD menu but has image 5. For FBD
  // the image does not follow from the command either, since command 21 has image 2 and command 19
  // has image 3.
  const struct {
    LONG category, index;
    UIItemConstants type;
    LONG command, toolbar;
    const char* menu;
  } items[] = {
      {1, 1, zemKOPContactItem, 1, 0, "b:&Normally Open Contact"},
      {1, 2, zemKOPCompareItem, 3, 2, "b:&Comparator"},
      {1, 3, zemKOPStartItem, 4, 3, "b:&Open Branch"},
      {1, 4, zemKOPOpenItem, 2, 1, "b:Normally Closed &Contact"},
      {1, 5, zemKOPCloseItem, 5, 4, "b:C&lose Branch"},
      {1, 6, zemKOPTargetItem, 6, 5, "b:C&oil"},
      {2, 1, zemFUPAndBoxItem, 17, 0, "b:&AND Box"},
      {2, 2, zemFUPOrBoxItem, 18, 1, "b:&OR Box"},
      {2, 3, zemFUPAssignItem, 22, 5, "b:A&ssignment"},
      {2, 4, zemFUPBinEntryItem, 19, 3, "b:&Binary Input"},
      {2, 5, zemFUPNotBinEntryItem, 20, 4, "b:&Negated Binary Input"},
      {2, 6, zemFUPCompareItem, 21, 2, "b:&Comparator"},
  };
  for (const auto& e : items) {
    SCOPED_TRACE(e.type);
    ComPtr<IUICategory> category = Category(manager.Get(), e.category);
    ComPtr<IUIItem> item = Item(category.Get(), e.index);
    ASSERT_TRUE(item);
    // The toolbar index starts at -1 because 0 is a valid answer; a call that wrote nothing would
    // be noticed.
    LONG command = 0, toolbar = -1, help = 0;
    UIItemConstants type = zemUndefinedItem;
    BSTR menu = nullptr;
    EXPECT_EQ(item->get_CommandID(&command), S_OK);
    EXPECT_EQ(item->get_ToolBarIndex(&toolbar), S_OK);
    EXPECT_EQ(item->get_HelpID(&help), S_OK);
    EXPECT_EQ(item->get_Type(&type), S_OK);
    EXPECT_EQ(item->get_MenuText(&menu), S_OK);
    EXPECT_EQ(Text(menu), e.menu);
    EXPECT_EQ(command, e.command);
    EXPECT_EQ(toolbar, e.toolbar);
    // Help ids are the command plus 1000, so command 22 has help id 1022.
    EXPECT_EQ(help, e.command + 1000);
    EXPECT_EQ(type, e.type);
  }
  ComPtr<IUICategory> fbd = Category(manager.Get(), 2);
  ComPtr<IUIItem> assign = Item(fbd.Get(), 3);
  BSTR text = nullptr;
  EXPECT_EQ(assign->get_StatusBarText(&text), S_OK);
  // Text frees the string each time, so the same variable can take the next one.
  EXPECT_EQ(Text(text), "b:Inserts an assignment");
  EXPECT_EQ(assign->get_ShortCut(&text), S_OK);
  EXPECT_EQ(Text(text), "b:F7");
  EXPECT_EQ(assign->get_ToolTipText(&text), S_OK);
  EXPECT_EQ(Text(text), "b:Assignment");

  ComPtr<IUICategory> lad = Category(manager.Get(), 1);
  LONG help = 0, command = -1;
  CategoryConstants type = zemCategoryUndefined;
  EXPECT_EQ(lad->get_HelpID(&help), S_OK);
  EXPECT_EQ(lad->get_CommandID(&command), S_OK);
  EXPECT_EQ(lad->get_Type(&type), S_OK);
  // The rule of the items holds here as well: the category has command 0 and therefore help id
  // 1000.
  EXPECT_EQ(help, 1000);
  EXPECT_EQ(command, 0);
  EXPECT_EQ(type, zemCategoryKOP);
  EXPECT_EQ(lad->get_StatusBarText(&text), S_OK);
  EXPECT_EQ(Text(text), "b:Inserts ladder diagram elements");
  // The toolbar bitmap lies beside the language file; a file that is no
  // picture gives none.
  ComPtr<IDispatch> picture;
  // No bitmap has been written to the folder yet, so this is the case of the absent file.
  EXPECT_EQ(lad->get_ToolBarBitmap(&picture), E_FAIL);
  EXPECT_EQ(TakeErrorText(), "Cannot retrieve bitmap resource!");
  std::ofstream(folder / "bitmap206.png") << "png";
  EXPECT_EQ(lad->get_ToolBarBitmap(&picture), E_FAIL);
  // The file now exists but cannot be decoded, which is told apart from an absent one by its own
  // message.
  EXPECT_EQ(TakeErrorText(), "Cannot create picture object!");
  EXPECT_FALSE(picture);
  // A bitmap of 3 x 2 pixels: a picture of type bitmap, its size in
  // hundredths of a millimetre, asked as a client asks it (by name).
  const unsigned char png[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
      0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x12, 0x16, 0xf1, 0x4d, 0x00, 0x00, 0x00, 0x10, 0x49,
      0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x41, 0x0c, 0x70, 0x16, 0x00, 0x41, 0xd2, 0x05, 0xfb,
      0x87, 0xf0, 0xb9, 0x48, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  std::ofstream(folder / "bitmap206.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
  // The same category object succeeds once the file is a real picture, so the two failures before
  // it were not remembered.
  ASSERT_EQ(lad->get_ToolBarBitmap(&picture), S_OK);
  ASSERT_TRUE(picture);
  ComPtr<IUnknown> pictureDisp;
  EXPECT_EQ(picture->QueryInterface(IPictureDisp::iid, reinterpret_cast<void**>(&pictureDisp)), S_OK);
  // The pixels are converted at 96 to the inch and the fraction is dropped: 3 * 2540 / 96 = 79 and
  // 2 * 2540 / 96 = 52.
  for (const auto& [name, value] : {std::pair{"Type", 1}, {"Width", 79}, {"Height", 52}, {"hPal", 0}}) {
    tk::com::Variant got;
    EXPECT_EQ(tk::com::GetProperty(picture.Get(), name, &got), S_OK) << name;
    EXPECT_EQ(got.vt, VT_I4) << name;
    EXPECT_EQ(got.lVal, value) << name;
  }
  tk::com::Variant handle;
  EXPECT_EQ(tk::com::GetProperty(picture.Get(), "Handle", &handle), S_OK);
  EXPECT_NE(handle.lVal, 0);

  // The enumerators hand out every entry; the items' collection has six.
  ComPtr<IUnknown> unknown;
  // The enumerator is handed out as IUnknown, as is usual for _NewEnum, and has to be queried for
  // IEnumVARIANT.
  ASSERT_EQ(categories->get__NewEnum(&unknown), S_OK);
  ComPtr<IEnumVARIANT> entries;
  ASSERT_EQ(unknown->QueryInterface(IEnumVARIANT::iid, reinterpret_cast<void**>(&entries)), S_OK);
  VARIANT got[3];
  ULONG fetched = 0;
  // Three entries are requested and two exist, so the call answers S_FALSE and reports how many it
  // delivered.
  EXPECT_EQ(entries->Next(3, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  for (ULONG i = 0; i < fetched; ++i) {
    EXPECT_EQ(got[i].vt, VT_DISPATCH);
    // Each delivered variant holds a reference that the caller must release. The loop stops at
    // fetched because the third array element was never initialised.
    VariantClear(&got[i]);
  }
  ComPtr<IUIItems> fbdItems;
  ASSERT_EQ(fbd->get_UIItems(&fbdItems), S_OK);
  EXPECT_EQ(fbdItems->get_Count(&count), S_OK);
  EXPECT_EQ(count, 6);
  ComPtr<IUIItem> none;
  EXPECT_EQ(fbdItems->get_Item(7, &none), E_INVALIDARG);
  EXPECT_EQ(TakeErrorText(), "Invalid index!");
}

TEST_F(UIManagerFolder, ALanguageChangeInvalidatesWhatClientsHold) {
  WriteLanguages("ab");
  ComPtr<CUIManager> manager = NewManager(zemGerman);
  ComPtr<IUICategories> categories;
  // One object of each kind is held across the change: the collection, a category and an item.
  ASSERT_EQ(manager->get_UICategories(&categories), S_OK);
  ComPtr<IUICategory> lad = Category(manager.Get(), 1);
  ComPtr<IUIItem> contact = Item(lad.Get(), 1);
  EXPECT_EQ(manager->put_Language(zemGerman), S_OK);  // unchanged: all stays
  EXPECT_EQ(MenuText(lad.Get()), "a:&LAD Elements");

  // 6 is no language constant, so the call is refused with its own error text.
  EXPECT_EQ(manager->put_Language(static_cast<LanguageConstants>(6)), E_INVALIDARG);
  EXPECT_EQ(TakeErrorText(), "Invalid language constant!");
  EXPECT_EQ(manager->put_Language(zemEnglish), S_OK);
  BSTR text = nullptr;
  // The category exists as long as the client holds it, but after the change it answers with an
  // error instead of a text in the old language.
  EXPECT_EQ(lad->get_MenuText(&text), E_FAIL);
  // On failure the out pointer stays null, so there is no string to free.
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(TakeErrorText(), "Object invalid!");
  LONG number = 0;
  EXPECT_EQ(contact->get_CommandID(&number), E_FAIL);
  EXPECT_EQ(TakeErrorText(), "Object invalid!");
  // The collection and the item are invalidated along with the category, so a client has to start
  // again from the manager.
  EXPECT_EQ(categories->get_Count(&number), E_FAIL);
  EXPECT_EQ(TakeErrorText(), "Object invalid!");
  ComPtr<IUIItems> items;
  EXPECT_EQ(lad->get_UIItems(&items), E_FAIL);
  // The next call builds new objects in the new language.
  EXPECT_EQ(MenuText(Category(manager.Get(), 1).Get()), "b:&LAD Elements");
}

// Every manager loads its own language file: a second manager of another
// language changes nothing of the first one's texts.
TEST_F(UIManagerFolder, TwoManagersKeepTheirOwnLanguages) {
  WriteLanguages("ab");
  ComPtr<CUIManager> german = NewManager(zemGerman);
  ComPtr<IUICategory> germanFbd = Category(german.Get(), 2);
  ComPtr<CUIManager> english = NewManager(zemEnglish);
  ComPtr<IUICategory> englishFbd = Category(english.Get(), 2);
  // Items are made lazily, after the other manager loaded its file.
  EXPECT_EQ(MenuText(germanFbd.Get()), "a:&FBD Elements");
  BSTR text = nullptr;
  // The item is a temporary that lives until the end of the statement, long enough for the call.
  EXPECT_EQ(Item(germanFbd.Get(), 2)->get_MenuText(&text), S_OK);
  EXPECT_EQ(Text(text), "a:&OR Box");
  EXPECT_EQ(Item(englishFbd.Get(), 2)->get_MenuText(&text), S_OK);
  EXPECT_EQ(Text(text), "b:&OR Box");
  // A language change of one leaves the other's objects valid.
  EXPECT_EQ(english->put_Language(zemDefaultLanguage), S_OK);
  EXPECT_EQ(MenuText(germanFbd.Get()), "a:&FBD Elements");
  // A fresh request to the first manager also stays German, so its loaded texts were not replaced
  // by the other's.
  EXPECT_EQ(MenuText(Category(german.Get(), 1).Get()), "a:&LAD Elements");
  EXPECT_EQ(Language(german.Get()), zemGerman);
  // No categories were requested after the change, so no file has been loaded and the constant is
  // returned as it was set.
  EXPECT_EQ(Language(english.Get()), zemDefaultLanguage);
  // What a client holds outlives its manager.
  german.Reset();
  // The items are requested after the manager is gone, so the category has to keep alive whatever
  // it needs to build them.
  EXPECT_EQ(Item(germanFbd.Get(), 1)->get_MenuText(&text), S_OK);
  EXPECT_EQ(Text(text), "a:&AND Box");
}

TEST_F(UIManagerFolder, ReportsFailuresAndTriesAgain) {
  ComPtr<CUIManager> manager = NewManager(zemEnglish);
  ComPtr<IUICategories> categories;
  // The folder is still empty, so none of the candidate files can be loaded.
  EXPECT_EQ(manager->get_UICategories(&categories), E_FAIL);
  EXPECT_EQ(TakeErrorText(), "Loading of resource dll failed!");
  // There is still no language file here, yet the answer is the pointer error: the argument is
  // checked before a load is tried.
  EXPECT_EQ(manager->get_UICategories(nullptr), E_POINTER);
  EXPECT_EQ(TakeErrorText(), "Null pointer assignment!");

  // A file without the FBD category's status text: the collection cannot
  // be filled; once the file is whole the next call succeeds.
  const std::string whole = LanguageFile('b');
  // The pattern stops at the next angle bracket, so it removes this one string element and leaves
  // its neighbours in the file.
  Write('b', std::regex_replace(whole, std::regex("<string id=\"601\">[^<]*</string>"), ""));
  EXPECT_EQ(manager->get_UICategories(&categories), E_FAIL);
  EXPECT_EQ(TakeErrorText(), "Initialization of category collection failed!");
  Write('b', std::regex_replace(whole, std::regex("<string id=\"633\">[^<]*</string>"), ""));
  // Text 601 is back and 633 is missing now. The collection still succeeds because item texts are
  // not needed until the items are requested.
  ASSERT_EQ(manager->get_UICategories(&categories), S_OK);
  // The assignment item lacks its tooltip: the FBD items cannot be made.
  ComPtr<IUICategory> fbd = Category(manager.Get(), 2);
  ComPtr<IUIItems> items;
  // One missing text makes the whole item collection fail; the client does not get a list with the
  // other five entries.
  EXPECT_EQ(fbd->get_UIItems(&items), E_FAIL);
  EXPECT_EQ(TakeErrorText(), "Initialization of IUIItems faild!");
  // The LAD category of the same manager is unaffected, as each category builds its own items.
  EXPECT_EQ(Category(manager.Get(), 1)->get_UIItems(&items), S_OK);
  EXPECT_EQ(items->get_Item(1, nullptr), E_POINTER);
  EXPECT_EQ(TakeErrorText(), "Null pointer assignment!");
  EXPECT_EQ(fbd->get_MenuText(nullptr), E_POINTER);
  EXPECT_EQ(manager->get_Language(nullptr), E_POINTER);
}

// Clients that only know IDispatch reach everything by name.
TEST_F(UIManagerFolder, AnswersThroughDispatch) {
  WriteLanguages("a");
  // With no language given and only file a present, the manager ends up with German.
  ComPtr<CUIManager> manager = NewManager();
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(manager->QueryInterface(IDispatch::iid, reinterpret_cast<void**>(&dispatch)), S_OK);
  Variant categories, category, items, item, text, language;
  ASSERT_EQ(tk::com::GetProperty(dispatch.Get(), "UICategories", &categories), S_OK);
  ASSERT_EQ(categories.vt, VT_DISPATCH);
  // DISPID_VALUE is the default member, which takes the index here, so this is what a script does
  // when it writes UICategories(2).
  ASSERT_EQ(tk::com::InvokeDispatch(categories.pdispVal, DISPID_VALUE, DISPATCH_PROPERTYGET, {Variant(2)},
                                    &category),
            S_OK);
  ASSERT_EQ(tk::com::GetProperty(category.pdispVal, "UIItems", &items), S_OK);
  // Item 6 of the FBD category is the comparator, which the tooltip below confirms.
  ASSERT_EQ(tk::com::InvokeDispatch(items.pdispVal, DISPID_VALUE, DISPATCH_PROPERTYGET, {Variant(6)}, &item),
            S_OK);
  ASSERT_EQ(tk::com::GetProperty(item.pdispVal, "ToolTipText", &text), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(text.bstrVal), "a:Comparator");
  EXPECT_EQ(tk::com::GetProperty(dispatch.Get(), "Language", &language), S_OK);
  // The categories have been loaded by now, so the property gives German and no longer the default
  // constant.
  EXPECT_EQ(language.lVal, zemGerman);
  // The refusal reaches the caller as the HRESULT of Invoke, and the error text is available just
  // as after a direct call.
  EXPECT_EQ(tk::com::PutProperty(dispatch.Get(), "Language", Variant(9)), E_INVALIDARG);
  EXPECT_EQ(TakeErrorText(), "Invalid language constant!");
}

}  // namespace ui_manager_test
