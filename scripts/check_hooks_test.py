#!/usr/bin/env python3
"""The hook check on small trees: which ways of filling a hook it sees, which it does not take for
one, and what it reports."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_hooks.py")

# A services record of two hooks and its accessor; the cases add the files that fill them.
RECORD = {
    "document/env.h": """#pragma once
#include <functional>
// What the engine asks of the program.
struct TDemoEnvironment {
  std::function<void()> Shown;
  // The second one.
  std::function<int(int)> Counted;
};
TDemoEnvironment& DemoEnvironment();
struct TOtherServices {
  std::function<void()> Shown;
};
TOtherServices& OtherServices();
""",
}

# Name, the files beside RECORD, the hooks reported (in the order the check prints them).
CASES = [
    ("nothing fills them", {}, ["TDemoEnvironment::Shown", "TDemoEnvironment::Counted", "TOtherServices::Shown"]),
    (
        "through the accessor, and a variable bound to it",
        {"shell/a.cpp": """#include "document/env.h"
void Install() {
  DemoEnvironment().Shown = [] {};
  TDemoEnvironment& env = DemoEnvironment();
  env.Counted = [](int n) { return n; };
  OtherServices().Shown = [] {};
}
"""},
        [],
    ),
    (
        "only a test fills it",
        {"tests/a_test.cpp": """#include "document/env.h"
void T() { DemoEnvironment().Shown = [] {}; DemoEnvironment().Counted = [](int n) { return n; };
  OtherServices().Shown = [] {}; }
""", "shell/b.cpp": """#include "document/env.h"
void Install() { DemoEnvironment().Counted = [](int n) { return n; }; OtherServices().Shown = [] {}; }
"""},
        ["TDemoEnvironment::Shown"],
    ),
    (
        "a field of the same name of another record fills only that record's",
        {"shell/a.cpp": """#include "document/env.h"
void Install() {
  TOtherServices& other = OtherServices();
  other.Shown = [] {};
  auto& demo = DemoEnvironment();
  demo.Counted = [](int n) { return n; };
}
"""},
        ["TDemoEnvironment::Shown"],
    ),
    (
        "emptying a hook is not filling it",
        {"shell/a.cpp": """#include "document/env.h"
void Install() {
  DemoEnvironment().Shown = nullptr;
  DemoEnvironment().Counted = {};
  OtherServices().Shown = [] {};
}
"""},
        ["TDemoEnvironment::Shown", "TDemoEnvironment::Counted"],
    ),
    (
        "an override group's Add, a scoped override and a function that adds what it is given",
        {"shell/a.cpp": """#include "document/env.h"
#include "foundation/services.h"
template <class F, class V>
void Put(TOverrideGroup& group, F& field, V&& value) {
  if (field) return;
  group.Add(field, F(value));
}
void Install(TOverrideGroup& own) {
  own.Add(DemoEnvironment().Shown, [] {});
  Put(own, DemoEnvironment().Counted, [](int n) { return n; });
  TScopedOverride keep(OtherServices().Shown, [] {});
}
"""},
        [],
    ),
    (
        "designated and positional initialisers",
        {"document/env.cpp": """#include "document/env.h"
TDemoEnvironment& DemoEnvironment() {
  static TDemoEnvironment env{[] {}, [](int n) { return n; }};
  return env;
}
TOtherServices& OtherServices() {
  static TOtherServices services{.Shown = [] {}};
  return services;
}
"""},
        [],
    ),
    (
        "a comment says why the program leaves one empty; the same comment on a filled one is refused",
        {"document/env.h": RECORD["document/env.h"].replace(
            "  std::function<void()> Shown;\n  // The second one.",
            "  // Left empty by the program: the default is the program's.\n  std::function<void()> Shown;\n"
            "  // The second one.\n  // Left empty by the program: so it says.", 1),
         "shell/a.cpp": """#include "document/env.h"
void Install() { DemoEnvironment().Counted = [](int n) { return n; }; OtherServices().Shown = [] {}; }
"""},
        ["TDemoEnvironment::Counted"],
    ),
    (
        "a default in a declaration is no filling, unless the declaration says it is the program's answer",
        {"document/env.h": RECORD["document/env.h"].replace(
            "  std::function<void()> Shown;\n  // The second one.\n  std::function<int(int)> Counted;",
            "  std::function<void()> Shown = [] {};\n"
            "  // Left empty by the program: the default is the program's answer.\n"
            "  std::function<int(int)> Counted = [](int n) { return n; };", 1),
         "document/undo.h": """#pragma once
#include <functional>
class TOperationManager {
 public:
  std::function<void()> RefreshUI = [] {};
};
""",
         "shell/a.cpp": """#include "document/env.h"
void Install() { OtherServices().Shown = [] {}; }
"""},
        ["TDemoEnvironment::Shown", "TOperationManager::RefreshUI"],
    ),
    (
        "a record's own constructor, an alias of the function type, and a nested record of hooks",
        {"document/model.h": """#pragma once
#include <functional>
using TShowView = std::function<bool(int)>;
class TModel {
 public:
  TModel();
  struct THooks {
    std::function<void()> Refresh;
    TShowView Show;
  } Hooks;
};
struct TViewServices {
  TViewServices();
  void Reset() { Beep = [] {}; }
  TShowView Show;
  std::function<void()> Ring;
  std::function<void()> Beep;
  std::function<void()> Flash;
};
TViewServices& ViewServices();
""", "document/model.cpp": """#include "document/model.h"
TViewServices::TViewServices() : Show([](int) { return false; }), Ring{[] {}} {}
TViewServices& ViewServices() { static TViewServices s; return s; }
""", "shell/a.cpp": """#include "document/env.h"
#include "document/model.h"
void Install(TModel& model) {
  DemoEnvironment().Shown = [] {};
  DemoEnvironment().Counted = [](int n) { return n; };
  OtherServices().Shown = [] {};
  model.Hooks.Refresh = [] {};
  ViewServices().Show = [](int) { return true; };
}
"""},
        ["TModel::THooks::Show", "TViewServices::Flash"],
    ),
]


def Run(root, *args):
    return subprocess.run([sys.executable, SCRIPT, "--root", root, *args], capture_output=True, text=True)


class CheckHooksTest(unittest.TestCase):
    def test_cases(self):
        for name, files, reported in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                for path, text in {**RECORD, **files}.items():
                    full = os.path.join(root, path)
                    os.makedirs(os.path.dirname(full), exist_ok=True)
                    with open(full, "w") as f:
                        f.write(text)
                result = Run(root)
                names = [line.split()[0] for line in result.stdout.splitlines() if line.strip()]
                self.assertEqual(sorted(names), sorted(reported), result.stdout + result.stderr)
                self.assertEqual(result.returncode, 1 if reported else 0, result.stderr)
                if reported:
                    self.assertIn("Left empty by the program:", result.stderr)

    def test_the_list_says_where_each_hook_is_filled(self):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**RECORD, "shell/a.cpp": CASES[1][1]["shell/a.cpp"]}.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w") as f:
                    f.write(text)
            result = Run(root, "--list")
            self.assertEqual(result.returncode, 0)
            self.assertIn("TDemoEnvironment::Counted document/env.h:7  shell/a.cpp:5", result.stdout)


if __name__ == "__main__":
    unittest.main()
