// A mouse, wheel or drop message as the program's handlers see it, in text-area pixels. The
// platform backend turns its own events into these; tests make them by hand.
#pragma once
#include <cstdint>

#include "platform/key_input.h"

class IMimeSource;

enum class TMouseButton : uint8_t { Left, Right, Middle };

struct TMouseInput {
  TMouseButton Button = TMouseButton::Left;  // the button pressed or released (unused by a move)
  int32_t X = 0, Y = 0;
  uint8_t Keys = 0;  // the shift bits and the buttons held (ksShift ... ksMiddleButton)
  int64_t Time = 0;  // the message's time in milliseconds
};

// The wheel turned: the rotation (120 a notch) and the shift bits read when it arrived.
struct TWheelInput {
  int32_t Delta = 0;
  uint8_t Keys = 0;
};

// Data dragged over the window from another program, or dropped on it.
struct TDropInput {
  const IMimeSource* Data = nullptr;  // set for an enter and a drop
  int32_t X = 0, Y = 0;
  uint8_t Keys = 0;
};
