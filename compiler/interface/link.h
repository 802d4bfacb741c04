// The block-interface editor link of a compiler instance: keeps the
// interface editor's content in step with the sequencer (standard
// parameters, the sequencer's statics, reserved names, switch defaults),
// answers the editor's events through its sink and caches interface
// variables in the access table.
//
// The link sees its instance only through IfxContext, so that it can be
// driven without a whole instance; compiler/interface/factory.cpp adapts the
// frame's instance.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/frame/message_numbers.h"
#include "compiler/interface/tables.h"
#include "host/ifxeditor/ifxeditor.h"

namespace tk::comp::ifx {

constexpr uint32_t kWmUser = 0x400;

// What the link needs of its compiler instance.
class IfxContext {
 public:
  virtual ~IfxContext() = default;
  virtual int32_t FbInterface() const = 0;  // 250..253
  virtual bool Reduced() const = 0;         // step-state option 265 or 266
  virtual bool Level3() const = 0;          // block level 3 or above
  virtual bool ReadOnly() const = 0;        // open record: read-only or online
  virtual bool IsStepName(std::string_view name) const = 0;
  virtual bool IsTransitionName(std::string_view name) const = 0;
  // The valid-name check of the symbol tables.
  virtual bool IsValidName(std::string_view name) const = 0;
  // The operand checker: is the name an operand used by the block.
  virtual bool IsBlockOperand(std::string_view name) const { return false; }
  // Messages: location kind, element, detail, number.
  virtual void AddError(int32_t location, int32_t element, int32_t detail, int32_t number) = 0;
  // The editor window (WM_USER with wparam and lparam); Post does not wait.
  virtual intptr_t Send(uintptr_t wparam, intptr_t lparam) = 0;
  virtual void Post(uintptr_t wparam, intptr_t lparam) = 0;
  // A language resource string; empty when there is none (the built-in
  // text is used then).
  virtual std::string Resource(int32_t id) const { return {}; }
  // Whether the host resolves the name as an operand of its own (a symbol of
  // the program): such an interface variable is shown as "#name".
  virtual bool ResolvesAsOperand(std::string_view name) const { return false; }
  // Asks the application's main window for help on a context.
  virtual void Help(uint32_t context) {}
};

// The description of an interface variable for the operand services:
// 840 bytes, each text zero-terminated in its field (cut to fit).
struct VariableDescription {
  int32_t kind;         // elementary type code; 0 when unresolved
  uint32_t attributes;  // access bits
  char address[32];     // "DIX4.1", "LW2" ...
  char display[256];    // "#name" when the host also knows the name, else the name
  char hashName[256];   // "#name"
  char comment[256];
  char section[32];     // "IN", "OUT", "IN_OUT", "STAT", "TEMP", "???"
};
static_assert(sizeof(VariableDescription) == 840);

// Help context of the interface editor.
constexpr uint32_t kHelpContext = 98464;
// The largest bit offset of an absolute address in the local or instance area.
constexpr int32_t kMaxBitOffset = 524280;

// What the open record gives the link.
struct LinkArgs {
  IUnknown* editor = nullptr;  // the interface editor object or null
  std::string declaration;     // declaration text given at open
  uint32_t inputMask = 0;
  uint32_t outputMask = 0;
  uint32_t switchDefaults = 0;  // 0 stands for 4401
  bool sourceOrUnsaved = false;
  bool linkFlag = false;
  int64_t sourceObject = 0;  // handed to a new interface
  int64_t blockObject = 0;
  bool hostLinkPresent = true;
};

constexpr uint32_t kDefaultSwitches = 4401;

// Creation reasons.
constexpr int32_t kReasonNoEditor = msg::kOpenNoEditor;
constexpr int32_t kReasonNoInterface = msg::kOpenNoInterface;
constexpr int32_t kReasonNoSection = msg::kOpenNoSection;
constexpr int32_t kReasonNoChild = msg::kOpenNoChild;
constexpr int32_t kReasonUnreadable = msg::kOpenUnreadable;

// Results of the sink's "Can..." answers.
constexpr int32_t kAllowed = 0;
constexpr int32_t kRefusedOne = 1;
constexpr int32_t kRefusedMany = -2;
constexpr int32_t kWrongVariant = -1;
constexpr int32_t kReplaced = -3;

// The standard-parameter code of an output row.
constexpr uint32_t kOutputCode = 0x80000000u;

class Sink;
class AccessTable;

// One cached interface variable (what Find... copy out).
struct AccessRecord {
  std::string keyName;
  int32_t itemId = 0;
  bool present = false;
  std::string name;
  int32_t type = 0;
  int32_t access = 0;
  int32_t bitOffset = 0;
  std::string format;
  std::string section;
  std::string comment;
};

class Link {
 public:
  // *reason: 0, or a creation reason (then the result is null). Without an
  // editor object the link exists and does nothing.
  static std::unique_ptr<Link> Create(IfxContext& context, const LinkArgs& args, int32_t* reason);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // ---- the exports
  // The user's part of the interface as declaration text; *switches gets
  // the switch default word. Kept in the link until the next call.
  const char* DeclarationText(uint32_t* switches);
  void SinkOn() { ++sinkCounter_; }
  void SinkOff() { --sinkCounter_; }
  bool SinkEnabled() const { return sinkCounter_ > 0; }
  int32_t InterfaceType();  // 250..253; 0 without an editor
  void GetStAddress(int32_t* first, int32_t* second) const;
  void SetStAddress(int32_t first, int32_t second);
  void Keep() { discard_ = false; }
  // The interface's root item as the element of messages at the interface
  // (449, 7655, 251, a first compile's 7634); 0 without a root.
  int32_t RootNumber() const;
  // A compile hands the block over (the editor's host object).
  void HandOver(int64_t object) {
    if (editor_) editor_->SetHostObject(object);
  }
  int32_t UpdateDone(int32_t itemId);
  int32_t CreateItem(int32_t code);  // row n >= 0 input, n < 0 output n & 0x7FFFFFFF

  // ---- for the interface builder and the generators
  int32_t Refresh();  // presence flags, errors, switch checks; a reason
  int32_t RefreshPresence();  // the presence flags alone
  uint32_t Rebuild(bool reset);  // the standard interface; the switch defaults
  uint32_t InputMask() const;   // PRS_INPAR
  uint32_t OutputMask() const;  // PRS_OUTPAR
  bool InputPresent(int row) const;
  bool OutputPresent(int row) const;
  uint32_t SwitchDefaults() const { return switches_; }
  void SetParameterOffsets(int32_t toDisplay) { toDisplay_ = toDisplay; }

  // ---- for the operand services
  // By name; by absolute address (area 'L' local or 'I' instance data, a
  // bit offset up to kMaxBitOffset). Unresolved: all zero.
  void DescribeVariable(std::string_view name, VariableDescription* out);
  void DescribeAddress(char area, int32_t bitOffset, VariableDescription* out);
  // The symbolic text of the element at byte.bit of a data block, given as
  // "\"name\".rest" / "name.rest" (text before the first ".") or by number;
  // empty when there is none.
  std::string DataBlockBitName(std::string_view operand, int32_t byte, int32_t bit);
  std::string DataBlockBitName(int32_t number, int32_t byte, int32_t bit);

  // ---- name checks
  static bool IsInputRowName(std::string_view name);
  static bool IsOutputRowName(std::string_view name);
  static bool IsReservedName(std::string_view name);  // rows, reserved statics, LOG_T.., LOG_L..
  bool RefusedWhenReduced(std::string_view name) const;
  bool IsStepName(std::string_view name) const;
  bool IsTransitionName(std::string_view name) const;
  bool IsItemName(std::string_view name);  // an item directly in a section

  // The general check of a name: 0 allowed, else the resource id of the
  // refusal (50194, 50195, 50204, 50205, 50206).
  int32_t GeneralCheck(std::string_view name) const;
  // The refusal text of a resource id, with the name filled in.
  std::string RefusalText(int32_t id, std::string_view name = {}) const;

  // ---- for the sink
  void Command(int32_t value);
  void AccessChange(int32_t value);
  void ReadSwitchDefaults();
  AccessTable* access() const { return access_.get(); }
  IfxContext& context() const { return context_; }
  IIfxEditor* editor() const { return editor_.Get(); }
  IIfxItem* section(int index) const { return sections_[static_cast<std::size_t>(index)].Get(); }
  const std::vector<Row>& inputs() const { return inputs_; }
  const std::vector<Row>& outputs() const { return outputs_; }
  int32_t StaticPosition(std::string_view name);  // position in the static section, -1 none

  // The hold on the document (a nesting counter).
  void TakeHold();
  void ReleaseHold();
  int holdCount() const { return hold_; }

 private:
  Link(IfxContext& context, const LinkArgs& args);
  int32_t Attach();
  bool SetUpNewInterface();
  void BuildFromText(const std::string& text);
  com::ComPtr<IIfxItem> CreateOne(IIfxItem* section, const Row& row, int32_t position, bool standard);
  void CreateStatics();
  void DeleteStandardStatics();
  void ApplyMasks();
  void WriteSwitchDefaults(uint32_t word);
  void CreateStandardParameters();
  void DeleteAll(IIfxItem* section, bool keepStandard);
  void SetStandardComments(bool restore);
  void RemoveReducedRows();
  std::string CutComment(const std::string& comment) const;
  void Describe(const AccessRecord& record, VariableDescription* out);
  bool IsStandardStatic(const AccessRecord& record);
  std::string BlockBit(const std::string& block, int32_t byte, int32_t bit);

  IfxContext& context_;
  LinkArgs args_;
  com::ComPtr<IIfxEditor> editor_;
  com::ComPtr<IDispatch> document_;
  com::ComPtr<IIfxItem> root_;
  com::ComPtr<IIfxItem> sections_[5];
  com::ComPtr<Sink> sink_;
  std::unique_ptr<AccessTable> access_;
  std::vector<Row> inputs_;
  std::vector<Row> outputs_;
  std::vector<Row> statics_;
  uint32_t switches_ = kDefaultSwitches;
  std::string declText_;
  int sinkCounter_ = 0;
  int hold_ = 0;
  bool pending_ = false;
  int32_t lastCommand_ = 0;
  bool discard_ = true;
  int32_t toDisplay_ = 0;
  int32_t stFirst_ = 0;
  int32_t stSecond_ = 0;
};

}  // namespace tk::comp::ifx
