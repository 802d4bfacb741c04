/*
 * Keeps the print settings and carries them between the registry, the print options page and a
 * short letter string. Load fills the members, CreateOptionsPage copies them to the page's fields,
 * and Exchange moves those to and from the controls. While the page is open, CPrintOptLogic
 * enables the controls that belong to each checked view and remembers which inputs are enabled,
 * because Validate passes over disabled ones. ReadOptionsPage takes the fields back and Save
 * writes the settings. Zooms are numbers in the settings and texts on the page; ZoomValueText and
 * ZoomTextValue convert between the two.
 */
#include "app/printer_settings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "app/settings_note.h"
#include "app/tq_app.h"
#include "front/message_numbers.h"
#include "platform/resources/language_resources.h"

namespace {

constexpr unsigned kFitPage = 50263;
constexpr unsigned kFitWidth = 50267;

std::string Text(unsigned id, const char* fallback) {
  return tk::resources::AppResources().LoadString(id).value_or(fallback);
}

// Load and Save both walk one table of these through the member pointer, so an added number is
// read and written alike. Load takes an entry for a 0 or 1 switch unless it tests for that field,
// so a setting with another range needs a case there too. The names are the stored ones: after
// renaming one, Load no longer finds the saved value.
struct Value {
  const char* name;
  LONG CPrinterSettings::*field;
};

// The 27 numbers in registry order; "Schrittbereich" is the 28th value.
const Value kValues[] = {
    {"Übersicht", &CPrinterSettings::m_overview},
    {"Einblatt", &CPrinterSettings::m_singleSheet},
    {"Detail", &CPrinterSettings::m_detail},
    {"Permanente Operationen", &CPrinterSettings::m_permanent},
    {"AnsichtOperanden", &CPrinterSettings::m_operands},
    {"Compiler", &CPrinterSettings::m_compiler},
    {"Bausteineigenschaften", &CPrinterSettings::m_properties},
    {"Ifx", &CPrinterSettings::m_interface},
    {"Zoomfaktor Übersicht", &CPrinterSettings::m_overviewZoom},
    {"Zoomfaktor Detail", &CPrinterSettings::m_detailZoom},
    {"Zoomfaktor Permanente Operationen", &CPrinterSettings::m_permanentZoom},
    {"Übersicht-Bausteinkommentar", &CPrinterSettings::m_blockComment},
    {"Operandenliste", &CPrinterSettings::m_operandList},
    {"OpListPermOp", &CPrinterSettings::m_permOperandList},
    {"alle Schritte/Schrittauswahl", &CPrinterSettings::m_stepSelection},
    {"Schrittkommentar", &CPrinterSettings::m_stepComment},
    {"Symbole", &CPrinterSettings::m_symbols},
    {"Querverweise", &CPrinterSettings::m_crossReferences},
    {"Seitenumbruch am Kettenende", &CPrinterSettings::m_chainPageBreak},
    {"PrintKopFup", &CPrinterSettings::m_notation},
    {"Ausrichtung Kette", &CPrinterSettings::m_orientChain},
    {"Ausrichtung Detail", &CPrinterSettings::m_orientDetail},
    {"Ausrichtung Permanente Operationen", &CPrinterSettings::m_orientPermanent},
    {"Ausrichtung Operanden", &CPrinterSettings::m_orientOperands},
    {"Ausrichtung Compileroptionen", &CPrinterSettings::m_orientCompiler},
    {"Ausrichtung Bausteineigenschaften", &CPrinterSettings::m_orientProperties},
    {"Ausrichtung Variablen", &CPrinterSettings::m_orientInterface},
};
constexpr const char* kStepRangeValue = "Schrittbereich";

std::string TrimLeft(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}

}  // namespace

// ---- zoom texts ---------------------------------------------------------------------------

std::string FitPageText() { return Text(kFitPage, "Ganze Seite"); }
std::string FitWidthText() { return Text(kFitWidth, "Seitenbreite"); }

// Counterpart of ZoomTextValue: 75 becomes "75%", while 0 and -1 become the two fit texts.
std::string ZoomValueText(LONG zoom) {
  if (zoom == 0) return FitPageText();
  if (zoom == -1) return FitWidthText();
  return std::to_string(zoom) + "%";
}

// The fit texts must be compared first, as strtol finds no number in them and would give 0 for
// both. It skips leading blanks and stops at the percent sign, so " 80%" gives 80.
LONG ZoomTextValue(const std::string& text) {
  if (text == FitPageText()) return 0;
  if (text == FitWidthText()) return -1;
  return std::strtol(text.c_str(), nullptr, 10);
}

// ---- the page's fields --------------------------------------------------------------------

std::vector<int> CPrintOptData::Dependants(int viewBox) {
  // kStepRange isn't listed under kDetail because it also depends on kStepSelection;
  // EnableDependants handles it separately.
  switch (viewBox) {
    case kOverview:
      return {kOrientChain, kOverviewZoom, kBlockComment, kSingleSheet, kChainPageBreak};
    case kDetail:
      return {kOrientDetail, kDetailZoom, kAllSteps, kStepSelection, kOperandList, kStepComment, kCrossReferences};
    case kPermanent:
      return {kOrientPermanent, kPermanentZoom, kPermOperandList};
    case kOperands:
      return {kOrientOperands};
    case kCompiler:
      return {kOrientCompiler};
    case kProperties:
      return {kOrientProperties};
    case kInterface:
      return {kOrientInterface};
    default:
      return {};
  }
}

void CPrintOptData::Exchange(CDataExchange* dx) {
  DDX_Check(dx, kOverview, overview);
  DDX_Check(dx, kSingleSheet, singleSheet);
  DDX_Check(dx, kDetail, detail);
  DDX_Check(dx, kPermanent, permanent);
  DDX_Check(dx, kOperands, operands);
  DDX_Check(dx, kProperties, properties);
  DDX_Check(dx, kCompiler, compiler);
  DDX_Check(dx, kInterface, interface);
  DDX_CBString(dx, kOverviewZoom, overviewZoom);
  DDX_CBString(dx, kDetailZoom, detailZoom);
  DDX_CBString(dx, kPermanentZoom, permanentZoom);
  DDX_CBString(dx, kOperandZoom, operandZoom);
  DDX_Check(dx, kBlockComment, blockComment);
  DDX_Check(dx, kOperandList, operandList);
  DDX_Check(dx, kStepComment, stepComment);
  DDX_Check(dx, kCrossReferences, crossReferences);
  DDX_Check(dx, kPermOperandList, permOperandList);
  DDX_Check(dx, kSymbols, symbols);
  // The index counts from kAllSteps: 0 is all steps, 1 the step selection.
  DDX_Radio(dx, kAllSteps, stepSelection, 2);
  DDX_Text(dx, kStepRange, stepRange);
  DDX_Radio(dx, kNotation, notation, 2);
  DDX_Check(dx, kChainPageBreak, chainPageBreak);
  DDX_Check(dx, kOrientChain, orientChain);
  DDX_Check(dx, kOrientDetail, orientDetail);
  DDX_Check(dx, kOrientPermanent, orientPermanent);
  DDX_Check(dx, kOrientOperands, orientOperands);
  DDX_Check(dx, kOrientCompiler, orientCompiler);
  DDX_Check(dx, kOrientProperties, orientProperties);
  DDX_Check(dx, kOrientInterface, orientInterface);
}

// Accepts numbers joined by '-' or ';'. Each sign needs a number before it, and the text must end
// with one: "1-5; 8" passes, "5-" and "-5" fail. A text without digits fails too, so Validate asks
// only when something was entered. Whether a range runs upwards, or its steps exist, isn't
// checked.
bool CPrintOptData::IsValidStepRange(const std::string& text) {
  bool afterNumber = false;  // the last thing read (blanks aside) was a digit
  for (char c : text) {
    if (c == ' ') continue;
    if (std::isdigit(static_cast<unsigned char>(c))) {
      afterNumber = true;
    } else if ((c == '-' || c == ';') && afterNumber) {
      afterNumber = false;
    } else {
      return false;
    }
  }
  return afterNumber;
}

// Leading blanks are dropped because ZoomItems pads its numbers. One percent sign at the end is
// optional: " 80%" and "80" pass, while "80%%" and "80% " fail.
bool CPrintOptData::IsValidZoomText(const std::string& text) {
  const std::string t = TrimLeft(text);
  if (t.empty()) return false;
  if (t == FitPageText() || t == FitWidthText()) return true;
  std::string digits = t;
  if (digits.back() == '%') digits.pop_back();
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::vector<std::string> CPrintOptData::ZoomItems() {
  std::vector<std::string> items;
  for (int zoom = 200; zoom >= 20; zoom -= 20) {
    char text[16];
    // Padding to three places lines up the ten percentages, from "200%" down to " 20%".
    std::snprintf(text, sizeof text, "%3d%%", zoom);
    items.emplace_back(text);
  }
  items.push_back(FitPageText());
  items.push_back(FitWidthText());
  return items;
}

// ---- the page's rules ---------------------------------------------------------------------

void CPrintOptLogic::EnableDependants(int viewBox, bool enable) {
  for (int id : CPrintOptData::Dependants(viewBox)) m_states.EnableItem(id, enable);
  // The step range needs both the detail view and the step selection. The flag is kept so that
  // Validate can pass over a disabled range.
  if (viewBox == CPrintOptData::kDetail) {
    m_stepRangeEnabled = enable && Checked(CPrintOptData::kStepSelection);
    m_states.EnableItem(CPrintOptData::kStepRange, m_stepRangeEnabled);
  }
  // These indexes must match the order of the zooms array in Validate.
  if (viewBox == CPrintOptData::kOverview) m_zoomEnabled[0] = enable;
  if (viewBox == CPrintOptData::kDetail) m_zoomEnabled[1] = enable;
  if (viewBox == CPrintOptData::kPermanent) m_zoomEnabled[2] = enable;
}

void CPrintOptLogic::DefaultZoom(int id, const std::string& text) {
  // Fills an empty box only, so a zoom that came from the settings or the user stays.
  if (m_items.GetDlgItemText(id).empty()) m_items.SetDlgItemText(id, text);
}

// Expects the controls to hold the page's fields already: it reads the check boxes and zoom texts,
// and sets the enabled flags that Validate goes by.
void CPrintOptLogic::OnInit() {
  DefaultZoom(CPrintOptData::kOverviewZoom, FitPageText());
  DefaultZoom(CPrintOptData::kDetailZoom, FitWidthText());
  DefaultZoom(CPrintOptData::kPermanentZoom, FitWidthText());
  DefaultZoom(CPrintOptData::kOperandZoom, FitWidthText());
  for (int box : CPrintOptData::kViewBoxes) EnableDependants(box, Checked(box));
  m_states.EnableItem(CPrintOptData::kOperandZoom, Checked(CPrintOptData::kOperands));
}

// Returns true when id is a step button or a view box and was dealt with here, false for other
// controls.
bool CPrintOptLogic::OnCommand(int id) {
  if (id == CPrintOptData::kAllSteps || id == CPrintOptData::kStepSelection) {
    m_stepRangeEnabled = id == CPrintOptData::kStepSelection;
    m_states.EnableItem(CPrintOptData::kStepRange, m_stepRangeEnabled);
    if (m_stepRangeEnabled) m_items.FocusDlgItem(CPrintOptData::kStepRange);
    return true;
  }
  bool isBox = false;
  for (int box : CPrintOptData::kViewBoxes) isBox = isBox || box == id;
  if (!isBox) return false;
  bool any = false;
  for (int box : CPrintOptData::kViewBoxes) any = any || Checked(box);
  // At least one view stays checked: when the click cleared the last one, the box is checked again
  // and then treated as just switched on.
  if (!any) m_items.CheckDlgButton(id, BST_CHECKED);
  const bool on = Checked(id);
  // Must come before EnableDependants, which reads kStepSelection. Switching the detail view on
  // starts with all steps, so the step range ends up disabled.
  if (on && id == CPrintOptData::kDetail) {
    m_items.CheckDlgButton(CPrintOptData::kAllSteps, BST_CHECKED);
    m_items.CheckDlgButton(CPrintOptData::kStepSelection, BST_UNCHECKED);
  }
  EnableDependants(id, on);
  if (!on) return true;
  switch (id) {
    case CPrintOptData::kOverview:
      DefaultZoom(CPrintOptData::kOverviewZoom, FitPageText());
      m_items.FocusDlgItem(CPrintOptData::kOverviewZoom);
      break;
    case CPrintOptData::kDetail:
      DefaultZoom(CPrintOptData::kDetailZoom, FitWidthText());
      m_items.FocusDlgItem(CPrintOptData::kDetailZoom);
      break;
    case CPrintOptData::kPermanent:
      DefaultZoom(CPrintOptData::kPermanentZoom, FitWidthText());
      m_items.FocusDlgItem(CPrintOptData::kPermanentZoom);
      break;
    default:
      break;
  }
  return true;
}

// Validate lets an empty range pass.
void CPrintOptLogic::OnCancel() { m_items.SetDlgItemText(CPrintOptData::kStepRange, ""); }

// Stops at the first failing input, the step range before the zooms. It then returns the message
// number and puts the control's id in focus; when nothing fails, both are 0.
LONG CPrintOptLogic::Validate(int& focus) const {
  const std::string range = m_items.GetDlgItemText(CPrintOptData::kStepRange);
  if (!range.empty() && m_stepRangeEnabled && !CPrintOptData::IsValidStepRange(range)) {
    focus = CPrintOptData::kStepRange;
    return kMsgInvalidStepRange;
  }
  const int zooms[3] = {CPrintOptData::kOverviewZoom, CPrintOptData::kDetailZoom, CPrintOptData::kPermanentZoom};
  for (std::size_t i = 0; i < 3; ++i) {
    if (m_zoomEnabled[i] && !CPrintOptData::IsValidZoomText(m_items.GetDlgItemText(zooms[i]))) {
      focus = zooms[i];
      return kMsgInvalidZoom;
    }
  }
  focus = 0;
  return 0;
}

// ---- the settings -------------------------------------------------------------------------

void CPrinterSettings::Load(CTqApp& app) {
  // Switches hold 0 or 1 and zooms -1 (fit width), 0 (fit page) or a
  // percentage, as the page writes them; anything else is damage.
  for (const Value& v : kValues) {
    const bool zoom = v.field == &CPrinterSettings::m_overviewZoom || v.field == &CPrinterSettings::m_detailZoom ||
                      v.field == &CPrinterSettings::m_permanentZoom;
    // The notation is 1 or 2, which doesn't fit the switch range of 0 to 1, so it is read without
    // that check and settled after the loop.
    if (v.field == &CPrinterSettings::m_notation)
      m_notation = app.GetProfileInt(kSection, v.name, m_notation);
    else
      this->*v.field = ReadSettingInRange(app, kSection, v.name, this->*v.field, zoom ? -1 : 0,
                                          zoom ? std::numeric_limits<int>::max() : 1);
  }
  m_stepRange = app.GetProfileString(kSection, kStepRangeValue, m_stepRange);
  // Not in the table, so it follows the block comment and has to be set after the loop.
  m_chainBlockComment = m_blockComment;
  // Whatever isn't 1 becomes 2, so no third notation gets into the settings from the registry.
  m_notation = m_notation == 1 ? 1 : 2;
}

void CPrinterSettings::Save(CTqApp& app) const {
  for (const Value& v : kValues) app.WriteProfileInt(kSection, v.name, this->*v.field);
  app.WriteProfileString(kSection, kStepRangeValue, m_stepRange);
}

// Gives seven characters, one position per view, with the digit 0 for a view that is off; the
// overview's own sign is the letter O. Overview, detail and interface give "OD0000I". A single
// sheet puts S in place of O, but only while the overview is on; with the overview off, the string
// doesn't carry that setting.
std::string CPrinterSettings::GetLetters() const {
  std::string letters;
  letters += m_overview ? (m_singleSheet ? 'S' : 'O') : '0';
  letters += m_detail ? 'D' : '0';
  letters += m_permanent ? 'P' : '0';
  letters += m_operands ? 'L' : '0';
  letters += m_properties ? 'B' : '0';
  letters += m_compiler ? 'C' : '0';
  letters += m_interface ? 'I' : '0';
  return letters;
}

// Finds each letter anywhere in the string, so neither the order nor the zeros matter, and a view
// whose letter is missing is switched off. S turns on the overview as well, since GetLetters
// writes it in place of O.
void CPrinterSettings::SetLetters(const std::string& letters) {
  auto has = [&letters](char c) { return letters.find(c) != std::string::npos ? 1 : 0; };
  m_overview = has('O') || has('S');
  m_singleSheet = has('S');
  m_detail = has('D');
  m_permanent = has('P');
  m_properties = has('B');
  m_compiler = has('C');
  m_operands = has('L');
  m_interface = has('I');
}

CPrintOptData CPrinterSettings::CreateOptionsPage() const {
  CPrintOptData p;
  p.overview = m_overview;
  p.singleSheet = m_singleSheet;
  p.detail = m_detail;
  p.permanent = m_permanent;
  p.operands = m_operands;
  p.properties = m_properties;
  p.compiler = m_compiler;
  p.interface = m_interface;
  p.overviewZoom = GetOverviewZoomText();
  p.detailZoom = GetZoomText();
  p.permanentZoom = GetPermanentZoomText();
  p.operandZoom = GetOperandTableZoomText();
  p.blockComment = m_blockComment;
  p.operandList = m_operandList;
  p.stepComment = m_stepComment;
  p.crossReferences = m_crossReferences;
  p.permOperandList = m_permOperandList;
  p.symbols = m_symbols;
  // The page has just two step buttons, so a non-zero value selects the second.
  p.stepSelection = m_stepSelection ? 1 : 0;
  p.stepRange = m_stepRange;
  // Notation 1 is the page's button 1, and notation 2 its button 0; ReadOptionsPage maps them
  // back.
  p.notation = m_notation == 1 ? 1 : 0;
  p.chainPageBreak = m_chainPageBreak;
  p.orientChain = m_orientChain;
  p.orientDetail = m_orientDetail;
  p.orientPermanent = m_orientPermanent;
  p.orientOperands = m_orientOperands;
  p.orientCompiler = m_orientCompiler;
  p.orientProperties = m_orientProperties;
  p.orientInterface = m_orientInterface;
  return p;
}

void CPrinterSettings::ReadOptionsPage(const CPrintOptData* page) {
  // Without a page the settings stay as they are.
  if (!page) return;
  const CPrintOptData& p = *page;
  m_overview = p.overview;
  m_singleSheet = p.singleSheet;
  m_detail = p.detail;
  m_permanent = p.permanent;
  m_operands = p.operands;
  m_properties = p.properties;
  m_compiler = p.compiler;
  m_interface = p.interface;
  SetOverviewZoomText(p.overviewZoom);
  SetDetailZoomText(p.detailZoom);
  SetPermanentZoomText(p.permanentZoom);
  m_blockComment = p.blockComment;
  // Set together with m_blockComment, as in Load, because Save doesn't write it.
  m_chainBlockComment = p.blockComment;
  m_operandList = p.operandList;
  m_stepComment = p.stepComment;
  m_crossReferences = p.crossReferences;
  m_permOperandList = p.permOperandList;
  m_symbols = p.symbols;
  m_stepSelection = p.stepSelection;
  m_stepRange = p.stepRange;
  m_notation = p.notation == 1 ? 1 : 2;
  m_chainPageBreak = p.chainPageBreak;
  m_orientChain = p.orientChain;
  m_orientDetail = p.orientDetail;
  m_orientPermanent = p.orientPermanent;
  m_orientOperands = p.orientOperands;
  m_orientCompiler = p.orientCompiler;
  m_orientProperties = p.orientProperties;
  m_orientInterface = p.orientInterface;
}
