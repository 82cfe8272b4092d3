#pragma once
// Code files of any version built byte by byte, as other copies of the program
// wrote them: one common and one local variable, one input graph, one function.
#include <cstdint>
#include <string>

namespace codefile {

// A code file in the layout of a given version, built byte by byte.
struct FileBuilder {
  std::string b;
  void U8(int v) { b += char(v); }
  void U16(int v) { U8(v & 0xFF), U8((v >> 8) & 0xFF); }
  void U32(uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
  void Str(const std::string& s) { U8(int(s.size())), b += s; }
};

struct FileShape {
  std::string version = "1.021";
  uint32_t flags = 1;  // names
  std::string varName = "X";
  std::string graphName = "G";
  int inputs = 1;
  bool duplicateGraph = false;
  char sectionM = 'M';
};

inline std::string BuildFile(const FileShape& s) {
  FileBuilder f;
  f.b.append("TR\0PL\0", 6);
  f.b += s.version;
  bool graphFlags = s.version >= "1.010", functionFlags = s.version >= "1.008";
  int inputs = s.inputs + (s.duplicateGraph ? 1 : 0);
  std::string header(50, '\0');
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = char(v >> (8 * i));
  };
  put32(0, s.flags);
  put32(8, inputs);
  put32(16, 1);   // one common variable
  put32(24, 1);   // one function
  put32(28, 1);   // one source
  header[32] = 0x00, header[33] = 0x20;  // stack block 8192
  put32(34, 1);   // initialisation part: the first byte
  f.b += header;
  f.U8('S'), f.Str("LIB.TRL");
  f.U8('I');
  for (int i = 0; i < inputs; ++i) {
    f.Str(s.graphName), f.U8(1);
    if (graphFlags) f.U16(1);
    f.U16(2), f.U8(0x10 + i), f.U8(0x20 + i);
  }
  f.U8('O');
  f.U8(s.sectionM), f.U32(1), f.U32(0), f.U32(3);
  f.U8('C'), f.U8(1), f.Str(s.varName);
  f.U8('V'), f.U8(2), f.Str("L");
  f.U8('P'), f.b += std::string("\x02\x07\x07", 3);
  f.U8('T');
  f.U8('F'), f.U32(1), f.U32(0), f.U32(2);
  if (functionFlags) f.U8(3), f.U16(0);
  f.U8(1), f.U8(0), f.U32(1), f.Str("F");
  f.U8('V'), f.U8(1), f.Str("P");
  f.U8('P'), f.U8(8), f.U8(7);
  return f.b;
}

}  // namespace codefile
