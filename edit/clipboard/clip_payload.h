// The clipboard payload of chart objects: one text under one of nine
// clipboard formats. The position of a format in the table is its format
// index everywhere (payload, paste decisions, paste commands); indexes 0 to
// 7 carry chart XML of the type with the same code, 8 is plain text.
//
// The clipboard itself belongs to the window layer; the payload reaches it
// through IClipboardStore, which the views implement over the platform's
// clipboard (registering the format names) and which a drag's data source
// implements as well.
#pragma once

#include <string>

#include "model/chart_xml.h"
#include "platform/base/types.h"

inline constexpr int kClipFormatCount = 9;
inline constexpr int kClipFormatText = 8;

// The registered name of a chart format (0 .. 7); empty for the text format
// and for any other index.
std::string ClipFormatName(int index);

// What the payload asks of a clipboard or of a drag's data: bytes per
// format index. Data on it come from any program.
class IClipboardStore {
 public:
  virtual ~IClipboardStore() = default;
  virtual bool Offers(int formatIndex) = 0;
  // The bytes held under the format; false when there are none.
  virtual bool Read(int formatIndex, std::string& bytes) = 0;
  // Replaces everything the store held by the text under the format.
  virtual bool Write(int formatIndex, const std::string& text) = 0;
};

class CClipboardObj : public IClipboardObj {
 public:
  // Takes the first format of the table, in index order, that the store
  // offers (-1 for none or for no store).
  explicit CClipboardObj(IClipboardStore* store);

  // Reads the text of the format (up to its first zero byte); false
  // without a format or without data.
  bool ReadClipboard();
  // IClipboardObj: the text the description made and its format index.
  void SetData(const std::string& text, int formatIndex) override;
  // Writes the text under its format into `dataSource` (an
  // IClipboardStore*: the data of a drag) or, without one, onto the
  // store the object was made for. E_FAIL without a format or a store.
  HRESULT WriteClipboard(void* dataSource, BOOL setClipboard) override;

  const std::string& GetText() const { return m_text; }
  int GetFormatIndex() const { return m_format; }
  CClipboardPayload GetPayload() const { return {m_text, m_format}; }

 private:
  IClipboardStore* m_store;
  std::string m_text;
  int m_format = -1;
};
