// Spell-check systems over an in-process driver, with scripted boxes, for the spelling dialogs'
// models' tests and their views'.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/services.h"
#include "editor/spell_check.h"
#include "dialogs/spell_dialogs.h"
#include "tests/support/fake_spell_driver.h"
#include "tests/support/scripted_dialogs.h"

// Two systems in the settings, the first with its driver in place, a user dictionary or two.
class SpellDialogsTest : public ::testing::Test {
 protected:
  // The member overrides install the settings before this body runs, so the manager is built over
  // the two listed systems. Each system is then tied to the fake driver. English gets one fixed
  // and two editable dictionaries with handles 1, 2 and 3, the numbers the driver's log shows.
  SpellDialogsTest() {
    SpellCheckServices().DontSaveSettings = [] { return true; };
    Settings.Systems = {"/data/SpellCheck/English.qsc", "/data/SpellCheck/German.qsc"};
    Manager = std::make_unique<TSpellCheckManager>();
    SpellCheckManager = Manager.get();
    for (auto& s : Manager->Systems) Attach(*s);
    English().Language = 0x0409;
    English().Description = "English||spelling";
    English().FixedLexicons = {{"/data/SpellCheck/Lex/en.dic", 1}};
    English().EditableLexicons = {{"/data/SpellCheck/Lex/mine.udc", 2}, {"/data/SpellCheck/Lex/work.udc", 3}};
    // Restarts the proposed number for new dictionaries, so the first proposal in each test is 1.
    TSpellCheckSystemsModel::ResetProposedLexNames();
  }
  ~SpellDialogsTest() override {
    // The manager is destroyed before any member, while the driver, settings and global overrides
    // it may use still stand.
    Manager.reset();
  }

  void Attach(TSpellCheckSystem& system) {
    system.DriverLoaded = true;
    system.DescriptionLoaded = true;
    system.DriverIntf = Driver.Interface();
    system.Session = 1;
  }
  TSpellCheckSystem& English() { return *Manager->Systems[0]; }

  // A request for English: "teh" with two suggestions, or the doubled "the the" with one. The
  // first suggestion is the proposed one.
  TSpellCheckWordRequest Word(TSpellCheckWordMode mode = swmNormal) {
    TSpellCheckWordRequest r;
    r.Word = mode == swmDoubled ? "the the" : "teh";
    r.Mode = mode;
    r.System = &English();
    r.Suggestions = mode == swmDoubled ? std::vector<std::string>{"the"} : std::vector<std::string>{"the", "tech"};
    r.Proposed = r.Suggestions.front();
    return r;
  }

  // The boxes shown by message number.
  TScriptedDialogs Dialogs;
  TFakeSpellDriver Driver;
  TSC_Settings Settings;
  TScopedOverride<TSC_Settings*> InstalledSettings{SC_Settings, &Settings};
  // Starts null, and the constructor points it at Manager. The override restores the earlier value
  // only after Manager is gone.
  TScopedOverride<TSpellCheckManager*> InstalledManager{SpellCheckManager, nullptr};
  TScopedOverride<TSpellCheckServices> Services{SpellCheckServices(), TSpellCheckServices{}};
  TScopedOverride<TSpellDialogServices> DialogServices{SpellDialogServices(), TSpellDialogServices{}};
  std::unique_ptr<TSpellCheckManager> Manager;
};
