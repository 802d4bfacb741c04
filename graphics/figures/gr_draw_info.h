// What the figures draw with: the drawing information of a view as the
// graphics layer sees it. The application's drawing information (CDrawInfo)
// derives from it and fills it from the drawing settings; tests and render
// programs use small ones of their own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/tq_command.h"
#include "platform/base/geometry.h"
#include "platform/draw/dc.h"
#include "platform/draw/gdi_objects.h"

class CActItem;
class CLObject;
class CModelDoc;
class CStep;
class CTransition;

// Colours of the drawing settings, by index.
enum GrColor : int {
  kColorForeground = 0,
  kColorBackground = 1,
  kColorSelected = 2,
  kColorInactive = 3,
  kColorActive = 4,
  kColorError = 5,
  kColorBody = 6,
  kColorSyncPoints = 7,
  kColorBackgroundInactive = 8,
  kColorInactiveSelected = 9,
  kColorDropTarget = 10,
  kColorKopActive = 11,
  kColorKopInactive = 12,
  kColorKopUnknown = 13,
  kColorConnection = 14,
  kColorFocus = 16,
  kColorFocusBk = 17,
  kColorInactiveFocus = 18,
  kColorDropTargetNoEffect = 19,
  kGrColors = 20,
};

// Solid brushes of the first eleven colours. While the view is inactive
// the selection brush shows Color_Inactive_Selected and the background
// brush Color_BackgroundInactive.
enum GrBrush : int {
  kBrushForeground = 0,
  kBrushBackground = 1,
  kBrushSelected = 2,
  kBrushInactive = 3,
  kBrushActive = 4,
  kBrushError = 5,
  kBrushBody = 6,
  kBrushSyncPoints = 7,
  kBrushBackgroundInactive = 8,
  kBrushInactiveSelected = 9,
  kBrushDropTarget = 10,
  kGrBrushes = 11,
};

// The pens of the drawing information.
enum GrPen : int {
  kPenNormal = 0,             // Color_Foreground, Width_NetNormal
  kPenSelected = 1,           // Color_Selected (inactive view: Color_Inactive_Selected), Width_NetNormal
  kPenSensitive = 3,          // Color_Foreground, Width_NetSensitive
  kPenSelectedSensitive = 4,  // Color_Selected, Width_NetSensitive
  kPenInactive = 6,           // Color_Inactive, Width_NetInactive
  kPenActive = 7,             // Color_Active, Width_NetActive
  kPenKopActive = 8,          // Color_KOP_Active, Width_KOP
  kPenKopInactive = 9,        // dotted, Color_KOP_Inactive
  kPenKopUnknown = 10,        // Color_KOP_Unknown, Width_KOP
  kPenDotted = 11,            // dotted, Color_Foreground, width 1
  kPenDottedGrey = 12,        // dotted, RGB(10, 10, 10), width 0
  kPenFocus = 13,             // dotted, Color_Focus (inactive view: Color_Inactive_Focus), width 0
  kPenInactiveFocus = 14,
  kPenInactiveSelected = 15,
  kPenDropTarget = 16,          // Color_DropTarget
  kPenDropTargetNoEffect = 17,  // Color_DropTargetNoEffect
  kGrPens = 18,
};

enum GrFont : int {
  kFontStepnumber = 0,
  kFontStepname = 1,
  kFontKop = 2,
  kFontActlist = 3,
  kFontActitem = 4,
  kFontComment = 5,
  kFontBigNumber = 6,
  kFontDefault = 7,
  kGrFonts = 8,
};

enum GrWidth : int {
  kWidthNetNormal = 0,
  kWidthNetSensitive = 1,
  kWidthNetInactive = 2,
  kWidthNetActive = 3,
  kWidthKop = 4,
  kGrWidths = 5,
};

// Setting names of the colours, fonts and widths ("Color_Foreground",
// "Font_Stepname", "Width_NetNormal", ...); -1 for an unknown name.
int GrColorIndex(std::string_view settingName);
int GrFontIndex(std::string_view settingName);
int GrWidthIndex(std::string_view settingName);

// What a figure asks of the chart view that shows it. The views implement
// it; a drawing information without a view (printing) has none.
class IGrView {
 public:
  virtual ~IGrView() = default;
  // Zoom of the view in percent.
  virtual int GetZoomPercent() const = 0;
  // Opens the in-place text editor over a rectangle in logical units, all
  // text selected; false when it could not open.
  virtual bool BeginTextEdit(const CRect& rect, const std::string& text, const LOGFONT& font, DWORD style,
                             int maxChars, bool hasBackground, COLORREF background) = 0;
  // Puts the open editor's caret on the character at a point in logical
  // units (the character clicked).
  virtual void PlaceCaretAt(int x, int y) {}
  // Invalidates a rectangle in logical units.
  virtual void InvalidateLogical(const CRect& rect, bool erase) = 0;
  // The document the view shows.
  virtual CModelDoc* GetModelDocument() const = 0;
  // A client DC of the view's window prepared for logical units, and the
  // view's drawing information; for markers drawn outside a paint. Null
  // when the view draws them with its paint (the figure invalidates).
  virtual std::unique_ptr<CDC> CreateClientDC() = 0;
  virtual class CGrDrawInfo* GetGrDrawInfo() = 0;
  // The current tab of the error bar (-1: none).
  virtual int GetErrorBarTab() const { return -1; }
  // The change command that takes the edited text when the in-place editor
  // closes: edit kind 1 the number, 2 the name (for a jump: 1 its target).
  // The views make it with the editing layer's change commands.
  virtual std::unique_ptr<ITqCommand> CreateTextEditCommand(CLObject* target, int editKind);
  // The properties dialogs: each shows the object's fields (read-only when
  // asked) and answers the change command of what the user confirmed; none
  // on Cancel or when nothing changed.
  virtual std::unique_ptr<ITqCommand> EditStepProperties(CStep* step, bool readOnly);
  virtual std::unique_ptr<ITqCommand> EditTransitionProperties(CTransition* transition, bool readOnly);
  virtual std::unique_ptr<ITqCommand> EditActionProperties(CActItem* item, bool readOnly);
  // The block's properties: the document's own command (it records no
  // change command).
  virtual void EditBlockProperties();
  // The change command that takes the edited text of a part of an action
  // line, a step's action table or comment, the block comment or a call:
  // `fields` the fields the text goes to (the command's own field bits),
  // `param` the call parameter's index.
  virtual std::unique_ptr<ITqCommand> CreatePartEditCommand(CLObject* target, int fields, int param);
  // Shows and selects an object's figure and opens its in-place editor at
  // a part (its default edit request); the change command, else none.
  virtual std::unique_ptr<ITqCommand> EditObjectPart(CLObject* object, int part);
  // Runs the change command of a part with a new text at once (a text
  // dropped on it); false when nothing changed. The caller updates the
  // views.
  virtual bool ReplacePartText(CLObject* target, int fields, int param, const std::string& text);
};

// Window styles of the in-place editor.
enum GrEditStyle : DWORD {
  kEditChild = 0x40000000,    // WS_CHILD
  kEditVisible = 0x10000000,  // WS_VISIBLE
  kEditCenter = 0x0001,       // ES_CENTER
  kEditMultiLine = 0x0004,    // ES_MULTILINE
  kEditAutoVScroll = 0x0040,  // ES_AUTOVSCROLL
  kEditUpperCase = 0x0008,    // ES_UPPERCASE
  kEditAutoHScroll = 0x0080,  // ES_AUTOHSCROLL
  kEditReadOnly = 0x0800,     // ES_READONLY
  kEditWantReturn = 0x1000,   // ES_WANTRETURN
  kEditVScroll = 0x00200000,  // WS_VSCROLL
};

// Numbers of the texts the figures take from the language resources; the
// built-in text stands when a resource is missing.
enum GrText : unsigned {
  kTextInterlockLetter = 50005,  // "C"
  kTextSupervisionLetter = 50006,  // "V"
  kTextStepNumber = 50107,         // "S%d"
  kTextTransitionNumber = 50108,   // "T%d"
  kTextSupervisionTip = 59394,     // "V: Supervision"
  kTextInterlockTip = 59395,       // "C: Interlock"
};

class CGrDrawInfo {
 public:
  CGrDrawInfo() = default;
  virtual ~CGrDrawInfo() = default;
  CGrDrawInfo(const CGrDrawInfo&) = default;
  CGrDrawInfo& operator=(const CGrDrawInfo&) = default;

  // The device context the figures draw into and measure with (null: none).
  virtual CDC* GetDC() const = 0;
  // Makes another device context current (recomputing the text metrics),
  // and goes back to the previous one.
  virtual void PushDC(CDC* dc) = 0;
  virtual void PopDC() = 0;

  virtual COLORREF GetColor(int index) const = 0;
  virtual LONG GetWidth(int index) const = 0;
  virtual CPen* GetPen(int index) const = 0;
  virtual CBrush* GetBrush(int index) const = 0;
  virtual CFont* GetFont(int index) const = 0;
  virtual const LOGFONT& GetLogFont(int index) const = 0;
  // The area being drawn, in logical units: figures clip to it.
  virtual const CRect& GetDrawRect() const = 0;
  // Whether the view is the active one (focus colours, focus background).
  virtual BOOL IsActive() const = 0;
  // Display options of the view.
  virtual BOOL GetShowSymbols() const = 0;        // operands in their symbolic form
  virtual BOOL GetShowOperandList() const = 0;    // the operand lists of the actions
  virtual BOOL GetShowCrossReferences() const = 0;
  virtual LONG GetDefaultAdjustment() const = 0;  // "DefaultAdjustment": conditions of equal width
  // Layout settings: characters of an action line and of an operand, and
  // the "Lines" setting of the conditions.
  virtual LONG GetActListChars() const = 0;
  virtual LONG GetOperandChars() const = 0;
  virtual LONG GetOperandMaxLines() const = 0;
  // Text metrics measured with Font_KOP by PushDC: the widths of an action
  // line and of an operand of those many characters, and their line heights.
  virtual LONG GetActListTextWidth() const = 0;
  virtual LONG GetActLineHeight() const = 0;
  virtual LONG GetOperandTextWidth() const = 0;
  virtual LONG GetOperandLineHeight() const = 0;
  // The view that owns the drawing information; null when printing without
  // one. The view links itself when it takes the drawing information.
  virtual IGrView* GetGrView() const { return m_view; }
  void SetGrView(IGrView* view) { m_view = view; }
  // A text of the language resources; empty when there is none.
  virtual std::string LoadText(unsigned id) const { return {}; }

  // By setting name; an unknown name throws std::out_of_range.
  COLORREF GetColor(std::string_view settingName) const;
  CFont* GetFont(std::string_view settingName) const;
  LONG GetWidth(std::string_view settingName) const;

  // The text of a resource, or `fallback` when it is missing.
  std::string Text(unsigned id, const char* fallback) const;

  // Zoom of the owning view in percent; 0 without a view.
  int GetZoomPercent() const;
  // Whether the current device context prints.
  BOOL IsPrinting() const;

  // Set by the view before every paint from its document: figures draw
  // their online colours.
  BOOL GetOnlineDisplay() const { return m_onlineDisplay; }
  void SetOnlineDisplay(BOOL online) { m_onlineDisplay = online; }
  // Set by the view when the step names are large enough to read (a
  // capital X of Font_Stepname at least 7 device pixels high, 20 printing).
  BOOL IsTextLegible() const { return m_textLegible; }
  void SetTextLegible(BOOL legible) { m_textLegible = legible; }
  // The legibility rule itself, measured in `dc` with Font_Stepname.
  BOOL MeasureTextLegible(CDC& dc) const;
  // Background mode of focus frames: opaque in the active view.
  int GetFocusBkMode() const;

 private:
  IGrView* m_view = nullptr;
  BOOL m_onlineDisplay = FALSE;
  BOOL m_textLegible = TRUE;
};

// Makes a device context current in a drawing information for a scope.
class CGrPushDC {
 public:
  CGrPushDC(CGrDrawInfo& info, CDC* dc) : info_(info) { info_.PushDC(dc); }
  ~CGrPushDC() { info_.PopDC(); }
  CGrPushDC(const CGrPushDC&) = delete;
  CGrPushDC& operator=(const CGrPushDC&) = delete;

 private:
  CGrDrawInfo& info_;
};
