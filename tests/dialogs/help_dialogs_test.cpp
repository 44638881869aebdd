// The about box and the tips window as the program opens them: the event first, then the view;
// without a view nothing opens and nothing fires.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/events.h"
#include "foundation/services.h"
#include "dialogs/about.h"
#include "dialogs/tips.h"

namespace {

// Each case installs a view that records into the log, opens the dialog and compares the log.
// Without a view the log must stay empty, so the event must not fire either.
TEST(HelpDialogs, TheEventFiresAsTheViewOpensAndNotWithoutOne) {
  std::vector<std::string> log;
  auto fire = [&log](int32_t event) { log.push_back("event " + std::to_string(event)); };
  struct TCase {
    const char* Name;
    // The override is returned type-erased, so both dialogs' different view types fit one field.
    // It stays in force while the pointer lives.
    std::function<std::shared_ptr<void>(bool withView)> View;
    std::function<void()> Open;
    std::vector<std::string> Shown;
  };
  const std::vector<TCase> cases{
      {"about",
       [&log](bool withView) {
         TAboutView view;
         // An empty view stands for no view at all.
         if (withView) view = [&log](const std::string& version) { log.push_back("about " + version); };
         return std::make_shared<TScopedOverride<TAboutView>>(AboutDialogServices().Show, view);
       },
       [&fire] { ShowAboutBox("2.5", fire); },
       {"event " + std::to_string(evAbout), "about 2.5"}},
      {"tips",
       [&log](bool withView) {
         TTipsView view;
         if (withView)
           view = [&log](TTipsParams& params) {
             log.push_back("tips from run " + std::to_string(params.RunCount));
             // The view changes the parameters it is given, so the caller can see that change
             // afterwards.
             params.ShowAtStartUp = false;
           };
         return std::make_shared<TScopedOverride<TTipsView>>(TipsDialogServices().Show, view);
       },
       [&fire, &log] {
         TTipsParams params;
         params.RunCount = 7;
         params.FireEvent = fire;
         ShowTips(params);
         if (!params.ShowAtStartUp) log.push_back("start-up off");
       },
       {"event " + std::to_string(evTips), "tips from run 7", "start-up off"}},
  };
  for (const TCase& c : cases) {
    for (const bool withView : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (withView ? " with a view" : " without a view"));
      log.clear();
      // The pointer is held until the end of the iteration, so the override covers Open and is
      // undone before the next case.
      const std::shared_ptr<void> view = c.View(withView);
      c.Open();
      EXPECT_EQ(log, withView ? c.Shown : std::vector<std::string>{});
    }
  }
}

}  // namespace
