// Allocation of BSTRs. Memory comes from malloc so that a BSTR made by any
// library of the process can be freed by any other.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/bstr.h"

namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

// Byte count prefix + `cb` bytes + two zero bytes. Null for sizes that do not
// fit the 32-bit prefix.
BSTR AllocBytes(const void* src, std::size_t cb) {
  if (cb > std::numeric_limits<std::uint32_t>::max() - kPrefix - sizeof(OLECHAR)) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + cb + sizeof(OLECHAR)));
  if (!block) return nullptr;
  const auto len = static_cast<std::uint32_t>(cb);
  std::memcpy(block, &len, kPrefix);
  if (src && cb) {
    std::memcpy(block + kPrefix, src, cb);
  } else {
    std::memset(block + kPrefix, 0, cb);
  }
  std::memset(block + kPrefix + cb, 0, sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(block + kPrefix);
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch) {
  if (cch > std::numeric_limits<std::uint32_t>::max() / sizeof(OLECHAR)) return nullptr;
  return AllocBytes(pch, std::size_t{cch} * sizeof(OLECHAR));
}

BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  std::size_t n = 0;
  while (psz[n]) ++n;
  if (n > std::numeric_limits<UINT>::max()) return nullptr;
  return SysAllocStringLen(psz, static_cast<UINT>(n));
}

BSTR SysAllocStringByteLen(const char* psz, UINT cb) { return AllocBytes(psz, cb); }

void SysFreeString(BSTR bstr) {
  if (bstr) std::free(reinterpret_cast<unsigned char*>(bstr) - kPrefix);
}

UINT SysStringByteLen(BSTR bstr) {
  if (!bstr) return 0;
  std::uint32_t len = 0;
  std::memcpy(&len, reinterpret_cast<const unsigned char*>(bstr) - kPrefix, kPrefix);
  return len;
}

UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* pch, UINT cch) {
  if (!pbstr) return FALSE;
  BSTR fresh = SysAllocStringLen(pch, cch);  // before freeing: pch may point into *pbstr
  if (!fresh) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
  if (!pbstr) return FALSE;
  BSTR fresh = nullptr;
  if (psz) {
    fresh = SysAllocString(psz);
    if (!fresh) return FALSE;
  }
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}
