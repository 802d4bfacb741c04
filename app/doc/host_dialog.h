// The host's operand dialog: it takes a list of operand names (symbols or
// absolute addresses) together with the project's symbol table and lets
// the user assign or look up symbols. The program that embeds the
// document makes it (DocApp().createHostDialog); there is none without a
// host.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/objbase/aut.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

class IHostDialog {
 public:
  // The items of the dialog: names given as symbols or as absolute addresses.
  static constexpr long kSymbolItems = 0xFF0001, kAddressItems = 0xFF0002;

  virtual ~IHostDialog() = default;
  virtual void SetFlags(HAUTOBJ symbolTable) = 0;
  virtual void SetItem(long item, const std::vector<std::string>& names) = 0;
  virtual void Show() = 0;
};

// The host's dialog object ("hostdialog.Dialog") driven by its dispatch ids.
class HostDialog : public IHostDialog {
 public:
  static constexpr const char* kProgId = "hostdialog.Dialog";
  static constexpr DISPID kFlags = 0x68030000;  // property put, long by reference
  static constexpr DISPID kItem = 0x68030001;   // indexed property put: long, VARIANT by reference
  static constexpr DISPID kShow = 0x60030002;   // method
  static constexpr DISPID kText = 0x68030003;   // property put, string

  explicit HostDialog(IDispatch* object) : m_object(object) {}
  // The object made by its ProgID, else by `fallbackClsid` (a "{...}" text;
  // the class the program serves while no host registered one); null when
  // neither can be made.
  static std::unique_ptr<HostDialog> Create(const char* fallbackClsid = nullptr);

  // The host's object handles do not cross the call: the symbol table goes
  // as its object id in the project (0 without one).
  void SetFlags(HAUTOBJ symbolTable) override;
  void SetItem(long item, const std::vector<std::string>& names) override;
  void Show() override;
  void SetText(const std::string& text);
  IDispatch* Object() const { return m_object.Get(); }
  // The answer of the last call.
  HRESULT LastResult() const { return m_last; }

 private:
  tk::com::ComPtr<IDispatch> m_object;
  HRESULT m_last = S_OK;
};
