// Help: help contexts (numbers that dialogs and commands ask for) mapped to pages of the help
// folder beside the program through the program's topic table, shown by a help viewer.
#pragma once
#include <cstdint>
#include <functional>
#include <string>


// Shows pages of the help folder. Page is a path inside the folder, perhaps with "#anchor".
class IHelpViewer {
 public:
  virtual ~IHelpViewer() = default;
  virtual void ShowPage(const std::string& helpFolder, const std::string& page) = 0;
};

// The pages every help folder has besides the topics.
constexpr const char* HelpContentsPage = "contents.htm";
constexpr const char* HelpIndexPage = "index.htm";

class THelpManager {
 public:
  // Returns the viewer, or null when none can be had now (asked again at each request).
  using TViewerLoader = std::function<IHelpViewer*()>;

  // The topic table of the program's resources, the help folder beside the program.
  THelpManager();
  // A given topic table (id-string table bytes) and folder (ending in "/").
  THelpManager(std::string indexTable, std::string helpFolder);

  // The topic of a help context; empty when the table has none.
  std::string FindTopic(int32_t contextId) const;
  // Whether help can be shown: asks for the viewer (offering the download page when there is
  // none) and checks that the help folder holds its contents page.
  bool IsHelpAvailable();
  void ShowContents();
  void ShowIndex();
  // A context without a topic does nothing.
  void ShowTopic(int32_t contextId);

  const std::string& HelpFolder() const { return HelpFolder_; }

  TViewerLoader LoadViewer;
  std::function<void(int32_t eventId)> FireEvent;

 private:
  void Show(const std::string& page);

  std::string IndexTable_;
  std::string HelpFolder_;
  IHelpViewer* Viewer_ = nullptr;
};

// The program's help manager, made on first use.
THelpManager& GetHelpManager();
void FreeHelpManager();
// Hooks the program's manager is made with (the shell sets them before first use).
struct THelpHooks {
  THelpManager::TViewerLoader LoadViewer;
};
THelpHooks& HelpHooks();
