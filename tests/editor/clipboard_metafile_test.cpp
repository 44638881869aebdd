// A copied metafile goes to the clipboard as a PNG played on the screen device's canvas, in a
// document window on the Qt screen device (the clipboard manager's other tests:
// tests/editor_models/clipboard_manager_test.cpp).
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/streams.h"
#include "formats/png.h"
#include "editor/qt/document_form.h"
#include "tests/editor/clipboard_fixture.h"

namespace {

using ClipboardManagerTest = ClipboardFixture;

std::vector<std::string> Types(const TFakeClipboard& clip) {
  std::vector<std::string> types;
  for (const TMimeItem& item : clip.Items()) types.push_back(item.Type);
  return types;
}

TEST_F(ClipboardManagerTest, ACopiedMetafileGoesOutAsPngPlayedAtItsSize) {
  // A 3000 x 1500 twips Windows metafile: a filled rectangle over its whole frame.
  TDocumentForm* form = FromRtf(
      "{\\rtf1\\ansi {\\pict\\wmetafile8\\picw5292\\pich2646\\picwgoal3000\\pichgoal1500 "
      "0100090000032c00000001000700000000000400000003010800050000000b0200000000050000000c026400c800"
      "07000000fc020000ff0000000000040000002d010000070000001b046400c80000000000030000000000}\\par}");
  TDocument& doc = form->Document();
  ASSERT_EQ(uint8_t(ParText(doc, 0)[0]), scPicture);
  doc.SetSelection(0, 0, 0, 1);
  Manager.CopyRange(doc, doc.Selection, 0);
  EXPECT_EQ(Types(Clip), (std::vector<std::string>{mime::Rtf, mime::AppRtf, mime::Png}));
  const std::optional<std::string> png = Clip.Data(mime::Png);
  ASSERT_TRUE(png);
  TPNGImage image;
  TBytesViewStream in(png->data(), png->size());
  image.LoadFromStream(in);
  EXPECT_EQ(image.Width(), 200);
  EXPECT_EQ(image.Height(), 100);
}

}  // namespace
