// The document window offscreen: the page it paints lies where the view says, its scroll bars and
// the view move the origin together, closing a modified document asks and obeys the answer, a
// file that fails to load makes no window, and the arithmetic of layout, placement and the page
// hint.
#include "editor/qt/document_form.h"

#include <fstream>
#include <set>

#include <QMdiArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/qt/canvas_qt.h"
#include "platform/qt/font_backend_qt.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/colors.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "foundation/messages.h"
#include "foundation/service_bitmap.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/pagination.h"
#include "document/view.h"
#include "formats/document_load.h"
#include "editor/input/document_form_layout.h"
#include "tests/editor/form_fixture.h"
#include "tests/editor/recording_editor_host.h"
#include "tests/support/qt_app.h"
#include "tests/support/samples.h"
#include "tests/support/test_env.h"

namespace {

QRgb Rgb(TColorRef c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)); }
TColorRef Element(TColorElement e) { return TColorRef(uint32_t(DefaultElementColor(e)) & 0x00FFFFFFu); }

TEST_F(FormFixture, ShowsACorpusRtfFileWithItsPageFrameWhereTheViewPutsIt) {
  QM_REQUIRE_CORPUS();
  const std::string file = qmtest::CorpusDir() + "/rtfpipe/Headings.rtf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no " << file;
  TDocumentForm* form = OpenDocumentForm(file, Area, Placement, Host, Services);
  ASSERT_NE(form, nullptr);
  QApplication::processEvents();
  const QImage shot = Painted(*form);
  ASSERT_FALSE(shot.isNull());
  TDocumentView& view = form->View();
  ASSERT_GE(form->Document().GetPageCount(), 1);
  const TRect page = form->View().PageRectInWindow(*GetPage(form->Document(), 0));
  EXPECT_EQ(page.Left, view.GetPageRect(0).Left - view.ScrollPos.X);
  const int y = std::clamp(page.Top + 20, 0, shot.height() - 1);
  // The frame a pixel outside the page, the space between pages beyond it, paper inside.
  EXPECT_EQ(shot.pixel(page.Left - 1, y), Rgb(Element(cePageBorderAndShadow)));
  EXPECT_EQ(shot.pixel(page.Left - 3, y), Rgb(Element(ceInterpageSpace)));
  EXPECT_EQ(shot.pixel(page.Left + 2, y), Rgb(Element(cePageBackground)));
  // Text on the page: dark pixels inside it.
  int dark = 0;
  for (int yy = std::max(0, page.Top); yy < std::min(shot.height(), page.Bottom); ++yy)
    for (int x = std::max(0, page.Left); x < std::min(shot.width(), page.Right); ++x)
      if (qGray(shot.pixel(x, yy)) < 100) ++dark;
  EXPECT_GT(dark, 0);
  // The text area is the client less the two bars and the ruler.
  EXPECT_EQ(form->TextAreaWidth, form->widget()->width() - docform::BarThickness);
  EXPECT_EQ(form->TextAreaHeight, form->widget()->height() - docform::BarThickness - docform::RulerHeight);
  EXPECT_EQ(form->TextView().ClientWidth(), form->TextAreaWidth);
}

TEST_F(FormFixture, ScrollBarsAndTheViewMoveTheOriginTogether) {
  TDocumentForm* form = FromRtf(samples::SampleRtf(600));
  Paginate(form->Document(), 0, 6, 0);
  Painted(*form);
  TDocumentView& view = form->View();
  QScrollBar* bar = form->VerScrollBar95();
  const int32_t h = form->TextAreaHeight;
  ASSERT_GT(view.ViewExtent.Y, 3 * h);

  // The view scrolls: the bar follows, and the change is not taken for the user's.
  view.ScrollTo({view.ScrollPos.X, 500});
  EXPECT_EQ(bar->value(), 500);
  EXPECT_EQ(bar->maximum(), view.ViewExtent.Y - h);
  EXPECT_EQ(bar->pageStep(), h);
  EXPECT_EQ(Host.CommandTimeStamps, 0);
  EXPECT_FALSE(form->Flags & dffSettingScrollBars);

  // The user moves the bar: the view scrolls there.
  bar->setValue(700);
  EXPECT_EQ(view.ScrollPos.Y, 700);
  EXPECT_EQ(Host.CommandTimeStamps, 1);
  // A click beside the thumb moves by nine tenths of the text area, not by the thumb's size.
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(view.ScrollPos.Y, 700 + (h * 9 + 5) / 10);
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(view.ScrollPos.Y, 700);

  // Horizontally the same, when the page is wider than the window.
  QScrollBar* hor = form->HorScrollBar95();
  if (hor->maximum() > 5) {
    hor->setValue(5);
    EXPECT_EQ(view.ScrollPos.X, 5);
  }
}

TEST_F(FormFixture, ThumbPastNineTenthsLaysOutAQuarterMorePagesUntilTheEnd) {
  TDocumentForm* form = FromRtf(samples::SampleRtf(3000));
  Paginate(form->Document(), 0, 8, 0);
  Painted(*form);
  TDocument& doc = form->Document();
  TDocumentView& view = form->View();
  const int32_t before = doc.GetPageCount();
  ASSERT_FALSE(doc.HasState(dsPaginationSuspended));
  // Scroll to just past 90 % of the extent: the last page made is in reach of the bar.
  const int32_t target = view.ViewExtent.Y - form->TextAreaHeight;
  ASSERT_TRUE(NeedsMorePages(target, view.ViewExtent.Y));
  form->VerScrollBar95()->setValue(target);
  EXPECT_GE(doc.GetPageCount(), before + before / 4);
  EXPECT_EQ(Host.StatusSaves, 1);
  EXPECT_EQ(Host.StatusRestores, 1);

  // Paginated to its end, the document is not paginated again.
  PaginateAll(doc);
  ASSERT_TRUE(doc.HasState(dsPaginationSuspended));
  const int32_t all = doc.GetPageCount();
  form->VerScrollBar95()->setValue(form->VerScrollBar95()->maximum());
  EXPECT_EQ(doc.GetPageCount(), all);
  EXPECT_EQ(Host.StatusSaves, 1);
}

TEST_F(FormFixture, ClosingAModifiedDocumentAsksAndObeysTheAnswer) {
  struct Case {
    const char* Name;
    bool Modified;
    TMsgAnswer Answer;
    bool SaveSucceeds;
    bool Asked, SaveTried, Closed;
  };
  const Case cases[] = {
      {"unmodified", false, TMsgAnswer::Cancel, true, false, false, true},
      {"no", true, TMsgAnswer::No, true, true, false, true},
      {"cancel", true, TMsgAnswer::Cancel, true, true, false, false},
      {"yes, saved", true, TMsgAnswer::Yes, true, true, true, true},
      {"yes, save failed", true, TMsgAnswer::Yes, false, true, true, false},
      {"nobody to answer", true, TMsgAnswer::None, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDocumentForm* form = FromRtf("{\\rtf1 Some text.\\par}");
    form->Document().FileName = "/home/user/letter.rtf";
    form->Document().SetModified(c.Modified);
    Dialogs.Boxes.clear();
    Dialogs.Answers = {c.Answer};
    Host.SaveSucceeds = c.SaveSucceeds;
    Host.Saved.clear();
    Host.Closed.clear();
    Host.Events.clear();
    form->close();
    ASSERT_EQ(Dialogs.Numbers(), c.Asked ? std::vector<int32_t>{980} : std::vector<int32_t>{});
    if (c.Asked) {
      EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{"/home/user/letter.rtf"});
      EXPECT_EQ(Dialogs.Boxes[0].Buttons, TMsgButtons::YesNoCancel);
    }
    EXPECT_EQ(Host.Saved.size(), c.SaveTried ? 1u : 0u);
    if (c.Closed) {
      ASSERT_EQ(Host.Closed.size(), 1u);
      EXPECT_EQ(Host.Closed[0], &form->Document());
      EXPECT_EQ(Host.Events, std::vector<int32_t>{editor_events::CloseDoc});
    } else {
      EXPECT_TRUE(Host.Closed.empty());
      EXPECT_TRUE(Host.Events.empty());
    }
    delete form;
  }
  // The question names the file as the file system has it, letters the Western page lacks included.
  {
    TDocumentForm* form = FromRtf("{\\rtf1 Some text.\\par}");
    form->Document().FileName = "/home/user/\xD0\x9F\xD0\xB8\xD1\x81\xD1\x8C\xD0\xBC\xD0\xBE \xC3\xA9t\xC3\xA9.rtf";
    form->Document().SetModified(true);
    Dialogs.Boxes.clear();
    Dialogs.Answers = {TMsgAnswer::Cancel};
    form->close();
    ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{980});
    EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{form->Document().FileName});
    delete form;
  }
  // The collecting clipboard's document is never asked about.
  TDocumentForm* bank = FromRtf("{\\rtf1 Kept.\\par}");
  bank->Document().SetModified(true);
  bank->Document().SetState(dsClippyBank, true);
  Dialogs.Boxes.clear();
  EXPECT_TRUE(bank->FormCloseQuery());
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(FormFixture, AFileThatFailsToLoadMakesNoWindowAndSaysWhy) {
  const std::string dir = qmtest::MakeTempSubdir("docform-fail");
  const std::string folder = dir + "/folder.rtf";
  std::filesystem::create_directory(folder);
  struct Case {
    std::string File;
    int Message;
  };
  // "Cannot open file" with the reason the system gave.
  for (const Case& c : {Case{dir + "/missing.rtf", 211}, Case{folder, 211}}) {
    SCOPED_TRACE(c.File);
    Dialogs.Boxes.clear();
    EXPECT_EQ(OpenDocumentForm(c.File, Area, Placement, Host, Services), nullptr);
    EXPECT_TRUE(Area.subWindowList().isEmpty());
    EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{c.Message});
  }
  // A failure loading did not report itself is reported with its reason.
  const std::string good = dir + "/good.rtf";
  { std::ofstream(good, std::ios::binary) << "{\\rtf1 Text.\\par}"; }
  Services.ProgressStart = [](const std::string&, int64_t) { throw std::runtime_error("the disk went away"); };
  Dialogs.Boxes.clear();
  EXPECT_EQ(OpenDocumentForm(good, Area, Placement, Host, Services), nullptr);
  EXPECT_TRUE(Area.subWindowList().isEmpty());
  ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{440});
  EXPECT_EQ(Dialogs.Boxes[0].Args, (std::vector<std::string>{"the disk went away", good}));
}

TEST_F(FormFixture, TinyAndHugeWindowsPaint) {
  TDocumentForm* form = FromRtf(samples::SampleRtf(40));
  for (const QSize size : {QSize(40, 30), QSize(100, 100), QSize(6000, 4500)}) {
    SCOPED_TRACE(size.width());
    form->resize(size);
    QApplication::processEvents();
    EXPECT_GE(form->width(), docform::MinWindowSize);
    EXPECT_GE(form->height(), docform::MinWindowSize);
    EXPECT_GE(form->TextAreaWidth, 0);
    EXPECT_GE(form->TextAreaHeight, 0);
    const QImage shot = Painted(*form);
    EXPECT_EQ(shot.width(), std::max(1, form->TextAreaWidth));
  }
}

TEST_F(FormFixture, PageHintFollowsTheThumbOnlyInDocumentsOfSeveralPages) {
  TDocumentForm* one = FromRtf("{\\rtf1 One page.\\par}");
  Painted(*one);
  one->VerThumbTrack(0);
  EXPECT_FALSE(one->PageHint().Window);
  EXPECT_FALSE(one->Flags & dffPageHintShown);

  TDocumentForm* form = FromRtf(samples::SampleRtf(300));
  PaginateAll(form->Document());
  const TRect third = form->View().GetPageRect(2);
  form->VerThumbTrack(third.Top);
  ASSERT_TRUE(form->PageHint().Window);
  EXPECT_TRUE(form->Flags & dffPageHintShown);
  EXPECT_EQ(form->PageHint().PageShown, 2);
  EXPECT_EQ(form->PageHint().Text, PageHintText(form->Document(), 2));
  form->EndPageHint();
  EXPECT_FALSE(form->PageHint().Window);
  EXPECT_EQ(form->PageHint().PageShown, docform::NoPage);
}

TEST_F(FormFixture, PageHintNamesTheHeadingOnOrBeforeThePage) {
  std::string body;
  for (int i = 0; i < 150; ++i) body += "\\pard\\s0 Plain paragraph number " + std::to_string(i) + " of the body.\\par\n";
  const std::string head = "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1 Heading 1;}}\n";
  const std::string longTitle(260, 'T');
  TDocumentForm* form = FromRtf(head + body + "\\pard\\s1 " + longTitle + "\\par\n" + body +
                                "\\pard\\s1 Short title\\par\n" + body + "}");
  TDocument& doc = form->Document();
  PaginateAll(doc);
  ASSERT_GT(doc.GetPageCount(), 4);
  // No heading on or before the first page: only the page line.
  EXPECT_EQ(PageHintText(doc, 0), FormatMsg(6420, {1}));
  // Every later page names the last heading at or before it; a long one is cut after 200 characters.
  std::set<std::string> seen;
  for (int32_t i = 1; i < doc.GetPageCount(); ++i) {
    const std::string text = PageHintText(doc, i);
    ASSERT_EQ(text.rfind(FormatMsg(6420, {i + 1}), 0), 0u) << text;
    seen.insert(text.substr(text.find('\n') == std::string::npos ? text.size() : text.find('\n') + 1));
  }
  EXPECT_TRUE(seen.count(std::string(200, 'T') + "...")) << *seen.begin();
  EXPECT_TRUE(seen.count("Short title"));
}

// --- The arithmetic

TEST(DocumentFormLayout, ControlsAndTextAreaFollowTheViewFlags) {
  const TRect client{0, 0, 400, 300};
  struct Case {
    uint8_t Bars;
    bool Ruler, HideAll, Preview;
    bool Hor, Ver, Corner;
    TRect Text;
  };
  const Case cases[] = {
      {3, true, false, false, true, true, true, {0, 24, 384, 284}},
      {3, false, false, false, true, true, true, {0, 0, 384, 284}},
      {2, false, false, false, false, true, false, {0, 0, 384, 300}},
      {1, false, false, false, true, false, false, {0, 0, 400, 284}},
      {0, true, false, false, false, false, false, {0, 24, 400, 300}},
      {3, true, true, false, false, false, false, {0, 0, 400, 300}},
      {3, true, false, true, true, true, true, {0, 0, 400, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Bars) << c.Ruler << c.HideAll << c.Preview);
    TViewFlags flags;
    flags.ScrollBars = c.Bars;
    flags.Ruler = c.Ruler;
    const TFormControlsLayout l = ArrangeFormControls(client, flags, c.HideAll, true, c.Preview);
    EXPECT_EQ(l.HorBarShown, c.Hor);
    EXPECT_EQ(l.VerBarShown, c.Ver);
    EXPECT_EQ(l.PageButtonsShown, c.Ver);
    EXPECT_EQ(l.CornerShown, c.Corner);
    EXPECT_EQ(l.TextArea, c.Text);
  }
  // Both bars: the page buttons stand above the horizontal bar, the vertical bar ends on them.
  TViewFlags both;
  const TFormControlsLayout l = ArrangeFormControls(client, both, false, true, false);
  EXPECT_EQ(l.HorBar, (TRect{0, 284, 384, 300}));
  EXPECT_EQ(l.PagePanel, (TRect{384, 252, 400, 284}));
  EXPECT_EQ(l.PageUpButton, (TRect{384, 252, 400, 268}));
  EXPECT_EQ(l.PageDownButton, (TRect{384, 268, 400, 284}));
  EXPECT_EQ(l.VerBar, (TRect{384, 0, 400, 252}));
  EXPECT_EQ(l.Ruler, (TRect{0, 0, 384, 24}));
  EXPECT_EQ(l.CornerBox, (TRect{384, 281, 401, 301}));
  // A client smaller than the bars leaves an empty text area, never a negative one.
  const TFormControlsLayout tiny = ArrangeFormControls({0, 0, 10, 10}, both, false, true, false);
  EXPECT_GE(tiny.TextArea.Width(), 0);
  EXPECT_GE(tiny.TextArea.Height(), 0);
}

TEST(DocumentFormLayout, FirstSizeAndCascade) {
  TChildSizeMetrics m;
  m.MainClientWidth = 1000;
  m.MainClientHeight = 700;
  m.ToolbarsHeight = 50;
  m.StatusBarShown = true;
  m.StatusBarHeight = 20;
  m.DocBarShown = true;
  m.DocBarAlign = 2;
  EXPECT_EQ(InitialChildSize(m), (TPoint{1000, 700 - 50 - 26 - 20}));
  m.DocBarAlign = 4;
  m.ScreenDpi = 192;
  EXPECT_EQ(InitialChildSize(m), (TPoint{1000 - 228, 700 - 50 - 20}));
  m.HideAll = true;
  EXPECT_EQ(InitialChildSize(m), (TPoint{1000, 700}));
  m.MainMaximized = true;
  m.MaximizedWidth = 1288;
  m.MaximizedHeight = 1000;
  m.FrameWidth = m.FrameHeight = 4;
  m.CaptionHeight = 24;
  m.MenuHeight = 20;
  EXPECT_EQ(InitialChildSize(m), (TPoint{1280, 1000 - 24 - 20 - 8}));

  const TPoint area{600, 500};
  EXPECT_EQ(NextCascadePosition(true, {90, 90}, 30, area), (TPoint{0, 0}));
  EXPECT_EQ(NextCascadePosition(false, {0, 0}, 30, area), (TPoint{30, 30}));
  // Restart once the position plus 200 reaches the height (or the width).
  EXPECT_EQ(NextCascadePosition(false, {240, 240}, 30, area), (TPoint{270, 270}));
  EXPECT_EQ(NextCascadePosition(false, {270, 270}, 30, area), (TPoint{0, 0}));
  EXPECT_EQ(NextCascadePosition(false, {370, 10}, 30, area), (TPoint{0, 0}));
  EXPECT_EQ(NormalPositionRect({30, 30}, {600, 500}), (TRect{35, 35, 590, 490}));

  EXPECT_EQ(ClampWindowSize({40, 300}), (TPoint{100, 300}));
  EXPECT_EQ(ClampWindowSize({0, 0}), (TPoint{0, 0}));
}

TEST(DocumentFormLayout, ThumbPositionsThatAskForPagesAndTheNearestPage) {
  // Round(0.9 x 1005) = Round(904.5) = 904, ties to even.
  EXPECT_FALSE(NeedsMorePages(904, 1005));
  EXPECT_TRUE(NeedsMorePages(905, 1005));
  EXPECT_FALSE(NeedsMorePages(0, 0));

  // Pages 100 high in rows of two: centres 50, 50, 160, 160, 270, ...
  auto centre = [](int32_t i) { return (i / 2) * 110 + 50; };
  EXPECT_EQ(NearestPageToY(7, 2, 0, centre), 0);
  EXPECT_EQ(NearestPageToY(7, 2, 150, centre), 2);
  EXPECT_EQ(NearestPageToY(7, 2, 260, centre), 4);
  EXPECT_EQ(NearestPageToY(7, 2, 100000, centre), 6);
  EXPECT_EQ(NearestPageToY(0, 1, 10, centre), -1);
}

}  // namespace
