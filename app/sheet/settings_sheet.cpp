/*
 * Builds the pages of the settings sheet for the kind asked for, runs it and takes the edited
 * values back. CSettings::Edit drives this: it picks the kind, shows the sheet and calls TakeBack
 * after OK, while the sheet still owns its pages. The pages edit their own data, and TakeBack
 * passes on just those whose m_applied is set. While the sheet lives, the settings also hold
 * pointers to the logic of the compile and message pages, which the destructor clears. On the
 * drawing page, the lists choose an item and the buttons edit that item in the page's data.
 */
#include "app/sheet/settings_sheet.h"

#include <initializer_list>
#include <string>

#include "app/draw_settings.h"
#include "app/host_fonts.h"
#include "app/sheet/font_dialog_ex.h"
#include "app/tq_app.h"
#include "host/objbase/aut.h"
#include "platform/draw/dc.h"
#include "platform/draw/font_families.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/app.h"
#include "platform/ui/common_dialogs.h"

namespace {

constexpr UINT kCaptionSettings = 50003;
constexpr UINT kCaptionVariant = 50012;
constexpr UINT kCaptionPrinterOnly = 50427;
constexpr UINT kSampleText = 50109;
// Where the swatch and the preview sit on the drawing page (pixels).
const CRect kSwatchRect(324, 100, 404, 128);
const CRect kPreviewRect(324, 10, 548, 80);

std::string Text(UINT id, const char* fallback) {
  return tk::resources::AppResources().LoadString(id).value_or(fallback);
}

}  // namespace

// ---- colour swatch and font preview ------------------------------------------

void CColorPlate::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  CBrush brush(m_color);
  dc->FillRect(&client, &brush);
}

void CShowFont::OnDraw(CDC* dc) {
  if (!m_font) return;
  CDCStateGuard keep(*dc);
  // In this mode one unit is a tenth of a millimetre, so it must be set before the font is
  // selected: a height of 50 then means 5 mm.
  dc->SetMapMode(MM_LOMETRIC);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  CFont font;
  if (!font.CreateFontIndirect(m_font)) return;
  dc->SelectObject(&font);
  CRect client;
  GetClientRect(&client);
  // The client rectangle comes in pixels and has to be turned into the units of the mapping mode.
  // Its y axis points up, so the bottom edge becomes negative.
  dc->DPtoLP(&client);
  CBrush white(RGB(255, 255, 255));
  dc->FillRect(&client, &white);
  dc->DrawText(Text(kSampleText, "AaBbYyZz"), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// ---- editor options ---------------------------------------------------------------------

CSettOptPg::CSettOptPg(const CSettOptData& data) : CPropertyPage(CSettOptData::kDialog), m_data(data) {
  // The spin beside the allowed jobs (dialog units, right of the edit).
  AddSpinButton(CSettOptData::kAllowedJobsSpin, CRect(106, 157, 136, 171), 1, 5, CSettOptData::kAllowedJobs);
}

BOOL CSettOptPg::OnInitDialog() {
  SetDlgItemText(CSettOptData::kClearedText, "");
  const BOOL ok = CPropertyPage::OnInitDialog();
  // The spin button is given the edit's text, so this has to follow the base call that fills the
  // edit.
  SetDlgItemText(CSettOptData::kAllowedJobsSpin, GetDlgItemText(CSettOptData::kAllowedJobs));
  if (m_data.formatVersion == 2) {
    // Cleared after the base call, which could otherwise tick the box again; disabling alone would
    // leave a stored tick showing.
    CheckDlgButton(CSettOptData::kXrefInfo, BST_UNCHECKED);
    EnableDlgItem(CSettOptData::kXrefInfo, false);
    EnableDlgItem(CSettOptData::kXrefInfoLabel, false);
  }
  UpdateWriteSymbols();
  return ok;
}

void CSettOptPg::UpdateWriteSymbols() {
  // Ticking the box for both locks the two single choices without changing their ticks.
  const bool both = IsDlgButtonChecked(CSettOptData::kWriteSymbolsBoth) == BST_CHECKED;
  EnableDlgItem(CSettOptData::kWriteSymbols0, !both);
  EnableDlgItem(CSettOptData::kWriteSymbols1, !both);
}

BOOL CSettOptPg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == CSettOptData::kWriteSymbolsBoth) {
    UpdateWriteSymbols();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- drawing options --------------------------------------------------------------------

CDrawOptPg::CDrawOptPg(const CDrawOptData& data) : CPropertyPage(CDrawOptData::kDialog), m_data(data) {}

// The handles are null when OnInitDialog never ran, as for a page that was not opened. The child
// windows go here, while their C++ members still exist.
CDrawOptPg::~CDrawOptPg() {
  if (m_swatch.m_hWnd) m_swatch.DestroyWindow();
  if (m_preview.m_hWnd) m_preview.DestroyWindow();
}

BOOL CDrawOptPg::OnInitDialog() {
  const BOOL ok = CPropertyPage::OnInitDialog();
  m_swatch.Create(this, kSwatchRect, WS_CHILD | WS_VISIBLE, CDrawOptData::kSwatch);
  m_preview.Create(this, kPreviewRect, WS_CHILD | WS_VISIBLE, CDrawOptData::kPreview);
  return ok;
}

BOOL CDrawOptPg::OnSetActive() {
  SetComboSel(CDrawOptData::kWidthList, m_data.widthSel);
  SetComboSel(CDrawOptData::kColorList, m_data.colorSel);
  SetComboSel(CDrawOptData::kFontList, m_data.fontSel);
  // Setting a selection from code sends no change notification, so the handlers are run by hand to
  // refresh the width buttons, the swatch and the preview.
  OnWidthSelected();
  OnColorSelected();
  OnFontSelected();
  return TRUE;
}

void CDrawOptPg::OnWidthSelected() {
  // The position in the list is not the index into widths: kWidthItems translates it. Were
  // kWidthItems[2] equal to 5, choosing the third line would read widths[5]. No selection (-1) is
  // stored too, but leaves the buttons as they were.
  m_data.widthSel = GetComboSel(CDrawOptData::kWidthList);
  if (m_data.widthSel < 0 || m_data.widthSel >= static_cast<int>(CDrawOptData::kWidthItems.size())) return;
  const LONG width = m_data.widths[static_cast<std::size_t>(
      CDrawOptData::kWidthItems[static_cast<std::size_t>(m_data.widthSel)])];
  const int button = m_data.WidthButtonFor(width);
  for (int id : {CDrawOptData::kSmall, CDrawOptData::kMedium, CDrawOptData::kWide})
    CheckDlgButton(id, id == button ? BST_CHECKED : BST_UNCHECKED);
}

void CDrawOptPg::OnColorSelected() {
  m_data.colorSel = GetComboSel(CDrawOptData::kColorList);
  if (m_data.colorSel < 0 || m_data.colorSel >= static_cast<int>(CDrawOptData::kColorItems.size())) return;
  m_swatch.SetColor(m_data.colors[static_cast<std::size_t>(
      CDrawOptData::kColorItems[static_cast<std::size_t>(m_data.colorSel)])]);
}

void CDrawOptPg::OnFontSelected() {
  m_data.fontSel = GetComboSel(CDrawOptData::kFontList);
  if (m_data.fontSel < 0 || m_data.fontSel >= static_cast<int>(CDrawOptData::kFontItems.size())) return;
  // The preview keeps this address rather than a copy, so the entry must stay in place while the
  // preview is in use. SetFont also repaints, which is why it is called again after the same entry
  // was edited.
  m_preview.SetFont(&m_data.fonts[static_cast<std::size_t>(
      CDrawOptData::kFontItems[static_cast<std::size_t>(m_data.fontSel)])]);
}

BOOL CDrawOptPg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  switch (id) {
    case CDrawOptData::kWidthList:
      OnWidthSelected();
      return TRUE;
    case CDrawOptData::kColorList:
      OnColorSelected();
      return TRUE;
    case CDrawOptData::kFontList:
      OnFontSelected();
      return TRUE;
    case CDrawOptData::kSmall:
    case CDrawOptData::kMedium:
    case CDrawOptData::kWide:
      if (GetComboSel(CDrawOptData::kWidthList) < 0) return TRUE;
      m_data.SetSelectedWidth(id);
      OnWidthSelected();
      return TRUE;
    case CDrawOptData::kColorButton: {
      if (m_data.colorSel < 0) return TRUE;
      // A reference into the page's data, so assigning the dialog's answer below changes the
      // stored entry; Cancel leaves it alone.
      COLORREF& color = m_data.colors[static_cast<std::size_t>(
          CDrawOptData::kColorItems[static_cast<std::size_t>(m_data.colorSel)])];
      CColorDialog dialog(color, this);
      if (dialog.DoModal() == IDOK) {
        color = dialog.GetColor();
        m_swatch.SetColor(color);
      }
      return TRUE;
    }
    case CDrawOptData::kFontButton: {
      if (m_data.fontSel < 0) return TRUE;
      LOGFONT copy = m_data.fonts[static_cast<std::size_t>(
          CDrawOptData::kFontItems[static_cast<std::size_t>(m_data.fontSel)])];
      // The sign has to be noted before the conversion: the dialog sets a negative height on OK
      // whatever sign it was given.
      const bool wasNegative = copy.lfHeight < 0;
      copy.lfHeight = CDrawOptData::HeightToPoints(copy.lfHeight);
      // Screen fonts of fixed pitch, the dialog of the resources (1543).
      constexpr DWORD kFontDialogFlags = 0x00000001 | 0x00000010 | 0x00004000 | 0x00800000;
      CFontDialogEx dialog(copy, kFontDialogFlags, this, DefaultHostFonts(), tk::draw::FontFamilies());
      const INT_PTR answer = dialog.DoModal();
      LOGFONT chosen = dialog.m_lf;
      chosen.lfHeight = CDrawOptData::PointsToHeight(chosen.lfHeight, wasNegative);
      // The dialog's default button may set another character set; the entry keeps its own.
      chosen.lfCharSet = copy.lfCharSet;
      if (answer == IDOK) {
        m_data.SetSelectedFont(chosen);
        OnFontSelected();
      }
      return TRUE;
    }
    default:
      break;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- the sheet ---------------------------------------------------------------------------

CSettingsPages::CSettingsPages(CSettings& settings, SettingsSheetKind kind, int formatVersion,
                               CCompilerSettings& options, bool variant, ISettingsDocument* document) {
  // The other pages stay null here, which is why TakeBack returns early for this kind.
  if (kind == SettingsSheetKind::printerOnly) {
    m_printerPage = std::make_unique<CPrintOpt>(settings.m_printerSettings.CreateOptionsPage());
    return;
  }
  if (kind == SettingsSheetKind::normal) {
    m_editorPage = std::make_unique<CSettOptPg>(settings.m_editor.CreateOptionsPage(formatVersion));
    m_drawPage = std::make_unique<CDrawOptPg>(settings.m_draw.CreateOptionsPage());
  }
  CCompOptPageData compile = CreateCompOptPage(options);
  compile.formatVersion = formatVersion;
  m_compilePage = std::make_unique<CCompOptPg>(compile, variant);
  CSettOptPg2Data message;
  message.message = CreateMessagePage(options);
  message.formatVersion = formatVersion;
  message.variant = variant;
  // The message page starts in step with the compile page: ssb 0 gives 0 and any other value gives
  // 1, so 3 gives 1.
  message.enabled = compile.ssb == 0 ? 0 : 1;
  // The message configuration needs the document's instance DB; without a
  // document the button stays disabled.
  message.messageConfigAllowed = document != nullptr && document->MessageConfigAllowed();
  m_messagePage = std::make_unique<CSettOptPg2>(message);
  if (document)
    m_messagePage->m_logic.onMessageConfig = [document](int& interlockAck, int& supervisionAck) {
      // The closure holds the bare document pointer, so the document must outlive the page.
      return document->ConfigureMessages(interlockAck, supervisionAck);
    };
  m_compilePage->m_logic.companion = &m_messagePage->m_logic;
  if (kind == SettingsSheetKind::normal)
    m_printerPage = std::make_unique<CPrintOpt>(settings.m_printerSettings.CreateOptionsPage());
  // The settings variant of a block shows its linked programs too.
  if (kind == SettingsSheetKind::compileOptions && document)
    if (IProgramList* programs = document->ProgramList()) m_programPage = std::make_unique<CEsePg>(*programs);
}

// CSettingsPages comes before CTqPropertySheet in the base list, so the pages exist when AddPage
// needs them and are destroyed after the sheet that was given them.
CSettingsSheet::CSettingsSheet(CSettings& settings, SettingsSheetKind kind, int formatVersion,
                               CCompilerSettings& options, bool variant, ISettingsDocument* document)
    : CSettingsPages(settings, kind, formatVersion, options, variant, document),
      CTqPropertySheet(kind == SettingsSheetKind::printerOnly
                           ? Text(kCaptionPrinterOnly, "Druckeinstellungen")
                       : kind == SettingsSheetKind::compileOptions ? Text(kCaptionVariant, "Compileroptionen")
                                                                   : Text(kCaptionSettings, "Einstellungen"),
                       document != nullptr && document->IsReadOnlyOrOnline(), variant),
      m_settings(settings),
      m_kind(kind),
      m_options(options),
      m_document(document) {
  for (CPropertyPage* page :
       std::initializer_list<CPropertyPage*>{m_editorPage.get(), m_drawPage.get(), m_compilePage.get(),
                                             m_messagePage.get(), m_printerPage.get(), m_programPage.get()})
    if (page) AddPage(page);
  // The compile and message pages are made together, so one test covers both.
  if (m_compilePage) {
    settings.m_compilePage = &m_compilePage->m_logic;
    settings.m_messagePage = &m_messagePage->m_logic;
    m_compilePage->m_logic.onShared = [&settings](int value) { settings.SetSharedOption(value); };
    m_messagePage->m_logic.onShared = [&settings](int value) { settings.SetSharedOption(value); };
  }
}

// Has no document and edits the default compile options in place, so GetOptions must not answer
// null.
CSettingsSheet::CSettingsSheet(CSettings& settings, int formatVersion)
    : CSettingsSheet(settings, SettingsSheetKind::normal, formatVersion, *settings.m_compiler->GetOptions(), false) {}

CSettingsSheet::~CSettingsSheet() {
  // Clears the registration only if it is still this sheet's own; one made since by another sheet
  // stays. The pages are still alive here, as their base is destroyed later.
  if (m_settings.m_compilePage == (m_compilePage ? &m_compilePage->m_logic : nullptr)) {
    m_settings.m_compilePage = nullptr;
    m_settings.m_messagePage = nullptr;
  }
}

bool CSettingsSheet::TakeBack(CTqApp& app) {
  if (m_kind == SettingsSheetKind::printerOnly) {
    // Saved with the other settings when the application ends.
    m_settings.m_printerSettings.ReadOptionsPage(m_printerPage->m_applied ? &m_printerPage->m_data : nullptr);
    return false;
  }
  // A drawing page that was not applied is passed as null. For the editor page the document is
  // tested last, so its values are read even without one.
  if (m_kind == SettingsSheetKind::normal) {
    m_settings.m_draw.ReadOptionsPage(m_drawPage->m_applied ? &m_drawPage->m_data : nullptr);
    m_settings.m_draw.Save(app);
    // A change of the source form's symbols from or to 2 has the block
    // checked again.
    if (m_editorPage->m_applied && m_settings.m_editor.ReadOptionsPage(m_editorPage->m_data) && m_document)
      m_document->CheckBlock();
    m_settings.m_editor.Save(app);
  }
  // A page left as it was changes nothing: its values are compared before
  // they are taken.
  bool changed = false;
  bool interfaceChanged = false;
  if (m_compilePage->m_applied && CompOptPageChangesSettings(m_compilePage->m_data, m_options)) {
    // The comparison must come before ApplyCompOptPage, which overwrites the options compared
    // against. It also tells whether the interface changed, for the call to the document below.
    changed = CompOptPageDiffers(m_compilePage->m_data, m_options, &interfaceChanged);
    ApplyCompOptPage(m_compilePage->m_data, m_options);
  }
  if (m_messagePage->m_applied && MessagePageChangesSettings(m_messagePage->m_data.message, m_options)) {
    // An earlier change from the compile page is kept: true there and false here still gives true.
    changed = MessagePageDiffers(m_messagePage->m_data.message, m_options) || changed;
    ApplyMessagePage(m_messagePage->m_data.message, m_options);
  }
  // The block's own options changed: its document shows it as modified.
  if (changed && m_document && &m_options != m_settings.m_compiler->GetOptions())
    m_document->CompileOptionsChanged(interfaceChanged);
  CCompilerSettings* defaults = m_settings.m_compiler->GetOptions();
  if (m_kind == SettingsSheetKind::compileOptions) {
    if (changed) {
      // Options changed for a block also become the defaults; when m_options is already the
      // default object there is nothing to copy.
      if (&m_options != defaults) *defaults = m_options;
      m_settings.m_compiler->Save(app);
    }
    return changed;
  }
  m_settings.m_compiler->Save(app);
  m_settings.m_printerSettings.ReadOptionsPage(m_printerPage->m_applied ? &m_printerPage->m_data : nullptr);
  m_settings.m_printer->Save(app);
  return changed;
}

BOOL CSettings::Edit(CTqApp& app, int formatVersion, CWnd* parent, CCompilerSettings* options,
                     ISettingsDocument* document) {
  CWnd* main = AfxGetMainWnd();
  // The second argument is false only when both windows exist and the parent is not the main
  // window.
  const SettingsSheetKind kind = ChooseSheet(app, !parent || !main || parent == main);
  if (kind == SettingsSheetKind::printerOnly)
    AUTSetErrorTitle(Text(kCaptionPrinterOnly, "Druckeinstellungen").c_str());
  CSettingsSheet sheet(*this, kind, formatVersion, options ? *options : *m_compiler->GetOptions(),
                       app.m_settingsVariant != FALSE, document);
  // Any answer but OK skips TakeBack, so the pages' values are dropped with the sheet.
  if (sheet.DoModal(parent) != IDOK) return FALSE;
  sheet.TakeBack(app);
  // The main window passes it on to its frames and views, which pick up the
  // new colours and fonts.
  if (main) main->SendMessage(WM_SYSCOLORCHANGE, 0, 0);
  return TRUE;
}
