// Sample documents that tests and benchmarks both build: the shipped codings table, Russian text
// in a code page, a large RTF file, and the walk over the corpus's labelled text samples. Needs no
// test framework, so the benchmarks can use it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "formats/codings.h"

namespace samples {

// The first coding whose name contains Name; -1 when none does.
inline int CodingNamed(const TCodingManager& m, const std::string& name) {
  for (int i = 0; i < m.CodingCount(); ++i)
    if (m.GetCoding(i).Name.find(name) != std::string::npos) return i;
  return -1;
}

// The codings table the program ships, found from this header's place in the source tree.
inline std::string ShippedCodingsPath() {
#ifdef QM_SOURCE_DIR_DEFAULT
  // A compiler cache may pass sources by relative paths, which __FILE__ then holds.
  return std::string(QM_SOURCE_DIR_DEFAULT) + "/resources/data/Codings.qcc";
#else
  const std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../../resources/data/Codings.qcc";
#endif
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string ShippedCodingsText() { return ReadWhole(ShippedCodingsPath()); }

// Exactly Bytes bytes of one Russian line repeated, in the code page Page (0: UTF-8), CR LF ended.
inline std::string RussianText(int page, size_t bytes) {
  const std::string utf8 = "Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства.\r\n";
  const std::string line = page == 0 ? utf8 : codepage::FromUtf8(utf8, page);
  std::string text;
  while (text.size() < bytes) text += line;
  text.resize(bytes);
  return text;
}

// An RTF file of Paragraphs justified paragraphs of about 330 bytes each with random bold, italic,
// colour and font runs, a Cyrillic font, escapes and a heading every 50 paragraphs. The same seed
// gives the same file.
inline std::string SampleRtf(int paragraphs) {
  std::mt19937 rng(42);
  std::string s;
  s.reserve(static_cast<size_t>(paragraphs) * 360 + 1024);
  s += "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
       "{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\froman\\fcharset204 Times New Roman Cyr;}{\\f3\\fmodern Courier New;}}\n"
       "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;}\n"
       "{\\stylesheet{\\s0\\fs24 Normal;}{\\s1\\sbasedon0\\snext0\\b\\fs32\\sb240\\sa120 Heading 1;}}\n"
       "\\paperw11906\\paperh16838\\margl1134\\margr1134\\viewkind1\\viewscale100\n";
  static const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
                                "sed", "do", "eiusmod", "tempor", "incididunt", "labore", "magna", "aliqua"};
  auto text = [&](int n) {
    for (int i = 0; i < n; ++i) {
      s += words[rng() % 16];
      s += ' ';
    }
  };
  for (int p = 0; p < paragraphs; ++p) {
    if (p % 50 == 0) {
      s += "\\pard\\plain\\s1\\sb240\\sa120\\b\\fs32 Heading ";
      s += std::to_string(p / 50 + 1);
      s += "\\par\n";
    }
    const size_t start = s.size();
    s += "\\pard\\plain\\s0\\qj\\fi360\\sa120\\fs24 ";
    while (s.size() - start < 330) {
      switch (rng() % 7) {
        case 0: s += "{\\b "; text(3); s += "}"; break;
        case 1: s += "{\\i "; text(2); s += "}"; break;
        case 2: s += "{\\cf" + std::to_string(1 + rng() % 4) + " "; text(3); s += "}"; break;
        case 3: s += "{\\f" + std::to_string(rng() % 2 ? 3 : 1) + " "; text(2); s += "}"; break;
        case 4: s += "{\\f2 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\'ec\\'e8\\'f0}"; break;
        case 5: s += "caf\\'e9 \\{x\\} a\\\\b \\endash "; break;
        default: text(6);
      }
    }
    s += "\\par\n";
  }
  s += "}";
  return s;
}

// Calls Visit(path, label, coding) for every .txt file under Corpus/<folder> whose name without
// a "short-" prefix, the label, is a key of Labels; Coding is its value. Absent folders are skipped.
inline void ForEachLabelledText(const std::string& corpus, const std::vector<std::string>& folders,
                                const std::map<std::string, std::string>& labels,
                                const std::function<void(const std::filesystem::path& path, const std::string& label,
                                                         const std::string& coding)>& visit) {
  namespace fs = std::filesystem;
  for (const std::string& folder : folders) {
    const fs::path root = fs::path(corpus) / folder;
    if (!fs::exists(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file() || e.path().extension() != ".txt") continue;
      std::string label = e.path().stem().string();
      if (label.rfind("short-", 0) == 0) label = label.substr(6);
      const auto it = labels.find(label);
      if (it != labels.end()) visit(e.path(), label, it->second);
    }
  }
}

}  // namespace samples
