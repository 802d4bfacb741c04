// The link of a document to its block in the host's project: the object
// sets it works in, the objects that belong with the block (containers,
// program, symbol table, CPU module, instance data block), the block's
// format version and write protection, saving and closing, and the texts
// that name the block in titles.
//
// The block is a Takro function block (FB) or a block source from which an
// FB is generated. Results are 1 for success and 0 for failure unless an
// operation says otherwise; failures are reported as CTqError of "TKR".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/doc/host_browser.h"
#include "host/objbase/aut.h"
#include "model/block_link.h"
#include "platform/base/types.h"

class CCompiler;
class CTqDoc;

class CBlockLink : public IBlockLink {
 public:
  // Opens the project set and the working set (error 1077 when one cannot
  // be opened). `created`: a new block or source is to be browsed for.
  explicit CBlockLink(BOOL created = FALSE);
  // As above, then enters the object into the working set and opens it.
  CBlockLink(HAUTOBJ object, int openMode, const std::string& parentPath, BOOL notForEditing);
  // Closes, then closes the working, project and target sets.
  ~CBlockLink() override;
  CBlockLink(const CBlockLink&) = delete;
  CBlockLink& operator=(const CBlockLink&) = delete;

  // ---- IBlockLink ----
  std::string GetSymbol() override { return m_blockName; }
  WORD GetNumber() override { return m_fbNumber; }
  int GetFormatVersion() override { return m_formatVersion; }

  // ---- open, save, close ----
  // Reads the object (a handle of the working set) and finds what belongs
  // with it; the opened flag.
  BOOL Open(HAUTOBJ object);
  // Opens the link again on `object` (a handle of `set`, which becomes the
  // working set) after a save-as; what the link found for the object before
  // is forgotten. A failure leaves the link unopened.
  BOOL Reopen(HAUTSET set, HAUTOBJ object);
  BOOL Save();
  BOOL Close();
  BOOL IsReadOnly() const;
  // Stores the opened source's text (its file form): in a new file of the
  // source beside the project, and in one update the project's text, the
  // source attribute naming the new file and the mark that the source was
  // written. The file named before goes once the project file has the
  // change. FALSE when anything fails: the project and the file named
  // before are then as they were.
  BOOL StoreSourceText(const std::string& text);
  void SetOpenedByHost(BOOL flag);
  BOOL GetOpenMode() const { return m_openedByHost; }
  BOOL IsOpened() const { return m_opened; }

  // ---- browsing the host project (block_browse.cpp) ----
  // File Open or File New by the link's created flags; 1 when the link was
  // opened.
  BOOL Browse(IBrowseSettings& settings);
  BOOL BrowseOpen(IBrowseSettings& settings);
  BOOL BrowseNew(IBrowseSettings& settings);
  // Saves the block under an object the user chooses and opens the link on
  // it; 1 when the block now lives under the chosen object. `noted`: the
  // document whose access check the object must pass (null: none). A
  // failure leaves the link on its old object.
  BOOL SaveAs(IBrowseSettings& settings, CTqDoc* noted);
  // A source for the block: chosen in the browser, or created beside the
  // block's program as "<FB name> (Quelle)". 1 when there is one. The
  // source of that name made earlier is taken again (`created` false), so
  // the block's text can be written more than once.
  BOOL BrowseNewSource();
  BOOL CreateSourceForBlock(bool* created = nullptr);
  // The name of the source the block's text goes into (empty: none).
  std::string GetSourceName() const;
  // Whether the user may use the object by the host's access rights.
  BOOL CheckAccessRights(HAUTOBJ object);
  // The last chosen object, looked up with the host's error boxes off; null
  // when it is gone or none was chosen.
  static HAUTOBJ FindRecentHostObject(const CHostObjectId& last);
  // The source the block's text goes to, and its attribute text; the
  // scripted source generation lets a block count as a source meanwhile.
  HAUTOBJ GetSourceEntry() const { return m_sourceEntry; }
  void SetSourceEntry(HAUTOBJ entry, const std::string& attribute) {
    m_sourceEntry = entry;
    m_sourceAttribute = attribute;
  }
  void SetIsSource(BOOL isSource) { m_isSource = isSource; }
  // Deletes the source entry from the project (a source made for the block
  // whose text could not be written).
  void DeleteSourceEntry();
  BOOL IsSuppressSave() const { return m_suppressSave; }
  // Set while the save command stores a block that lives only in the
  // controller through save-as: the compile then renews every change time
  // stamp of the block.
  BOOL IsSaveAsFromSave() const { return m_saveAsFromSave; }
  void SetSaveAsFromSave(BOOL flag) { m_saveAsFromSave = flag; }

  // ---- the target FB of a source ----
  BOOL SetTargetBlockName(const std::string& text);
  HAUTOBJ SetTargetFBNumber(int number);
  void DiscardCreatedObjects();
  // The project went back to where it was before this link made objects
  // (the changes were undone): the handles of the target FB and the
  // instance data block it made are forgotten, so that nothing acts on
  // them later. A target FB it made stays a created one: a save makes it
  // again.
  void ForgetUnstoredObjects();
  // A block of the offline container named as a block of that type and
  // number is in the way of a make when it holds nothing but what making
  // a block gives it first (a make that ended half-way in an earlier
  // version): it is deleted. TRUE when one was.
  BOOL RemoveHalfMadeBlock(int type, int number);
  // The number a symbol of the program's symbol table stands for; -1 when
  // it cannot be resolved.
  long ResolveSymbolNumber(const std::string& symbol);

  // ---- related objects ----
  BOOL FindSymbolTable(HAUTOBJ program);
  // The online path of the block: the path text of its online container,
  // the socket of the project's controller. Found afresh (the online
  // container through the CPU module when it is missing); null when the
  // block has no online container.
  struct COnlinePath {
    std::string path;
  };
  const COnlinePath* UpdateOnlinePath();
  // A DB text the user gave for the instance data block ("DB" and a
  // number 1..65535, either case): a new number makes the link forget its
  // instance data blocks and look the online one up again. False (error
  // 1073 reported) when the text names no data block.
  // `findAgain`: the online one is looked up again under a new number.
  bool TakeInstanceDBName(const std::string& text, bool findAgain = true);
  // The FB of the block: the online FB when it exists only online.
  HAUTOBJ GetBlockObject() const { return m_onlineOnly ? m_onlineFB : m_offlineFB; }
  // The object the link opened (block or source), in the working set.
  HAUTOBJ GetOpenedObject() const { return m_blockObject; }
  HAUTOBJ GetProjectEntry() const { return m_projectEntry; }
  HAUTOBJ GetProgram() const { return m_program; }
  HAUTOBJ GetSourceContainer() const { return m_sourceContainer; }
  HAUTOBJ GetOfflineContainer() const { return m_offlineContainer; }
  HAUTOBJ GetOnlineContainerObject() const { return m_onlineContainer; }
  HAUTOBJ GetSymbolTable() const { return m_symbolTable; }
  HAUTOBJ GetCpuModule() const { return m_cpuModule; }
  WORD GetDBNumber() const { return m_dbNumber; }
  void SetDBNumber(WORD number) { m_dbNumber = number; }
  // A new instance data block number: the instance data blocks found for
  // the old one are forgotten.
  void ChangeDBNumber(WORD number) {
    if (number == m_dbNumber) return;
    m_dbNumber = number;
    m_offlineDB = nullptr;
    m_onlineDB = nullptr;
  }

  // ---- instance data block, FB and FC lookups ----
  // By number in the offline or online container, searched afresh. `code`
  // receives the search result (-1: the host reported an error). Without
  // generation (or without a front) a missing DB stays missing; generating
  // one is not built yet.
  HAUTOBJ FindInstanceDB(CCompiler* front, BOOL allowGenerate, BOOL online, int& code);
  HAUTOBJ FindFB(BOOL online, int& code);
  HAUTOBJ FindFC(BOOL online, int number, int& code);
  HAUTOBJ GetOfflineFB();
  HAUTOBJ GetOnlineFB();
  HAUTOBJ GetOfflineInstanceDB(BOOL search);
  HAUTOBJ GetOnlineInstanceDB(BOOL search);
  // Time stamp checks: 1 when the two objects belong together.
  BOOL CheckOfflineDBMatchesBlock(BOOL report);
  BOOL CheckOnlineDBMatchesBlock(BOOL report);
  BOOL CheckOnlineMatchesOffline(BOOL report);
  BOOL CheckOnlineDBMatchesOfflineDB(BOOL report);
  // 1 when the last search code was -1; `clear` resets it to 0.
  BOOL LastLookupFailed(BOOL clear);
  // Generating the instance data block through the compiler front: not
  // built yet (CNotBuiltError).
  BOOL GenerateInstanceDB(CCompiler* front, BOOL findAfter, BOOL checkFirst, int flags);

  // ---- instance data block dialogs and download (download.cpp) ----
  // The cached online container; with `search` one is looked for below the
  // CPU module (1047 for several, 1004 with `report` for none).
  HAUTOBJ GetOnlineContainer(BOOL search, BOOL report);
  // The host's browser for a data block: a new name (the offline one
  // becomes the link's) or an existing one (offline or online by where it
  // lies); the link's DB number becomes its number. Null when cancelled or
  // refused (1066: not in the block's container; 1077: no object set).
  HAUTOBJ BrowseNewInstanceDB(BOOL offline);
  HAUTOBJ BrowseInstanceDB(BOOL offline);
  // The instance data block's name dialog, shown again with a beep until
  // the name is valid; titled by string `mode` (0 keeps the caption). A
  // data block this link generated under the old number goes. kDialogOK or
  // kDialogCancel (download.h).
  int RunInstanceDBDialog(UINT mode);
  // Names (number, else the dialog) and generates the instance data block.
  BOOL CreateInstanceDB(CTqDoc& doc, WORD number);
  // Downloads the FB, with the user's choice its instance data block and
  // the sequencer's FC, into the controller. 1 also when the user
  // cancelled the dialog; 0 on failure (reported).
  // In the running program the reset and the controller's reload wait
  // beside the window: the download then answers 1 when it is on its way,
  // and tells how it ended as it ends.
  BOOL Download(CTqDoc& doc, BOOL withDBGeneration);
  // A download waits for the controller.
  bool IsDownloading() const;
  // Looks up the sequencer's FC offline and online and compares them: 1
  // when both were looked up (FC-differs then tells).
  BOOL CompareSequencerFC(CTqDoc& doc, BOOL& cancel);
  // Copies the FB, the instance data block (withDB) and the sequencer's FC
  // (withFC) into the online folder: 1 when that worked. `controllerPath`
  // then names the controller to load them (empty: none).
  BOOL CopyBlocksToOnline(BOOL withDB, BOOL withFC, std::string& controllerPath);
  // Sets the sequencer's initialise input through the document's
  // controller, else one made for the online instance data block (no
  // reset when that is no sequencer's), and gives it its time to act. 1
  // when the controller took the pulse; a controller gone or not
  // answering is told once.
  BOOL ResetSequencer(CTqDoc& doc);
  BOOL IsFCDiffering() const { return m_fcDiffers; }
  int GetFCNumber() const { return m_fcNumber; }

  // Loads the host's object attribute library and instantiates the FB's
  // operands in its instance data block when the library offers it.
  void InstantiateAAOperands(HAUTOBJ fb, HAUTOBJ instanceDB);

  // ---- object sets ----
  BOOL ActivateProjectSet();
  BOOL ActivateWorkingSet();
  BOOL ActivateTargetSet();
  void RestoreCurrentSet();
  HAUTOBJ EnterInCurrentSet(HAUTOBJ object);
  BOOL SaveTargetSet(BOOL keep);
  void CommitTarget(BOOL create);
  void CloseSourceWorkingSet();
  HAUTSET GetWorkingSet() const { return m_workingSet; }
  HAUTSET GetProjectSet() const { return m_projectSet; }

  // ---- texts ----
  // `watched`: the block's status display runs, so it shows online
  // whichever unit it was opened from.
  void GetModeTexts(std::string& longText, std::string& shortText, bool watched = false) const;
  std::string GetDisplayName() const;
  std::string GetShortPath();
  std::string GetTitle(int limit, bool watched = false) const;
  const std::string& GetParentPath() const { return m_parentPath; }
  const std::string& GetSourceAttribute() const { return m_sourceAttribute; }

  // ---- flags ----
  BOOL IsSource() const { return m_isSource; }
  BOOL IsOnline() const { return m_online; }
  BOOL IsOnlineOnly() const { return m_onlineOnly; }
  BOOL IsCreatedBlock() const { return m_createdBlock; }
  BOOL IsCreatedSource() const { return m_createdSource; }
  // The target FB of a source was created by the link and is not saved yet.
  BOOL IsCreatedTarget() const { return m_createdTarget; }
  // The link serves a host's "make".
  BOOL IsForMake() const { return m_forMake; }
  // A successful compile stored the block: it is no longer a new one.
  void ClearCreatedBlock() { m_createdBlock = FALSE; }
  void ClearCreatedTarget() { m_createdTarget = FALSE; }
  HAUTSET GetTargetSet() const { return m_targetSet; }
  BOOL IsNotForEditing() const { return m_notForEditing; }
  BOOL IsContainerFlag() const { return m_containerFlag; }
  BOOL IsFallback() const { return m_fallback; }
  BOOL IsContainerProtected() const { return m_containerProtected != 0; }
  int GetHostOpenMode() const { return m_openMode; }
  void SetSuppressSave(BOOL flag) { m_suppressSave = flag; }
  void SetReportMismatch(BOOL flag) { m_reportMismatch = flag; }
  void SetGeneratedDB(BOOL flag) { m_generatedDB = flag; }
  // The two change markers that Save clears (the first for a source).
  uint32_t GetChangeMarker(int index) const { return m_changeMarker[index & 1]; }
  void SetChangeMarker(int index, uint32_t value) { m_changeMarker[index & 1] = value; }

 private:
  enum class CurrentSet { None, Project, Working, Target };
  // A fresh working set, made current, with the source container in it
  // (null without one); FALSE (1077 reported) when no set opens.
  BOOL OpenSetWithSourceContainer(HAUTSET& set, HAUTOBJ& container);
  // Forgets the opened object and everything found for it.
  void ForgetOpenedObject();
  // The chosen object becomes the last chosen one.
  void NoteChosen(IBrowseSettings& settings, HAUTOBJ object);
  // Copies the block onto the target and opens the link on the copy; the
  // old object stays when anything fails.
  BOOL CopyAndReopen(IBrowseSettings& settings, HAUTOBJ target, const std::string& path);
  BOOL OpenSets();
  void ReadOnlyFallback(HAUTOBJ* also = nullptr);
  void ResolveOnlineRelations(int unitType, int& count);
  void ResolveOfflineRelations(int& count);
  HAUTOBJ FindByNumber(int type, HAUTOBJ container, int number, int& code);
  // The browser's data block, null unless it lies in the start container.
  HAUTOBJ BrowseDataBlock(BOOL offline, bool newName);
  BOOL CompareStamps(HAUTOBJ first, HAUTOBJ second, int attribute, int missingFinding, BOOL report);
  void RemoveAlarmClasses(HAUTOBJ db);
  std::string TargetFBName() const;
  std::string DBText() const;

  uint32_t m_changeMarker[2] = {0, 0};
  int m_pathLevels = -1;  // -1 not known yet, 1 three levels, 0 two
  int m_formatVersion = 3;
  std::string m_sourceAttribute;
  std::string m_blockName;
  HAUTOBJ m_projectEntry = nullptr;
  HAUTOBJ m_blockObject = nullptr;
  HAUTSET m_projectSet = nullptr;
  HAUTSET m_workingSet = nullptr;
  HAUTSET m_targetSet = nullptr;
  CurrentSet m_current = CurrentSet::None;
  HAUTOBJ m_sourceContainer = nullptr;
  HAUTOBJ m_offlineContainer = nullptr;
  HAUTOBJ m_onlineContainer = nullptr;
  COnlinePath m_onlinePath;
  bool m_onlinePathValid = false;
  HAUTOBJ m_sourceEntry = nullptr;
  HAUTOBJ m_offlineFB = nullptr;
  HAUTOBJ m_onlineFB = nullptr;
  HAUTOBJ m_offlineDB = nullptr;
  HAUTOBJ m_onlineDB = nullptr;
  HAUTOBJ m_symbolTable = nullptr;
  HAUTOBJ m_cpuModule = nullptr;
  HAUTOBJ m_offlineFC = nullptr;
  HAUTOBJ m_onlineFC = nullptr;
  HAUTOBJ m_program = nullptr;
  int m_openMode = 0;
  std::string m_parentPath;
  BOOL m_isSource = TRUE;
  BOOL m_online = FALSE;
  BOOL m_createdBlock = FALSE;
  BOOL m_generatedDB = FALSE;
  BOOL m_createdSource = FALSE;
  BOOL m_opened = FALSE;
  WORD m_fbNumber = 0;
  WORD m_dbNumber = 0;
  BOOL m_onlineOnly = FALSE;
  BOOL m_reportMismatch = FALSE;
  BOOL m_suppressSave = FALSE;
  BOOL m_saveAsFromSave = FALSE;
  BOOL m_createdTarget = FALSE;
  BOOL m_targetMadeHere = FALSE;  // the target FB is an object this link made
  BOOL m_forMake = FALSE;
  BOOL m_keepGenerated = FALSE;
  BOOL m_fallback = FALSE;
  BYTE m_containerProtected = 0;
  BOOL m_openedByHost = FALSE;
  BOOL m_notForEditing = FALSE;
  BOOL m_containerFlag = FALSE;
  BOOL m_fcDiffers = FALSE;
  int m_fcNumber = 0;
  int m_lastLookupCode = 0;
  // The download found the controller gone or not answering, and told it.
  BOOL m_controllerFailureTold = FALSE;

  // The reset's pulse and its wait; a download's waits (download.cpp).
  class CSequencerReset;
  class CDownloadRun;
  std::unique_ptr<CSequencerReset> BeginReset(CTqDoc& doc);
  void EndReset(const CSequencerReset& reset);
  // How the controller's reload ended: 1 when it loaded the blocks; a
  // controller gone or not answering is told once.
  BOOL EndReload(uint32_t result);
  // The end of a download: a failure not told yet is reported, the views
  // show the new state. `copied` is returned.
  BOOL EndDownload(CTqDoc& doc, BOOL copied);
  // The download that waits beside the window (kept once it ended until
  // the next one: it ends inside its own watch).
  std::unique_ptr<CDownloadRun> m_download;
};
