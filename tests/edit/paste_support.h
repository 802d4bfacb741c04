// What the paste and clipboard tests share: a clipboard store that any
// program could have filled, and a reference-chart document that hands the
// editing layer's clipboard object and structure extender to the chart XML.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "edit/clipboard/clip_paste.h"
#include "tests/edit/cmd_struct_support.h"

namespace paste_support {

class CStoreDouble : public IClipboardStore {
 public:
  bool Offers(int index) override { return data.count(index) != 0; }
  bool Read(int index, std::string& bytes) override {
    auto it = data.find(index);
    if (it == data.end()) return false;
    bytes = it->second;
    return true;
  }
  bool Write(int index, const std::string& text) override {
    data.clear();
    data[index] = text;
    ++writes;
    return true;
  }
  std::map<int, std::string> data;
  int writes = 0;
};

class CPasteDoc : public cmd_struct_support::CCmdDoc, public IDocChartXml {
 public:
  CPasteDoc() { ServicesToFill().chartXml = this; }
  // The services go before the block of the base document does.
  ~CPasteDoc() override { ServicesToFill().chartXml = nullptr; }
  std::unique_ptr<IClipboardObj> NewClipboardObj() override { return NewEditClipboardObj(&store); }
  std::unique_ptr<IExtendStructure> NewExtendStructure(std::vector<CLObject*>& created,
                                                       CTqNameTable& names) override {
    return NewEditExtendStructure(created, names, this);
  }

  CStoreDouble store;
};

}  // namespace paste_support
