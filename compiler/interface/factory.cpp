// Adapts a frame instance to the link and registers the link's factory.
#include "compiler/interface/factory.h"

#include <exception>
#include <string>

#include "compiler/frame/instance.h"
#include "compiler/frame/library_texts.h"
#include "compiler/interface/link.h"
#include "host/blkcomp/blkcomp.h"

namespace tk::comp::ifx {

namespace {

// Shared by all instances in the process and null until the exported setters at the end install
// them, so each use below tests for null first.
EditorMessageFn g_message_fn = nullptr;
HelpFn g_help_fn = nullptr;

// One object plays both roles: the frame calls it as IfxLink, which mostly forwards to link_, and
// the link calls it back as IfxContext, which answers from the instance. The IfxLink methods use
// link_ without a test, so the object may be handed out only after Open has succeeded.
class FrameLink final : public tk::comp::IfxLink, public IfxContext {
 public:
  FrameLink(Instance& instance, const gc_open_record& record) : instance_(instance), window_(record.editor_window) {}

  bool Open(const gc_open_record& record, int32_t* reason) {
    LinkArgs args;
    args.editor = static_cast<IUnknown*>(record.interface_editor);
    // A null declaration becomes an empty string, which Link::Attach reads as no text to build
    // from.
    args.declaration = record.declaration_text ? record.declaration_text : "";
    args.inputMask = record.input_presence;
    args.outputMask = record.output_presence;
    args.switchDefaults = record.switch_defaults;
    args.sourceOrUnsaved = record.source_or_unsaved != 0;
    args.linkFlag = record.link_flag != 0;
    args.sourceObject = reinterpret_cast<intptr_t>(record.block);
    args.blockObject = reinterpret_cast<intptr_t>(record.block);
    // The link refers back to this object and calls IfxContext methods while Create is still
    // running, when link_ is empty; those methods must therefore not use link_.
    link_ = Link::Create(*this, args, reason);
    return static_cast<bool>(link_);
  }

  // IfxContext
  int32_t FbInterface() const override { return instance_.options.fb_interface; }
  bool Reduced() const override { return instance_.options.Reduced(); }
  bool Level3() const override { return instance_.options.version.v3; }
  bool ReadOnly() const override { return instance_.ReadOnly(); }
  bool IsStepName(std::string_view name) const override { return instance_.steps.HoldsName(name); }
  bool IsTransitionName(std::string_view name) const override { return instance_.transitions.HoldsName(name); }
  bool IsValidName(std::string_view name) const override { return tk::comp::IsValidName(name); }
  void AddError(int32_t location, int32_t element, int32_t detail, int32_t number) override {
    instance_.errors.Add(location, element, detail, number);
  }
  intptr_t Send(uintptr_t wparam, intptr_t lparam) override {
    return g_message_fn ? g_message_fn(window_, kWmUser, wparam, lparam, false) : 0;
  }
  void Post(uintptr_t wparam, intptr_t lparam) override {
    if (g_message_fn) g_message_fn(window_, kWmUser, wparam, lparam, true);
  }

  bool ResolvesAsOperand(std::string_view name) const override {
    if (name.empty()) return false;
    // The view need not end in a null character, so the name is copied before c_str goes to the
    // host.
    const std::string text(name);
    blkcomp_OperandRecord record{};
    uint8_t kind = 0;
    blkcomp_Operand* operand = nullptr;
    const uint32_t r = blkcomp_ParseOperand(nullptr, text.c_str(), instance_.host.program, nullptr,
                                            instance_.host.program_session, &record, &kind, &operand, nullptr);
    // Just the result code and the kind matter here, so an operand the host handed out is released
    // at once, also when the parse failed.
    if (operand) blkcomp_ReleaseOperand(nullptr, nullptr, nullptr, nullptr, kind, &operand);
    // 9: an address, constant or block ("T1"); 10: a symbol of the program.
    // A bare name of the interface (12) is not the host's own.
    return r == 0 && (kind == 9 || kind == 10);
  }
  void Help(uint32_t context) override {
    if (g_help_fn) g_help_fn(context);
  }
  std::string Resource(int32_t id) const override {
    return LibraryText(id);
  }

  // IfxLink
  bool IsItemName(std::string_view name) const override { return link_->IsItemName(name); }
  // Tests the fixed names first and then the rows that reduced step records leave out, so a name
  // can be refused although no item bears it yet.
  bool RefusesName(std::string_view name) const override {
    return Link::IsReservedName(name) || link_->RefusedWhenReduced(name);
  }
  const char* GetAsciiIfx(uint32_t* switch_defaults) override { return link_->DeclarationText(switch_defaults); }
  void SinkOn() override { link_->SinkOn(); }
  void SinkOff() override { link_->SinkOff(); }
  // The number goes out twice: in full through type, which may be null, and as the return byte.
  // Link::InterfaceType gives 0 or 250 to 253, so the byte loses nothing.
  uint8_t InterfaceType(int32_t* type) override {
    const int32_t t = link_->InterfaceType();
    if (type) *type = t;
    return static_cast<uint8_t>(t);
  }
  void GetStAddress(int32_t* first, int32_t* second) override { link_->GetStAddress(first, second); }
  void SetStAddress(int32_t first, int32_t second) override { link_->SetStAddress(first, second); }
  int32_t KeepIfx() override {
    link_->Keep();
    return 0;
  }
  int32_t UpdateDone(int32_t number) override { return link_->UpdateDone(number); }
  int32_t CreateItem(int32_t number) override { return link_->CreateItem(number); }
  int32_t Refresh() override { return link_->Refresh(); }
  uint32_t InputMask() const override { return link_->InputMask(); }
  uint32_t OutputMask() const override { return link_->OutputMask(); }
  void SetParameterOffsets(int32_t to_display) override { link_->SetParameterOffsets(to_display); }
  void RebuildInterface(bool reset) override { link_->Rebuild(reset); }
  int32_t RootNumber() const override { return link_->RootNumber(); }
  void HandOverBlock(HAUTOBJ block) override { link_->HandOver(reinterpret_cast<intptr_t>(block)); }
  IfxVariable FindVariable(std::string_view name) override {
    VariableDescription d{};
    link_->DescribeVariable(name, &d);
    IfxVariable v;
    // DescribeVariable zeroes the record first, so kind 0 means that nothing was found and the
    // default IfxVariable is returned.
    if (d.kind == 0) return v;
    v.type = d.kind;
    v.access = static_cast<int32_t>(d.attributes);
    v.address = d.address;
    v.display = d.display;
    v.hash_name = d.hashName;
    v.comment = d.comment;
    v.section = d.section;
    return v;
  }
  std::string DataBlockElement(std::string_view operand, int32_t number, int32_t byte, int32_t bit) override {
    // The name in the operand is tried first; the block number serves when that finds nothing, as
    // for an operand without a dot.
    std::string name = link_->DataBlockBitName(operand, byte, bit);
    return name.empty() ? link_->DataBlockBitName(number, byte, bit) : name;
  }

 private:
  Instance& instance_;
  void* window_;
  // Declared last and so destroyed first: the link's destructor runs while instance_ and window_
  // still exist.
  std::unique_ptr<Link> link_;
};

// The factory the frame calls for an opened instance. On failure the unfinished link is destroyed,
// null is returned and reason tells why.
std::unique_ptr<tk::comp::IfxLink> MakeLink(Instance& instance, const gc_open_record& record, int32_t* reason) {
  auto link = std::make_unique<FrameLink>(instance, record);
  if (!link->Open(record, reason)) return nullptr;
  // What the link found while the instance opened reaches the editor with
  // the messages of the first compile, whose clear would drop it otherwise.
  instance.errors.SetKeep();
  instance.warnings.SetKeep();
  return link;
}

// The comma expression registers MakeLink while static objects are initialised; the value true
// itself has no use.
[[maybe_unused]] const bool g_registered = (SetIfxLinkFactory(&MakeLink), true);

}  // namespace

void SetEditorMessageFn(EditorMessageFn fn) { g_message_fn = fn; }
void SetHelpFn(HelpFn fn) { g_help_fn = fn; }

}  // namespace tk::comp::ifx

// ---- the editor's installations, exported for the program that links tkcomp ----

extern "C" {

TK_COMP_API void gc_ifx_set_window_fn(gc_window_fn fn) { tk::comp::ifx::SetEditorMessageFn(fn); }

TK_COMP_API void gc_ifx_set_help_fn(gc_help_fn fn) { tk::comp::ifx::SetHelpFn(fn); }

}  // extern "C"
