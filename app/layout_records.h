// The stored window layouts below the workspace key: the stored block window
// layout ("StoredLayouts\AnyDoc") and the layout of one block window
// ("Frames\Frame%d"). Plain records, written and read through CRegive in the
// order the document and the block window use.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "app/regable.h"
#include "app/regive.h"
#include "platform/base/types.h"

// Host object record of the block a layout was saved from: its six numbers
// (the host object identity) and one further word. Stored as 28 bytes,
// seven little-endian 32-bit words.
struct HostObjectRecord {
  std::array<DWORD, 6> identity{};
  DWORD extra = 0;

  static constexpr std::size_t kSize = 28;
  std::array<BYTE, kSize> ToBytes() const;
  static HostObjectRecord FromBytes(const BYTE* data, std::size_t size);  // missing bytes are 0
};

// View state record of one pane, 32 bytes: eight little-endian 32-bit words
// (word 0 the view kind, 5 the zoom, 6 the fit flag, 7 the active flag).
struct ViewStateRecord {
  std::array<LONG, 8> words{};

  static constexpr std::size_t kSize = 32;
  std::array<BYTE, kSize> ToBytes() const;
  static ViewStateRecord FromBytes(const BYTE* data, std::size_t size);  // missing bytes are 0
};

// The values of one "Frame%d" key. Archived states are kept in their archived
// form (what CRegvar::operator<< stores).
struct BlockWindowLayout {
  WINDOWPLACEMENT placement{};
  DWORD zOrder = 0;
  std::vector<BYTE> dockState;     // "DockState": archived docking state of the window's bars
  std::vector<BYTE> ifxInternals;  // "IfxInternals": the interface editor's state block
  ViewStateRecord mainView;        // "MainView\State"
  ViewStateRecord overView;        // "OverView\State"
  ViewStateRecord chainOverView;   // "ChainOverView\State"
  std::vector<BYTE> ifxBar;        // "IfxBar": archived control-bar information
};

// Writes "WindowPlacement", "ZOrder", "DockState", "OverviewWidth" (0),
// "IfxInternals", the "State" of "MainView", "OverView", "ChainOverView",
// then "IfxBar".
void WriteBlockWindowLayout(CRegive& frameKey, const BlockWindowLayout& layout);

// Reads "WindowPlacement", "IfxInternals", "ZOrder", "OverviewWidth" (not
// used), the "State" of "OverView", "ChainOverView", "MainView", "IfxBar",
// then "DockState". A missing value throws CRegException, except
// "DockState": when it cannot be read, the layout's dock state (the caller
// fills in the current one) is written instead and false is returned.
bool ReadBlockWindowLayout(CRegive& frameKey, BlockWindowLayout& layout);

// The stored block window layout of a document.
struct DocumentLayout {
  HostObjectRecord object;  // "Object"
  DWORD openMode = 0;       // "Path": the block link's open mode
  std::string parentPath;   // "Name": the block link's parent path
};

// Empties `anyDoc`, writes "Object", "Path" and "Name", then one sub-key
// "Frames\Frame<n>" per frame (n = 0, 1, ...) through the frame's
// StoreLayout.
void WriteDocumentLayout(CRegive& anyDoc, const DocumentLayout& layout,
                         const std::vector<IRegable*>& frames);

// What a document does with its frames after reading a stored layout.
struct FrameRestorePlan {
  std::size_t storedFrames = 0;   // sub-keys of "Frames"
  std::size_t keep = 0;           // frames 0 .. keep-1 took the sub-keys of the same index
  std::size_t destroy = 0;        // frames from index `keep` on to be destroyed
  std::size_t firstToCreate = 0;  // sub-key index of the first frame to create
  std::size_t create = 0;         // frames to create for sub-keys firstToCreate ...
};

// Opens "Frames": with n > 0 sub-keys, frame i (i < n) reads the sub-key of
// enumeration index i; frames beyond n are to be destroyed, and frames are
// to be created for the sub-keys no frame took. Without sub-keys the frames
// stay as they are.
FrameRestorePlan ReadDocumentLayout(CRegive& anyDoc, const std::vector<IRegable*>& frames);
