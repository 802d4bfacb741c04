// The persisted state of the condition control of versions 1 and 2, as a
// container hands it back: the saved bytes (LoadState) or a property bag
// whose values have any name and type. The first byte selects the version
// and the form; the rest is the bytes, or the bag's entries.
//
// A refused state leaves every persisted property as it was; an accepted
// one saves, and what it saves loads into a new control of the version and
// saves the same again.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "condition/control2/zem_ocx.h"
#include "fuzz/fuzz_support.h"
#include "platform/com/com.h"
#include "platform/control/ole_font.h"
#include "tests/support/property_bag.h"

namespace {

using pellegacy::CZemOcx;
using tk::com::ComPtr;
using tk::com::Variant;
using tkfuzz::Require;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  // The default fonts are looked up in the registry.
  ::setenv("TK_REGISTRY", (tkfuzz::ScratchDir("zem_ocx_state") / "registry.db").c_str(), 1);
}

struct Control {
  explicit Control(int version) {
    Require(SUCCEEDED(CZemOcx::CreateVersion(version, IZemOcx2::iid, ocx.PutVoid())), "make a control");
    Require(static_cast<bool>(ocx), "make a control");
    object = static_cast<CZemOcx*>(ocx.Get());
  }
  std::vector<BYTE> State() {
    std::vector<BYTE> bytes;
    Require(SUCCEEDED(object->SaveState(bytes)), "a control saves its state");
    return bytes;
  }
  ComPtr<IZemOcx2> ocx;
  CZemOcx* object = nullptr;
};

using CBag = CMemoryPropertyBag;

template <class T>
T Take(tkfuzz::Input& in) {
  T value{};
  const std::string_view bytes = in.Bytes(sizeof value);
  std::memcpy(&value, bytes.data(), bytes.size());
  return value;
}

// A value of the type the input chooses.
Variant ValueFrom(tkfuzz::Input& in) {
  Variant v;
  switch (in.Byte() % 12) {
    case 0:
      break;  // empty
    case 1:
      v = Variant(static_cast<int>(Take<std::int32_t>(in)));
      break;
    case 2:
      v.vt = VT_BOOL;
      v.boolVal = Take<VARIANT_BOOL>(in);
      break;
    case 3:
      v = Variant(in.Bytes(in.Byte()));
      break;
    case 4:
      v.vt = VT_I2;
      v.iVal = Take<SHORT>(in);
      break;
    case 5:
      v = Variant(Take<double>(in));
      break;
    case 6:
      v.vt = VT_UI1;
      v.bVal = in.Byte();
      break;
    case 7:
      v.vt = VT_NULL;
      break;
    case 8: {
      const tk::com::Bstr face(in.Bytes(in.Byte() % 40));
      FONTDESC description;
      description.lpstrName = face.Get();
      description.cySize.int64 = Take<std::int64_t>(in);
      description.sWeight = Take<SHORT>(in);
      description.sCharset = Take<SHORT>(in);
      const std::uint8_t flags = in.Byte();
      description.fItalic = flags & 1;
      description.fUnderline = (flags >> 1) & 1;
      description.fStrikethrough = (flags >> 2) & 1;
      ComPtr<IDispatch> font;
      if (SUCCEEDED(tk::control::OleCreateFontIndirect(description, IDispatch::iid, font.PutVoid())))
        v = Variant(font.Get());
      break;
    }
    case 9:
      v.vt = VT_DISPATCH;
      v.pdispVal = nullptr;
      break;
    case 10:
      v.vt = VT_ERROR;
      v.scode = static_cast<SCODE>(Take<std::int32_t>(in));
      break;
    default:
      v = Variant(static_cast<LONGLONG>(Take<std::int64_t>(in)));
      break;
  }
  return v;
}

// Entries under the version's property names (and one name it does not
// have), up to 40 of them.
void FillBag(CBag& bag, int version, tkfuzz::Input& in) {
  const std::vector<DISPID>& map = *pellegacy::VersionRecord(version)->propertyMap;
  for (int n = 0; n < 40 && !in.Empty(); ++n) {
    const std::size_t pick = in.Byte() % (map.size() + 1);
    const std::string name = pick < map.size() ? pellegacy::PropertyName(map[pick]) : "Unknown";
    bag.values[name] = ValueFrom(in);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setup();
  tkfuzz::Input in(data, size);
  const std::uint8_t mode = in.Byte();
  const int version = mode & 1 ? 2 : 1;
  const bool bag = (mode & 2) != 0;

  Control control(version);
  // Not the defaults, so that a half-applied state would show.
  Require(SUCCEEDED(tk::com::InvokeDispatch(control.ocx.Get(), dispidZoomFactor, DISPATCH_PROPERTYPUT,
                                            {Variant(250)})),
          "set a zoom");
  const std::vector<BYTE> before = control.State();

  HRESULT hr;
  if (bag) {
    auto values = tk::com::MakeComObject<CBag>();
    FillBag(*values, version, in);
    ComPtr<IPersistPropertyBag> persist;
    Require(SUCCEEDED(control.ocx.As(&persist)), "a control loads from a bag");
    hr = persist->Load(values.Get(), nullptr);
  } else {
    const std::string_view rest = in.Rest();
    hr = control.object->LoadState(std::vector<BYTE>(rest.begin(), rest.end()));
  }
  if (FAILED(hr)) {
    Require(control.State() == before, "a refused state leaves the properties as they were");
    return 0;
  }
  const std::vector<BYTE> loaded = control.State();
  Control again(version);
  Require(SUCCEEDED(again.object->LoadState(loaded)), "a saved state loads");
  Require(again.State() == loaded, "a saved state loads back the same");
  if (bag) {
    // The bag form of the same state.
    auto saved = tk::com::MakeComObject<CBag>();
    ComPtr<IPersistPropertyBag> persist, load;
    Require(SUCCEEDED(control.ocx.As(&persist)) && SUCCEEDED(persist->Save(saved.Get(), FALSE, TRUE)),
            "a control saves into a bag");
    Control third(version);
    Require(SUCCEEDED(third.ocx.As(&load)) && SUCCEEDED(load->Load(saved.Get(), nullptr)),
            "a saved bag loads");
    Require(third.State() == loaded, "a saved bag loads back the same");
  }
  return 0;
}
