// Operand texts from the editor through every operand export of one
// compiler instance. The first byte sets the instance's options (bit 0
// PLCopen, bit 1 low-memory step records); the rest is split at NUL bytes
// into operand 1, operand 2 and a comparator. Every export must stay inside
// its output buffers, and an accepted contact must read back unchanged from
// its normalised text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "compiler/tkcomp.h"
#include "fuzz/fuzz_project.h"

namespace {

using tkfuzz::Require;

int32_t Instance() {
  static const int32_t handle = [] {
    const tkfuzz::Project& p = tkfuzz::FuzzProject("operand_text");
    gc_open_record r{};
    r.program = p.program;
    r.container = p.blocks;
    r.block = p.NewBlock(AUT_TYPE_FB, "FB1", 1);
    r.fb_interface = 252;
    r.mnemonic_set = 'S';
    r.chart_source_version = 34;
    gc_open_result result{};
    Require(gc_com_open(&r, &result) == 0 && result.handle > 0, "open a compiler instance");
    Require(gc_sym_def_s(result.handle, 6, "Fill") == 0, "define a step");
    Require(gc_sym_def_t(result.handle, 3, "Full") == 0, "define a transition");
    return result.handle;
  }();
  return handle;
}

// Output buffers with a guard byte after the size the export may fill.
template <std::size_t N>
struct Out {
  char text[N + 1];
  Out() {
    std::memset(text, 'x', sizeof text);
    text[N] = '\x7f';
  }
  void Check() const { Require(text[N] == '\x7f' && std::memchr(text, 0, N) != nullptr, "output stays in bounds"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t h = Instance();
  gc_opt_set_plc_open_flag(h, data[0] & 1);
  gc_opt_set_ssb_level(h, (data[0] & 2) ? 265 : 262);
  std::string parts[3];
  int part = 0;
  for (size_t i = 1; i < size && part < 3; ++i) {
    if (data[i] == 0) {
      ++part;
    } else {
      parts[part] += static_cast<char>(data[i]);
    }
  }
  const char* op1 = parts[0].c_str();
  const char* op2 = parts[1].c_str();
  const char* comparator = parts[2].c_str();

  Out<256> t, a;
  const int32_t contact = gc_cond_operand(h, op1, t.text, a.text);
  t.Check();
  a.Check();
  if (contact == 0) {
    Out<256> t2, a2;
    Require(gc_cond_operand(h, t.text, t2.text, a2.text) == 0, "a contact's text is a contact");
    Require(std::strcmp(t.text, t2.text) == 0, "a contact's text reads back unchanged");
  }
  for (auto fn : {&gc_cond_coil, &gc_act_operand1, &gc_act_operand2}) {
    Out<256> x, y;
    fn(h, op1, x.text, y.text);
    x.Check();
    y.Check();
  }
  {
    Out<256> x, y;
    gc_cond_comparator(h, op1, comparator, x.text, y.text);
    x.Check();
    y.Check();
  }
  {
    Out<256> t1, a1, t2, a2;
    Out<15> plain, typed;
    int32_t c1 = 0, c2 = 0, cc = 0;
    gc_cond_comparator_full(h, const_cast<char*>(op1), const_cast<char*>(op2), const_cast<char*>(comparator),
                            t1.text, a1.text, t2.text, a2.text, plain.text, typed.text, &c1, &c2, &cc);
    for (const Out<256>* o : {&t1, &a1, &t2, &a2}) o->Check();
    plain.Check();
    typed.Check();
  }
  {
    Out<81> n;
    Out<256> alt;
    char cleared = 'x';
    gc_parse_operand(h, op1, nullptr, nullptr, const_cast<char*>(op2), n.text, alt.text, &cleared);
    n.Check();
    alt.Check();
  }
  {
    int32_t v[5];
    Out<256> symbol;
    gc_get_xref_desc(h, op1, &v[0], &v[1], &v[2], &v[3], &v[4], symbol.text);
    symbol.Check();
  }
  {
    Out<256> x, type, second, comment;
    int32_t wanted = 1;
    uint8_t flag = 0;
    gc_get_sigli_desc(h, const_cast<char*>(op1), x.text, type.text, second.text, comment.text, &wanted, &flag);
    for (const Out<256>* o : {&x, &type, &second, &comment}) o->Check();
  }
  {
    char area = 0;
    int32_t v[4];
    uint32_t value = 0;
    gc_act_operand_desc(h, const_cast<char*>(op1), &area, &v[0], &v[1], &v[2], &v[3], &value);
  }
  return 0;
}
