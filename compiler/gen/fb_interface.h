// The FB interface builder: declares the compiled block's interface (the
// parameters of the FB interface option, the sequencer statics with their
// trailer, the criteria arrays and the initial values) through the
// declaration writer, computes the offsets the generators rely on, tells
// the interface editor link where the step and transition records lie, and
// has the interface stored in the block.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/gen/decl_writer.h"
#include "compiler/gen/gen_context.h"
#include "compiler/layout/items.h"
#include "compiler/layout/layout.h"

namespace tk::comp::gen {

class IfaceBuilder {
 public:
  // Builds the whole interface; reports only through the message lists.
  // Publishes the layout and the declaration list in the context.
  IfaceBuilder(GenContext& ctx, int32_t fb_number, int32_t db_number, CriteriaFn coder);
  ~IfaceBuilder();
  IfaceBuilder(const IfaceBuilder&) = delete;
  IfaceBuilder& operator=(const IfaceBuilder&) = delete;

  // Offsets and sizes of the instance data (bytes from its start).
  const layout::Layout& Layout() const { return layout_; }
  const std::vector<layout::Item>& Items() const { return items_; }
  int32_t ParamLength() const { return layout_.param_length; }
  int32_t Length() const { return layout_.length; }
  // A top-level item by name, null when the interface has none.
  const layout::Item* Find(const char* name) const { return layout::Find(items_, name); }

 private:
  void Declare();
  void DeclareItem(const layout::Item& item, bool last);
  void CriteriaArea(layout::LayoutInput& in, layout::ItemInput& data);
  void SetInit(const layout::Item& item, int32_t type);

  GenContext& ctx_;
  CriteriaFn coder_;
  bool generate_;
  int32_t fb_number_;
  int32_t db_number_;
  layout::Layout layout_;
  std::vector<layout::Item> items_;
  std::unique_ptr<DeclWriter> writer_;
  std::unique_ptr<DeclTextWriter> text_writer_;
};

}  // namespace tk::comp::gen
