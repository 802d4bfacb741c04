#include "platform/com/guid.h"

namespace tk::com {

std::string GuidToString(REFGUID g) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(38);
  auto put = [&](std::uint64_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i) out.push_back(kHex[(v >> (4 * i)) & 0xF]);
  };
  out.push_back('{');
  put(g.Data1, 8);
  out.push_back('-');
  put(g.Data2, 4);
  out.push_back('-');
  put(g.Data3, 4);
  out.push_back('-');
  put(g.Data4[0], 2);
  put(g.Data4[1], 2);
  out.push_back('-');
  for (int i = 2; i < 8; ++i) put(g.Data4[i], 2);
  out.push_back('}');
  return out;
}

}  // namespace tk::com
