// The automation object through which the host asks the editor to edit,
// compare, print, compile, make or cross-reference a block: the host names
// the block by six numbers and a verb (SetParam), may answer a deferred
// request with a chosen object (SetObjectArray), and afterwards asks which
// objects the request touched (GetObjectCount, GetObjectArray).
//
// The object shows nothing itself: it finds or opens the block's document
// through the application. One editor process serves all such objects; a
// request runs to its end inside the call.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "online/compile_messages.h"
#include "platform/com/com.h"

class CTqDoc;
class CTqEditorApp;

// Result codes of SetParam and SetObjectArray.
constexpr LONG kAutoDone = 0;
constexpr LONG kAutoFailed = -1;
constexpr LONG kMakeBase = 0x1000;
constexpr LONG kMakeDocumentsOpen = 0x1004;
constexpr LONG kMakeBadDeferred = 0x1008;
constexpr LONG kMakeErrors = 0x1008;  // errors: the block was not made
constexpr LONG kMakeWarnings = 0x1010;

// The quiet mode: on while a host request runs.
bool AutomationQuietMode();
// Switches the quiet mode (the scripted commands switch it on; the request
// switches it off when it ends).
void SetAutomationQuietMode(bool on);

class CTqAutoDoc final : public tk::com::DispatchImpl<CTqAutoDoc, tk::com::ComObject<IDispatch>> {
 public:
  using Object = std::array<int, 6>;

  CTqAutoDoc();
  ~CTqAutoDoc() override;

  static const std::vector<tk::com::DispMember<CTqAutoDoc>>& DispatchMembers();

  // id 1. `flags`: bit 0 write-protected, bit 1 applies bit 0, bit 2 user
  // control during "make".
  LONG SetParam(const Object& object, const std::string& verb, LONG deferred, const std::string& options,
                LONG openMode, LONG flags);
  // id 2: runs the pending verb with the object the host chose.
  LONG SetObjectArray(const Object& object);
  // id 4: 2 with a result object, else 1; restarts GetObjectArray.
  LONG GetObjectCount();
  // id 5: the opened object, then the result object, then E_FAIL.
  HRESULT GetObjectArray(Object& out);
  // id 6.
  LONG HWNDApp();

 private:
  struct Request;
  LONG RunRequest(Request& r);
  LONG RunVerb(Request& r);
  CTqDoc* OpenForHost(HAUTOBJ object, LONG openMode, const std::string& verb, LONG flags);
  CTqDoc* OpenForMake(HAUTOBJ object, Request& r);
  // Stores the block and its instance data block in one change of the
  // project, or nothing; a make that stored nothing answers kMakeErrors
  // and says why in the result file.
  LONG MakeSave(CTqDoc& doc, const std::string& options, LONG result);
  BOOL SaveWithInstanceDB(CTqDoc& doc);
  LONG CombineMessageFile(CTqDoc& doc, const std::string& options, LONG result);
  // The request's own message list with one message, into the result file.
  void WriteOwnMessage(const std::string& file, LONG number, const std::string& text);
  void Close(CTqDoc* doc);
  // The documentation host's print of the document (flag bit 1: the
  // preview), the option text a print description; the document closes
  // afterwards when `closeAfter` (after a preview once it closed).
  LONG HostPrint(CTqDoc& doc, LONG flags, const std::string& options, bool closeAfter);
  // The host's print object's documentation attributes after a print of
  // `pages` pages into it.
  static void RecordPrintedPages(const Object& printObject, int pages);
  void ClearRequest();
  // The request waits for SetObjectArray.
  void MakePending(const Request& r, LONG makeResult);

  // Pending request.
  bool m_pending = false;
  std::string m_verb;
  std::string m_options;
  CTqDoc* m_target = nullptr;
  bool m_alreadyOpen = false;
  LONG m_flags = 0;
  int m_pagesPrinted = 0;  // by the last print of a description
  LONG m_makeResult = 0;
  // The request's objects.
  Object m_opened{};
  Object m_result{};
  int m_enumIndex = 0;
  bool m_writeProtectedCompile = false;
  // On while a scripted command line runs.
  bool m_scriptRunning = false;
  // The object's own messages (a "make" refused before any document).
  std::unique_ptr<CCompileMessageList> m_messages;
};

// The class factory of the automation object, for CoRegisterClassObject.
HRESULT CreateAutoDocFactory(IClassFactory** out);
