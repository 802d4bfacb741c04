// What the frame needs of the block-interface editor link. The link is
// built in compiler/interface; it registers its factory with
// SetIfxLinkFactory (a static registration in its object library). Without a
// factory an instance has no link and the interface exports answer their
// "nothing" values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "compiler/tkcomp.h"

namespace tk::comp {

class Instance;

// An interface variable as the operand services see it; type 0: none.
struct IfxVariable {
  int32_t type = 0;
  int32_t access = 0;     // access bits: 2 readable, 4 writable
  std::string address;    // absolute address text ("DIX4.1", "LW2")
  std::string display;    // the name, or "#name" when the host also knows the name
  std::string hash_name;  // "#name"
  std::string comment;
  std::string section;    // "IN", "OUT", "IN_OUT", "STAT", "TEMP"
};

class IfxLink {
 public:
  virtual ~IfxLink() = default;

  // Name checks of the symbol tables: the name of an interface item (202),
  // a name the link refuses (206).
  virtual bool IsItemName(std::string_view name) const = 0;
  virtual bool RefusesName(std::string_view name) const = 0;

  // The exports, forwarded by the frame for a found instance.
  virtual const char* GetAsciiIfx(uint32_t* switch_defaults) = 0;
  virtual void SinkOn() = 0;
  virtual void SinkOff() = 0;
  virtual uint8_t InterfaceType(int32_t* type) = 0;
  virtual void GetStAddress(int32_t* first, int32_t* second) = 0;
  virtual void SetStAddress(int32_t first, int32_t second) = 0;
  virtual int32_t KeepIfx() = 0;
  virtual int32_t UpdateDone(int32_t number) = 0;
  virtual int32_t CreateItem(int32_t number) = 0;

  // For the operand services: an interface variable by name, and the
  // symbolic name of a data block element at byte.bit (the block named by
  // the operand's text before its first ".", else by number); empty: none.
  virtual IfxVariable FindVariable(std::string_view /*name*/) { return {}; }
  virtual std::string DataBlockElement(std::string_view /*operand*/, int32_t /*number*/, int32_t /*byte*/,
                                       int32_t /*bit*/) {
    return {};
  }

  // A message to the editor window of the instance (the compile's progress).
  virtual intptr_t Send(uintptr_t /*wparam*/, intptr_t /*lparam*/) { return 0; }

  // For the interface builder of a compile: refresh the presence flags, the
  // editor's errors and the switch checks (errors go to the instance's
  // list; the result is a reason, 0 when none), the presence masks, and
  // the distance from the parameters to S_DISPLAY.
  virtual int32_t Refresh() { return 0; }
  virtual uint32_t InputMask() const { return 0; }
  virtual uint32_t OutputMask() const { return 0; }
  virtual void SetParameterOffsets(int32_t /*to_display*/) {}
  // Rebuilds the standard interface items (a compile whose chart says the
  // interface changed).
  virtual void RebuildInterface(bool /*reset*/) {}
  // The interface's root item, which messages at the interface name; 0
  // without one.
  virtual int32_t RootNumber() const { return 0; }
  // Hands the compiled block (a host object) to the interface editor.
  virtual void HandOverBlock(HAUTOBJ /*block*/) {}
};

// Creates the link of an instance that is being opened (its options, flags,
// symbol tables and message lists exist). *reason gets 0 or the link's
// error code; a nonzero code fails the open. A null result with reason 0
// means the instance works without a link.
using IfxLinkFactory = std::unique_ptr<IfxLink> (*)(Instance& instance, const gc_open_record& record,
                                                    int32_t* reason);
void SetIfxLinkFactory(IfxLinkFactory factory);
IfxLinkFactory GetIfxLinkFactory();

}  // namespace tk::comp
