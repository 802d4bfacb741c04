/*
 * Turns window layouts into registry values and back. The two records become fixed little-endian
 * byte blocks through PutWord and WordAt, so their stored form doesn't depend on byte order or
 * struct padding. A block window's layout is a set of values plus one sub-key per pane, and a
 * document's layout has one sub-key per frame. Reading a document compares the stored frames with
 * the open ones and returns a plan; the caller does the destroying and creating.
 */
#include "app/layout_records.h"

#include <algorithm>
#include <string>

#include "app/reg_exception.h"

namespace {

// Lowest byte first: 0x01020304 becomes 04 03 02 01. There must be room for four bytes at out.
void PutWord(BYTE* out, DWORD v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(v >> (8 * i));
}

// Bytes past size count as 0, so a short value still fills a record: with size 30, the word at
// offset 28 gets just its two low bytes from data. With size 0, data isn't touched and may be
// null.
DWORD WordAt(const BYTE* data, std::size_t size, std::size_t offset) {
  DWORD v = 0;
  for (std::size_t i = 0; i < 4; ++i)
    if (offset + i < size) v |= static_cast<DWORD>(data[offset + i]) << (8 * i);
  return v;
}

void WriteBytes(CRegive& key, const char* name, const std::vector<BYTE>& bytes) {
  key.Value(name).SetBinary(bytes.data(), static_cast<DWORD>(bytes.size()));
}

void WriteState(CRegive& frameKey, const char* pane, const ViewStateRecord& state) {
  CRegive paneKey(frameKey, pane);
  const auto bytes = state.ToBytes();
  paneKey.Value("State").SetBinary(bytes.data(), static_cast<DWORD>(bytes.size()));
}

ViewStateRecord ReadState(CRegive& frameKey, const char* pane) {
  CRegive paneKey(frameKey, pane);
  const std::vector<BYTE> bytes = paneKey.Value("State").GetBinary();
  return ViewStateRecord::FromBytes(bytes.data(), bytes.size());
}

}  // namespace

std::array<BYTE, HostObjectRecord::kSize> HostObjectRecord::ToBytes() const {
  std::array<BYTE, kSize> out{};
  for (std::size_t i = 0; i < identity.size(); ++i) PutWord(out.data() + 4 * i, identity[i]);
  PutWord(out.data() + 24, extra);
  return out;
}

HostObjectRecord HostObjectRecord::FromBytes(const BYTE* data, std::size_t size) {
  HostObjectRecord r;
  for (std::size_t i = 0; i < r.identity.size(); ++i) r.identity[i] = WordAt(data, size, 4 * i);
  r.extra = WordAt(data, size, 24);
  return r;
}

std::array<BYTE, ViewStateRecord::kSize> ViewStateRecord::ToBytes() const {
  std::array<BYTE, kSize> out{};
  for (std::size_t i = 0; i < words.size(); ++i)
    PutWord(out.data() + 4 * i, static_cast<DWORD>(words[i]));
  return out;
}

ViewStateRecord ViewStateRecord::FromBytes(const BYTE* data, std::size_t size) {
  ViewStateRecord r;
  for (std::size_t i = 0; i < r.words.size(); ++i)
    r.words[i] = static_cast<LONG>(WordAt(data, size, 4 * i));
  return r;
}

void WriteBlockWindowLayout(CRegive& frameKey, const BlockWindowLayout& layout) {
  frameKey.Value("WindowPlacement").SetPlacement(layout.placement);
  frameKey.Value("ZOrder") = static_cast<int>(layout.zOrder);
  WriteBytes(frameKey, "DockState", layout.dockState);
  frameKey.Value("OverviewWidth") = 0;
  WriteBytes(frameKey, "IfxInternals", layout.ifxInternals);
  WriteState(frameKey, "MainView", layout.mainView);
  WriteState(frameKey, "OverView", layout.overView);
  WriteState(frameKey, "ChainOverView", layout.chainOverView);
  WriteBytes(frameKey, "IfxBar", layout.ifxBar);
}

bool ReadBlockWindowLayout(CRegive& frameKey, BlockWindowLayout& layout) {
  frameKey.Value("WindowPlacement").GetPlacement(layout.placement);
  layout.ifxInternals = frameKey.Value("IfxInternals").GetBinary();
  layout.zOrder = static_cast<DWORD>(static_cast<int>(frameKey.Value("ZOrder")));
  // The number is dropped, but a missing value still throws.
  static_cast<void>(static_cast<int>(frameKey.Value("OverviewWidth")));
  layout.overView = ReadState(frameKey, "OverView");
  layout.chainOverView = ReadState(frameKey, "ChainOverView");
  layout.mainView = ReadState(frameKey, "MainView");
  layout.ifxBar = frameKey.Value("IfxBar").GetBinary();
  // Read last, so the rest of the layout is already filled in when this fails. The dock state
  // passed in by the caller is then stored, and the next read finds a value.
  try {
    layout.dockState = frameKey.Value("DockState").GetBinary();
    return true;
  } catch (const CRegException&) {
    WriteBytes(frameKey, "DockState", layout.dockState);
    return false;
  }
}

void WriteDocumentLayout(CRegive& anyDoc, const DocumentLayout& layout,
                         const std::vector<IRegable*>& frames) {
  // Without this, frames from an earlier save with more windows would remain and be counted by
  // ReadDocumentLayout.
  anyDoc.DeleteAll();
  const auto object = layout.object.ToBytes();
  anyDoc.Value("Object").SetBinary(object.data(), static_cast<DWORD>(object.size()));
  anyDoc.Value("Path") = static_cast<int>(layout.openMode);
  anyDoc.Value("Name") = layout.parentPath;
  CRegive framesKey(anyDoc, "Frames");
  int number = 0;
  for (IRegable* frame : frames) {
    CRegive frameKey(framesKey, "Frame" + std::to_string(number++));
    frame->StoreLayout(frameKey);
  }
}

FrameRestorePlan ReadDocumentLayout(CRegive& anyDoc, const std::vector<IRegable*>& frames) {
  CRegive framesKey(anyDoc, "Frames");
  FrameRestorePlan plan;
  plan.storedFrames = framesKey.SubKeyCount();
  // Without this case the counts below would mark all open frames for destruction.
  if (plan.storedFrames == 0) {
    plan.keep = frames.size();
    return plan;
  }
  plan.keep = std::min(frames.size(), plan.storedFrames);
  for (std::size_t i = 0; i < plan.keep; ++i) {
    CRegive frameKey(framesKey, static_cast<DWORD>(i));
    frames[i]->StoreLayout(frameKey);
  }
  // Since keep is the smaller count, neither subtraction can wrap. Three frames and five sub-keys
  // give keep 3, destroy 0, create 2; three frames and two sub-keys give keep 2, destroy 1, create
  // 0.
  plan.destroy = frames.size() - plan.keep;
  plan.firstToCreate = plan.keep;
  plan.create = plan.storedFrames - plan.keep;
  return plan;
}
