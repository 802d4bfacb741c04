/* The symbol table of a program: symbols with an absolute address, a data
 * type and a comment. The table is a project object of type
 * AUT_TYPE_SYMBOL_TABLE below the program; each symbol is an object of type
 * SYMTAB_TYPE_SYMBOL below the table, named by the symbol, with string
 * attributes for the address, the type, the symbol text and the comment.
 * Symbols and addresses are unique in a table and compare without regard to
 * case; addresses also without regard to blanks ("FB 12" = "fb12"). */
#pragma once

#include "host/objbase/aut.h"

#ifdef __cplusplus
#include <string>
#include <string_view>
#include <vector>
extern "C" {
#endif

#define SYMTAB_TYPE_SYMBOL   1126402         /* 0x113002: one symbol */
#define SYMTAB_ATTR_ADDRESS  AUT_ATTR_SYMBOL_ADDRESS /* string: absolute address text */
#define SYMTAB_ATTR_TYPE     0xFF0003        /* string: data type */
#define SYMTAB_ATTR_TEXT     AUT_ATTR_SYMBOL_TEXT    /* string: the symbol */
#define SYMTAB_ATTR_COMMENT  0xFF0005        /* string: comment */
#define SYMTAB_MAX_SYMBOL    24              /* characters */

/* The symbol table of a program; create != 0 makes one when missing. */
HAUTOBJ SymtabOfProgram(HAUTOBJ program, int create);
/* Adds a symbol; 0, AUT_E_EXISTS (symbol or address in use) or AUT_E_ARG. */
int SymtabAdd(HAUTOBJ table, const char* symbol, const char* absolute, const char* type,
              const char* comment);
int SymtabDelete(HAUTOBJ table, const char* symbol); /* AUT_E_NOTFOUND when missing */
/* The symbol's entry, null when the table has no such symbol. */
HAUTOBJ AUTSymToAbs(HAUTOBJ table, const char* symbol);
/* The entry of the symbol that names an absolute address, null when none. */
HAUTOBJ AUTAbsStringToSym(HAUTOBJ table, const char* absolute);

#ifdef __cplusplus
}

namespace tk::symtable {
struct Symbol {
  std::string name;
  std::string address;
  std::string type;
  std::string comment;
};
std::vector<Symbol> List(HAUTOBJ table);
// Upper case without blanks.
std::string NormaliseAddress(std::string_view absolute);
}  // namespace tk::symtable
#endif
