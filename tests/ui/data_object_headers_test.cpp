// A condition control uses the hosting contract and the condition model's
// data objects in one file: both headers go together and mean the same by
// the names they share.
#include <gtest/gtest.h>

#include <type_traits>

#include "platform/com/data_object.h"
#include "platform/ui/ole_control.h"

namespace data_object_headers_test {

TEST(DataObjectHeaders, HostingAndDataObjectsShareTheirNames) {
  static_assert(std::is_same_v<decltype(CF_TEXT), const CLIPFORMAT>);
  EXPECT_EQ(CF_TEXT, 1);
  EXPECT_EQ(DVASPECT_CONTENT, 1u);
  EXPECT_EQ(static_cast<std::uint32_t>(DV_E_FORMATETC), 0x80040064u);
  // The data object's format record names the device the hosting contract describes.
  FORMATETC format{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  DVTARGETDEVICE device;
  format.ptd = &device;
  EXPECT_EQ(format.ptd->tdSize, 16u);
}

}  // namespace data_object_headers_test
