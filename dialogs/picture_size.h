// The picture-size dialog: a picture's width and height in the user's unit and its two scales in
// whole percent, each following the other while the user types.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/dialog_controls.h"
#include "foundation/message_numbers.h"

class TMeasurementsManager;

inline constexpr int32_t HelpPictureSize = 19000;
inline constexpr int32_t MsgOriginalSize = msgOriginalSizeWidthHeight;  // "Original size: width = %s, height = %s"
inline constexpr int32_t MsgPercentTail = msgText3480;   // "%"
inline constexpr int32_t MinPictureScale = 5;
inline constexpr int32_t MaxPictureScale = 1000;

// The picture's own size (twips) and its scales (percent).
struct TPictureSize {
  int32_t Width = 0, Height = 0;
  int32_t ScaleX = 100, ScaleY = 100;
  bool operator==(const TPictureSize&) const = default;
};

class TPictureSizeModel {
 public:
  enum TEdit { eWidth, eHeight, eScaleX, eScaleY, EditCount };

  TPictureSizeModel(const TPictureSize& size, const TMeasurementsManager& units);
  TPictureSizeModel(const TPictureSizeModel&) = delete;
  TPictureSizeModel& operator=(const TPictureSizeModel&) = delete;

  TUpDownValue& Edit(int edit) { return Edits_[size_t(edit)]; }
  const TUpDownValue& Edit(int edit) const { return Edits_[size_t(edit)]; }
  const std::string& OriginalSizeText() const { return Original_; }
  // A side of no length has no scale to follow from it: its size edit is off.
  bool SizeEditEnabled(int edit) const { return (edit == eWidth ? Size_.Width : Size_.Height) > 0; }
  double Scale(int axis) const { return axis == 0 ? ScaleX_ : ScaleY_; }

  // A text the user made; the other edits follow, but for any holding a text not yet valid.
  void Type(int edit, const std::string& text);
  // OK: the error of the first edit in use whose text is not valid, on that edit.
  TDlgError Validate() const;
  // The unscaled size with the scales rounded to whole percent.
  TPictureSize Result() const;

 private:
  void ReadEdit(int edit);
  void ShowValues();
  TDlgFormManager Manager_;
  int Changed_ = -1;
  TPictureSize Size_;
  const TMeasurementsManager& Units_;
  std::vector<TUpDownValue> Edits_;
  std::string Original_;
  double ScaleX_, ScaleY_;
};

struct TPictureSizeDialogServices {
  std::function<bool(TPictureSizeModel&)> Show;
};
TPictureSizeDialogServices& PictureSizeDialogServices();

// True after OK with Size holding the unscaled size and the new scales.
bool ShowPictureSizeDialog(TPictureSize& size);
