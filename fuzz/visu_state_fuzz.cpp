// The persisted state of the chart visualisation control, as a container
// hands it back (LoadState): the saved bytes of any content.
//
// A refused state leaves every persisted property as it was; an accepted one
// saves, and what it saves loads into a new control and saves the same again.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/com/object.h"
#include "runtime/visu/takro_visu.h"

namespace {

using qor::visu::CTakroVisu;
using tkfuzz::Require;

std::vector<BYTE> Saved(CTakroVisu& control) {
  std::vector<BYTE> bytes;
  Require(control.SaveState(bytes) == S_OK, "a control saves its state");
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<BYTE> state(data, data + size);
  const tk::com::ComPtr<CTakroVisu> control = tk::com::MakeComObject<CTakroVisu>();
  const std::vector<BYTE> before = Saved(*control);
  const HRESULT hr = control->LoadState(state);
  Require(hr == S_OK || hr == E_FAIL, "a state loads or is refused");
  const std::vector<BYTE> after = Saved(*control);
  if (hr != S_OK) {
    Require(after == before, "a refused state changes nothing");
    return 0;
  }
  const tk::com::ComPtr<CTakroVisu> again = tk::com::MakeComObject<CTakroVisu>();
  Require(again->LoadState(after) == S_OK, "a saved state loads");
  Require(Saved(*again) == after, "a saved state loads into the same state");
  return 0;
}
