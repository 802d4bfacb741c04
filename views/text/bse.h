// The block properties page: two parallel columns of lines (labels and
// values, each line ended by a line feed) read from the block's objects in
// the host's project, so that drawn side by side they stay aligned; the two
// columns of the block's compile options in the same form; and the text of
// a host time stamp.
#pragma once

#include <string>

#include "host/objbase/aut.h"
#include "online/comp_opt_text.h"
#include "platform/base/geometry.h"
#include "platform/base/types.h"
#include "platform/draw/gdi.h"

class CDC;

// The host objects of a block's link that the page reads.
struct CBseLink {
  bool isSource = false;
  HAUTOBJ projectEntry = nullptr;
  HAUTOBJ symbolTable = nullptr;
  std::string parentPath;
};

class CBse {
 public:
  static constexpr UINT kTitleSource = 50004;
  static constexpr UINT kTitleBlock = 50217;
  static constexpr UINT kViewTitle = 50439;  // "%s: Bausteineigenschaften"
  // The value column stands this far right of the labels (logical units).
  static constexpr int kPropertyValueOffset = 1000;
  // The same for the compile options' values.
  static constexpr int kOptionValueOffset = 1500;
  // A symbol text this long or longer goes on two lines.
  static constexpr std::size_t kSymbolLineLength = 60;

  virtual ~CBse() = default;

  // Both columns anew from the block's objects. Without a host object set
  // error 1077 is reported and the columns keep what they held.
  void Fill(const CBseLink& link);

  const std::string& PropertyLabels() const { return m_propertyLabels; }
  const std::string& PropertyValues() const { return m_propertyValues; }

  // The compile option columns anew from the block's compile options.
  void FillCompileOptions(const CCompilerSettings& options);
  // One option line: the text of `id` in the value column beside an empty
  // label line (synchronisation with the permanent interlock in manual
  // mode, given `options`, puts that line first).
  void AddOptionLine(UINT id, const CCompilerSettings* options);
  const std::string& OptionLabels() const { return m_options.Labels(); }
  const std::string& OptionValues() const { return m_options.Values(); }

  // The columns drawn into `rect` (device points, passed by value).
  void DrawPropertyLabels(CDC* dc, CRect rect) const;
  void DrawPropertyValues(CDC* dc, CRect rect) const;
  void DrawOptionLabels(CDC* dc, CRect rect) const;
  void DrawOptionValues(CDC* dc, CRect rect) const;

  // A host time stamp (milliseconds since midnight in bytes 0..3, days since
  // 1 January 1984 in bytes 4..5, most significant byte first) as the
  // locale's date and time.
  static void FormatHostTimestamp(const unsigned char stamp[6], std::string& text, bool withMilliseconds);
  static void DaySerialToDate(long days, int baseYear, int& year, int& month, int& day);
  static long DaysBetweenYears(int year, int baseYear);

  // The entry forms: label and value each followed by the same line breaks.
  void AddEntry(UINT label, const std::string& value);
  void AddShortEntry(UINT label, const std::string& value);
  void AddHeading(UINT label);
  void AddSplitEntry(UINT label, const std::string& first, const std::string& second);

 private:
  void AddTimestampRows(HAUTOBJ object);

  std::string m_propertyLabels;
  std::string m_propertyValues;
  CCompOptText m_options;
};
