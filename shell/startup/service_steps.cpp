/*
 * Registers the steps that set up and free the shared services below the shell. The early set-up
 * step fills code pages and document defaults. In the run phase, encryption is installed first,
 * then SharedServices makes the system handlers owned by Handlers and the managers built on them,
 * then the coding manager. FreeCodingManager and FreeSharedServices free these services, and the
 * document defaults go at final freeing. Hooks whose earlier values must come back are recorded in
 * SharedInstalled. Other services are cleared to null or to their defaults.
 */
#include "shell/startup/service_steps.h"

#include <memory>

#include <QGuiApplication>
#include <QScreen>

#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/keyboard.h"
#include "platform/qt/canvas_qt.h"
#include "platform/qt/files_qt.h"
#include "platform/qt/font_backend_qt.h"
#include "platform/qt/http_client_qt.h"
#include "platform/qt/keyboard_xkb.h"
#include "platform/qt/shell_services_qt.h"
#include "platform/qt/system_colors_qt.h"
#include "platform/qt/vector_painter_qt.h"
#include "platform/shell_utils.h"
#include "platform/system_colors.h"
#include "foundation/caret_bitmap.h"
#include "foundation/colors.h"
#include "foundation/dialog_services.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "foundation/keyboard_layouts.h"
#include "foundation/languages.h"
#include "foundation/measurements.h"
#include "foundation/messages.h"
#include "foundation/qt/cursor_manager_qt.h"
#include "foundation/service_bitmap.h"
#include "foundation/services.h"
#include "document/convert_ops.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/formats.h"
#include "document/styles.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/encryption.h"
#include "formats/insert_services.h"
#include "formats/picture_codecs.h"
#include "formats/rtf_writer.h"
#include "shell/startup/message_box.h"
#include "shell/startup/startup.h"

namespace {

// The system handlers live for the whole run.
struct TSystemHandlers {
  TQtFontBackend Fonts;
  TQtCanvasFactory Bitmaps;
  TQtSystemColors Colors;
  TXkbKeyboardLayouts Keyboards;
  TQtShellServices Shell;
  TQtHttpClient Http;
};
// The services get only raw pointers into this, so FreeSharedServices detaches them all before
// resetting it.
std::unique_ptr<TSystemHandlers> Handlers;

// What the shared-services step installs for the run, put back when the handlers go. Never freed
// itself: the records it restores may be gone by the time statics are destroyed.
TOverrideGroup& SharedInstalled() {
  static TOverrideGroup* installed = new TOverrideGroup;
  return *installed;
}

int32_t ScreenDpiY() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Rounded to the nearest whole number: 95.6 becomes 96. With no screen, or a result of zero or
  // less, the value is 96.
  const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchY() + 0.5) : 96;
  return dpi > 0 ? dpi : 96;
}

}  // namespace

void RegisterServiceSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;

  registry.Add(P::EarlySetUp, o::DocumentDefaults, "DocumentDefaults", [] {
    InitSystemCodePages();
    InitDocumentDefaults(SystemLangId);
  });

  registry.Add(P::Run, o::SharedServices, "SharedServices", [] {
    // The handlers must exist before any pointer into them is handed out below.
    Handlers = std::make_unique<TSystemHandlers>();
    SystemColorServices().Colors = &Handlers->Colors;
    SetKeyboardLayouts(&Handlers->Keyboards);
    SharedInstalled().Add(ShellUtilServices().Desktop, &Handlers->Shell);
    SharedInstalled().Add(sysfiles::PlatformServices().UrlOpener, &sysfiles::QtUrlOpener());
    HttpServices().Client = &Handlers->Http;
    SetScreenDevice(&Handlers->Fonts, &Handlers->Bitmaps);
    VectorPainterServices().Create = CreateQtVectorPainter;
    DocumentEnvironment().ScreenDpi = ScreenDpiY;
    DocumentEnvironment().UserName = [] { return sysfiles::UserLoginName(); };
    // The locale's language is the system's default: inserted files take it, and the character
    // set conversion starts from it.
    SharedInstalled().Add(EditEnvironment().SystemLanguage, [] { return int32_t(SystemLangId); });
    SharedInstalled().Add(ConvertEnvironment().SystemDefaultLanguage, [] { return int32_t(SystemLangId); });
    InstallPictureServices();
    InstallInsertServices();

    // Made before the font lookups and SetNormalFont below, which go through it.
    FontManager = new TFontManager(Handlers->Fonts, SystemCharset);
    // A font name typed in the toolbar's box that no installed font has is taken only when the
    // user says so; a blank one is refused.
    SharedInstalled().Add(FontManagerServices().Warn, [](int32_t message, const std::string& name) {
      // A blank name gets only an OK button and is always refused. Any other name is taken only
      // when the answer is Ignore.
      if (message == TFontManager::MessageBlankFontName) {
        ShowMsgBox(message, {}, TMsgKind::Warning, TMsgButtons::Ok);
        return false;
      }
      return ShowMsgBox(message, {name}, TMsgKind::Warning, TMsgButtons::IgnoreCancel) == TMsgAnswer::Ignore;
    });
    const int32_t times = FontManager->FindFont("Times New Roman");
    const int32_t arial = FontManager->FindFont("Arial");
    SetDefaultFormatFonts(times, arial);
    StyleManager().SetNormalFont(arial);
    KerningPairsManager = new TKerningPairsManager();
    ServiceBitmap = new TServiceBitmap(Handlers->Bitmaps);
    CaretBitmap = new TCaretBitmap();
    ColorManager = new TColorManager();
    MeasurementsManager = new TMeasurementsManager();
    LayoutManager = new TLayoutManager();
    LayoutManager->Refresh();
    CursorManager = new TCursorManager();
  });

  registry.Add(P::Run, o::CodingManager, "CodingManager", [] {
    CodingManager = new TCodingManager(SystemCodePage, SystemOemCodePage);
    // The candidate files are looked up in the program's "data/" folder.
    CodingManager->LoadCodings(CodingsFileCandidates(sysfiles::ProgramDataFolder() + "data/"));
    // A document that cannot be written over its file says which file and why, and offers a retry.
    WriterEnvironment().AskRetry = [](int message, const std::string& fileName, const std::string& reason) {
      return ShowMsgBoxReason(message, {fileName}, reason, TMsgKind::Error, TMsgButtons::RetryCancel) ==
             TMsgAnswer::Retry;
    };
  });

  registry.Add(P::Run, o::FreeTopLevel + 30, "FreeCodingManager", [] {
    // Copying AskRetry from a freshly built TWriterEnvironment puts back the default prompt.
    WriterEnvironment().AskRetry = TWriterEnvironment().AskRetry;
    delete CodingManager;
    CodingManager = nullptr;
  });

  registry.Add(P::Run, o::FreeSharedServices, "FreeSharedServices", [] {
    // The managers are freed in the reverse of their creation order. ServiceBitmap was built on
    // Handlers->Bitmaps, so it goes before Handlers.reset.
    delete CursorManager;
    CursorManager = nullptr;
    delete LayoutManager;
    LayoutManager = nullptr;
    delete MeasurementsManager;
    MeasurementsManager = nullptr;
    delete ColorManager;
    ColorManager = nullptr;
    delete CaretBitmap;
    CaretBitmap = nullptr;
    delete ServiceBitmap;
    ServiceBitmap = nullptr;
    delete KerningPairsManager;
    KerningPairsManager = nullptr;
    delete FontManager;
    FontManager = nullptr;
    SetScreenDevice(nullptr, nullptr);
    VectorPainterServices().Create = nullptr;
    SetKeyboardLayouts(nullptr);
    // Puts back Desktop, UrlOpener, both language hooks and the font-name warning.
    SharedInstalled().Restore();
    SystemColorServices() = {};
    HttpServices() = {};
    // Last, once every service pointer into the handlers has been cleared.
    Handlers.reset();
  });

  registry.Add(P::FinalFreeing, o::FreeDocumentDefaults, "FreeDocumentDefaults", [] { FreeDocumentDefaults(); });
}

void RegisterEncryptionSteps(TStartupRegistry& registry) {
  // Before the shared services, so that the fonts made there already feed the pool.
  registry.Add(TStartupPhase::Run, startup_order::SharedServices - 1, "Encryption", [] { InstallEncryption(); });
  // Runs at final freeing, after every run-phase free step.
  registry.Add(TStartupPhase::FinalFreeing, startup_order::EncryptionManager, "FreeEncryptionManager", [] {
    UninstallEncryption();
    FreeEncryptionManager();
  });
}
