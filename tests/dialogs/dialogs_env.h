// What the formatting dialogs' tests pin: the measurement system, the decimal separator and the
// message boxes (scripted, by number).
#pragma once
#include <functional>
#include <optional>

#include "foundation/dialog_controls.h"
#include "foundation/measurements.h"
#include "foundation/services.h"
#include "tests/support/scripted_dialogs.h"

struct TFormatDialogsEnv {
  explicit TFormatDialogsEnv(int system = msInches)
      : Units(MeasurementsServices().MeasurementSystem, [system] { return system; }),
        Separator(DialogControlsServices().DecimalSeparator, [] { return ','; }) {}
  TScopedOverride<std::function<int()>> Units;
  TScopedOverride<std::function<char()>> Separator;
  TScriptedDialogs Boxes;
};
