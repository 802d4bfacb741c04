// Statement texts into the assembler: every line is assembled in both
// mnemonic sets; what assembles must disassemble to a text that assembles to
// the same statement, and must survive the machine code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/blkcomp/stl/stl.h"
#include "host/blkcomp/stl/vk2.h"

using namespace tk::blkcomp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  CodeList list;
  for (Mnemonics m : {Mnemonics::German, Mnemonics::International}) {
    size_t start = 0;
    while (start <= input.size()) {
      size_t end = input.find('\n', start);
      if (end == std::string_view::npos) end = input.size();
      std::string_view line = input.substr(start, end - start);
      start = end + 1;
      Statement st;
      if (AssembleText(line, m, st) != 0) continue;
      std::string text = DisassembleText(st, m);
      Statement again;
      if (AssembleText(text, m, again) != 0 || !(again == st)) std::abort();
      if (list.statements.size() < 1000) list.statements.push_back(std::move(st));
    }
  }
  if (LinkList(list) == 0) {
    std::vector<uint8_t> code;
    CodeList back;
    if (vk2::Encode(list, code) != 0 || vk2::Decode(code.data(), code.size(), back) != 0 || !(back == list))
      std::abort();
  }
  return 0;
}
