// Menus, dialog layouts, accelerator tables and toolbars in resource files.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/resources/language_resources.h"

namespace tk::resources {
namespace {

namespace fs = std::filesystem;

std::string ResourceFile(char letter, const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources language=\"") + letter + "\">\n" +
         body + "\n</resources>\n";
}

const char* const kItems = R"(
  <menus>
    <menu id="164">
      <popup text="&amp;Bearbeiten">
        <item id="57637" text="&amp;Einf&#252;gen&#9;Strg+V"/>
        <separator/>
        <popup text="Mehr"><item id="100" text="Tief" grayed="1" checked="1"/></popup>
      </popup>
    </menu>
  </menus>
  <dialogs>
    <dialog id="1289" caption="Symbolleisten" cx="180" cy="90">
      <control kind="checkbox" id="1000" x="7" y="7" cx="100" cy="10" style="WS_GROUP | WS_TABSTOP" text="Kette"/>
      <control kind="static" x="7" y="20" cx="50" cy="8" text="Zoom:"/>
      <control kind="combobox" id="1001" x="60" y="20" cx="60" cy="80" style="CBS_DROPDOWNLIST">
        <item>50 %</item><item>100 %</item>
      </control>
      <control kind="edit" id="1002" x="7" y="40" cx="160" cy="30" style="ES_MULTILINE|ES_READONLY"/>
      <control kind="button" id="1" x="120" y="72" cx="50" cy="14" style="BS_DEFPUSHBUTTON" text="OK"/>
    </dialog>
  </dialogs>
  <accelerators>
    <table id="128">
      <accel key="F7" cmd="32800"/>
      <accel key="VK_insert" modifiers="ctrl+Shift" cmd="32801"/>
      <accel char="a" cmd="32802"/>
    </table>
  </accelerators>
  <toolbars>
    <toolbar id="186" bitmap="tb186.png" cx="16" cy="15">
      <button id="32968"/><separator/><button id="32969"/><button id="32970" image="12"/><button id="32971"/>
    </toolbar>
  </toolbars>)";

class ResourceItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tk_resitems_XXXXXX").string();
    root_ = mkdtemp(pattern.data());
  }
  void TearDown() override {
    ClearBuiltinResources();
    fs::remove_all(root_);
  }
  std::string Write(const std::string& name, const std::string& content) {
    std::ofstream(root_ / name, std::ios::binary) << content;
    return (root_ / name).string();
  }
  LoadOptions Options() const { return {.directories = {root_.string()}}; }
  fs::path root_;
};

TEST_F(ResourceItemsTest, SectionsReadIntoTheirRecords) {
  Write("tkresa.xml", ResourceFile('a', kItems));
  LanguageResources res;
  ASSERT_TRUE(res.Load('a', Options())) << res.StartupProblem();

  const std::optional<MenuResource> menu = res.LoadMenu(164);
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->items.size(), 1u);
  const MenuItem& popup = menu->items[0];
  EXPECT_EQ(popup.kind, MenuItem::Kind::popup);
  EXPECT_EQ(popup.text, "&Bearbeiten");
  ASSERT_EQ(popup.items.size(), 3u);
  EXPECT_EQ(popup.items[0].id, 57637u);
  EXPECT_EQ(popup.items[1].kind, MenuItem::Kind::separator);
  ASSERT_EQ(popup.items[2].items.size(), 1u);
  EXPECT_TRUE(popup.items[2].items[0].grayed);
  EXPECT_TRUE(popup.items[2].items[0].checked);
  EXPECT_EQ(FindMenuItemText(*menu, 57637), "&Einfügen\tStrg+V");
  EXPECT_EQ(FindMenuItemText(*menu, 100), "Tief");
  EXPECT_FALSE(FindMenuItemText(*menu, 4711));

  const std::optional<DialogTemplate> dlg = res.LoadDialog(1289);
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->caption, "Symbolleisten");
  EXPECT_EQ(dlg->cx, 180);
  ASSERT_EQ(dlg->controls.size(), 5u);
  EXPECT_EQ(dlg->controls[0].kind, DialogControl::Kind::checkBox);
  EXPECT_EQ(dlg->controls[0].style, kWsGroup | kWsTabStop);
  EXPECT_EQ(dlg->controls[1].id, -1);
  EXPECT_EQ(dlg->controls[2].items, (std::vector<std::string>{"50 %", "100 %"}));
  EXPECT_EQ(dlg->controls[2].style, kCbsDropDownList);
  EXPECT_EQ(dlg->controls[3].style, kEsMultiline | kEsReadOnly);
  EXPECT_EQ(dlg->controls[4].cy, 14);

  const std::optional<AcceleratorResource> acc = res.LoadAccelerators(128);
  ASSERT_TRUE(acc);
  ASSERT_EQ(acc->entries.size(), 3u);
  EXPECT_EQ(acc->entries[0].key, 0x76);  // F7
  EXPECT_EQ(acc->entries[0].flags, kAccelVirtKey);
  EXPECT_EQ(acc->entries[1].key, 0x2D);
  EXPECT_EQ(acc->entries[1].flags, kAccelVirtKey | kAccelControl | kAccelShift);
  EXPECT_EQ(acc->entries[2].key, 'a');
  EXPECT_EQ(acc->entries[2].flags, 0);

  const std::optional<ToolBarResource> tb = res.LoadToolBar(186);
  ASSERT_TRUE(tb);
  EXPECT_EQ(tb->bitmap, (root_ / "tb186.png").string());
  EXPECT_EQ(tb->cy, 15);
  std::vector<std::pair<UINT, int>> buttons;
  for (const ToolBarButton& b : tb->buttons) buttons.emplace_back(b.id, b.image);
  // Images count on from the last one given; separators take none.
  EXPECT_EQ(buttons, (std::vector<std::pair<UINT, int>>{{32968, 0}, {0, -1}, {32969, 1}, {32970, 12}, {32971, 13}}));

  EXPECT_FALSE(res.LoadMenu(1));
  EXPECT_FALSE(res.LoadDialog(164));
}

TEST_F(ResourceItemsTest, BrokenSectionsRefuseTheWholeFile) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"unknown menu element", "<menus><menu id='1'><entry id='2' text='x'/></menu></menus>"},
      {"item without text", "<menus><menu id='1'><item id='2'/></menu></menus>"},
      {"menu id twice", "<menus><menu id='1'/><menu id='1'/></menus>"},
      {"flag not boolean", "<menus><menu id='1'><item id='2' text='x' grayed='ja'/></menu></menus>"},
      {"unknown control kind", "<dialogs><dialog id='1' cx='9' cy='9'><control kind='slider' x='0' y='0' cx='1' cy='1'/></dialog></dialogs>"},
      {"unknown style", "<dialogs><dialog id='1' cx='9' cy='9'><control kind='edit' id='5' x='0' y='0' cx='1' cy='1' style='ES_FANCY'/></dialog></dialogs>"},
      {"negative position", "<dialogs><dialog id='1' cx='9' cy='9'><control kind='edit' id='5' x='-3' y='0' cx='1' cy='1'/></dialog></dialogs>"},
      {"control id twice", "<dialogs><dialog id='1' cx='9' cy='9'><control kind='edit' id='5' x='0' y='0' cx='1' cy='1'/><control kind='edit' id='5' x='0' y='0' cx='1' cy='1'/></dialog></dialogs>"},
      {"items outside a combo box", "<dialogs><dialog id='1' cx='9' cy='9'><control kind='edit' id='5' x='0' y='0' cx='1' cy='1'><item>x</item></control></dialog></dialogs>"},
      {"dialog without size", "<dialogs><dialog id='1'/></dialogs>"},
      {"unknown key", "<accelerators><table id='1'><accel key='F99' cmd='2'/></table></accelerators>"},
      {"key and char", "<accelerators><table id='1'><accel key='F1' char='a' cmd='2'/></table></accelerators>"},
      {"modifiers on a char", "<accelerators><table id='1'><accel char='a' modifiers='ctrl' cmd='2'/></table></accelerators>"},
      {"command 0", "<accelerators><table id='1'><accel key='F1' cmd='0'/></table></accelerators>"},
      {"bitmap outside the folder", "<toolbars><toolbar id='1' bitmap='../x.png'/></toolbars>"},
      {"bitmap with a path", "<toolbars><toolbar id='1' bitmap='/etc/x.png'/></toolbars>"},
      {"button without id", "<toolbars><toolbar id='1'><button/></toolbar></toolbars>"},
      {"text in a section", "<toolbars>x</toolbars>"},
  };
  for (const auto& [what, body] : cases) {
    SCOPED_TRACE(what);
    const std::string path = Write("tkresb.xml", ResourceFile('b', body));
    std::string error;
    EXPECT_FALSE(ReadResourceFileAll(path, 'b', &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(RegisterBuiltinResources(ResourceFile('a', body), &error));
  }
}

TEST_F(ResourceItemsTest, LoadedFileFirstThenBuiltinResources) {
  // The German file has the toolbar; the built-in set has a menu and another toolbar.
  Write("tkresa.xml", ResourceFile('a', kItems));
  ASSERT_TRUE(RegisterBuiltinResources(ResourceFile('a', R"(
      <strings><string id="7">eingebaut</string></strings>
      <menus><menu id="164"><item id="1" text="eingebaut"/></menu><menu id="300"><item id="2" text="nur eingebaut"/></menu></menus>
      <toolbars><toolbar id="250" bitmap="builtin.png"><button id="9"/></toolbar></toolbars>)")));

  LanguageResources res;
  ASSERT_TRUE(res.Load('c', Options()));  // no French file: the German one
  EXPECT_EQ(res.Language(), 'a');
  EXPECT_EQ(res.LoadMenu(164)->items[0].text, "&Bearbeiten");  // the file wins
  EXPECT_EQ(res.LoadMenu(300)->items[0].text, "nur eingebaut");
  EXPECT_EQ(res.LoadString(7), "eingebaut");
  EXPECT_EQ(res.LoadToolBar(250)->bitmap, (root_ / "builtin.png").string());  // beside the loaded file

  LanguageResources none;
  EXPECT_FALSE(none.Load('b', {.directories = {(root_ / "missing").string()}}));
  EXPECT_EQ(none.LoadMenu(164)->items[0].text, "eingebaut");
  EXPECT_EQ(none.LoadToolBar(250)->bitmap, "");  // no folder to find it in
  EXPECT_FALSE(none.LoadDialog(1289));
}

TEST(VirtualKeyNames, NamesLettersAndFunctionKeys) {
  const std::vector<std::pair<const char*, std::optional<WORD>>> cases = {
      {"A", 'A'},       {"z", 'Z'},         {"7", '7'},        {"F1", 0x70},     {"vk_f24", 0x87},
      {"F25", std::nullopt}, {"F0", std::nullopt}, {"DELETE", 0x2E}, {"VK_NEXT", 0x22}, {"", std::nullopt},
      {"AB", std::nullopt}};
  for (const auto& [name, key] : cases) EXPECT_EQ(VirtualKeyFromName(name), key) << name;
}

}  // namespace
}  // namespace tk::resources
