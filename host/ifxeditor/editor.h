// The interface object of the block-interface editor server.
#pragma once

#include "host/ifxeditor/model.h"

namespace tk::ifx {

// Holds one block interface as a tree of items and serves it through the method table, through
// dispatch ids and as a source of events. The User... edits put their question to the event sinks
// through Ask before touching the tree; a nonzero answer leads to Refused, and a finished edit is
// reported through Tell. The root, the objects item and the shared state live as long as the
// editor or another holder keeps them.
class Editor final
    : public com::DispatchImpl<Editor, com::ComObject<IIfxEditor, IConnectionPointContainer>> {
 public:
  Editor();
  // Returns an HRESULT, so set-up that can fail is able to report it, which the constructor cannot
  // do.
  HRESULT FinalConstruct() override;
  void FinalRelease() override;
  static const std::vector<com::DispMember<Editor>>& DispatchMembers();

  HRESULT get_RootItem(IIfxItem** root) override;
  HRESULT get_Document(IDispatch** document) override;
  HRESULT get_InputItems(IDispatch** collection) override;
  HRESULT get_OutputItems(IDispatch** collection) override;
  HRESULT get_StaticItems(IDispatch** collection) override;
  HRESULT CreateInterface(LONG mode) override;
  HRESULT get_SymbolAccess(IDispatch** access) override;
  HRESULT SetHostObject(LONGLONG object) override;
  HRESULT get_Errors(IDispatch** collection) override;
  HRESULT ApplyMode(LONG mode, LONG* result) override;
  HRESULT Discard() override;
  HRESULT IsNameKnown(BSTR name, LONG* known) override;
  HRESULT GetDeclarationText(VARIANT full, BSTR* text) override;
  HRESULT Prepare() override;
  HRESULT SetOption(LONG option, LONG value, LONG* result) override;
  HRESULT get_ObjectsItem(IIfxItem** item) override;
  HRESULT get_HostObject(LONGLONG* object) override;
  HRESULT AddError(VARIANT entry) override;
  HRESULT UserInsert(IIfxItem* parent, LONG position, BSTR name, BSTR type, IIfxItem** item) override;
  HRESULT UserDelete(IIfxItem* item) override;
  HRESULT UserRename(IIfxItem* item, BSTR name) override;
  HRESULT UserMove(IIfxItem* item, IIfxItem* target, LONG position) override;
  HRESULT UserCommand(LONG value) override;
  HRESULT UserAccessChange(LONG value) override;
  HRESULT get_LastRefusal(BSTR* text, LONG* result) override;
  HRESULT UserSetType(IIfxItem* item, BSTR type) override;
  HRESULT UserHelp(LONG value) override;
  HRESULT ReadDeclarationText(BSTR text, LONG* line, BSTR* message) override;
  HRESULT UserReplaced() override;

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** pp) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override;

  // This pointer and the one from root() are borrowed and may be null; take a ComPtr to keep the
  // item beyond the editor's own hold.
  Item* objects() const { return objects_.Get(); }
  Item* root() const { return root_.Get(); }
  Item* Section(LONG kind) const;
  const std::shared_ptr<Shared>& shared() const { return shared_; }

 private:
  // Asks every sink; the first nonzero answer (with its message) wins.
  LONG Ask(DISPID id, std::vector<com::Variant> args, VARIANT* message);
  // Returns nothing, so a sink cannot stop an edit here; a veto has to come through Ask.
  void Tell(DISPID id, std::vector<com::Variant> args);
  // Takes the answer and message that Ask produced; get_LastRefusal hands them out later, after
  // the edit returned S_FALSE.
  HRESULT Refused(LONG result, const VARIANT& message);
  HRESULT SectionItems(LONG kind, IDispatch** collection);

  std::shared_ptr<Shared> shared_;
  com::ComPtr<Item> root_;
  com::ComPtr<Item> objects_;
  com::ComPtr<IDispatch> document_;
  com::ComPtr<IDispatch> symbols_;
  com::ComPtr<IDispatch> printSettings_;
  // 1 while a print is prepared, otherwise 0. IIfxEditor has no method for it; callers reach it by
  // dispatch id 2.
  LONG printMode_ = 0;
  std::vector<com::Variant> errors_;
  std::map<LONG, LONG> options_;
  LONG mode_ = 0;
  // A plain number as far as this class goes: no reference is counted through it.
  LONGLONG hostObject_ = 0;
  // Items taken out of a section (by the user or a replacement), by section
  // and name in capitals: a replacement that names them again takes them.
  std::map<std::pair<LONG, std::string>, com::ComPtr<Item>> removed_;
  std::string lastRefusal_;
  LONG lastResult_ = 0;
  // Declared last, so it is destroyed first, while the other members still exist.
  com::ConnectionPoint<IDispatch> events_{this, DIID_IfxEditorEvents};
};

}  // namespace tk::ifx
