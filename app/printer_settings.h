// The editor's printer options ("Settings\Printer"): which views a print
// job by options prints, their display options, zoom and page orientation,
// and the step range; and the printer options page (dialog 1093) without
// its window: its fields, the exchange with its controls and its rules.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/compile_option_pages.h"
#include "app/settings_part.h"
#include "platform/ui/data_exchange.h"

// The printer options page's fields (dialog 1093).
struct CPrintOptData {
  static constexpr unsigned kDialog = 1093;
  static constexpr int kOverview = 1153;
  static constexpr int kSingleSheet = 1154;
  static constexpr int kDetail = 1155;
  static constexpr int kPermanent = 1156;
  static constexpr int kOperands = 1280;
  static constexpr int kProperties = 1173;
  static constexpr int kCompiler = 1174;
  static constexpr int kInterface = 1178;
  static constexpr int kOverviewZoom = 1161;
  static constexpr int kDetailZoom = 1172;
  static constexpr int kPermanentZoom = 1171;
  static constexpr int kOperandZoom = 1177;
  static constexpr int kBlockComment = 1179;
  static constexpr int kOperandList = 1163;
  static constexpr int kStepComment = 1165;
  static constexpr int kCrossReferences = 1164;
  static constexpr int kPermOperandList = 1166;
  static constexpr int kSymbols = 1169;
  static constexpr int kAllSteps = 1175;
  static constexpr int kStepSelection = 1176;
  static constexpr int kStepRange = 1160;
  static constexpr int kNotation = 1299;  // radio 1299..1300: FBD, LAD
  static constexpr int kChainPageBreak = 1322;
  static constexpr int kOrientChain = 1330;
  static constexpr int kOrientDetail = 1316;
  static constexpr int kOrientPermanent = 1317;
  static constexpr int kOrientOperands = 1318;
  static constexpr int kOrientCompiler = 1320;
  static constexpr int kOrientProperties = 1319;
  static constexpr int kOrientInterface = 1321;

  // The seven view boxes.
  static constexpr std::array<int, 7> kViewBoxes = {kOverview,   kDetail,   kPermanent, kOperands,
                                                    kProperties, kCompiler, kInterface};
  // The controls enabled only while a view box is checked (the step range
  // besides only while the step selection is chosen).
  static std::vector<int> Dependants(int viewBox);

  int overview = 1, singleSheet = 1, detail = 1, permanent = 1, operands = 1, properties = 1,
      compiler = 1, interface = 1;
  std::string overviewZoom, detailZoom, permanentZoom, operandZoom;
  int blockComment = 1, operandList = 1, stepComment = 1, crossReferences = 0, permOperandList = 1,
      symbols = 1;
  int stepSelection = 0;  // 0 all steps, 1 the step range
  std::string stepRange;
  int notation = 0;  // 0 FBD, 1 LAD
  int chainPageBreak = 0;
  int orientChain = 0, orientDetail = 1, orientPermanent = 1, orientOperands = 0, orientCompiler = 0,
      orientProperties = 0, orientInterface = 0;

  void Exchange(CDataExchange* dx);

  // Blanks skipped; numbers, each "-" or ";" directly after a number; ends
  // with a number.
  static bool IsValidStepRange(const std::string& text);
  // The fit-page and fit-width texts, or digits with at most one trailing
  // "%" after leading blanks.
  static bool IsValidZoomText(const std::string& text);
  // "%3d%%" of 200, 180, ..., 20, then the fit-page and the fit-width text.
  static std::vector<std::string> ZoomItems();
};

// Zoom values as texts: 0 fit page (string 50263), -1 fit width (string
// 50267), n "n%"; back: the two texts give 0 and -1, any other text its
// leading number.
std::string FitPageText();
std::string FitWidthText();
std::string ZoomValueText(LONG zoom);
LONG ZoomTextValue(const std::string& text);

// The printer options page's rules.
class CPrintOptLogic {
 public:
  CPrintOptLogic(CDialogItems& items, IControlStates& states) : m_items(items), m_states(states) {}

  // Opening (after the fields went to the controls): empty zoom texts get
  // their default text, the dependants of the checked view boxes are enabled.
  void OnInit();
  // A view box or a step radio clicked; true when the page handled it.
  bool OnCommand(int id);
  // Cancel: the step range is emptied.
  void OnCancel();
  // Checks the step range and the enabled zoom boxes as the controls hold
  // them: 0 when valid, else the error number (7610, 7617) with `focus` the
  // control to go back to.
  LONG Validate(int& focus) const;

 private:
  bool Checked(int id) const { return m_items.IsDlgButtonChecked(id) == BST_CHECKED; }
  void EnableDependants(int viewBox, bool enable);
  void DefaultZoom(int id, const std::string& text);
  CDialogItems& m_items;
  IControlStates& m_states;
  // Enabled state of the step range as last set (the validation reads it).
  bool m_stepRangeEnabled = false;
  std::array<bool, 3> m_zoomEnabled{};  // 1161, 1172, 1171
};

class CPrinterSettings : public ISettingsPart {
 public:
  static constexpr const char* kSection = "Settings\\Printer";

  CPrinterSettings() = default;
  ~CPrinterSettings() override = default;
  CPrinterSettings(const CPrinterSettings&) = default;
  CPrinterSettings& operator=(const CPrinterSettings&) = default;
  bool operator==(const CPrinterSettings&) const = default;

  // The 28 values, each with the current value as its default; "PrintKopFup"
  // other than 1 reads as 2; a switch other than 0 or 1 or a zoom below -1
  // keeps the current value and leaves a note in the trace.
  void Load(CTqApp& app) override;
  void Save(CTqApp& app) const override;

  // The seven view letters: S (overview and single sheet), O (overview) or
  // 0; then D, P, L, B, C, I or 0.
  std::string GetLetters() const;
  void SetLetters(const std::string& letters);

  std::string GetOverviewZoomText() const { return ZoomValueText(m_overviewZoom); }
  std::string GetChainZoomText() const { return GetOverviewZoomText(); }
  std::string GetZoomText() const { return ZoomValueText(m_detailZoom); }
  std::string GetPermanentZoomText() const { return ZoomValueText(m_permanentZoom); }
  std::string GetOperandTableZoomText() const { return FitWidthText(); }
  void SetOverviewZoomText(const std::string& text) { m_overviewZoom = ZoomTextValue(text); }
  void SetDetailZoomText(const std::string& text) { m_detailZoom = ZoomTextValue(text); }
  void SetPermanentZoomText(const std::string& text) { m_permanentZoom = ZoomTextValue(text); }
  const std::string& GetStepRange() const { return m_stepRange; }
  void SetStepRange(const std::string& text) { m_stepRange = text; }

  CPrintOptData CreateOptionsPage() const;
  // Takes every value back (nothing without a page).
  void ReadOptionsPage(const CPrintOptData* page);

  LONG m_overview = 1;
  LONG m_singleSheet = 1;
  LONG m_detail = 1;
  LONG m_permanent = 1;
  LONG m_operands = 1;
  LONG m_compiler = 1;
  LONG m_properties = 1;
  LONG m_interface = 1;
  LONG m_overviewZoom = 0;
  LONG m_detailZoom = 0;
  LONG m_permanentZoom = 0;
  LONG m_blockComment = 1;
  LONG m_chainBlockComment = 1;  // the single chain view's; follows m_blockComment
  LONG m_operandList = 1;
  LONG m_permOperandList = 1;
  LONG m_stepSelection = 0;
  std::string m_stepRange;
  LONG m_stepComment = 1;
  LONG m_symbols = 1;
  LONG m_crossReferences = 0;
  LONG m_chainPageBreak = 0;
  LONG m_notation = 2;  // 1 LAD, 2 FBD
  LONG m_orientChain = 0;
  LONG m_orientDetail = 1;
  LONG m_orientPermanent = 1;
  LONG m_orientOperands = 0;
  LONG m_orientCompiler = 0;
  LONG m_orientProperties = 0;
  LONG m_orientInterface = 0;
};
