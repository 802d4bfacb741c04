#include "condition/model/text/string_options.h"

namespace zem {

void CStringOptions::Set(LONG mask) {
  Symbols = (mask & zemSymbols) ? 1 : 0;
  IDs = (mask & zemIDs) ? 1 : 0;
  ShortOPs = (mask & zemShortOPs) ? 1 : 0;
  TypedCMPs = (mask & zemTypedCMPs) ? 1 : 0;
  OldForms = (mask & zemNewForms) ? 0 : 1;
  LongParams = (mask & zemLongParams) ? 1 : 0;
  XmlIDs = (mask & zemXMLNoIDs) ? 0 : 1;
  XmlShortForm = (mask & zemXMLShortForm) ? 1 : 0;
  XmlCoreOnly = (mask & zemXMLCoreOnly) ? 1 : 0;
  XmlSymbols = (mask & zemXMLNoSymbols) ? 0 : 1;
}

LONG CStringOptions::Get() const {
  LONG mask = 0;
  if (Symbols) mask |= zemSymbols;
  if (IDs) mask |= zemIDs;
  if (ShortOPs) mask |= zemShortOPs;
  if (TypedCMPs) mask |= zemTypedCMPs;
  if (!OldForms) mask |= zemNewForms;
  if (LongParams) mask |= zemLongParams;
  if (!XmlIDs) mask |= zemXMLNoIDs;
  if (XmlShortForm) mask |= zemXMLShortForm;
  if (XmlCoreOnly) mask |= zemXMLCoreOnly;
  if (!XmlSymbols) mask |= zemXMLNoSymbols;
  return mask;
}

std::optional<std::string_view> CStringOptions::OperatorText(int index) const {
  static constexpr std::string_view kLong[] = {"NOT ", "AND ", "OR ", "XOR"};
  static constexpr std::string_view kShort[] = {"!", "&", "|", "^"};
  if (index >= 0 && index <= 3) return ShortOPs ? kShort[index] : kLong[index];
  if (index == 4) return std::string_view(":=");
  if (index == 5) return std::string_view("@");
  return std::nullopt;
}

}  // namespace zem
