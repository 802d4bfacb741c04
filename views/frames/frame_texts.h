// Texts that the frames exchange with the host's caption library and the
// compiler library through window messages: the caption text of a frame
// and the texts that arrive with a message. A message carries no pointer
// out of the process; a text is copied with a bound, and a caller's buffer
// is filled, never reallocated.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/types.h"

// What a frame's caption is made of: the block's display name, the title of
// the active view (empty: the view gives none) and the block's short path.
struct CCaptionParts {
  std::string block;
  std::string viewTitle;
  std::string path;
};

// The bound of a text copied from or into a message, terminator included.
constexpr std::size_t kHostTextBound = 200;
// The caption text without an active block.
inline constexpr const char* kDefaultCaptionText = "Doc;View;Path;2";

// "block;view;path" with ";n" when `windowNumber` is above 0; without parts
// the default text. `onlinePrefix` puts "@" before it (the online status
// display is on).
std::string MakeCaptionText(const std::optional<CCaptionParts>& parts, int windowNumber, bool onlinePrefix);

// The text a message hands over: up to its terminator within the bound;
// "???" when no terminator lies within the bound, "" for a null text.
std::string ReadHostText(const char* text, std::size_t bound = kHostTextBound);

// Answers a caption request: copies at most min(size, bound) - 1 bytes of
// `text` and a terminator into `buffer` (nothing without buffer or size);
// the answer is the whole text's length, so the caller sees a cut text.
long CopyCaptionText(const std::string& text, char* buffer, std::size_t size);

// What the block's document shows in its status panes.
struct CDocPaneFacts {
  bool readOnlyOrOnline = false;  // also while the status display runs
  bool insertMode = true;         // the editor's insert mode, else overwrite
  bool automationInstance = false;
  bool changed = false;
  bool source = false;
  // Changes that need a compile: structure, compiler options, permanent
  // list or interface; conditions count when the block compiles criteria.
  bool compileChanges = false;
  bool containerProtected = false;

  // The online side.
  bool statusDisplayOn = false;
  bool onlineBlock = false;  // the block link holds the block of the controller
  bool cpuLink = false;
  // The document's CPU mode: its controller reachable (the connection not
  // lost), and attached to the controller's shared mode, which answers.
  bool cpuReachable = true;
  bool cpuModeReady = false;
  // The status statistics of the debug display; empty while it is off.
  std::string statistics;
  // The online path pane's state: 1 the path is shown, 2 the pane is off.
  int onlinePath = 2;
  // The sequencer's flag word of the last answer (bit 0: status error).
  unsigned errorWord = 0;
  // The user name the access-rights server gave; nullopt: no answer.
  std::optional<std::string> userName;
};
// The text and tooltip string ids of a document pane (0: empty); nullopt
// for a pane the document leaves to the main frame.
struct CPaneTexts {
  unsigned text = 0;
  unsigned tip = 0;
};
std::optional<CPaneTexts> DocumentPaneTexts(unsigned paneId, const CDocPaneFacts& facts);

// How the document shows one of its online panes: enabled or not, a text
// (given, else a string id), a tooltip string, own colours (text,
// background) or the bar's, and the status bar's CPU mode (-1 leaves it).
struct CPaneLook {
  bool enabled = true;
  std::string text;
  unsigned textId = 0;
  unsigned tipId = 0;
  std::optional<std::pair<COLORREF, COLORREF>> colours;
  int mode = -1;
};
// The online panes 50058, 50059 (CPU state), 50062 (CPU mode), 50065
// (online path), 57347 (status error) and 57350 (user name); nullopt for
// any other pane.
std::optional<CPaneLook> DocumentOnlinePane(unsigned paneId, const CDocPaneFacts& facts);

// The tooltip of the print button: the tip part of its string resource
// (after the line break), with " (" + printer + ")" when a printer is
// known; at most 80 characters.
std::string PrintButtonTip(const std::string& resourceText, const std::string& printer);
