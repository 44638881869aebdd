// libFuzzer target: the metafile player on arbitrary bytes, drawing on the Qt surface.
#include <cstdlib>

#include <QGuiApplication>

#include "platform/qt/vector_painter_qt.h"
#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("FONTCONFIG_FILE", QM_FUZZ_FONTCONFIG, 1);
  // Qt gets arguments of its own: libFuzzer's switches are not for it.
  static int argc = 1;
  static char name[] = "fuzz_metafile";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
  VectorPainterServices().Create = CreateQtVectorPainter;
  // The font system's one-time set-up (its families and their caches) happens here, before the
  // inputs, so that libFuzzer's per-input leak check does not count it.
  auto painter = CreateQtVectorPainter(8, 8);
  for (int kind = TVecFont::DontCare; kind <= TVecFont::Decorative; ++kind)
    for (bool fixed : {false, true}) {
      TVecFont font;
      font.Face = "?";
      font.Family = static_cast<TVecFont::TFamily>(kind);
      font.FixedPitch = fixed;
      for (bool cell : {false, true}) {
        font.CellHeight = cell;
        painter->TextRun({0, 0}, "Aa", font, TVecTextH::Left, TVecTextV::Top, {});
      }
    }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return qmfuzz::MetafileReader(data, size); }
