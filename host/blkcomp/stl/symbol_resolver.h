// Process-wide hook through which symbolic operands resolve against the
// program's symbol table. Absolute texts are in the German mnemonic set
// ("E 1.0", "MW 10", "DB 5"); symbols are given without quotes.
#pragma once

#include <string>
#include <string_view>

namespace tk::blkcomp {

class SymbolResolver {
 public:
  virtual ~SymbolResolver() = default;
  virtual bool SymbolToAbsolute(std::string_view symbol, std::string& absolute) = 0;
  virtual bool AbsoluteToSymbol(std::string_view absolute, std::string& symbol) = 0;
};

// May be null: no symbols. The resolver must outlive its registration.
void SetSymbolResolver(SymbolResolver* resolver);
SymbolResolver* GetSymbolResolver();

}  // namespace tk::blkcomp
