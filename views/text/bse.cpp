/*
 * Builds the property page of a block or a source as two parallel texts, one of labels and one of
 * values, and draws them as columns. Fill reads the host object's attributes and adds row after
 * row; the rows line up only because each helper adds the same number of line ends to both texts.
 * Drawing converts the rectangle to logical units and moves the value column to the right. Time
 * stamps are turned from the host's day count and milliseconds into local date text. The compile
 * option columns come from a separate object and are drawn the same way.
 */
#include "views/text/bse.h"

#include <dlfcn.h>

#include <clocale>
#include <cstdio>
#include <ctime>
#include <vector>

#include "front/message_numbers.h"
#include "front/tq_error.h"
#include "front/type_text.h"
#include "host/symtable/symtable.h"
#include "platform/base/not_built.h"
#include "platform/draw/dc.h"
#include "platform/resources/language_resources.h"

namespace {

// The block's host attributes shown on the page.
constexpr int kAttrAuthor = 18874387;
constexpr int kAttrFamily = 18874377;
constexpr int kAttrHeaderName = 18874390;
constexpr int kAttrLanguage = 18874394;
constexpr int kAttrVersion = 18874383;
constexpr int kAttrBlockAttributes = 18874382;
constexpr int kAttrCodeStamp = 18874388;
constexpr int kAttrInterfaceStamp = 18874386;
constexpr int kAttrWriteProtected = 18874389;
constexpr int kAttrLoadSize = 18874371;
constexpr int kAttrWorkSize = 18874372;
constexpr int kAttrLocalData = 18874380;

// A missing string leaves its place empty.
std::string Text(UINT id) { return tk::resources::AppResources().LoadString(id).value_or(""); }

// Asks for the size first and adds one byte for the terminator; the result ends at the first null
// character. A size of 0 or less gives an empty text.
std::string StringAttribute(HAUTOBJ object, int id) {
  const int size = AUTGetStringAttributeSize(object, id);
  if (size <= 0) return {};
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '\0');
  AUTGetStringAttribute(object, id, buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data());
}

template <int (*Get)(HAUTOBJ, char*, int)>
std::string HostText(HAUTOBJ object) {
  // Zeroed, so a getter that writes nothing yields an empty text; its return value is not looked
  // at.
  char buffer[1024] = {};
  Get(object, buffer, sizeof buffer);
  return buffer;
}

std::string TypeName(HAUTOBJ object) { return HostTypeText(AUTGetObjectType(object)); }

// The high four bits are the first number and the low four the second, both in decimal: 0x1A gives
// "01.10".
std::string VersionText(unsigned char version) {
  if (version == 0) return "00.00";
  char text[16];
  std::snprintf(text, sizeof text, "%02hu.%02hu", static_cast<unsigned short>(version >> 4),
                static_cast<unsigned short>(version & 0x0F));
  return text;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

// The second line end leaves a blank line below the entry.
void CBse::AddEntry(UINT label, const std::string& value) {
  m_propertyLabels += Text(label) + "\n\n";
  m_propertyValues += value + "\n\n";
}

// No blank line follows, so entries of one group stand directly below each other.
void CBse::AddShortEntry(UINT label, const std::string& value) {
  m_propertyLabels += Text(label) + "\n";
  m_propertyValues += value + "\n";
}

// The empty value line keeps the values below level with their labels.
void CBse::AddHeading(UINT label) {
  m_propertyLabels += Text(label) + "\n";
  m_propertyValues += "\n";
}

// Three line ends on both sides: the value takes two lines and a blank one, so the label needs two
// blank lines.
void CBse::AddSplitEntry(UINT label, const std::string& first, const std::string& second) {
  m_propertyLabels += Text(label) + "\n\n\n";
  m_propertyValues += first + "\n" + second + "\n\n";
}

// Rebuilds both columns from the start. When the object set cannot be opened it reports the error
// and leaves the earlier columns as they were.
void CBse::Fill(const CBseLink& link) {
  if (HAUTTRACE trace = AUTGetActiveTraceBuffer()) AUTResetTraceBuffer(trace);
  HAUTSET set = AUTOpenObjectSet(AUT_SET_PROJECT);
  if (set == nullptr) {
    CTqError(kMsgNoObjectSet, 0, 3);
    return;
  }
  HAUTOBJ table = link.symbolTable ? AUTOSEnterObjectSet(set, link.symbolTable) : nullptr;
  HAUTOBJ object = link.projectEntry ? AUTOSEnterObjectSet(set, link.projectEntry) : nullptr;
  const bool block = !link.isSource;

  m_propertyLabels = Text(block ? kTitleBlock : kTitleSource) + "\n\n\n";
  m_propertyValues = "\n\n\n";
  const std::string name = HostText<AUTGetName>(object);
  AddEntry(50218, name);
  AddEntry(50219, TypeName(object));
  if (block) {
    AddEntry(50220, StringAttribute(object, AUT_ATTR_NAME_TEXT));
    // The symbol table is searched with the block's own name as the absolute address; without a
    // table or a match the symbol row stays empty.
    HAUTOBJ symbol = table ? AUTAbsStringToSym(table, name.c_str()) : nullptr;
    const std::string symbolText = symbol ? StringAttribute(symbol, AUT_ATTR_SYMBOL_TEXT) : std::string();
    // A text of exactly the line length is split too, with an empty second line.
    if (symbolText.size() >= kSymbolLineLength)
      AddSplitEntry(50221, symbolText.substr(0, kSymbolLineLength), symbolText.substr(kSymbolLineLength));
    else
      AddEntry(50221, symbolText);
  }
  // Splits before the first "CPU" that follows a backslash: "Plant\CPU 1" gives "Plant\" and "CPU
  // 1".
  if (const std::size_t cpu = link.parentPath.find("\\CPU"); cpu != std::string::npos)
    AddSplitEntry(50212, link.parentPath.substr(0, cpu + 1), link.parentPath.substr(cpu + 1));
  else
    AddEntry(50212, link.parentPath);
  // A source ends with its path; the rows below are for blocks only. This way out has to close the
  // object set itself.
  if (!block) {
    AddEntry(50222, HostText<AUTGetPath>(object));
    AUTOSCloseObjectSet(set);
    return;
  }
  AddEntry(50223, StringAttribute(object, kAttrAuthor));
  AddEntry(50224, StringAttribute(object, kAttrFamily));
  AddEntry(50225, StringAttribute(object, kAttrHeaderName));
  AddEntry(50226, StringAttribute(object, kAttrLanguage));
  // Preset to 0, so an attribute that is not delivered shows as "00.00".
  unsigned char version = 0;
  AUTGetByteAttribute(object, kAttrVersion, &version);
  AddEntry(50231, VersionText(version));
  unsigned char attributes = 0;
  AUTGetByteAttribute(object, kAttrBlockAttributes, &attributes);
  AddEntry(50227, std::to_string(attributes));
  AddHeading(50228);
  AddTimestampRows(object);
  unsigned char writeProtected = 0;
  AUTGetByteAttribute(object, kAttrWriteProtected, &writeProtected);
  AddEntry(50017, Text(writeProtected != 0 ? 50442 : 50443));
  AddHeading(50018);
  int load = 0, work = 0;
  short local = 0;
  AUTGetLongAttribute(object, kAttrLoadSize, &load);
  AUTGetLongAttribute(object, kAttrWorkSize, &work);
  AUTGetShortAttribute(object, kAttrLocalData, &local);
  AddShortEntry(50019, std::to_string(load));
  AddShortEntry(50020, std::to_string(work));
  AddShortEntry(50021, std::to_string(local));
  // Closed after the last attribute is read, because the object was entered through this set.
  AUTOSCloseObjectSet(set);
}

void CBse::AddTimestampRows(HAUTOBJ object) {
  // The host's common library formats time stamps when it is installed;
  // without it the page writes them itself.
  if (void* library = dlopen("libcommonlib.so", RTLD_NOW | RTLD_LOCAL)) {
    // The address is only compared with null and never called, so the library can be closed before
    // the test.
    void* function = dlsym(library, "MMS_GetTimeStringTTS_BSTR");
    dlclose(library);
    if (function == nullptr) return;  // an older library: no time stamps
    NotBuilt("the host's time strings of the block properties");
  }
  const std::pair<UINT, int> rows[] = {{50229, kAttrCodeStamp}, {50230, kAttrInterfaceStamp}};
  for (const auto& [label, attribute] : rows) {
    // A stamp that stays all zero prints as midnight on 1 January 1984.
    unsigned char stamp[6] = {};
    AUTGetTimestampAttribute(object, attribute, stamp);
    std::string text;
    FormatHostTimestamp(stamp, text, true);
    // The first row is short and the second ends with a blank line, which closes the group under
    // its heading.
    if (label == 50229)
      AddShortEntry(label, text);
    else
      AddEntry(label, text);
  }
}

namespace {

// A column drawn into `rect` (device points); a value column moved right by
// `offset` logical units.
void DrawColumn(CDC* dc, const std::string& column, CRect rect, int offset) {
  // Converted before the viewport moves, so the logical rectangle is the same for both columns and
  // the shift alone sets them apart. `rect` is a copy; the caller's stays in device points.
  dc->DPtoLP(&rect);
  // The offset is in logical units; the viewport moves in device units.
  CSize shift(offset, 0);
  if (offset != 0) {
    dc->LPtoDP(&shift);
    dc->OffsetViewportOrg(shift.cx, 0);
  }
  dc->DrawText(column, &rect, 0);
  // Takes the shift back, or whatever is drawn next on this device context would move right as
  // well.
  if (offset != 0) dc->OffsetViewportOrg(-shift.cx, 0);
}

}  // namespace

void CBse::DrawPropertyLabels(CDC* dc, CRect rect) const { DrawColumn(dc, m_propertyLabels, rect, 0); }

void CBse::DrawPropertyValues(CDC* dc, CRect rect) const {
  DrawColumn(dc, m_propertyValues, rect, kPropertyValueOffset);
}

void CBse::DrawOptionLabels(CDC* dc, CRect rect) const { DrawColumn(dc, m_options.Labels(), rect, 0); }

void CBse::DrawOptionValues(CDC* dc, CRect rect) const {
  DrawColumn(dc, m_options.Values(), rect, kOptionValueOffset);
}

void CBse::FillCompileOptions(const CCompilerSettings& options) { m_options.Fill(options); }

void CBse::AddOptionLine(UINT id, const CCompilerSettings* options) { m_options.AddOptionLine(id, options); }

// Days from 1 January of the base year to 1 January of `year`, leap days of the base year included
// and those of `year` not: 1984 to 1988 gives 4 * 365 + 1 = 1461.
long CBse::DaysBetweenYears(int year, int baseYear) {
  long days = static_cast<long>(year - baseYear) * 365;
  for (int y = baseYear; y < year; ++y) {
    if (y % 4 != 0) continue;
    ++days;
    // Century years not divisible by 400, such as 2100, lose the leap day just added.
    if (y % 100 == 0 && y % 400 != 0) --days;
  }
  return days;
}

void CBse::DaySerialToDate(long days, int baseYear, int& year, int& month, int& day) {
  year = baseYear + static_cast<int>(days / 365);
  // Dividing by 365 ignores leap days and can land one year too high. Day 365 from 1984 suggests
  // 1985, which starts at day 366, so the year goes back to 1984 and the date is 31 December. One
  // step back is enough for the 16-bit day counts of the time stamps.
  if (days < DaysBetweenYears(year, baseYear)) --year;
  long rest = days - DaysBetweenYears(year, baseYear);
  // Needs the corrected year, since the length of February depends on it.
  const int lengths[12] = {31, IsLeapYear(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  month = 1;
  while (month < 12 && rest >= lengths[month - 1]) {
    rest -= lengths[month - 1];
    ++month;
  }
  // `rest` counts from 0, days of the month from 1.
  day = static_cast<int>(rest) + 1;
}

// The stamp is big-endian: four bytes of milliseconds since midnight, then two bytes of days since
// 1 January 1984. 45296789 milliseconds give 12:34:56 and ".789".
void CBse::FormatHostTimestamp(const unsigned char stamp[6], std::string& text, bool withMilliseconds) {
  const long ms = (static_cast<long>(stamp[0]) << 24) | (static_cast<long>(stamp[1]) << 16) |
                  (static_cast<long>(stamp[2]) << 8) | static_cast<long>(stamp[3]);
  const long days = (static_cast<long>(stamp[4]) << 8) | static_cast<long>(stamp[5]);
  int year = 0, month = 0, day = 0;
  DaySerialToDate(days, 1984, year, month, day);
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = static_cast<int>(ms / 3600000);
  time.tm_min = static_cast<int>(ms / 60000 % 60);
  time.tm_sec = static_cast<int>(ms / 1000 % 60);
  // The weekday that %c writes: 1 January 1984 was a Sunday.
  time.tm_wday = static_cast<int>(days % 7);
  // Takes the date format from the user's environment. This changes LC_TIME for the whole process,
  // not just for this call.
  std::setlocale(LC_TIME, "");
  char buffer[64] = {};
  std::strftime(buffer, sizeof buffer, "%c%p", &time);
  text = buffer;
  if (withMilliseconds) {
    char millis[16];
    // Padded to three digits, so 7 milliseconds read ".007" and not ".7".
    std::snprintf(millis, sizeof millis, ".%03ld", ms % 1000);
    text += millis;
  }
}
