#include "shell/toolbars/toolbar_commands.h"

#include <array>

namespace {

constexpr int32_t FileCommands[] = {100, 120, 140, 160, 180, 200, 220, 260, 290, 12310, 280, 300, 320, 6263};
constexpr int32_t EditCommands[] = {3840, 3860, 3880, 3900, 3420, 3340, 3360, 3380, 12020, 12040,
                                    9020, 9040, 3200, 3640, 3645, 3646, 3440, 3445, 3460, 3480,
                                    3920, 3925, 3930, 3931, 3940, 3960, 3680, 3700, 6263};
constexpr int32_t ViewCommands[] = {6000, 6020, 6060, 206100, 6173, 6172, 6174, 6170,
                                    6171, 6175, 703,  7000,   701,  6400, 6263};
constexpr int32_t InsertCommands[] = {3580, 3540, 3560, 3600, 3620, 6263};
constexpr int32_t FormatCommands[] = {12000, 209050, 212100, 212200, 12120, 12140, 12160, 12180, 12200,
                                      704,   705,    212300, 12320,  12170, 12220, 12240, 12340, 12360,
                                      12380, 12400,  9000,   9080,   9081,  9082,  9083,  9180,  9200,
                                      9220,  9120,   9100,   702,    9260,  9240,  9243,  9246,  9140,
                                      9160,  9280,   9300,   9310,   9320,  3980,  4000,  4020,  6263};
constexpr int32_t ToolsCommands[] = {600, 800, 4100, 4120, 640, 6263};
constexpr int32_t WindowHelpCommands[] = {90000, 90020, 90040, 90060, 90080, 100000, 101120, 6263};

constexpr std::array<std::span<const int32_t>, ToolbarCategoryCount> Categories = {
    FileCommands, EditCommands, ViewCommands, InsertCommands, FormatCommands, ToolsCommands, WindowHelpCommands};

// Every button command of the categories, the three menu commands that show an image beside the
// toolbars (customise, full screen, format palette) and the boxes' stand-in.
constexpr int32_t ImageCommands[] = {
    100,   120,   140,   160,   180,   200,   220,   260,   280,   290,   300,    320,    600,       640,
    701,   702,   703,   704,   705,   800,   3200,  3340,  3360,  3380,  3420,   3440,   3445,      3460,
    3480,  3540,  3560,  3580,  3600,  3620,  3640,  3645,  3646,  3680,  3700,   3840,   3860,      3880,
    3900,  3920,  3925,  3930,  3931,  3940,  3960,  3980,  4000,  4020,  4100,   4120,   6000,      6020,
    6060,  6170,  6171,  6172,  6173,  6174,  6175,  6220,  6263,  6400,  7000,   7020,   7040,      9000,
    9020,  9040,  9080,  9081,  9082,  9083,  9100,  9120,  9140,  9160,  9180,   9200,   9220,      9240,
    9243,  9246,  9260,  9280,  9300,  9310,  9320,  12000, 12020, 12040, 12120,  12140,  12160,     12170,
    12180, 12200, 12220, 12240, 12310, 12320, 12340, 12360, 12380, 12400, 90000,  90020,  90040,     90060,
    90080, 100000, 101120, ComboBoxImageCommand};
static_assert(std::size(ImageCommands) == 116);

}  // namespace

std::span<const int32_t> ToolbarCategoryCommands(int32_t category) {
  if (category < 0 || category >= ToolbarCategoryCount) return {};
  return Categories[static_cast<size_t>(category)];
}

std::span<const int32_t> ToolbarImageCommands() { return ImageCommands; }

bool IsToolbarComboBox(int32_t id) {
  return id == 206100 || id == 209050 || id == 212100 || id == 212200 || id == 212300;
}
