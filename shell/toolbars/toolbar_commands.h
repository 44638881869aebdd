// The commands a toolbar can hold, by customising category, and the commands that have a toolbar
// image (their position in the sorted list is the image's index).
#pragma once
#include <cstdint>
#include <span>

constexpr int32_t ToolbarCategoryCount = 7;
// The commands of a customising category (0 File ... 6 Window and Help), in list order; each
// ends with the command-set switch 6263. Empty for an index out of range.
std::span<const int32_t> ToolbarCategoryCommands(int32_t category);

// The id whose image stands for the boxes (zoom, style, font, size and colour) in lists.
constexpr int32_t ComboBoxImageCommand = 1000000000;
// A command that has a toolbar image, and where the image comes from.
struct TToolbarImageSource {
  int32_t Command;
  const char* ThemeName;  // the standard icon name, or null where none fits
  const char* Drawing;    // our own drawing (resource name)
};
// The commands that have an image, ascending, one row each: the image's index is the row's.
std::span<const TToolbarImageSource> ToolbarImageSources();
// Their commands alone, in the same order.
std::span<const int32_t> ToolbarImageCommands();
// Whether the id is a box on a toolbar rather than a button.
bool IsToolbarComboBox(int32_t id);
