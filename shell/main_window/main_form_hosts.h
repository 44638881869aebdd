// The main window's adapters for the parts around it: its view of the dispatcher, and what the
// document windows and the commands ask of it, through its public interface. (What the dispatcher
// asks is the document windows' own: TDocumentWindows, shell/main_window/document_windows.h.)
#pragma once
#include <memory>

class ICommandHost;
class IEditorHost;
class IMainFormDispatcher;
class TDocDispatcher;
class TMainForm;

std::unique_ptr<IMainFormDispatcher> MakeDispatcherForMainForm(TDocDispatcher& dispatcher);
std::unique_ptr<IEditorHost> MakeMainEditorHost(TMainForm& main);
std::unique_ptr<ICommandHost> MakeMainCommandHost(TMainForm& main);
