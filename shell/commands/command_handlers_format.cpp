// The paragraph, font and picture groups, the format brush's editing, and inserting the date
// and time.
#include "shell/commands/command_handlers.h"

#include <algorithm>
#include <string>

#include "foundation/dialog_services.h"
#include "foundation/events.h"
#include "foundation/font_manager.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/paragraph.h"
#include "document/styles.h"
#include "document/tabs.h"

namespace command_handlers {
namespace {

// The event of a paragraph alignment (0 left, 1 centred, 2 right, 3 justified).
constexpr int32_t AlignmentEvent(int32_t alignment) { return evLeft + alignment; }

constexpr int32_t MsgNeedsPicture = msgOperationCanOnlyBeAppliedTo2700, MsgFormatPictureName = msgFormatPicture;

// True when the format brush tool is active and the command is one the brush records. The command
// then edits the brush's stored format instead of the document, and it can run with no target
// document.
bool BrushEdits(TCommandManager& cm, int32_t id) { return cm.MouseTool == mtFormatByTemplate && IsBrushCommand(id); }

// The brush's two-state slots go unset, on, off, unset.
int32_t CycleBrushSlot(int32_t v) { return v == ValueNotSet ? 1 : v != 0 ? 0 : ValueNotSet; }

// A second press of a value the brush already holds clears it.
void SetBrushSlot(int32_t& slot, int32_t value) { slot = slot == value ? ValueNotSet : value; }

// A delta whose slots are all cleared by ClearParFormatAttrs, so only the slots a command then
// sets are applied. EmptyChar does the same for character attributes.
TParFormatAttrs EmptyPar() {
  TParFormatAttrs f;
  ClearParFormatAttrs(f);
  return f;
}
TCharFormatAttrs EmptyChar() {
  TCharFormatAttrs f;
  ClearCharFormatAttrs(f);
  return f;
}

// Works on the whole paragraphs the selection touches, not on the raw selection. The step is
// passed unchanged to the operation: 720 or -720 per press for indents, and 0 when bullets are
// switched.
void StepIndents(TDocument& doc, TStepIndentsMode mode, int32_t step) {
  TTextRange r;
  doc.GetSelectedParagraphs(r);
  doc.ExecuteOperation(okStepIndents, TStepIndentsParams{r, mode, step});
}

// Unlike StepIndents, this steps the attribute over the raw selection as it stands.
void StepChar(TDocument& doc, TCharAttr slot, int32_t step) {
  doc.ExecuteOperation(okStepCharAttribute, TStepCharAttributeParams{doc.Selection, slot, step});
}

// The formats of the selection as they are now: a format operation on a selection leaves the
// document's current formats as they were before it.
void RefreshCurrentFormats(TDocument* doc) {
  // Callers pass the target document unchecked, so a null document is ignored here.
  if (!doc) return;
  if (doc->HasSelection()) {
    doc->GetCommonParFormat(doc->Selection, doc->CurrentParFormat, false);
    doc->GetCommonCharFormat(doc->Selection, doc->CurrentCharFormat, false);
  } else {
    // The caret is copied and clamped so that it names an existing paragraph. Without a selection
    // only the paragraph format is refreshed; the character format stays as the caret left it.
    TTextPosition caret = doc->Caret;
    doc->ClampPosition(caret);
    doc->CurrentParFormat = doc->GetParagraph(caret.Par)->Format;
  }
}

// The brush's character slots appear on the toolbars, so those are refreshed too. The
// paragraph-brush branches in RunParagraph only invalidate the UI.
void BrushChanged(TCommandManager& cm) {
  cm.Host().InvalidateUI();
  cm.Host().RefreshToolbars();
}

}  // namespace

// Slots equal to the current format are dropped first, so a command that changes nothing runs no
// operation. Example: pressing centre on a centred paragraph leaves an empty delta and returns.
// dsKeepCaretFormat is included in the document's state while the guard lives.
void ApplyParDelta(TCommandManager&, TDocument& doc, TParFormatAttrs delta) {
  TDocument::RemoveUnchangedParAttrs(delta, doc.CurrentParFormat);
  if (IsParFormatAttrsEmpty(delta)) return;
  TTextRange r;
  doc.GetSelectedParagraphs(r);
  TStateGuard guard(doc);
  guard.Include(dsKeepCaretFormat);
  doc.ExecuteOperation(okFormatParagraphs, TFormatParagraphsParams{r, delta});
}

void ApplyCharDelta(TCommandManager&, TDocument& doc, TCharFormatAttrs delta, TFormatTextFlags flags) {
  // The language slot is always cleared, so no delta applied here changes the language. The
  // Language command calls ExecuteOperation itself for that reason.
  delta[caLanguage] = ValueNotSet;
  TDocument::RemoveUnchangedCharAttrs(delta, doc.CurrentCharFormat);
  // With ClearSelection the operation runs even when no slot differs, as ApplyFontColor needs when
  // there is no selection.
  if (IsCharFormatAttrsEmpty(delta) && !HasFlag(flags, TFormatTextFlags::ClearSelection)) return;
  doc.ExecuteOperation(okFormatText, TFormatTextParams{doc.Selection, delta, flags});
}

void InsertDateTime(TCommandManager& cm, TDocument& doc, int32_t format) {
  // format indexes DateTimeFormats; values out of range do nothing. Without a DateLocale callback,
  // a default-built locale is used.
  if (format < 0 || format >= DateTimeFormatCount) return;
  const std::string text = FormatDateTime(DateTimeFormats[size_t(format)], cm.Clock().Now(),
                                          cm.DateLocale ? cm.DateLocale() : TDateLocale{});
  // An empty result types nothing and fires no event.
  if (text.empty()) return;
  // The text is typed with dsLangSystemDefault in the document's state for the guard's life. Smart
  // spacing applies only when WiseCutPaste holds.
  TStateGuard guard(doc);
  guard.Include(dsLangSystemDefault);
  doc.ExecuteOperation(okTypeText, TTypeTextParams{text, WiseCutPaste(cm) ? TEditFlags::SmartSpacing : TEditFlags::None});
  cm.Host().FireEvent(evDateTime);
}

// Alignment, the dialog, line spacing and bullets act on the brush or the document. Every later
// command needs a document. The brush's paragraph slots live in ParFormatClipboard, the same
// holder Copy and PasteParFormat use.
void RunParagraph(TCommandManager& cm, int32_t id) {
  TDocument* d = cm.GetTargetDocument();
  const bool brush = BrushEdits(cm, id);
  TParFormatHolder& holder = cm.ParFormatClipboard;
  TParFormatAttrs& bp = holder.ParFormat;
  if (!d && !brush) return;
  // This runs before anything reads CurrentParFormat, since format operations leave it unchanged.
  RefreshCurrentFormats(d);

  // The index in AlignmentCommands is the alignment value itself. Example: index 2 writes 2 into
  // paAlignment and fires evLeft + 2.
  if (const std::optional<int32_t> alignment = cmd::AlignmentCommands.IndexOf(id)) {
    const int32_t value = *alignment;
    if (brush) {
      // Pressing the alignment the brush already holds clears the slot.
      SetBrushSlot(bp[paAlignment], value);
      cm.Host().InvalidateUI();
    } else {
      TParFormatAttrs delta = EmptyPar();
      delta[paAlignment] = value;
      ApplyParDelta(cm, *d, delta);
    }
    // The alignment event fires in both the brush and the document branch.
    cm.Host().FireEvent(AlignmentEvent(value));
    return;
  }
  switch (id) {
    case cmd::ParFormat: {
      // The dialog starts from the brush's format or from the current one. Its flag and the last
      // argument to RunDialog differ between the two.
      dlg::TParFormat dialog{brush ? bp : d->CurrentParFormat, brush};
      if (!RunDialog(cm, id, dialog, d, brush ? 10100 : 10000)) return;
      if (brush) {
        // MergeParFormat folds the dialog's result into what the brush already holds.
        MergeParFormat(bp, dialog.Format);
        cm.Host().InvalidateUI();
      } else {
        ApplyParDelta(cm, *d, dialog.Format);
      }
      return;
    }
    case cmd::LineSpacing1:
    case cmd::LineSpacing15:
    case cmd::LineSpacing2: {
      // The three commands give 240, 360 and 480, always with paLineSpacingMultiple set to 1.
      const int32_t spacing = id == cmd::LineSpacing1 ? 240 : id == cmd::LineSpacing15 ? 360 : 480;
      if (brush) {
        // The brush slot is cleared only when both the spacing and the multiple match. Pressing
        // the same spacing twice therefore takes the brush back to unset.
        const bool held = bp[paLineSpacing] == spacing && bp[paLineSpacingMultiple] == 1;
        bp[paLineSpacing] = held ? ValueNotSet : spacing;
        bp[paLineSpacingMultiple] = held ? ValueNotSet : 1;
        cm.Host().InvalidateUI();
      } else {
        TParFormatAttrs delta = EmptyPar();
        delta[paLineSpacing] = spacing;
        delta[paLineSpacingMultiple] = 1;
        ApplyParDelta(cm, *d, delta);
      }
      return;
    }
    case cmd::Bullet:
      if (brush) {
        bp[paBullet] = CycleBrushSlot(bp[paBullet]);
        cm.Host().InvalidateUI();
      } else {
        const int32_t bullet = d->CurrentParFormat[paBullet];
        // A bullet of 0 or unset counts as none. A mixed selection, which reads as unset,
        // therefore turns bullets on.
        const bool hasBullet = bullet != 0 && bullet != ValueNotSet;
        StepIndents(*d, hasBullet ? TStepIndentsMode::BulletsOff : TStepIndentsMode::BulletsOn, 0);
      }
      cm.Host().FireEvent(evBullet);
      return;
    default: break;
  }
  // Every command from here needs a document; the brush alone does not carry them.
  if (!d) return;
  TDocument& doc = *d;
  switch (id) {
    case cmd::CopyParFormat: {
      holder.ParFormat = doc.CurrentParFormat;
      // The style is dropped, so pasting never changes a paragraph's style.
      holder.ParFormat[paStyle] = ValueNotSet;
      const int32_t table = doc.CurrentParFormat[paTabTable];
      // Tabs are copied by value, and only when the tab-table index is valid for this document's
      // tab manager.
      holder.HasTabs = table >= 0 && table != ValueNotSet && table < doc.GetTabManager().GetCount();
      holder.Tabs = holder.HasTabs ? doc.GetTabManager().GetTable(table) : TTabTable();
      holder.HasContent = true;
      cm.Host().InvalidateUI();
      break;
    }
    case cmd::PasteParFormat: {
      // Nothing is pasted until a Copy or the brush has filled the holder.
      if (!holder.HasContent) return;
      TParFormatAttrs delta = holder.ParFormat;
      // The copied tabs are interned into this document's tab manager, so the pasted index is one
      // that manager returned.
      if (holder.HasTabs) delta[paTabTable] = doc.GetTabManager().InternTable(holder.Tabs);
      delta[paStyle] = ValueNotSet;
      ApplyParDelta(cm, doc, delta);
      break;
    }
    case cmd::FocusStyleBox: RunDialog(cm, id, dlg::TFocusCommandControl{}, &doc); break;
    // Each press moves by 720. The Increase and Decrease pairs differ only in sign.
    case cmd::IncreaseLeftIndent: StepIndents(doc, TStepIndentsMode::LeftIndent, 720); break;
    case cmd::DecreaseLeftIndent: StepIndents(doc, TStepIndentsMode::LeftIndent, -720); break;
    case cmd::IncreaseOutdent: StepIndents(doc, TStepIndentsMode::Outdent, 720); break;
    case cmd::DecreaseOutdent: StepIndents(doc, TStepIndentsMode::Outdent, -720); break;
    case cmd::SpaceBefore:
    case cmd::SpaceAfter:
    case cmd::SpaceBeforeAfter: {
      const TParFormatAttrs& cur = doc.CurrentParFormat;
      TParFormatAttrs delta = EmptyPar();
      if (id == cmd::SpaceBeforeAfter) {
        // The pair toggles together: both at 240 sets both to 0, and any other state sets both to
        // 240. Example: before 240 and after 0 gives 240 and 240.
        const int32_t v = cur[paSpaceBefore] == 240 && cur[paSpaceAfter] == 240 ? 0 : 240;
        delta[paSpaceBefore] = delta[paSpaceAfter] = v;
      } else {
        const int slot = id == cmd::SpaceBefore ? paSpaceBefore : paSpaceAfter;
        // A single space toggles between 240 and 0. Any value other than 240 becomes 240.
        delta[slot] = cur[slot] == 240 ? 0 : 240;
      }
      ApplyParDelta(cm, doc, delta);
      break;
    }
    // The same operation as DeformatFont, with the flag false instead of true.
    case cmd::DeformatPar: doc.ExecuteOperation(okResetFormat, TResetFormatParams{doc.Selection, false}); break;
    // The tab dialog goes through the argument path with an unset position.
    case cmd::Tabs: cm.ExecuteWithArg(cmd::TabsAt, int32_t(ValueNotSet)); break;
    case cmd::StyleList: {
      dlg::TEditStyleList styles{doc.CurrentParFormat[paStyle], {}};
      // Nothing is applied when the dialog is cancelled or returns no change.
      if (!RunDialog(cm, id, styles, &doc) || !styles.Change) return;
      doc.ExecuteOperation(okFormatStyleList, TFormatStyleListParams{doc.Selection, styles.Change});
      break;
    }
    case cmd::UpdateStyle: doc.ExecuteOperation(okUpdateStyle, TNoParams{}); break;
    default: break;
  }
}

// Commands the brush records come first and edit cm.Brush.CharFormat while the brush tool is on.
// The rest need a document.
void RunFont(TCommandManager& cm, int32_t id) {
  TDocument* d = cm.GetTargetDocument();
  const bool brush = BrushEdits(cm, id);
  TCharFormatAttrs& bc = cm.Brush.CharFormat;
  if (!d && !brush) return;
  RefreshCurrentFormats(d);

  // Without the brush, unset (a mixed selection) or 0 turns the attribute on, and anything else
  // turns it off. An event of 0 fires nothing, as for Strikethrough.
  auto toggle = [&](int slot, int32_t event) {
    if (brush) {
      bc[slot] = CycleBrushSlot(bc[slot]);
      BrushChanged(cm);
    } else {
      const int32_t cur = d->CurrentCharFormat[slot];
      TCharFormatAttrs delta = EmptyChar();
      delta[slot] = cur == ValueNotSet || cur == 0 ? 1 : 0;
      ApplyCharDelta(cm, *d, delta);
    }
    if (event) cm.Host().FireEvent(event);
  };
  // target is 1 for superscript or 2 for subscript. Pressing the script already held resets it: to
  // 0 in the document, to unset on the brush. Example: holding 1 and pressing Superscript gives 0.
  auto script = [&](int32_t target) {
    if (brush) {
      const int32_t v = bc[caScript] == target ? 0 : target;
      bc[caScript] = v == 0 ? ValueNotSet : v;
      BrushChanged(cm);
    } else {
      TCharFormatAttrs delta = EmptyChar();
      delta[caScript] = d->CurrentCharFormat[caScript] == target ? 0 : target;
      ApplyCharDelta(cm, *d, delta);
    }
  };

  switch (id) {
    case cmd::FontFormat: {
      dlg::TFontFormat dialog{brush ? bc : d->CurrentCharFormat, brush};
      // The dialog neither shows nor returns a language. The brush's language is cleared again
      // after merging.
      dialog.Format[caLanguage] = ValueNotSet;
      if (!RunDialog(cm, id, dialog, d, brush ? 9100 : 9000)) return;
      if (brush) {
        MergeCharFormat(bc, dialog.Format);
        bc[caLanguage] = ValueNotSet;
        BrushChanged(cm);
      } else {
        ApplyCharDelta(cm, *d, dialog.Format);
      }
      return;
    }
    case cmd::Bold: toggle(caBold, evBold); return;
    case cmd::Italic: toggle(caItalic, evItalic); return;
    case cmd::Underline: toggle(caUnderline, evUnderline); return;
    case cmd::Strikethrough: toggle(caStrike, 0); return;
    case cmd::Superscript: script(1); return;
    case cmd::Subscript: script(2); return;
    case cmd::ApplyFontColor: {
      const int32_t color = cm.Options().Internal.Font_Color;
      if (brush) {
        SetBrushSlot(bc[caColor], color);
        BrushChanged(cm);
        return;
      }
      TCharFormatAttrs delta = EmptyChar();
      // With a selection that already has this colour, the colour is set to 0. Otherwise the
      // colour is applied. Without a selection, ClearSelection makes the operation run even when
      // nothing changed.
      delta[caColor] = d->HasSelection() && d->CurrentCharFormat[caColor] == color ? 0 : color;
      ApplyCharDelta(cm, *d, delta, d->HasSelection() ? TFormatTextFlags::None : TFormatTextFlags::ClearSelection);
      return;
    }
    default: break;
  }
  if (!d) return;
  TDocument& doc = *d;
  switch (id) {
    case cmd::CopyFontFormat:
      // This fills the same Brush the brush tool uses, which is why Present is set.
      bc = doc.CurrentCharFormat;
      cm.Brush.Present = true;
      cm.Host().InvalidateUI();
      break;
    case cmd::PasteFontFormat: {
      if (!cm.Brush.Present) return;
      TCharFormatAttrs delta = bc;
      // Highlight is never pasted from the brush.
      delta[caHighlight] = ValueNotSet;
      ApplyCharDelta(cm, doc, delta);
      break;
    }
    case cmd::FocusFontName:
    case cmd::FocusFontSize:
    case cmd::FocusHighlight:
    case cmd::FocusFontColor: RunDialog(cm, id, dlg::TFocusCommandControl{}, &doc); break;
    case cmd::SymbolFont: cm.ExecuteWithArg(cmd::FontName, std::string("Symbol")); break;
    // The step value goes to the operation as is: ±2 here, ±2000 for the proportional commands
    // below.
    case cmd::ShrinkFontSize: StepChar(doc, caSize, -2); break;
    case cmd::GrowFontSize: StepChar(doc, caSize, 2); break;
    case cmd::ShrinkFontProportional: StepChar(doc, caSize, -2000); break;
    case cmd::GrowFontProportional: StepChar(doc, caSize, 2000); break;
    case cmd::ScaleFont: {
      dlg::TScaleFont scale{cm.Options().Internal.LastFntScaleFactor};
      if (!RunDialog(cm, id, scale, &doc)) return;
      cm.Options().Internal.LastFntScaleFactor = scale.Percent;
      // ScaleFont passes its percent plus 2000 to the same step operation. The percent is kept in
      // the options so the dialog starts from it next time.
      StepChar(doc, caSize, scale.Percent + 2000);
      break;
    }
    case cmd::ShrinkPageCount: doc.ExecuteOperation(okShrinkPageCount, TNoParams{}); break;
    case cmd::DeformatFont: doc.ExecuteOperation(okResetFormat, TResetFormatParams{doc.Selection, true}); break;
    // Spacing steps by ±20 and offset by ±1.
    case cmd::CompressText: StepChar(doc, caSpacing, -20); break;
    case cmd::ExpandText: StepChar(doc, caSpacing, 20); break;
    case cmd::OffsetUp: StepChar(doc, caOffset, 1); break;
    case cmd::OffsetDown: StepChar(doc, caOffset, -1); break;
    case cmd::Language: {
      dlg::TLanguage language{doc.CurrentCharFormat[caLanguage]};
      // A cancelled dialog or an unset language leaves the text as it is.
      if (!RunDialog(cm, id, language, &doc, 16000) || language.Language == ValueNotSet) return;
      // The one font command that sets the language.
      TCharFormatAttrs delta = EmptyChar();
      // Only the low 16 bits of the chosen language are stored.
      delta[caLanguage] = language.Language & 0xFFFF;
      doc.ExecuteOperation(okFormatText, TFormatTextParams{doc.Selection, delta});
      break;
    }
    case cmd::DefaultLanguage: RunDialog(cm, id, dlg::TDefLang{}, &doc); break;
    case cmd::ApplyHighlight: {
      const int32_t color = cm.Options().Internal.Highlight_Color;
      TCharFormatAttrs delta = EmptyChar();
      // The same toggle as the font colour, except that ClearSelection is always passed.
      delta[caHighlight] = doc.HasSelection() && doc.CurrentCharFormat[caHighlight] == color ? 0 : color;
      ApplyCharDelta(cm, doc, delta, TFormatTextFlags::ClearSelection);
      break;
    }
    default: break;
  }
}

// Only an object selected at the selection's start can be formatted. Otherwise an information box
// is shown.
void RunPicture(TCommandManager& cm, int32_t id) {
  TDocument* d = cm.GetTargetDocument();
  if (!d) return;
  if (id == cmd::PictureFormat) {
    TDocObject* object = d->IsObjectSelected() ? d->GetObjectAt(d->Selection.Start.Par, d->Selection.Start.Pos) : nullptr;
    if (!object) {
      ShowMsgBox(MsgNeedsPicture, {LoadMsg(MsgFormatPictureName)}, TMsgKind::Information);
      return;
    }
    // The dialog starts from the object's width, height and two scales. Its geometry is applied at
    // the same position.
    dlg::TObjectFormat picture{{object->Width, object->Height, object->ScaleX, object->ScaleY}};
    if (!RunDialog(cm, id, picture, d)) return;
    d->ExecuteOperation(okFormatPicture,
                        TFormatPictureParams{{d->Selection.Start.Par, d->Selection.Start.Pos}, picture.Geometry});
  } else if (id == cmd::ApplyTemplate) {
    RunDialog(cm, id, dlg::TApplyTemplate{}, d);
  }
}

}  // namespace command_handlers
