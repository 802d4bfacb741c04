// The declaration writer: appends the interface items of the compiled block
// to the host's declaration list, reads a user-defined interface from its
// declaration text, and stores the finished interface in the block as its
// binary attribute (or the 8-byte stub). The text writer stores the same
// interface as declaration source text. A host failure is recorded and
// switches the writer off; later calls do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/gen/gen_context.h"
#include "host/blkcomp/blkcomp.h"

namespace tk::comp::gen {

class DeclWriter {
 public:
  // Obtains the block's declaration list when enabled and the compile has
  // no errors; publishes it in ctx.host.declarations.
  DeclWriter(GenContext& ctx, bool enabled);
  // Frees the list and takes it out of the context.
  ~DeclWriter();
  DeclWriter(const DeclWriter&) = delete;
  DeclWriter& operator=(const DeclWriter&) = delete;

  bool Enabled() const { return enabled_; }
  HBCDECL List() const { return list_; }

  // Reads the user's interface from its declaration text (FB interface
  // 250): the builder's items follow the user's items before TEMP.
  void ReadUserInterface(std::string_view text);
  int32_t ParamLength();
  // The bytes of the user's own statics (FB interface 250), as the host
  // placed them when it read the interface.
  int32_t StaticLength() const { return user_static_length_; }
  void Insert(int section, int type, std::string_view name, bool last = false);
  void EndStruct() { if (enabled_) ++index_; }
  void InsertArray(int element_type, std::string_view name, int32_t count);
  void SetValue(int type, uint32_t value);
  void SetArrayValues(int element_type, const std::vector<uint32_t>& values);
  // Stores the binary interface (full form, or the stub when allowed).
  void Store(bool full);

  // User interface facts.
  int32_t FirstOutputBit() const { return first_output_bit_; }
  int32_t ListWord5() const { return list_word5_; }
  bool HasUserType() const { return user_type_; }
  // Whether the stub may replace an interface with a user-defined type item.
  bool UserTypeAllowsStub() const;
  uint16_t Index() const { return index_; }

 private:
  void Fail(int32_t number, int32_t location = 0);
  void FreeList();

  GenContext& ctx_;
  bool enabled_;
  HBCDECL list_ = nullptr;
  uint16_t index_ = 0;
  uint16_t array_index_ = 0;
  int32_t first_output_bit_ = -1;
  int32_t list_word5_ = 0;
  int32_t user_static_length_ = 0;
  bool user_type_ = false;
};

class DeclTextWriter {
 public:
  DeclTextWriter(GenContext& ctx, bool enabled) : ctx_(ctx), enabled_(enabled) {}
  // Stores the declaration text of ctx.host.declarations (attribute 0x120006B).
  void Write();
  bool Enabled() const { return enabled_; }

 private:
  void Fail(int32_t number, int32_t location = 0);

  GenContext& ctx_;
  bool enabled_;
};

}  // namespace tk::comp::gen
