// The settings sheet and its option pages: the editor options (dialog 160)
// and the drawing options (dialog 142), with the colour swatch and the font
// preview of the drawing page; the compile options and printer options
// pages are in comp_opt_pg.h. The fields and their exchange are the
// window-free page data of app/option_pages.h.
#pragma once

#include <memory>

#include "app/option_pages.h"
#include "app/settings.h"
#include "app/sheet/comp_opt_pg.h"
#include "app/sheet/ese_pg.h"
#include "app/sheet/print_opt.h"
#include "app/sheet/tq_property_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/wnd.h"

class CTqApp;

// A window that shows one colour over its whole client area.
class CColorPlate : public CWnd {
 public:
  void SetColor(COLORREF color) {
    m_color = color;
    if (m_hWnd) Invalidate();
  }
  COLORREF GetColor() const { return m_color; }
  void OnDraw(CDC* dc) override;

 private:
  COLORREF m_color = 0xFFFFFF;
};

// A sample text in a font (heights in tenths of a millimetre).
class CShowFont : public CWnd {
 public:
  void SetFont(const LOGFONT* font) {
    m_font = font;
    if (m_hWnd) Invalidate();
  }
  void OnDraw(CDC* dc) override;

 private:
  const LOGFONT* m_font = nullptr;
};

class CSettOptPg : public CPropertyPage {
 public:
  explicit CSettOptPg(const CSettOptData& data);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override { m_data.Exchange(dx); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnApply() override {
    m_applied = true;
    return CPropertyPage::OnApply();
  }

  CSettOptData m_data;
  bool m_applied = false;  // OK or Apply took the page's fields

 private:
  void UpdateWriteSymbols();
};

class CDrawOptPg : public CPropertyPage {
 public:
  explicit CDrawOptPg(const CDrawOptData& data);
  ~CDrawOptPg() override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void DoDataExchange(CDataExchange* dx) override { m_data.Exchange(dx); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The list handlers (also what a selection change runs).
  void OnWidthSelected();
  void OnColorSelected();
  void OnFontSelected();
  BOOL OnApply() override {
    m_applied = true;
    return CPropertyPage::OnApply();
  }

  CDrawOptData m_data;
  bool m_applied = false;  // OK or Apply took the page's fields
  CColorPlate m_swatch;
  CShowFont m_preview;
};

// The pages of the settings sheet; they outlive the sheet, which forgets
// them when it goes.
struct CSettingsPages {
  CSettingsPages(CSettings& settings, SettingsSheetKind kind, int formatVersion, CCompilerSettings& options,
                 bool variant, ISettingsDocument* document);
  std::unique_ptr<CSettOptPg> m_editorPage;
  std::unique_ptr<CDrawOptPg> m_drawPage;
  std::unique_ptr<CCompOptPg> m_compilePage;
  std::unique_ptr<CSettOptPg2> m_messagePage;
  std::unique_ptr<CPrintOpt> m_printerPage;
  std::unique_ptr<CEsePg> m_programPage;
};

// The settings sheet over the settings. The compile options pages edit
// `options` (the block's or the default ones).
class CSettingsSheet : private CSettingsPages, public CTqPropertySheet {
 public:
  CSettingsSheet(CSettings& settings, SettingsSheetKind kind, int formatVersion, CCompilerSettings& options,
                 bool variant, ISettingsDocument* document = nullptr);
  // The normal sheet over the default compile options.
  CSettingsSheet(CSettings& settings, int formatVersion);
  ~CSettingsSheet() override;

  // The pages (the ones the kind does not show are null).
  CSettOptPg& EditorPage() { return *m_editorPage; }
  CDrawOptPg& DrawPage() { return *m_drawPage; }
  CCompOptPg* CompilePage() { return m_compilePage.get(); }
  CSettOptPg2* MessagePage() { return m_messagePage.get(); }
  CPrintOpt* PrinterPage() { return m_printerPage.get(); }
  CEsePg* ProgramPage() { return m_programPage.get(); }
  SettingsSheetKind Kind() const { return m_kind; }

  // Takes the pages that OK applied back into the settings and saves them
  // (the printer page alone is saved when the application ends). Answers
  // whether the compile options changed.
  bool TakeBack(CTqApp& app);

 private:
  CSettings& m_settings;
  SettingsSheetKind m_kind;
  CCompilerSettings& m_options;
  ISettingsDocument* m_document;
};
