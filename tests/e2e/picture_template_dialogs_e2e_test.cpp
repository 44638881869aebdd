// Insert Picture through the dialog with its preview, new documents from the template list and
// customising the toolbars, as a user goes through them.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "foundation/options.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "editor/command_ids.h"
#include "dialogs/qt/customize_toolbars_form.h"
#include "dialogs/qt/picture_dialogs_form.h"
#include "dialogs/qt/template_dialogs_form.h"
#include "shell/dialog_adapters/file_and_picture_dialogs.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/main_form.h"
#include "shell/toolbars/toolbar_manager.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

std::vector<std::string> Args() { return {"-dls", "-dss", "-nsp"}; }

// Runs Act on the modal dialog of type T once it is up.
template <class T>
void WhenShown(std::function<void(T&)> act) {
  QTimer::singleShot(0, [act] {
    if (auto* form = dynamic_cast<T*>(QApplication::activeModalWidget())) act(*form);
  });
}

}  // namespace

TEST(EndToEndPictureDialogs, InsertPictureShowsAPreviewOfThePngAndInsertsIt) {
  const std::string dir = qmtest::MakeTempSubdir("e2e-picture-preview");
  const std::string png = dir + "/sunset.png";
  QImage image(48, 24, QImage::Format_RGB32);
  image.fill(QColor(250, 120, 0));
  ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));

  e2e::TAppHarness app(Args());
  ASSERT_EQ(app.DocumentCount(), 1);
  std::string shownText;
  bool previewEnabled = false;
  QColor centre;
  // The dialog the command fills, shown in the program's own picture view; the user clicks the
  // file and then Open.
  FileDialogServices().Show = [&](TExOpenDialog& dialog, TDialogRequest& request) {
    TPictureFileDialogForm form(dialog, &app.MainWindow());
    form.resize(700, 400);
    form.show();
    emit form.currentChanged(QString::fromStdString(png));
    TPicturePreviewPanel& panel = *form.PreviewPanel();
    shownText = panel.DescriptionLabel()->text().toStdString();
    previewEnabled = panel.PreviewButton()->isEnabled();
    const QImage box = panel.PaintBox()->Grab();
    centre = box.pixelColor(box.width() / 2, box.height() / 2);
    dlg::TOpenPicture& open = request.As<dlg::TOpenPicture>();
    open.Files = {png};
    open.FilterIndex = 6;
    return true;
  };
  app.Execute(cmd::InsertPicture);
  EXPECT_EQ(shownText, " (48x24), 1 Kb");
  EXPECT_TRUE(previewEnabled);
  EXPECT_EQ(centre, QColor(250, 120, 0));
  ASSERT_NE(app.ActiveDocument(), nullptr);
  ASSERT_EQ(app.ActiveDocument()->GetObjectManager().Objects().size(), 1u);
  EXPECT_TRUE(app.ActiveDocument()->IsModified());
}

// Insert Picture opens where the last picture came from; the first time, where the program runs.
TEST(EndToEndPictureDialogs, InsertPictureStartsInTheFolderOfTheLastPicture) {
  const std::string dir = qmtest::MakeTempSubdir("e2e-picture-folder");
  const std::string png = dir + "/dot.png";
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(QColor(0, 90, 200));
  ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));

  e2e::TAppHarness app(Args());
  ASSERT_EQ(app.DocumentCount(), 1);
  bool choose = true;
  app.Dialogs = [&](TDialogRequest& request) {
    dlg::TOpenPicture* open = request.If<dlg::TOpenPicture>();
    if (!open || !choose) return false;
    open->Files = {png};
    open->FilterIndex = 6;
    return true;
  };
  app.Execute(cmd::InsertPicture);
  ASSERT_EQ(app.ActiveDocument()->GetObjectManager().Objects().size(), 1u);
  choose = false;
  app.Execute(cmd::InsertPicture);
  ASSERT_EQ(app.FileDialogs.size(), 2u);
  EXPECT_NE(app.FileDialogs[0].InitialFolder, dir + "/");
  EXPECT_EQ(app.FileDialogs[1].InitialFolder, dir + "/");
}

TEST(EndToEndTemplateDialogs, ANewDocumentComesFromTheTemplateChosenInTheList) {
  e2e::TAppHarness app(Args());
  TDocDispatcher& dispatcher = app.MainWindow().Dispatcher();
  const std::string folder = dispatcher.GetTemplatesFolder();
  ASSERT_FALSE(folder.empty());
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "Letter.rtf") << "{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\f0 Dear reader,\\par}";
  const int before = app.DocumentCount();

  std::vector<std::string> shown;
  WhenShown<TDocTemplateListForm>([&](TDocTemplateListForm& form) {
    for (int i = 0; i < form.TemplateList()->count(); ++i) shown.push_back(form.TemplateList()->item(i)->text().toStdString());
    form.TemplateList()->setCurrentRow(0);
    form.OkButton()->click();
  });
  app.Execute(cmd::NewFromTemplate);
  EXPECT_EQ(shown, (std::vector<std::string>{"Letter", "Normal", "Plain"}));
  ASSERT_EQ(app.DocumentCount(), before + 1);
  EXPECT_EQ(app.DocumentText().rfind("Dear reader,", 0), 0u) << app.DocumentText();
  ASSERT_NE(OptionsHolder, nullptr);
  EXPECT_EQ(OptionsHolder->Options.Internal.LastUsedDocTemplate, "Letter.rtf");

  // The template manager refuses to delete a built-in template and deletes the user's own.
  app.Boxes.Answers = {TMsgAnswer::Yes, TMsgAnswer::Ok, TMsgAnswer::Yes};
  WhenShown<TDocTemplateListForm>([&](TDocTemplateListForm& form) {
    EXPECT_EQ(form.OkButton()->text(), "Edit");
    form.TemplateList()->setCurrentRow(1);  // Normal
    form.DeleteButton()->click();
    form.TemplateList()->setCurrentRow(0);  // Letter
    form.DeleteButton()->click();
    form.CancelButton()->click();
  });
  app.Execute(cmd::TemplateManager);
  EXPECT_EQ(app.MessageNumbers(), (std::vector<int32_t>{363, 364, 363}));
  EXPECT_FALSE(std::filesystem::exists(folder + "Letter.rtf"));
  EXPECT_EQ(app.DocumentCount(), before + 1);
}

TEST(EndToEndTemplateDialogs, AClickOnTheListsEmptyPartLeavesNothingToCreateOrDelete) {
  e2e::TAppHarness app(Args());
  const int before = app.DocumentCount();
  bool okBefore = false, okAfter = true, deleteAfter = true;
  int selectedAfter = -1;
  WhenShown<TDocTemplateListForm>([&](TDocTemplateListForm& form) {
    QListWidget* list = form.TemplateList();
    okBefore = form.OkButton()->isEnabled();
    // Below the last row of icons, where the pointer meets no item: the click goes to the widget
    // under it, as the window system sends it.
    const QPoint empty(list->viewport()->width() - 4, list->viewport()->height() - 4);
    QWidget* under = form.childAt(form.mapFromGlobal(list->viewport()->mapToGlobal(empty)));
    ASSERT_NE(under, nullptr);
    const QPoint at = under->mapFromGlobal(list->viewport()->mapToGlobal(empty));
    QMouseEvent press(QEvent::MouseButtonPress, at, under->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, under->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(under, &release);
    selectedAfter = int(list->selectedItems().size());
    okAfter = form.OkButton()->isEnabled();
    deleteAfter = form.DeleteButton()->isEnabled();
    // Enter then creates nothing either.
    form.OkButton()->click();
    if (QApplication::activeModalWidget() == &form) form.CancelButton()->click();
  });
  app.Execute(cmd::NewFromTemplate);
  EXPECT_TRUE(okBefore);
  EXPECT_EQ(selectedAfter, 0);
  EXPECT_FALSE(okAfter);
  EXPECT_FALSE(deleteAfter);
  EXPECT_EQ(app.DocumentCount(), before);
}

TEST(EndToEndCustomizeToolbars, EveryCommandRowShowsAnImageAndTheBoxesThePlaceholders) {
  e2e::TAppHarness app(Args());
  // The rows of every category on the Preview panel, which holds none of the boxes: each command
  // row draws a picture inside its button face, which then has more than one colour.
  std::vector<std::string> blank;
  int rows = 0;
  WhenShown<TCustomizeToolbarForm>([&](TCustomizeToolbarForm& form) {
    form.PanelComboBox()->setCurrentIndex(3);
    for (int category = 0; category < form.CommandCategoryComboBox()->count(); ++category) {
      form.CommandCategoryComboBox()->setCurrentIndex(category);
      QListWidget* list = form.AvailableCommandListBox();
      for (int row = 1; row < list->count(); ++row) {
        ++rows;
        const QImage face = list->item(row)->icon().pixmap(22, 22).toImage();
        std::set<QRgb> colours;
        for (int y = 3; y < 19; ++y)
          for (int x = 3; x < 19; ++x) colours.insert(face.pixel(x, y));
        if (colours.size() < 2) blank.push_back(list->item(row)->text().toStdString());
      }
    }
    form.Button("cancel")->click();
  });
  app.Execute(cmd::CustomiseToolbars);
  EXPECT_GT(rows, 100);
  EXPECT_EQ(blank, std::vector<std::string>{});
}

TEST(EndToEndCustomizeToolbars, AButtonMovedInTheDialogStaysThereAfterARestart) {
  const std::vector<std::string> args = {"-nsp", "-tsfn", "e2e-customise.qts"};
  std::vector<int32_t> expected;
  {
    e2e::TAppHarness app(args);
    TToolbarManager* toolbars = GetToolbarManager();
    ASSERT_NE(toolbars, nullptr);
    expected = toolbars->Settings.Toolbars[tbStandard].Commands;
    ASSERT_GE(expected.size(), 2u);
    std::swap(expected[0], expected[1]);
    bool enabledWhileOpen = false;
    // The user picks the first button of the Standard panel, moves it down one place and says OK.
    WhenShown<TCustomizeToolbarForm>([&](TCustomizeToolbarForm& form) {
      enabledWhileOpen = toolbars->CustomizeMode;
      EXPECT_EQ(form.PanelComboBox()->currentIndex(), tbStandard);
      form.PanelCommandListBox()->setCurrentRow(0);
      form.Button("moveDown")->click();
      form.Button("ok")->click();
    });
    app.Execute(cmd::CustomiseToolbars);
    EXPECT_TRUE(enabledWhileOpen);
    EXPECT_FALSE(toolbars->CustomizeMode);
    EXPECT_EQ(toolbars->Settings.Toolbars[tbStandard].Commands, expected);
    // The live toolbar shows the new order.
    QToolBar* bar = toolbars->Toolbar(tbStandard);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(toolbars->ButtonOf(expected[0]), nullptr);
    QWidget* first = nullptr;
    for (QAction* a : bar->actions())
      if ((first = bar->widgetForAction(a))) break;
    EXPECT_EQ(first, toolbars->ButtonOf(expected[0]));
  }
  e2e::TAppHarness again(args);
  ASSERT_NE(GetToolbarManager(), nullptr);
  EXPECT_EQ(GetToolbarManager()->Settings.Toolbars[tbStandard].Commands, expected);

  // Cancel after Apply puts the toolbars back as they were when the dialog opened.
  WhenShown<TCustomizeToolbarForm>([&](TCustomizeToolbarForm& form) {
    form.Button("resetToDefault")->click();
    form.Button("cancel")->click();
  });
  again.Execute(cmd::CustomiseToolbars);
  EXPECT_EQ(GetToolbarManager()->Settings.Toolbars[tbStandard].Commands, expected);
}
