// The desktop's clipboard and the window layer's drag as a container offers
// them to its controls: only the formats the container names travel, as
// bytes, and data without any of them change nothing.
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/clipboard.h"
#include "platform/ui/control_transfer_site.h"
#include "platform/ui/registered_names.h"
#include "tests/ui/gui_test.h"

namespace control_transfer_test {

using tk::com::ComPtr;

class ControlTransfer : public WithFrame {
 protected:
  const UINT listed = RegisterClipboardFormat("control transfer listed");
  const UINT unlisted = RegisterClipboardFormat("control transfer unlisted");
  std::vector<UINT> Formats() const { return {listed, CF_TEXT}; }
  static std::string Bytes(IDataObject* data, UINT format) {
    std::string bytes;
    return SUCCEEDED(ReadGlobalData(data, static_cast<CLIPFORMAT>(format), bytes, 1 << 20)) ? bytes : "<none>";
  }
};

TEST_F(ControlTransfer, TheClipboardTakesAndGivesOnlyTheListedFormats) {
  ComPtr<IControlClipboard> clipboard = tk::ui::MakeDesktopClipboard(frame.m_hWnd, Formats());
  ASSERT_TRUE(clipboard);
  ComPtr<IDataObject> data = tk::ui::MakeBytesDataObject(
      {{listed, "<xml/>"}, {CF_TEXT, std::string("E1.0\0", 5)}, {unlisted, "reference"}});
  ASSERT_EQ(clipboard->SetData(data.Get()), S_OK);
  Pump();
  ASSERT_TRUE(OpenClipboard(frame.m_hWnd));
  std::vector<BYTE> bytes;
  EXPECT_FALSE(GetClipboardData(unlisted, bytes));
  CloseClipboard();

  ComPtr<IDataObject> back;
  ASSERT_EQ(clipboard->GetData(&back), S_OK);
  EXPECT_EQ(Bytes(back.Get(), listed), "<xml/>");
  EXPECT_EQ(Bytes(back.Get(), CF_TEXT).substr(0, 4), "E1.0");
  EXPECT_EQ(Bytes(back.Get(), unlisted), "<none>");

  // Data without a listed format leave the clipboard as it was.
  ComPtr<IDataObject> other = tk::ui::MakeBytesDataObject({{unlisted, "x"}});
  EXPECT_EQ(clipboard->SetData(other.Get()), E_FAIL);
  ASSERT_EQ(clipboard->GetData(&back), S_OK);
  EXPECT_EQ(Bytes(back.Get(), listed), "<xml/>");
  EXPECT_EQ(clipboard->SetData(nullptr), E_POINTER);

  // An empty clipboard gives no data.
  ASSERT_TRUE(OpenClipboard(frame.m_hWnd));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(clipboard->GetData(&back), E_FAIL);
}

TEST_F(ControlTransfer, ADragNeedsAListedFormat) {
  ComPtr<IControlDragSource> source = tk::ui::MakeWindowDragSource(Formats());
  ASSERT_TRUE(source);
  ComPtr<IDataObject> other = tk::ui::MakeBytesDataObject({{unlisted, "x"}});
  DWORD used = DROPEFFECT_COPY;
  EXPECT_EQ(source->DoDragDrop(other.Get(), DROPEFFECT_COPY, &used), DV_E_FORMATETC);
  EXPECT_EQ(used, DROPEFFECT_NONE);
  EXPECT_EQ(source->DoDragDrop(nullptr, DROPEFFECT_COPY, &used), E_POINTER);
}

}  // namespace control_transfer_test
