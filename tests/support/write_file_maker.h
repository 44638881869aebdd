// Makes Windows Write files for tests and benchmarks: the text, character and paragraph runs
// (one run a property page, so every run's properties sit at the same place of its page), the
// font table and the header, laid out in 128-byte pages as Write writes them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace writefile {

struct TRun {
  uint32_t Lim = 0;           // end of the run (file offset, exclusive)
  bool Defaults = false;      // bfprop FFFF
  std::string Props;          // the bytes that overlay the defaults
};

struct TFont {
  uint8_t Family = 0;
  std::string Name;
};

inline void Put16(std::string& s, size_t at, uint32_t v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, size_t at, uint32_t v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}

// Character property bytes: bold, italic, font number, size in half-points, underline, position.
inline std::string CharProps(bool bold, bool italic, int font, int size, bool underline = false, int position = 0) {
  std::string p(6, '\0');
  p[0] = 1;
  p[1] = char((bold ? 1 : 0) | (italic ? 2 : 0) | ((font & 63) << 2));
  p[2] = char(size);
  p[3] = char(underline ? 1 : 0);
  p[4] = char((font >> 6) & 7);
  p[5] = char(int8_t(position));
  return p;
}

struct TTab {
  uint16_t Position;
  bool Decimal;
};

// Paragraph property bytes: alignment, indents, line spacing, rhc (running head 2 or 4, picture 16), tabs.
inline std::string ParProps(int alignment, int left = 0, int right = 0, int first = 0, int lineSpacing = 240, int rhc = 0,
                            const std::vector<TTab>& tabs = {}) {
  std::string p(22 + 4 * 14, '\0');
  p[0] = 61;
  p[1] = char(alignment);
  p[2] = 30;
  Put16(p, 4, uint32_t(int16_t(right)) & 0xFFFF);
  Put16(p, 6, uint32_t(int16_t(left)) & 0xFFFF);
  Put16(p, 8, uint32_t(int16_t(first)) & 0xFFFF);
  Put16(p, 10, uint32_t(lineSpacing));
  p[16] = char(rhc);
  for (size_t k = 0; k < tabs.size() && k < 14; ++k) {
    Put16(p, 22 + 4 * k, tabs[k].Position);
    p[22 + 4 * k + 2] = char(tabs[k].Decimal ? 3 : 0);
  }
  return p;
}

// The text of a picture paragraph: a Windows metafile picture (mm 8) of the given size in twips.
inline std::string MetafilePicture(const std::string& bits, int widthTwips, int heightTwips, int mm = 8, int mx = 1000,
                                   int my = 1000) {
  std::string h(40, '\0');
  Put16(h, 0, uint32_t(mm));
  Put16(h, 2, 2000);
  Put16(h, 4, 1000);
  Put16(h, 10, uint32_t(widthTwips));
  Put16(h, 12, uint32_t(heightTwips));
  Put32(h, 32, uint32_t(bits.size()));
  Put16(h, 36, uint32_t(mx));
  Put16(h, 38, uint32_t(my));
  return h + bits;
}

class TWriteFileMaker {
 public:
  std::string Text;
  std::vector<TRun> CharRuns;  // an empty list: no character pages
  std::vector<TRun> ParRuns;
  std::vector<TFont> Fonts;
  bool FontTable = true;
  // Many runs a page, their property bytes shared within the page, as Write packs them; else one
  // run a page.
  bool PackRuns = false;

  // The offset in the file that the next appended text byte gets.
  uint32_t Offset() const { return uint32_t(128 + Text.size()); }
  // Appends text with its own character run.
  void AddCharText(const std::string& text, const std::string& props, bool defaults = false) {
    Text += text;
    CharRuns.push_back({Offset(), defaults, props});
  }
  // Appends a paragraph (its text and CR LF) with its own paragraph run.
  void AddParagraph(const std::string& text, const std::string& props, bool defaults = false) {
    Text += text + "\r\n";
    ParRuns.push_back({Offset(), defaults, props});
  }

  std::string Build() const {
    std::string file(128, '\0');
    file += Text;
    Pad(file);
    const uint32_t fcMac = uint32_t(128 + Text.size());
    AddRunPages(file, CharRuns, PackRuns);
    const uint32_t pnPara = uint32_t(file.size() / 128);
    AddRunPages(file, ParRuns, PackRuns);
    const uint32_t pnFfntb = uint32_t(file.size() / 128);
    if (FontTable) {
      std::string t(2, '\0');
      Put16(t, 0, uint32_t(Fonts.size()));
      for (const TFont& f : Fonts) {
        const size_t room = 128 - (t.size() % 128);
        const size_t need = 2 + 1 + f.Name.size() + 1;
        if (need + 2 > room) {
          t += std::string("\xFF\xFF", 2);
          t.resize((t.size() + 127) / 128 * 128, '\0');
        }
        std::string e(2, '\0');
        Put16(e, 0, uint32_t(1 + f.Name.size() + 1));
        e.push_back(char(f.Family));
        e += f.Name;
        e.push_back('\0');
        t += e;
      }
      t += std::string(2, '\0');
      file += t;
      Pad(file);
    }
    const uint32_t pnMac = uint32_t(file.size() / 128);
    Put16(file, 0, 0xBE31);
    Put16(file, 4, 0xAB00);
    Put32(file, 14, fcMac);
    Put16(file, 18, pnPara);
    for (size_t at = 20; at <= 28; at += 2) Put16(file, at, FontTable ? pnFfntb : pnMac);
    Put16(file, 96, pnMac);
    return file;
  }

 private:
  static void Pad(std::string& file) { file.resize((file.size() + 127) / 128 * 128, '\0'); }
  // One run a page: fcFirst, one FOD, the property bytes right after it.
  static void AddRunPages(std::string& file, const std::vector<TRun>& runs, bool pack) {
    uint32_t first = 128;
    if (pack) {
      size_t i = 0;
      while (i < runs.size()) {
        std::string page(128, '\0');
        Put32(page, 0, first);
        std::vector<std::pair<std::string, int>> placed;  // props and their bfprop
        int count = 0;
        size_t propsStart = 127;
        while (i < runs.size() && count < 20) {
          const TRun& r = runs[i];
          int bfprop = 0xFFFF;
          size_t need = 0;
          if (!r.Defaults) {
            bfprop = -1;
            for (const auto& [props, at] : placed)
              if (props == r.Props) bfprop = at;
            if (bfprop < 0) need = 1 + r.Props.size();
          }
          if (need > propsStart || 4 + 6 * size_t(count + 1) > propsStart - need) break;
          if (bfprop < 0) {
            propsStart -= need;
            page[propsStart] = char(r.Props.size());
            page.replace(propsStart + 1, r.Props.size(), r.Props);
            bfprop = int(propsStart) - 4;
            placed.emplace_back(r.Props, bfprop);
          }
          Put32(page, 4 + 6 * size_t(count), r.Lim);
          Put16(page, 8 + 6 * size_t(count), uint32_t(bfprop));
          ++count;
          first = r.Lim;
          ++i;
        }
        page[127] = char(count);
        file += page;
      }
      return;
    }
    for (const TRun& r : runs) {
      std::string page(128, '\0');
      Put32(page, 0, first);
      Put32(page, 4, r.Lim);
      if (r.Defaults) {
        Put16(page, 8, 0xFFFF);
      } else {
        Put16(page, 8, 6);  // the properties at byte 10
        page[10] = char(r.Props.size());
        page.replace(11, r.Props.size(), r.Props);
      }
      page[127] = 1;
      file += page;
      first = r.Lim;
    }
  }
};

}  // namespace writefile
