// Build-time resource compiler: turns the text sources listed in resources/manifest.txt into
// the program's binary resource tables and writes them as one C++ source of byte arrays.
//
// Manifest lines (blank lines and lines starting with '#' are ignored):
//   KIND  TYPE  NAME  FILE
// FILE is relative to the manifest's folder. KIND says how FILE becomes bytes:
//   raw       the file's bytes as they are
//   msgtable  "number<TAB>text" lines -> records of u16 id, Windows-1252 text, zero byte
//   idstrings "number<TAB>text" lines -> count, ascending ids, packed length/offset words, texts
//   menu      indented menu outline -> menu byte stream (see menu_format below)
//   tips      one tip a line -> Windows-1252 tips joined and each ended by CR LF
//   hotkeys   "command<TAB>key[<TAB>key...]" lines -> N hot-key words, then N command ids (u32 each)
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iconv.h>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/byte_order.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// UTF-8 to Windows-1252; any character the code page lacks is an error that names the place.
std::string ToCp1252(const std::string& utf8, const std::string& where) {
  iconv_t cd = iconv_open("CP1252", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw Failure("iconv has no CP1252");
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft != 0)
    throw Failure(where + ": text that Windows-1252 cannot hold: " + utf8);
  out.resize(out.size() - outLeft);
  return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// "number<TAB>text" lines, in file order; '#' lines are comments.
std::vector<std::pair<long, std::string>> ReadNumbered(const std::string& path) {
  std::vector<std::pair<long, std::string>> out;
  std::map<long, int> seen;
  int lineNo = 0;
  for (const std::string& line : SplitLines(ReadFile(path))) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = path + ":" + std::to_string(lineNo);
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) throw Failure(where + ": expected number<TAB>text");
    long id = 0;
    try {
      size_t used = 0;
      id = std::stol(line.substr(0, tab), &used);
      if (used != tab) throw Failure("");
    } catch (...) {
      throw Failure(where + ": bad number");
    }
    if (seen.count(id)) throw Failure(where + ": number " + std::to_string(id) + " given twice");
    seen[id] = lineNo;
    out.emplace_back(id, ToCp1252(line.substr(tab + 1), where));
  }
  return out;
}

Bytes BuildMsgTable(const std::string& path) {
  Bytes b;
  for (const auto& [id, text] : ReadNumbered(path)) {
    if (id < 0 || id > 0xFFFF) throw Failure(path + ": message number out of 16-bit range");
    byteorder::AppendLE16(b, static_cast<uint32_t>(id));
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
  }
  return b;
}

Bytes BuildIdStrings(const std::string& path) {
  auto entries = ReadNumbered(path);
  std::sort(entries.begin(), entries.end());
  const uint32_t n = static_cast<uint32_t>(entries.size());
  Bytes b;
  byteorder::AppendLE32(b, n);
  for (const auto& e : entries) byteorder::AppendLE32(b, static_cast<uint32_t>(e.first));
  uint32_t offset = 4 + 8 * n;
  for (const auto& e : entries) {
    if (e.second.size() > 255) throw Failure(path + ": text of " + std::to_string(e.first) + " longer than 255");
    if (offset >= (1u << 24)) throw Failure(path + ": table too large");
    byteorder::AppendLE32(b, static_cast<uint32_t>(e.second.size()) | (offset << 8));
    offset += static_cast<uint32_t>(e.second.size());
  }
  for (const auto& e : entries) b.insert(b.end(), e.second.begin(), e.second.end());
  return b;
}

// menu_format: one item a line, nested by two spaces of indentation per level:
//   <caption><TAB><command id>      an item ("-" alone is a separator, id optional, 0 by default)
// A line indented one level deeper than the line before it starts that item's child list.
Bytes BuildMenu(const std::string& path) {
  Bytes b;
  int depth = 0;
  int lineNo = 0;
  for (const std::string& raw : SplitLines(ReadFile(path))) {
    ++lineNo;
    if (raw.empty() || raw[0] == '#') continue;
    const std::string where = path + ":" + std::to_string(lineNo);
    size_t spaces = 0;
    while (spaces < raw.size() && raw[spaces] == ' ') ++spaces;
    if (spaces % 2) throw Failure(where + ": indentation must be a multiple of two spaces");
    const int level = static_cast<int>(spaces / 2);
    if (level > depth + 1) throw Failure(where + ": indented more than one level");
    if (level == depth + 1) b.push_back(254);
    for (; depth > level; --depth) b.push_back(255);
    depth = level;
    std::string body = raw.substr(spaces);
    long id = 0;
    const size_t tab = body.find('\t');
    if (tab != std::string::npos) {
      try {
        id = std::stol(body.substr(tab + 1));
      } catch (...) {
        throw Failure(where + ": bad command id");
      }
      body.resize(tab);
    }
    const std::string caption = ToCp1252(body, where);
    if (caption.size() >= 254) throw Failure(where + ": caption too long");
    b.push_back(static_cast<uint8_t>(caption.size()));
    b.insert(b.end(), caption.begin(), caption.end());
    byteorder::AppendLE32(b, static_cast<uint32_t>(static_cast<int32_t>(id)));
  }
  for (; depth > 0; --depth) b.push_back(255);
  return b;
}

Bytes BuildTips(const std::string& path) {
  Bytes b;
  int lineNo = 0;
  for (const std::string& line : SplitLines(ReadFile(path))) {
    ++lineNo;
    if (line.empty()) continue;
    const std::string tip = ToCp1252(line, path + ":" + std::to_string(lineNo));
    b.insert(b.end(), tip.begin(), tip.end());
    b.push_back('\r');
    b.push_back('\n');
  }
  return b;
}

// hotkey_format: a key is [Ctrl+][Shift+][Alt+]NAME, a two-stroke chord NAME,NAME (the second
// stroke has no shift state). NAME: a letter, a digit, F1-F24, one of the names below, or #n for a
// raw key code n. The word: byte 0 shift (1 Shift, 2 Alt, 4 Ctrl), byte 1 the key, byte 2 the
// second stroke.
uint32_t KeyCodeOf(const std::string& name, const std::string& where) {
  static const std::map<std::string, uint32_t> names = {
      {"Backspace", 0x08}, {"Tab", 0x09},      {"Clear", 0x0C},     {"Enter", 0x0D},      {"Esc", 0x1B},
      {"Space", 0x20},     {"Left", 0x25},     {"Up", 0x26},        {"Right", 0x27},      {"Down", 0x28},
      {"Ins", 0x2D},       {"Del", 0x2E},      {"NumPlus", 0x6B},   {"NumMinus", 0x6D},   {"equals", 0xBB},
      {"comma", 0xBC},     {"minus", 0xBD},    {"period", 0xBE},    {"grave", 0xC0},      {"lbracket", 0xDB},
      {"rbracket", 0xDD},  {"apostrophe", 0xDE}};
  if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
    return static_cast<uint8_t>(name[0]);
  try {
    size_t used = 0;
    if (name.size() > 1 && name[0] == 'F') {
      const int n = std::stoi(name.substr(1), &used);
      if (used == name.size() - 1 && n >= 1 && n <= 24) return 0x6F + static_cast<uint32_t>(n);
    }
    if (name.size() > 1 && name[0] == '#') {
      const int n = std::stoi(name.substr(1), &used);
      if (used == name.size() - 1 && n > 0 && n < 256) return static_cast<uint32_t>(n);
    }
  } catch (...) {
  }
  const auto it = names.find(name);
  if (it == names.end()) throw Failure(where + ": unknown key " + name);
  return it->second;
}

uint32_t HotKeyWord(std::string key, const std::string& where) {
  uint32_t shift = 0;
  for (const auto& [prefix, bit] : {std::pair<std::string, uint32_t>{"Ctrl+", 4}, {"Shift+", 1}, {"Alt+", 2}})
    if (key.compare(0, prefix.size(), prefix) == 0 && key.size() > prefix.size()) {
      shift |= bit;
      key.erase(0, prefix.size());
    }
  const size_t comma = key.find(',');
  const uint32_t first = KeyCodeOf(key.substr(0, comma), where);
  const uint32_t second = comma == std::string::npos ? 0 : KeyCodeOf(key.substr(comma + 1), where);
  return shift | (first << 8) | (second << 16);
}

Bytes BuildHotKeys(const std::string& path) {
  std::vector<uint32_t> words, commands;
  std::map<uint32_t, int> seen;
  int lineNo = 0;
  for (const std::string& line : SplitLines(ReadFile(path))) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = path + ":" + std::to_string(lineNo);
    std::istringstream fields(line);
    long command = 0;
    if (!(fields >> command) || command < 0) throw Failure(where + ": expected command<TAB>key...");
    if (!commands.empty() && static_cast<uint32_t>(command) <= commands.back())
      throw Failure(where + ": commands must ascend, each on one line");
    std::string key;
    int keys = 0;
    while (fields >> key) {
      const uint32_t word = HotKeyWord(key, where);
      if (seen.count(word)) throw Failure(where + ": key " + key + " already bound on line " + std::to_string(seen[word]));
      seen[word] = lineNo;
      words.push_back(word);
      commands.push_back(static_cast<uint32_t>(command));
      ++keys;
    }
    if (!keys) throw Failure(where + ": a command without a key");
  }
  Bytes b;
  for (uint32_t w : words) byteorder::AppendLE32(b, w);
  for (uint32_t c : commands) byteorder::AppendLE32(b, c);
  return b;
}

std::string CString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

struct Res {
  std::string type, name;
  Bytes data;
};

std::vector<Res> CompileManifest(const std::string& manifest) {
  const std::string base = manifest.substr(0, manifest.find_last_of('/') + 1);
  std::vector<Res> all;
  int lineNo = 0;
  for (const std::string& line : SplitLines(ReadFile(manifest))) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind, type, name, file;
    if (!(fields >> kind >> type >> name >> file))
      throw Failure(manifest + ":" + std::to_string(lineNo) + ": expected KIND TYPE NAME FILE");
    const std::string path = base + file;
    Bytes data;
    if (kind == "raw") {
      const std::string s = ReadFile(path);
      data.assign(s.begin(), s.end());
    } else if (kind == "msgtable") {
      data = BuildMsgTable(path);
    } else if (kind == "idstrings") {
      data = BuildIdStrings(path);
    } else if (kind == "menu") {
      data = BuildMenu(path);
    } else if (kind == "tips") {
      data = BuildTips(path);
    } else if (kind == "hotkeys") {
      data = BuildHotKeys(path);
    } else {
      throw Failure(manifest + ":" + std::to_string(lineNo) + ": unknown kind " + kind);
    }
    all.push_back({type, name, std::move(data)});
  }
  return all;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary);
    o << bytes;
    if (!o) throw Failure("cannot write " + tmp);
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) throw Failure("cannot rename to " + path);
}

}  // namespace

// qm_rescomp MANIFEST OUTPUT.cpp          the program's embedded tables
// qm_rescomp --raw MANIFEST NAME OUT.bin   one table's bytes alone (to check the layouts)
int main(int argc, char** argv) {
  const bool raw = argc == 5 && std::string(argv[1]) == "--raw";
  if (argc != 3 && !raw) {
    std::cerr << "usage: qm_rescomp MANIFEST OUTPUT.cpp | qm_rescomp --raw MANIFEST NAME OUT.bin\n";
    return 2;
  }
  try {
    const std::vector<Res> all = CompileManifest(argv[raw ? 2 : 1]);
    if (raw) {
      for (const Res& r : all) {
        if (r.name != argv[3]) continue;
        WriteFile(argv[4], std::string(r.data.begin(), r.data.end()));
        return 0;
      }
      throw Failure(std::string("no resource named ") + argv[3]);
    }

    std::ostringstream out;
    out << "// Generated by qm_rescomp from resources/manifest.txt. Do not edit.\n"
           "#include \"platform/resources.h\"\n\nnamespace {\n";
    for (size_t i = 0; i < all.size(); ++i) {
      out << "alignas(4) const unsigned char kRes" << i << "[] = {";
      for (size_t j = 0; j < all[i].data.size(); ++j) {
        if (j % 24 == 0) out << "\n";
        out << static_cast<int>(all[i].data[j]) << ",";
      }
      out << "0};\n";
    }
    out << "const TEmbeddedResource kResources[] = {\n";
    for (size_t i = 0; i < all.size(); ++i)
      out << "  {" << CString(all[i].type) << ", " << CString(all[i].name) << ", kRes" << i << ", "
          << all[i].data.size() << "u},\n";
    if (all.empty()) out << "  {\"\", \"\", nullptr, 0u},\n";
    out << "};\n}  // namespace\n\n"
           "const TEmbeddedResource* EmbeddedResources(unsigned& count) {\n"
           "  count = "
        << all.size() << "u;\n  return kResources;\n}\n";

    WriteFile(argv[2], out.str());
  } catch (const std::exception& e) {
    std::cerr << "qm_rescomp: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
