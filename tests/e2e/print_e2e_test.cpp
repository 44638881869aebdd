// Printing from the command line and by the print command, into PDF files and to printers: the
// print dialog, the page's orientation and paper, and the program while its pages go out.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "platform/fake/canvas_fake.h"
#include "platform/fake/printers_fake.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/qt/base_forms.h"
#include "document/document.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/painting.h"
#include "document/view.h"
#include "editor/command_ids.h"
#include "editor/printing.h"
#include "editor/qt/document_form.h"
#include "dialogs/print_dialog.h"
#include "dialogs/qt/page_format_form.h"
#include "dialogs/qt/print_dialog_form.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/private_cupsd.h"
#include "tests/support/test_env.h"

namespace {

// The print dialog answers "print to this file" and counts how often it was asked.
struct TScriptedPrinting {
  TPrintServices Saved = PrintServices();
  std::vector<std::string> Files;
  std::string Dir = qmtest::MakeTempSubdir("print_e2e");

  TScriptedPrinting() {
    PrintServices().PrinterNames = [] { return std::vector<std::string>{}; };
    PrintServices().DefaultPrinter = [] { return std::string(); };
    PrintServices().ShowDialog = [this](TPrintDialogModel& m) {
      m.Choices.PrintToFile = true;
      m.Choices.Range = prAll;
      m.Choices.OutputFile = Dir + "/out" + std::to_string(Files.size()) + ".pdf";
      Files.push_back(m.Choices.OutputFile);
      return true;
    };
  }
  ~TScriptedPrinting() { PrintServices() = Saved; }

  std::string WriteRtf(const std::string& name, const std::string& words) {
    const std::string file = Dir + "/" + name;
    std::ofstream(file) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 " << words << "\\par}";
    return file;
  }
  static bool IsPdf(const std::string& file) {
    QFile f(QString::fromStdString(file));
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-" && f.size() > 500;
  }
};

TEST(EndToEnd, PrintModePrintsEveryNamedFileAndQuits) {
  TScriptedPrinting printing;
  const std::string a = printing.WriteRtf("a.rtf", "first file"), b = printing.WriteRtf("b.rtf", "second file");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", "-p", a, b});
  ASSERT_EQ(printing.Files.size(), 2u);
  for (const std::string& f : printing.Files) EXPECT_TRUE(TScriptedPrinting::IsPdf(f)) << f;
  EXPECT_TRUE(app.Messages().empty());
}

TEST(EndToEnd, ThePrintCommandPrintsTheActiveDocument) {
  TScriptedPrinting printing;
  const std::string a = printing.WriteRtf("c.rtf", "printed by the command");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", a});
  ASSERT_TRUE(printing.Files.empty());
  app.Execute(cmd::PrintDoc);
  ASSERT_EQ(printing.Files.size(), 1u);
  EXPECT_TRUE(TScriptedPrinting::IsPdf(printing.Files[0]));
}

// What a print device saw of the program while its pages went out.
struct TPrintWatch {
  QWidget* Main = nullptr;
  bool Fail = false;  // the first new page fails as a jammed printer does
  std::vector<std::string> JobNames;
  std::vector<bool> MainEnabled;
};

class TWatchingDevice : public IPrintDevice {
 public:
  explicit TWatchingDevice(TPrintWatch& watch) : W_(watch) {}
  bool OutputIsFile() const override { return false; }
  TPrinterMetrics Metrics() const override { return {600, 600, 5100, 0, 0}; }
  ICanvas* BeginJob(const std::string& name) override {
    W_.JobNames.push_back(name);
    W_.MainEnabled.push_back(W_.Main->isEnabled());
    Canvas_ = std::make_unique<TRecordingCanvas>(5100, 6600, 600, TCanvasKind::Printer);
    return Canvas_.get();
  }
  void NewPage() override {
    if (W_.Fail) throw std::runtime_error("paper jam");
  }
  void EndJob() override {}

 private:
  TPrintWatch& W_;
  std::unique_ptr<TRecordingCanvas> Canvas_;
};

// While the pages go out the main window takes no input; afterwards, also when printing failed,
// it does again, every document window is repainted and the printed one has the focus. The job
// is named after the window's caption.
TEST(EndToEnd, PrintingHoldsTheMainWindowAndGivesEveryWindowBack) {
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing" : "printing");
    TScriptedPrinting printing;
    const std::string a = printing.WriteRtf("a.rtf", "other window"),
                      b = printing.WriteRtf("b.rtf", "first page\\page second page");
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", a, b});
    TMainForm& main = app.MainWindow();
    TPrintWatch watch{&main, fail, {}, {}};
    TScopedOverride device(PrintServices().MakeDevice, [&watch](const TPrintChoices&, const TDocument&, IPrinters&) {
      return std::unique_ptr<IPrintDevice>(std::make_unique<TWatchingDevice>(watch));
    });
    TDocument* printed = app.ActiveDocument();
    ASSERT_NE(printed, nullptr);
    ASSERT_EQ(printed->FileName, b);
    // A read-only document's caption says so; the job is named as the window is.
    printed->SetState(dsReadOnly, true);
    main.UpdateDocumentCaptions();
    TDocumentForm* form = nullptr;
    for (TDocumentForm* f : main.Forms())
      if (&f->Document() == printed) form = f;
    ASSERT_NE(form, nullptr);
    std::vector<const TDocument*> repainted;
    auto& drop = PaintEnvironment().DropQueuedObjectPaints;
    TScopedOverride recorder(drop, [&repainted, was = drop](TDocument& doc) {
      repainted.push_back(&doc);
      if (was) was(doc);
    });

    app.Execute(cmd::PrintDoc);
    EXPECT_EQ(watch.JobNames, std::vector<std::string>{form->windowTitle().toStdString()});
    EXPECT_NE(watch.JobNames.at(0), b);
    EXPECT_EQ(watch.MainEnabled, std::vector<bool>{false});
    EXPECT_TRUE(main.isEnabled());
    EXPECT_EQ(app.MessageNumbers().empty(), !fail);
    EXPECT_EQ(app.ActiveDocument(), printed);
    EXPECT_EQ(main.focusWidget(), static_cast<QWidget*>(&form->TextView()));
    for (TDocumentForm* f : main.Forms())
      EXPECT_NE(std::find(repainted.begin(), repainted.end(), &f->Document()), repainted.end()) << f->Document().FileName;
  }
}

// A document's font that the system lacks prints in a face of its kind, and Latin text in a
// Japanese-charset font whose stand-in has no Latin letters prints as itself, not as boxes.
TEST(EndToEnd, FontsTheSystemLacksPrintInAFaceOfTheirKind) {
  if (qmtest::CommandOutput("command -v pdftotext pdffonts").empty()) GTEST_SKIP() << "poppler-utils is not installed";
  struct TCase {
    const char* Font;
    const char* Face;
  } cases[] = {
      {"\\fcharset128 Bitstream Vera Sans", "LiberationSans"},
      {"\\fnil\\fcharset128 Bitstream Vera Sans", "LiberationSans"},
      {"\\froman Garamond", "LiberationSerif"},
      {"\\fmodern\\fprq1 Letter Gothic", "LiberationMono"},
      {"\\fswiss Univers", "LiberationSans"},
  };
  TScriptedPrinting printing;
  for (const TCase& c : cases) {
    const std::string file = printing.Dir + "/font.rtf";
    std::ofstream(file) << "{\\rtf1\\ansi{\\fonttbl{\\f0" << c.Font << ";}}\\f0 Hello world\\par}";
    printing.Files.clear();
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", "-p", file});
    ASSERT_EQ(printing.Files.size(), 1u) << c.Font;
    const std::string pdf = printing.Files[0];
    EXPECT_EQ(qmtest::CommandOutput("pdftotext -q -enc UTF-8 '" + pdf + "' - | head -n 1"), "Hello world\n") << c.Font;
    const std::string fonts = qmtest::CommandOutput("pdffonts '" + pdf + "'");
    EXPECT_NE(fonts.find(std::string("+") + c.Face + "-"), std::string::npos) << c.Font << "\n" << fonts;
  }
}

// Acts on the next modal window other than Outer once it is up (the command that shows it is
// still running); gives up after a bounded number of looks.
void WhenPrintDialog(std::function<void(QDialog*)> act, QWidget* outer = nullptr) {
  auto* timer = new QTimer;
  auto looks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, act, outer, looks] {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if ((!modal || modal == outer) && ++*looks < 400) return;
    // The window system hands the keyboard over a moment after the window appears.
    if (modal && modal != outer && QApplication::activeWindow() != modal && ++*looks < 400) return;
    timer->stop();
    timer->deleteLater();
    if (modal && modal != outer) act(modal);
  });
  timer->start(5);
}

// A key as the window system delivers it: to the focus object of the window that has the keyboard.
void PrintUserKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  QObject* target = QGuiApplication::focusObject();
  if (!target) target = QGuiApplication::focusWindow();
  if (!target) return;
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QCoreApplication::sendEvent(target, &release);
}

std::string LandscapeLetterFile(const std::string& dir) {
  const std::string file = dir + "/wide.rtf";
  std::ofstream(file) << "{\\rtf1\\ansi\\paperw15840\\paperh12240\\margl1440\\margr1440\\landscape"
                         "{\\fonttbl{\\f0 Times New Roman;}}\\f0 A wide page\\par}";
  return file;
}

// A landscape page as other programs write it opens landscape: its job says so, the page dialog
// shows Letter on its side, and choosing Portrait stands it upright.
TEST(EndToEnd, ALandscapePageOfAnotherProgramPrintsAndShowsAsLandscape) {
  TScriptedPrinting printing;
  TFakePrinters printers;
  printers.Add("Office");
  printers.Default = "Office";
  TScopedOverride list(PrintServices().Printers, [&printers]() -> IPrinters& { return printers; });
  TScopedOverride names(PrintServices().PrinterNames, std::function<std::vector<std::string>()>());
  TScopedOverride dialog(PrintServices().ShowDialog, [](TPrintDialogModel& m) {
    m.Choices.Range = prAll;
    return m.Normalize();
  });
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", LandscapeLetterFile(printing.Dir)});
  TDocument& doc = *app.ActiveDocument();
  app.Execute(cmd::PrintDoc);
  ASSERT_EQ(printers.Jobs.size(), 1u) << ::testing::PrintToString(app.MessageNumbers());
  EXPECT_TRUE(printers.Jobs[0].Options.Landscape);
  EXPECT_EQ(printers.Jobs[0].Options.PaperWidth, 21590);
  EXPECT_EQ(printers.Jobs[0].Options.PaperLength, 27940);

  bool landscapeShown = false;
  std::string sizeShown;
  WhenPrintDialog([&](QDialog* d) {
    auto* form = dynamic_cast<TPageFormatForm*>(d);
    ASSERT_NE(form, nullptr);
    landscapeShown = form->LandscapeButton()->isChecked() && !form->PortraitButton()->isChecked();
    sizeShown = form->SizeBox()->currentText().toStdString();
    form->Pages()->setCurrentIndex(1);
    PrintUserKey(Qt::Key_P, Qt::AltModifier);
    for (int i = 0; i < 100 && !form->PortraitButton()->isChecked(); ++i) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    PrintUserKey(Qt::Key_Return);
    if (QApplication::activeModalWidget() == d) d->reject();
  });
  app.Execute(cmd::PageSettings);
  EXPECT_TRUE(landscapeShown);
  EXPECT_EQ(sizeShown, "Letter, 8 1/2- by 11-inches");
  EXPECT_EQ(doc.GetPageParams().PaperWidth, 12240);
  EXPECT_EQ(doc.GetPageParams().PaperHeight, 15840);
  EXPECT_EQ(doc.GetPageParams().Orientation, 0);
}

// A paper chosen under the printer's Properties stays in force for the printer, and the print
// dialog says so each time it opens while it is; the paper list starts with the printer's default
// and shows the document's own paper until another is chosen.
TEST(EndToEnd, ThePrintDialogShowsAPaperChosenUnderPropertiesWhileItIsInForce) {
  TScriptedPrinting printing;
  TFakePrinters printers;
  printers.Add("Office");
  printers.Default = "Office";
  printers.Printers[0].Settings = {
      {"media",
       "Paper size",
       {{"na_letter_8.5x11in", "Letter", 21590, 27940}, {"iso_a4_210x297mm", "A4", 21000, 29700}},
       "na_letter_8.5x11in"}};
  TScopedOverride kept(KeptPrinterSettings(), TPrinterSettingsKept{});
  TScopedOverride list(PrintServices().Printers, [&printers]() -> IPrinters& { return printers; });
  TScopedOverride names(PrintServices().PrinterNames, std::function<std::vector<std::string>()>());
  TScopedOverride dialog(PrintServices().ShowDialog, std::function<bool(TPrintDialogModel&)>(ShowPrintDialog));
  const std::string a4 = printing.Dir + "/a4.rtf";
  std::ofstream(a4) << "{\\rtf1\\ansi\\paperw11906\\paperh16838{\\fonttbl{\\f0 Times New Roman;}}\\f0 A4 page\\par}";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", a4});
  ASSERT_TRUE(PrintServices().ShowDialog);

  std::string paperBefore, paperAfter, listed, listShown;
  WhenPrintDialog([&](QDialog* print) {
    auto* paper = print->findChild<QLabel*>("paper");
    ASSERT_NE(paper, nullptr);
    paperBefore = paper->text().toStdString();
    WhenPrintDialog(
        [&, print, paper](QDialog* properties) {
          auto* media = properties->findChild<QComboBox*>("media");
          ASSERT_NE(media, nullptr);
          for (int i = 0; i < media->count(); ++i) listed += media->itemText(i).toStdString() + ";";
          listShown = media->currentText().toStdString();
          media->setCurrentIndex(media->findText("Letter"));
          properties->accept();
          QTimer::singleShot(0, print, [&, print, paper] {
            paperAfter = paper->text().toStdString();
            if (auto* form = dynamic_cast<TStandardDialogForm*>(print)) form->Buttons().Button(dbkOK)->click();
            if (QApplication::activeModalWidget() == print) print->reject();
          });
        },
        print);
    // Alt+P is Properties.
    PrintUserKey(Qt::Key_P, Qt::AltModifier);
    QTimer::singleShot(4000, print, [&, print] {
      if (listed.empty() && QApplication::activeModalWidget() == print) print->reject();
    });
  });
  app.Execute(cmd::PrintDoc);
  EXPECT_EQ(listed, "Printer's default (Letter);Letter;A4;");
  EXPECT_EQ(listShown, "A4");
  EXPECT_EQ(paperBefore, "As the document (210 x 297 mm)");
  EXPECT_EQ(paperAfter, "Letter, chosen under Properties");
  ASSERT_EQ(printers.Jobs.size(), 1u) << ::testing::PrintToString(app.MessageNumbers());
  EXPECT_EQ(printers.Jobs[0].Options.PaperWidth, 21590);
  EXPECT_EQ(printers.Jobs[0].Options.PaperLength, 27940);

  // A later document: the dialog says which paper is still in force.
  app.Execute(cmd::NewDoc);
  std::string paperLater;
  WhenPrintDialog([&](QDialog* print) {
    if (auto* paper = print->findChild<QLabel*>("paper")) paperLater = paper->text().toStdString();
    print->reject();
  });
  app.Execute(cmd::PrintDoc);
  EXPECT_EQ(paperLater, "Letter, chosen under Properties");
  EXPECT_EQ(printers.Jobs.size(), 1u);
}

// The printer group describes the chosen printer as its queue does (its state, type, place and
// comment), and the picture beside Collate shows how the copies come out.
TEST(EndToEnd, ThePrintDialogDescribesThePrinterAndPicturesTheCollation) {
  TScriptedPrinting printing;
  TFakePrinters printers;
  printers.Add("Office");
  printers.Printers[0].Status.Model = "Laser 5000";
  printers.Printers[0].Status.Location = "Second floor";
  printers.Printers[0].Status.Comment = "Letterhead in tray 2";
  printers.Add("Basement", TPrinterState::Paused, false, "out of toner");
  printers.Default = "Office";
  TScopedOverride list(PrintServices().Printers, [&printers]() -> IPrinters& { return printers; });
  TScopedOverride names(PrintServices().PrinterNames, std::function<std::vector<std::string>()>());
  TScopedOverride defaultName(PrintServices().DefaultPrinter, std::function<std::string()>());
  TScopedOverride dialog(PrintServices().ShowDialog, std::function<bool(TPrintDialogModel&)>(ShowPrintDialog));
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", printing.WriteRtf("described.rtf", "a page")});

  std::string office, basement, toFile;
  QImage collated, uncollated, collatedAgain;
  WhenPrintDialog([&](QDialog* print) {
    auto texts = [print] {
      std::string joined;
      for (const char* name : {"status", "type", "where", "comment"}) {
        const auto* label = print->findChild<QLabel*>(name);
        joined += (label ? label->text().toStdString() : std::string("?")) + "|";
      }
      return joined;
    };
    office = texts();
    auto* combo = print->findChild<QComboBox*>();
    if (combo) combo->setCurrentText("Basement");
    basement = texts();
    for (QCheckBox* box : print->findChildren<QCheckBox*>())
      if (box->text() == "Print to Fi&le") box->setChecked(true);
    toFile = texts();
    auto* picture = print->findChild<QLabel*>("1086");
    QCheckBox* collate = nullptr;
    for (QCheckBox* box : print->findChildren<QCheckBox*>())
      if (box->text() == "C&ollate") collate = box;
    if (picture && collate) {
      collate->setChecked(true);
      collated = picture->pixmap().toImage();
      collate->setChecked(false);
      uncollated = picture->pixmap().toImage();
      collate->setChecked(true);
      collatedAgain = picture->pixmap().toImage();
    }
    print->reject();
  });
  app.Execute(cmd::PrintDoc);
  EXPECT_EQ(office, "Ready|Laser 5000|Second floor|Letterhead in tray 2|");
  EXPECT_EQ(basement, "Paused (out of toner), not taking jobs||||");
  EXPECT_EQ(toFile, "||||");
  ASSERT_FALSE(collated.isNull());
  EXPECT_FALSE(uncollated.isNull());
  EXPECT_NE(collated, uncollated);
  EXPECT_EQ(collated, collatedAgain);
  EXPECT_TRUE(printers.Jobs.empty());
}

// A device that lets the program run while its job is held, as a queue that does not answer does.
class THeldDevice : public IPrintDevice {
 public:
  explicit THeldDevice(std::function<void()> whileHeld) : WhileHeld_(std::move(whileHeld)) {}
  bool OutputIsFile() const override { return false; }
  TPrinterMetrics Metrics() const override { return {600, 600, 5100, 0, 0}; }
  ICanvas* BeginJob(const std::string&) override {
    WhileHeld_();
    Canvas_ = std::make_unique<TRecordingCanvas>(5100, 6600, 600, TCanvasKind::Printer);
    return Canvas_.get();
  }
  void NewPage() override {}
  void EndJob() override {}

 private:
  std::function<void()> WhileHeld_;
  std::unique_ptr<TRecordingCanvas> Canvas_;
};

// A window covered by another program's, and sized again, while its job was held shows its page
// where it was before once the pages have gone out.
TEST(EndToEnd, AWindowCoveredWhileItsJobIsHeldIsShownAsBeforeAfterPrinting) {
  TScriptedPrinting printing;
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", printing.WriteRtf("covered.rtf", "a page covered meanwhile")});
  TMainForm& main = app.MainWindow();
  main.show();
  main.activateWindow();
  app.ProcessEvents();
  TDocumentForm* form = nullptr;
  for (TDocumentForm* f : main.Forms())
    if (&f->Document() == app.ActiveDocument()) form = f;
  ASSERT_NE(form, nullptr);
  TDocument& doc = form->Document();
  const TRect pageBefore = form->View().PageRectInWindow(*GetPage(doc, 0));
  const QImage before = form->TextView().grab().toImage();
  bool covered = false;
  TScopedOverride device(PrintServices().MakeDevice, [&](const TPrintChoices&, const TDocument&, IPrinters&) {
    return std::unique_ptr<IPrintDevice>(std::make_unique<THeldDevice>([&] {
      // Another program's window comes over ours and goes again.
      QWidget other;
      other.setGeometry(main.geometry());
      other.show();
      other.activateWindow();
      QApplication::setActiveWindow(&other);
      app.ProcessEvents();
      covered = QApplication::activeWindow() == &other;
      // The window manager gives ours another size for a moment, and its own back.
      const QSize size = main.size();
      main.resize(size.width() - 60, size.height() - 40);
      app.ProcessEvents();
      main.resize(size);
      other.hide();
      main.activateWindow();
      QApplication::setActiveWindow(&main);
      app.ProcessEvents();
    }));
  });
  app.Execute(cmd::PrintDoc);
  app.ProcessEvents();
  ASSERT_TRUE(covered);
  EXPECT_TRUE(app.MessageNumbers().empty()) << ::testing::PrintToString(app.MessageNumbers());
  EXPECT_EQ(form->View().PageRectInWindow(*GetPage(doc, 0)), pageBefore);
  EXPECT_EQ(form->TextView().grab().toImage(), before);
}

// A page painted and a flag that said so while a document was printed.
class TPaintWatch : public QObject {
 public:
  explicit TPaintWatch(const TDocument& doc) : Doc_(doc) {}
  bool PaintedWhilePrinting = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && Doc_.HasState(dsPrinting)) PaintedWhilePrinting = true;
    return QObject::eventFilter(watched, event);
  }

 private:
  const TDocument& Doc_;
};

// While a job waits on a print system that does not answer, the program goes on showing itself:
// the main window is painted and shows that it is busy, and the keys and clicks given to it
// meanwhile are dropped, not acted on once the job has gone.
TEST(EndToEnd, AJobHeldByThePrintSystemLeavesTheWindowPaintedAndDropsItsInput) {
  const std::string cupsdPath = qmtest::FindCupsd();
  if (cupsdPath.empty()) GTEST_SKIP() << "cupsd is not installed";
  qmtest::TPrivateCupsd cupsd(cupsdPath);
  ASSERT_TRUE(cupsd.Running()) << cupsd.Log();
  ASSERT_TRUE(cupsd.AddQueue("held")) << cupsd.Log();
  TScriptedPrinting printing;
  TScopedOverride printers(PrintServices().Printers, std::function<IPrinters&()>());
  TScopedOverride names(PrintServices().PrinterNames, std::function<std::vector<std::string>()>());
  TScopedOverride defaultName(PrintServices().DefaultPrinter, std::function<std::string()>());
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", printing.WriteRtf("held.rtf", "first page\\page second page")});
  TMainForm& main = app.MainWindow();
  TDocument& doc = *app.ActiveDocument();
  const std::string text = app.DocumentText();
  QMenuBar* menus = main.menuBar();
  ASSERT_NE(menus, nullptr);
  ASSERT_FALSE(menus->actions().isEmpty());
  const QPoint file = menus->mapTo(&main, menus->actionGeometry(menus->actions().front()).center());

  // The user types and opens a menu while the job is held: the events wait in the queue.
  auto typeAndClick = [&] {
    if (QObject* focus = QGuiApplication::focusObject())
      QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
    QWindow* window = main.windowHandle();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      QCoreApplication::postEvent(
          window, new QMouseEvent(t, QPointF(file), QPointF(main.mapToGlobal(file)), Qt::LeftButton,
                                  t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
  };
  TScopedOverride dialog(PrintServices().ShowDialog, [&](TPrintDialogModel& m) {
    m.Choices.PrinterName = "held";
    m.Choices.Range = prAll;
    cupsd.Pause();
    typeAndClick();
    return m.Normalize();
  });
  // However the run goes, the scheduler answers again before long.
  std::atomic<bool> ended{false};
  std::thread release([&] {
    for (int i = 0; i < 300 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cupsd.Resume();
  });
  TPaintWatch paints(doc);
  main.installEventFilter(&paints);
  bool ranWhilePrinting = false, busy = false, painted = false;
  int ticks = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!doc.HasState(dsPrinting)) return;
    ranWhilePrinting = true;
    if (++ticks == 1) {
      busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
      typeAndClick();
      main.update();
      return;
    }
    painted = paints.PaintedWhilePrinting;
    if (ticks >= 5) {
      watch.stop();
      cupsd.Resume();
    }
  });
  watch.start(20);
  app.Execute(cmd::PrintDoc);
  watch.stop();
  ended = true;
  release.join();
  main.removeEventFilter(&paints);
  QWidget* popup = QApplication::activePopupWidget();
  if (popup) popup->close();

  EXPECT_TRUE(ranWhilePrinting) << "the events waited for the job";
  EXPECT_TRUE(busy);
  EXPECT_TRUE(painted);
  EXPECT_EQ(app.DocumentText(), text);
  EXPECT_EQ(popup, nullptr) << "a menu opened after printing";
  EXPECT_TRUE(app.MessageNumbers().empty()) << ::testing::PrintToString(app.MessageNumbers());
  EXPECT_EQ(qmtest::Jobs("held").size(), 1u) << cupsd.Log();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
