/*
 * Keeps the state of a print or preview run and does the arithmetic it needs. BeginJob or
 * BeginByOptions resets that state, AdvancePage then moves the page offset on after each view, and
 * EndPrintRun clears the flags and puts the page orientation back. A print description is checked
 * in full before its fields go into the printer settings, from which the letter, zoom and step
 * methods read. The position of a letter in one table links view letters and view kinds
 * throughout.
 */
#include "views/print/print_manager.h"

#include <algorithm>
#include <charconv>

namespace {

// The position is the mapping: kind = index + 1, so 'D' at index 3 is kind 4. GetPrintZoom's cases
// rely on the same order.
constexpr std::string_view kLetters = "OSLDPBCI";  // by view kind 1 to 8

}  // namespace

void CPrintManager::ClearPageState() {
  m_abort = 0;
  m_pageOffset = 0;
}

void CPrintManager::BeginJob(int print) {
  m_abort = 0;
  m_print = print != 0 ? 1 : 0;
  m_preview = print != 0 ? 0 : 1;
  m_pageOffset = 0;
  m_offsetIndex = 0;
  m_byOptions = false;
  m_currentView = true;
  m_pageSkip = 0;
  SetDirection(true);
  // EndPrintRun puts this value back. A second start without an EndPrintRun between would save the
  // orientation that a view of the running job had set.
  m_savedLayoutAttribute = GetLayoutAttribute();
}

int CPrintManager::BeginByOptions(int print) {
  BeginJob(print);
  // These flags come after BeginJob, which sets both the other way round.
  m_byOptions = true;
  m_currentView = false;
  m_viewsToCome = CountViews(m_settings->GetLetters());
  // With one view or none there is nothing to move on to, so the last-view flag is set at once.
  m_lastView = m_viewsToCome > 1 ? 0 : 1;
  return m_viewsToCome;
}

void CPrintManager::EndPrintRun() {
  m_print = m_preview = 0;
  m_offsetIndex = 0;
  m_byOptions = false;
  m_currentView = false;
  // 0 stands for nothing saved, so a second call leaves the layout alone. A saved -1 goes back as
  // 1, the least value SetLayoutAttribute stores.
  if (m_savedLayoutAttribute != 0) SetLayoutAttribute(m_savedLayoutAttribute);
  m_savedLayoutAttribute = 0;
}

int CPrintManager::SetLayoutAttribute(int value) {
  if (value < 1) value = 1;
  return m_layout->SetLongAttribute(CPrintLayout::kOrientation, value);
}

int CPrintManager::GetLayoutAttribute() const {
  return static_cast<int>(m_layout->GetLongAttribute(CPrintLayout::kOrientation).value_or(-1));
}

bool CPrintManager::ApplyOrientation(char letter) {
  SetLayoutAttribute(m_settings->GetOrientation(letter) != 0 ? static_cast<int>(CPrintLayout::kLandscape)
                                                             : static_cast<int>(CPrintLayout::kPortrait));
  // Reads the layout back instead of repeating the setting, because the layout may have refused
  // the value.
  return GetLayoutAttribute() == CPrintLayout::kLandscape;
}

// Tries the remembered distance first and searches only when that misses. With numbers {1, 0, 2}
// and current 2, page 2 carries 0, the search goes on to page 3, the skip becomes 1 and the answer
// is 3.
int CPrintManager::MapPrintPage(int current, const std::vector<int>& numbers) {
  const int count = static_cast<int>(numbers.size());
  if (count == 0) return current;
  // Layout pages count from 1; a page outside the layout reads as 0, like an empty page.
  auto number = [&](int page) { return page >= 1 && page <= count ? numbers[static_cast<std::size_t>(page - 1)] : 0; };
  int p = m_pageSkip + current;
  if (number(p) == current) return p;
  // Search from the last answer in the direction of paging, then the other
  // way, for the page with that number.
  const int step = IsForward() ? 1 : -1;
  // The start is clamped because skip plus current may lie outside the layout.
  for (const int s : {step, -step})
    for (int q = std::clamp(p, 1, count); q >= 1 && q <= count; q += s)
      if (number(q) == current) {
        m_pageSkip = q - current;
        return q;
      }
  // No page carries the number: the current page, within the layout.
  m_pageSkip = 0;
  return std::clamp(current, 1, count);
}

int CPrintManager::ParsePrintDescription(std::string& description, int print, std::string* error) {
  m_print = print != 0 ? 1 : 0;
  m_preview = print != 0 ? 0 : 1;
  m_currentView = false;
  auto refuse = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return 0;
  };
  tk::PrintDescription read;
  tk::PrintDescriptionResult result = tk::ReadPrintDescription(description, read);
  // Only a missing prefix brings in the default description; any other failure of the first
  // reading is refused below.
  if (result.status == tk::PrintDescriptionStatus::kNoPrefix) {
    description = std::string(tk::kDefaultPrintDescription);
    result = tk::ReadPrintDescription(description, read);
  }
  if (!result.Ok()) return refuse(result.error);
  // -1 (fit width) and 0 (fit page) are valid, and a field that was not read counts as 0 and
  // passes.
  for (const int field : {tk::kPrintOverviewZoom, tk::kPrintDetailZoom, tk::kPrintPermanentZoom})
    if (read.fields[static_cast<std::size_t>(field)].value_or(0) < -1)
      return refuse("A print zoom of the print description is below -1.");
  // The step range counts only when the steps are selected by it.
  if (read.text && read.fields[tk::kPrintStepSelection].value_or(0) == 1) {
    std::string why;
    if (!tk::ParseStepRange(*read.text, &why)) return refuse(why);
  }
  // The first write to the settings comes after the last check, so a refused description leaves
  // them untouched.
  ApplyDescriptionSettings(read);
  return static_cast<int>(read.letters.size());
}

void CPrintManager::ApplyDescriptionSettings(const tk::PrintDescription& d) {
  // Fields that were not read keep their presets: 0, the zooms 100, the
  // text empty.
  auto field = [&](tk::PrintField f, int preset) {
    return d.fields[static_cast<std::size_t>(f)].value_or(preset);
  };
  IPrinterSettings& s = *m_settings;
  s.SetLetters(d.letters);
  s.SetSwitch(IPrinterSettings::kOperandList, field(tk::kPrintOperandList, 0));
  s.SetSwitch(IPrinterSettings::kPermOperandList, field(tk::kPrintPermOperandList, 0));
  s.SetSwitch(IPrinterSettings::kBlockComment, field(tk::kPrintBlockComment, 0));
  s.SetSwitch(IPrinterSettings::kStepComment, field(tk::kPrintStepComment, 0));
  s.SetSwitch(IPrinterSettings::kCrossReferences, field(tk::kPrintCrossReferences, 0));
  s.SetSwitch(IPrinterSettings::kSymbols, field(tk::kPrintSymbols, 0));
  // The field is a ladder flag, the switch a notation number: 0 or not read gives 2 (FBD),
  // anything else 1 (LAD).
  s.SetSwitch(IPrinterSettings::kNotation, field(tk::kPrintLadder, 0) == 0 ? 2 : 1);
  s.SetZoom(IPrinterSettings::kOverviewZoom, field(tk::kPrintOverviewZoom, 100));
  s.SetZoom(IPrinterSettings::kDetailZoom, field(tk::kPrintDetailZoom, 100));
  s.SetZoom(IPrinterSettings::kPermanentZoom, field(tk::kPrintPermanentZoom, 100));
  s.SetSwitch(IPrinterSettings::kChainPageBreak, field(tk::kPrintChainPageBreak, 0));
  s.SetSwitch(IPrinterSettings::kStepSelection, field(tk::kPrintStepSelection, 0));
  s.SetStepRange(d.text.value_or(std::string()));
  // Must follow SetStepRange, since the selection is parsed from the range in the settings. With
  // the switch off, the earlier selection stays.
  if (s.GetSwitch(IPrinterSettings::kStepSelection) == 1) ParseStepSelection();
}

bool CPrintManager::ParseStepSelection(std::string* error) {
  m_stepSelection.clear();
  auto steps = tk::ParseStepRange(m_settings->GetStepRange(), error);
  if (!steps) return false;
  m_stepSelection = std::move(*steps);
  return true;
}

int CPrintManager::IsStepSelected(int number) const {
  // The set holds text, so 7 matches the entry "7" but not "07".
  return m_stepSelection.count(std::to_string(number)) != 0;
}

char CPrintManager::GetViewLetter(int viewKind) {
  return viewKind >= 1 && viewKind <= 8 ? kLetters[static_cast<std::size_t>(viewKind - 1)] : 'O';
}

int CPrintManager::GetViewKind(char letter) {
  const std::size_t at = kLetters.find(letter);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

int CPrintManager::CountViews(const std::string& letters) {
  return static_cast<int>(
      std::count_if(letters.begin(), letters.end(), [](char c) { return GetViewKind(c) != 0; }));
}

// With the letters "S0DP000", forward from S skips the 0 and gives D, and backward from D gives S.
// The search starts at the letter's first occurrence, so a repeated letter continues from there.
char CPrintManager::AdjacentViewLetter(int viewKind, bool forward) const {
  const std::string letters = m_settings->GetLetters();
  const std::size_t at = letters.find(GetViewLetter(viewKind));
  // A letter not found stands before the first.
  if (forward) {
    for (std::size_t i = at == std::string::npos ? 0 : at + 1; i < letters.size(); ++i)
      if (GetViewKind(letters[i]) != 0) return letters[i];
  } else if (at != std::string::npos) {
    // The index is unsigned: testing before the decrement starts at the letter before `at` and
    // stops after index 0.
    for (std::size_t i = at; i-- > 0;)
      if (GetViewKind(letters[i]) != 0) return letters[i];
  }
  return 0;
}

int CPrintManager::HasAdjacentView(int viewKind, bool forward) const {
  return AdjacentViewLetter(viewKind, forward) != 0 ? 1 : 0;
}

void CPrintManager::SetDirection(bool forward) {
  const int direction = forward ? 1 : 0;
  // Compares with the previous call, so a second call in the same direction clears the flag again.
  m_directionChanged = direction != m_direction ? 1 : 0;
  m_direction = direction;
}

// The stack holds the running page totals. Forward over views of 3 and 2 pages the offset goes 0,
// 3, 5; one step backward drops the 5 and gives 3 again. Backward, `pages` is not used.
int CPrintManager::AdvancePage(int pages) {
  if (!m_byOptions) {
    m_pageOffset = GetPageOffset() + pages;
    return 0;
  }
  if (m_direction == 1) {
    --m_viewsToCome;
    // A job has at most eight view letters: the stack never overflows, and
    // a ninth push would only repeat the top.
    if (m_offsetIndex < kOffsetStackSize)
      m_offsetStack[static_cast<std::size_t>(m_offsetIndex++)] = GetPageOffset() + pages;
  } else {
    ++m_viewsToCome;
    if (m_offsetIndex > 0) --m_offsetIndex;
  }
  // An empty stack means the first view, whose pages start at offset 0.
  m_pageOffset = m_offsetIndex > 0 ? m_offsetStack[static_cast<std::size_t>(m_offsetIndex - 1)] : 0;
  m_lastView = m_viewsToCome <= 1 ? 1 : 0;
  return 1;
}

// "75 %" becomes "75" and gives 75; "-5", text without a leading number and a number too large for
// int give 100.
int CPrintManager::ZoomFromText(const std::string& text) {
  std::string t = text;
  if (const std::size_t percent = t.find('%'); percent != std::string::npos) t[percent] = ' ';
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // from_chars does not skip leading blanks, so they are passed over here.
  std::size_t start = 0;
  while (start < t.size() && t[start] == ' ') ++start;
  int value = 0;
  const auto [ptr, ec] = std::from_chars(t.data() + start, t.data() + t.size(), value);
  if (ec != std::errc() || value <= 0) return kDefaultZoom;
  return value;
}

// For example, 4800 pixels over 200 mm are 240 pixels per cm. A layout 2000 units (20 cm) wide
// needs 4800 pixels at 100 percent, so 2400 available pixels give zoom 50.
int CPrintManager::ComputeFitZoom(int width, int height, int availWidth, int availHeight, int pixelsX,
                                  int mmX, int pixelsY, int mmY, bool widthOnly) {
  constexpr long long kUnitsPerCm = 100;
  if (mmX <= 0 || mmY <= 0) return kDefaultZoom;
  const long long dx = 1LL * pixelsX * 10 / mmX;
  const long long dy = 1LL * pixelsY * 10 / mmY;
  // The resolution is a whole number of pixels per cm and can round down to 0, which must not
  // reach the divisions below.
  if (width <= 0 || height <= 0 || dx <= 0 || dy <= 0) return kDefaultZoom;
  const long long zx = 1LL * availWidth * kUnitsPerCm * 100 / (width * dx);
  const long long zy = 1LL * availHeight * kUnitsPerCm * 100 / (height * dy);
  const long long z = widthOnly ? zx : std::min(zx, zy);
  // At least 1, because 0 as a print zoom means fit page; the upper bound keeps the value within
  // int.
  return static_cast<int>(std::clamp<long long>(z, 1, 1000000));
}

int CPrintManager::GetPrintZoom(int viewKind) const {
  switch (viewKind) {
    case 1:
    case 2:
      return m_settings->GetZoom(IPrinterSettings::kOverviewZoom);
    case 4:
      return m_settings->GetZoom(IPrinterSettings::kDetailZoom);
    case 5:
      return m_settings->GetZoom(IPrinterSettings::kPermanentZoom);
    case 3:
      return -1;
    default:
      return kDefaultZoom;
  }
}
