/*
 * Writes and reads a docking bar record as a fixed sequence of fields. Serialize lists the fields
 * once for both directions and the helpers ask the archive which way to go, so writing and reading
 * cannot drift apart in order. StoreBarInfo and ReadBarInfo run it over a memory file, and
 * ReadBarInfo turns an archive exception into an empty result.
 */
#include "views/frames/bar_info.h"

#include <limits>

namespace {

void ArchivePoint(CArchive& ar, CPoint& p) {
  if (ar.IsStoring()) {
    // Negative coordinates survive the unsigned form: -5 is stored as 4294967291 and the cast on
    // loading brings back -5.
    ar << static_cast<DWORD>(p.x) << static_cast<DWORD>(p.y);
  } else {
    DWORD x = 0, y = 0;
    ar >> x >> y;
    p = CPoint(static_cast<LONG>(x), static_cast<LONG>(y));
  }
}

void ArchiveRect(CArchive& ar, CRect& r) {
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(r.left) << static_cast<DWORD>(r.top) << static_cast<DWORD>(r.right)
       << static_cast<DWORD>(r.bottom);
  } else {
    DWORD v[4] = {};
    ar >> v[0] >> v[1] >> v[2] >> v[3];
    r = CRect(static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[2]),
              static_cast<LONG>(v[3]));
  }
}

void ArchiveValue(CArchive& ar, DWORD& v) {
  if (ar.IsStoring())
    ar << v;
  else
    ar >> v;
}

template <std::size_t N>
void ArchiveValues(CArchive& ar, std::array<DWORD, N>& values) {
  for (DWORD& v : values) ArchiveValue(ar, v);
}

template <std::size_t N>
void ArchivePoints(CArchive& ar, std::array<CPoint, N>& points) {
  for (CPoint& p : points) ArchivePoint(ar, p);
}

}  // namespace

void TqSECControlBarInfoEx::Serialize(CArchive& ar) {
  // The count is stored in 16 bits, so 65536 bars would be written as 0 and their ids read back as
  // the fields that follow. Testing before the first write leaves no partial record behind.
  if (ar.IsStoring() && dockedBarIds.size() > std::numeric_limits<WORD>::max())
    throw CArchiveException(CArchiveException::genericException, "too many docked bars for a bar record");
  // Loading fills a copy, so that a cut record changes nothing.
  TqSECControlBarInfoEx copy = ar.IsStoring() ? TqSECControlBarInfoEx{} : *this;
  // One name for both directions: the object itself when storing, the copy when loading.
  TqSECControlBarInfoEx& r = ar.IsStoring() ? *this : copy;
  ArchiveValue(ar, r.barId);
  ArchiveValue(ar, r.visible);
  ArchiveValue(ar, r.floating);
  ArchiveValue(ar, r.horizontal);
  ArchivePoint(ar, r.position);
  ArchiveValue(ar, r.mruWidth);
  ArchiveValue(ar, r.docking);
  ArchiveValue(ar, r.mruDockBarId);
  ArchiveRect(ar, r.mruDockRect);
  ArchiveValue(ar, r.mruFloatStyle);
  ArchivePoint(ar, r.mruFloatPosition);
  ArchiveValue(ar, r.toolkitValue);
  if (ar.IsStoring()) {
    ar << static_cast<WORD>(r.dockedBarIds.size());
    for (DWORD id : r.dockedBarIds) ar << id;
  } else {
    WORD count = 0;
    ar >> count;
    // Sizing the list first makes the loop read exactly `count` ids; a count of 0 empties it.
    r.dockedBarIds.assign(count, 0);
    for (DWORD& id : r.dockedBarIds) ar >> id;
  }
  ArchiveValues(ar, r.toolkitValues1);
  ArchivePoints(ar, r.toolkitSizes1);
  ArchiveValues(ar, r.toolkitValues2);
  ArchivePoint(ar, r.toolkitSize2);
  ArchiveValues(ar, r.toolkitValues3);
  ArchivePoints(ar, r.toolkitSizes3);
  ArchiveRect(ar, r.toolkitRect);
  ArchiveValue(ar, r.selectedTab);
  // Reached only when no read threw, which makes loading all or nothing.
  if (ar.IsLoading()) *this = std::move(copy);
}

std::vector<BYTE> StoreBarInfo(const TqSECControlBarInfoEx& info) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    // Serialize also loads and so is not const; the copy lets a const record be stored.
    TqSECControlBarInfoEx copy = info;
    copy.Serialize(ar);
    // The archive is closed and gone before the bytes are taken from the file.
    ar.Close();
  }
  return file.Data();
}

std::optional<TqSECControlBarInfoEx> ReadBarInfo(const std::vector<BYTE>& bytes) {
  CMemFile file(bytes.data(), bytes.size());
  CArchive ar(&file, CArchive::load);
  TqSECControlBarInfoEx info;
  try {
    info.Serialize(ar);
  } catch (const CArchiveException&) {
    return std::nullopt;
  }
  return info;
}
