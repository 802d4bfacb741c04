// The settings as they come back from the registry: values of any type and
// content at the places "Settings\Misc", "Settings\Editor",
// "Settings\Printer", "Settings\Compiler" and the host's keys in
// HKEY_LOCAL_MACHINE hold, read as the application reads them at start-up.
//
// Every setting that was loaded lies where the editor can take it (a view
// kind, a zoom, a width the option pages accept, a face the registry can
// hold), and what is saved then reads back the same.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/draw_settings.h"
#include "app/editor_settings.h"
#include "app/host_fonts.h"
#include "app/settings.h"
#include "app/tq_app.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/registry_reset.h"
#include "fuzz/sqlite_pool.h"
#include "host/objbase/aut.h"
#include "host/objbase/aut_ids.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"

namespace {

using tkfuzz::Require;

constexpr char kApp[] = "Fuzz";
constexpr char kMisc[] = "Software\\Korvath\\Ovrin\\2.0\\Applications\\Fuzz\\Settings\\Misc";
constexpr char kEditor[] = "Software\\Korvath\\Ovrin\\2.0\\Applications\\Fuzz\\Settings\\Editor";
constexpr char kPrinter[] = "Software\\Korvath\\Ovrin\\2.0\\Applications\\Fuzz\\Settings\\Printer";
constexpr char kCompiler[] = "Software\\Korvath\\Ovrin\\2.0\\Applications\\Fuzz\\Settings\\Compiler";

// The font dialog offers three faces; no host default font.
class Fonts : public IHostFonts {
 public:
  int GetDefaultFont(LOGFONT&) override { return -1; }
  void RegGetFont(std::string& face, int& size, int& charSet) override {
    face = "Courier New";
    size = 10;
    charSet = 0;
  }
  int GetSystemLanguage(int& languageId) override {
    languageId = 7;
    return 0;
  }
  int GetFontDialogFonts(int, std::vector<std::string>& faces, std::size_t) override {
    faces = {"Courier New", "Arial", "DejaVu Sans Mono"};
    return 0;
  }
  int ScreenLogPixelsY() override { return 96; }
};

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  // Only a store opened from the environment would be a file: there, never
  // a user's own.
  ::setenv("TK_REGISTRY", (tkfuzz::ScratchDir("settings") / "registry.db").c_str(), 1);
  // Notes are recorded, not shown, in a trace buffer emptied for each input.
  AUTSetErrMode(2, 0, AUT_ERRMODE_QUIET);
  AUTSetActiveTraceBuffer(AUTCreateTraceBuffer(0, 0));
}

// One empty store in memory for all inputs: each input runs in a batch that
// is taken back at its end, so the next one finds the store empty again
// (the store and its prepared statements stay).
void StartEmpty() { [[maybe_unused]] static const bool made = (tkfuzz::EmptyMemoryStore(), true); }

// The notes of an input go with it: an input that leaves memory behind for
// the next one looks like a leak to libFuzzer, which then runs it again.
struct NotesOfThisInput {
  NotesOfThisInput() { AUTResetTraceBuffer(AUTGetActiveTraceBuffer()); }
  ~NotesOfThisInput() { AUTResetTraceBuffer(AUTGetActiveTraceBuffer()); }
  NotesOfThisInput(const NotesOfThisInput&) = delete;
  NotesOfThisInput& operator=(const NotesOfThisInput&) = delete;
};

// The keys the input's values go to, each created once for the input (a
// key walk of eight levels per value was a tenth of an input).
class InputKeys {
 public:
  InputKeys() = default;
  InputKeys(const InputKeys&) = delete;
  InputKeys& operator=(const InputKeys&) = delete;
  ~InputKeys() {
    for (const Open& open : open_) RegCloseKey(open.key);
  }

  HKEY Get(HKEY root, const char* keyPath) {
    for (const Open& open : open_)
      if (open.root == root && open.path == keyPath) return open.key;
    HKEY key = nullptr;
    Require(
        RegCreateKeyEx(root, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS,
        "create a settings key");
    open_.push_back({root, keyPath, key});
    return key;
  }

 private:
  struct Open {
    HKEY root;
    const char* path;  // one of the place table's paths
    HKEY key;
  };
  std::vector<Open> open_;
};

struct Place {
  HKEY root;
  const char* key;
  const char* name;
};
const Place kPlaces[] = {
    {HKEY_CURRENT_USER, kMisc, "DefaultView"},
    {HKEY_CURRENT_USER, kMisc, "DefaultZoom"},
    {HKEY_CURRENT_USER, kMisc, "AutoScale"},
    {HKEY_CURRENT_USER, kMisc, "DefaultPath"},
    {HKEY_CURRENT_USER, kMisc, "DefLanguage"},
    {HKEY_CURRENT_USER, kMisc, "AllowedJobs"},
    {HKEY_CURRENT_USER, kMisc, "WriteSymbols"},
    {HKEY_CURRENT_USER, kMisc, "KopFup"},
    {HKEY_CURRENT_USER, kMisc, "SyncMode"},
    {HKEY_CURRENT_USER, kMisc, "TraceJumpToNuvex_Path"},
    {HKEY_CURRENT_USER, kMisc, "Symbols"},
    {HKEY_CURRENT_USER, kMisc, "ObjectType"},
    {HKEY_CURRENT_USER, kEditor, "Font_Stepnumber"},
    {HKEY_CURRENT_USER, kEditor, "Font_KOP"},
    {HKEY_CURRENT_USER, kEditor, "Font_Default"},
    {HKEY_CURRENT_USER, kEditor, "Color_Foreground"},
    {HKEY_CURRENT_USER, kEditor, "Color_KOP_Unknown"},
    {HKEY_CURRENT_USER, kEditor, "Width_KOP"},
    {HKEY_CURRENT_USER, kEditor, "Width_NetSensitive"},
    {HKEY_CURRENT_USER, kEditor, "KopOpdWidth"},
    {HKEY_CURRENT_USER, kEditor, "AlistWidth"},
    {HKEY_CURRENT_USER, kEditor, "Lines"},
    {HKEY_CURRENT_USER, kEditor, "DefaultSmallWidth"},
    {HKEY_CURRENT_USER, kEditor, "DefaultMediumWidth"},
    {HKEY_CURRENT_USER, kEditor, "DefaultWideWidth"},
    {HKEY_CURRENT_USER, kEditor, "MinZoom"},
    {HKEY_CURRENT_USER, kEditor, "MinZoomOverViewPanel"},
    {HKEY_CURRENT_USER, kEditor, "MaxZoomChainView"},
    {HKEY_CURRENT_USER, kEditor, "DefaultSupervisionTimeT"},
    {HKEY_CURRENT_USER, kPrinter, "Detail"},
    {HKEY_CURRENT_USER, kPrinter, "Zoomfaktor Detail"},
    {HKEY_CURRENT_USER, kPrinter, "PrintKopFup"},
    {HKEY_CURRENT_USER, kPrinter, "Schrittbereich"},
    {HKEY_CURRENT_USER, kPrinter, "alle Schritte/Schrittauswahl"},
    {HKEY_CURRENT_USER, kCompiler, "FBInterface"},
    {HKEY_CURRENT_USER, kCompiler, "ASMsgLevel"},
    {HKEY_CURRENT_USER, kCompiler, "RuntimeBlock"},
    {HKEY_CURRENT_USER, kCompiler, "SyncAvail"},
    {HKEY_CURRENT_USER, kCompiler, "InterlockDefaultMeldung"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\Languages", "Current"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\Languages", "MnemonicSet"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\LangExtensions", "GERMAN"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\UserInfo", "Company"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\Paths", "Ovrin_Dir"},
};
constexpr DWORD kTypes[] = {REG_DWORD, REG_BINARY, REG_SZ, REG_NONE, REG_MULTI_SZ, REG_QWORD, REG_EXPAND_SZ};

void WriteFromInput(tkfuzz::Input& in) {
  InputKeys keys;
  for (int n = 0; n < 32 && !in.Empty(); ++n) {
    const Place& place = kPlaces[in.Byte() % std::size(kPlaces)];
    const std::uint8_t t = in.Byte();
    const DWORD type = t < 224 ? kTypes[t % std::size(kTypes)] : t;
    const std::string_view bytes = in.Bytes(in.Byte());
    Require(RegSetValueEx(keys.Get(place.root, place.key), place.name, 0, type,
                          reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS,
            "write a settings value");
  }
}

void RequireUsable(const CSettings& s) {
  const CEditorSettings& e = s.m_editor;
  Require(e.m_defaultView == 1 || e.m_defaultView == 2 || e.m_defaultView == 4 || e.m_defaultView == 5,
          "a view kind");
  Require(e.m_defaultZoom >= 10 && e.m_defaultZoom <= 10000, "a zoom");
  Require(e.m_allowedJobs >= 1 && e.m_allowedJobs <= 5, "allowed jobs 1 to 5");
  Require(e.m_writeSymbols >= 0 && e.m_writeSymbols <= 2, "write symbols 0 to 2");
  Require(e.m_conditionNotation == 1 || e.m_conditionNotation == 2, "a condition notation");
  Require(e.m_syncMode == 0 || e.m_syncMode == 1, "a synchronisation mode");
  const CDrawSettings& d = s.m_draw;
  Require(d.m_operandWidth >= 5 && d.m_operandWidth <= 24, "an operand width");
  Require(d.m_actListWidth >= 10 && d.m_actListWidth <= 50, "an action list width");
  Require(d.m_minZoom >= 10 && d.m_minZoom <= 10000, "a minimum zoom");
  Require(d.m_overviewMinZoom >= 1 && d.m_overviewMinZoom <= 1000, "an overview zoom");
  Require(d.m_chainViewMaxZoom >= 1 && d.m_overviewMaxZoom >= 1, "maximum zooms");
  for (int i = 0; i < CDrawSettings::kWidths; ++i) Require(d.GetWidth(i) >= 0, "a width");
  for (int i = 0; i < CDrawSettings::kFonts; ++i) {
    const std::string& face = d.GetLogFont(i).lfFaceName;
    Require(face == "Courier New" || face == "Arial" || face == "DejaVu Sans Mono",
            "a face the dialog offers");
  }
  const CPrinterSettings& p = s.m_printerSettings;
  Require(p.m_notation == 1 || p.m_notation == 2, "a print notation");
  Require(p.m_detail == 0 || p.m_detail == 1, "a print switch");
  Require(p.m_stepSelection == 0 || p.m_stepSelection == 1, "a step selection");
  Require(p.m_detailZoom >= -1, "a print zoom");
  const CCompilerSettings& c = s.m_compileOptions.m_options;
  CCompilerSettings check;
  Require(check.SetFBInterface(c.fbInterface) && check.SetMessageUse(c.messageUse) &&
              check.SetRuntimeBlock(c.runtimeBlock),
          "compile options the setters take");
  Require(c.syncAvail == 0 || c.syncAvail == 1, "a compile switch");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef TK_FUZZ_CAMPAIGN
  [[maybe_unused]] static const bool pooled = (tk_fuzz::SqlitePool::Install(), true);
#endif
  Setup();
  StartEmpty();
  const NotesOfThisInput notes;
  tk::registry::WriteBatch scratch;  // never committed
  tkfuzz::Input in(data, size);
  {
    // The input's values land as one change, as an import would write them.
    tk::registry::WriteBatch batch;
    WriteFromInput(in);
    Require(batch.Commit() == ERROR_SUCCESS, "write the input's values");
  }

  Fonts fonts;
  CTqApp app(kApp);
  CSettings first(&fonts);
  first.Load(app);
  RequireUsable(first);

  // What was saved reads back the same.
  first.Save(app);
  CSettings again(&fonts);
  again.Load(app);
  Require(again.m_editor.m_defaultPath == first.m_editor.m_defaultPath, "the default path reads back");
  Require(again.m_editor.m_defaultView == first.m_editor.m_defaultView, "the view reads back");
  Require(again.m_editor.m_defaultLanguage == first.m_editor.m_defaultLanguage, "the language reads back");
  Require(again.m_draw.m_operandWidth == first.m_draw.m_operandWidth, "the operand width reads back");
  Require(again.m_printerSettings == first.m_printerSettings, "the printer options read back");
  Require(again.m_compileOptions.m_options.interlockAlarmText == first.m_compileOptions.m_options.interlockAlarmText &&
              again.m_compileOptions.m_options.messageUse == first.m_compileOptions.m_options.messageUse,
          "the compile options read back");
  for (int i = 0; i < CDrawSettings::kStoredColors; ++i)
    Require(again.m_draw.GetColor(i) == first.m_draw.GetColor(i), "a colour reads back");
  for (int i = 0; i < CDrawSettings::kFonts; ++i)
    Require(LogFontToRecord(again.m_draw.GetLogFont(i)) == LogFontToRecord(first.m_draw.GetLogFont(i)),
            "a font reads back");
  return 0;
}
