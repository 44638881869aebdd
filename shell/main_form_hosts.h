// The main window's adapters for the parts around it: the dispatcher's view of the window, and
// what the document windows, the commands and the dispatcher ask of it. Private to the main window.
#pragma once
#include <memory>

class IDocDispatcherHost;
class ICommandHost;
class IEditorHost;
class IMainFormDispatcher;
class TDocDispatcher;
class TMainForm;

std::unique_ptr<IMainFormDispatcher> MakeDispatcherForMainForm(TDocDispatcher& dispatcher);
std::unique_ptr<IEditorHost> MakeMainEditorHost(TMainForm& main);
std::unique_ptr<ICommandHost> MakeMainCommandHost(TMainForm& main);
std::unique_ptr<IDocDispatcherHost> MakeMainDispatcherHost(TMainForm& main);
