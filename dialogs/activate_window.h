// The window list: every open document's window caption, to bring one to the front.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr int32_t HelpActivateWindow = 35000;

struct TActivateWindowDialogServices {
  // Captions in the dispatcher's order; Selected starts at the active one and ends at the choice.
  std::function<bool(const std::vector<std::string>& captions, int& selected)> Show;
};
TActivateWindowDialogServices& ActivateWindowDialogServices();

// The window list: true after OK with Selected the index of the window to show (never outside
// the list); the caller brings that document's window to the front.
bool ActivateWindowDialog(const std::vector<std::string>& captions, int& selected);
