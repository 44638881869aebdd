// A document and the find and replace model on it, with every message box recorded, for the
// model's tests and the Qt window's.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/dialog_services.h"
#include "foundation/services.h"
#include "document/par_point.h"
#include "dialogs/find_replace.h"
#include "tests/document/format_fixture.h"

class FindReplaceTest : public ::testing::Test, public FormatFixture {
 protected:
  FindReplaceTest() {
    Model.Hooks.ActiveDocument = [this] { return Doc.get(); };
    Model.Hooks.ShowWindow = [this](TFindReplacePage page) { Shown.push_back(page); };
    Model.Hooks.FireEvent = [this](int32_t e) { Events.push_back(e); };
  }
  std::string Plain(int32_t par) { return Par(par).PlainText.ToString(); }
  std::pair<TParPoint, TParPoint> Sel() {
    return {{Doc->Selection.Start.Par, Doc->Selection.Start.Pos}, {Doc->Selection.End.Par, Doc->Selection.End.Pos}};
  }

  TFindReplaceModel Model;
  std::vector<int32_t> Messages, Events;
  std::vector<TFindReplacePage> Shown;
  std::string LastText;
  // Every box by its number, and its text as the user reads it.
  TScopedOverride<std::function<TMsgAnswer(const TMsgBoxRequest&)>> Boxes{
      DialogServices().MessageBox, [this](const TMsgBoxRequest& r) {
        Messages.push_back(r.Message);
        LastText = MsgBoxText(r);
        return TMsgAnswer::Ok;
      }};
};
