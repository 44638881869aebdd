/*
 * Maps upper-case command names to command ids through a name-sorted table searched by binary
 * search, and builds the hint and caption text of a command. Key text comes only from a hook set
 * elsewhere; until it is set, GetHint and AddHotKeyToCaption act as if no command had a key.
 * GetHint reads the hint table from an embedded resource once, on its first call.
 */
#include "shell/commands/command_names.h"

#include <algorithm>
#include <cstring>

#include "platform/resources.h"
#include "foundation/messages.h"
#include "foundation/resource_tables.h"

namespace {

// The message that joins a hint with its key text; GetHint passes the hint as the first argument
// and the key as the second.
constexpr int32_t MsgHintWithKey = msgText2500;

// Must stay sorted in strcmp byte order because FindCommandByName binary-searches it, which puts
// "LINESPACING15" between "LINESPACING1" and "LINESPACING2" and "SORT_AZ" after "SMALL". A
// misplaced entry makes lookups fail without any error.
constexpr TCommandName Names[] = {
    {"APPENDTOCLIPPYBANK", 3440},
    {"BOLD", 12120},
    {"BROWSEURL", 101120},
    {"BULLET", 9320},
    {"CALCULATE", 4120},
    {"CAPS", 3980},
    {"CASCADE", 90000},
    {"CENTEREDALIGN", 9081},
    {"CLEARCLIPPYBANK", 3460},
    {"CLOSEALLDOCS", 160},
    {"CLOSEDOC", 140},
    {"COMPRESSTEXT", 12340},
    {"COPY", 3340},
    {"COPYFONTFORMAT", 12020},
    {"COPYPARFORMAT", 9020},
    {"CUT", 3420},
    {"CUTTOCLIPPYBANK", 3445},
    {"DECREASELEFTINDENT", 9120},
    {"DECREASEOUTDENT", 9160},
    {"DEFORMATFONT", 12320},
    {"DEFORMATPAR", 9260},
    {"DELETE", 3200},
    {"DOCSTATISTICS", 600},
    {"EASYHAND", 701},
    {"EMAILALLDOCS", 320},
    {"EMAILDOC", 300},
    {"EXIT", 360},
    {"EXPANDTEXT", 12360},
    {"FIND", 3640},
    {"FINDNEXT", 3645},
    {"FONTCOLOR", 705},
    {"FONTFORMAT", 12000},
    {"FORMATBYTEMPLATE", 702},
    {"GROWFONTSIZE", 12240},
    {"HELPCONTENTS", 100000},
    {"HIDEALL", 7000},
    {"HIGHLIGHT", 704},
    {"HOTCALCIDENTLIST", 4100},
    {"INCREASELEFTINDENT", 9100},
    {"INCREASEOUTDENT", 9140},
    {"INSERTFILE", 3620},
    {"INSERTPICTURE", 3600},
    {"INSERTSYMBOL", 3580},
    {"INVERTCAPITALS", 4020},
    {"ITALIC", 12140},
    {"JOINPARS", 3920},
    {"JUSTIFIEDALIGN", 9083},
    {"KEYLAYOUT", 3960},
    {"LEFTALIGN", 9080},
    {"LINESPACING1", 9180},
    {"LINESPACING15", 9200},
    {"LINESPACING2", 9220},
    {"MAGNIFYINGGLASS", 703},
    {"MINIMIZEALL", 90060},
    {"NEWDOC", 100},
    {"OFFSETDOWN", 12400},
    {"OFFSETUP", 12380},
    {"OPENDOC", 120},
    {"PAGEMARGINBORDERS", 6020},
    {"PAGESETTINGS", 260},
    {"PARFORMAT", 9000},
    {"PASTE", 3360},
    {"PASTEASPLAINTEXT", 3380},
    {"PASTECLIPPYBANK", 3480},
    {"PASTEFONTFORMAT", 12040},
    {"PASTEPARFORMAT", 9040},
    {"PREVIEW", 290},
    {"PRINTDOC", 280},
    {"QUICKDATE", 3540},
    {"QUICKKEYLAYOUT", 3940},
    {"QUICKTIME", 3560},
    {"REDO", 3860},
    {"REDOALL", 3900},
    {"REPLACENEXT", 3646},
    {"RIGHTALIGN", 9082},
    {"RULER", 6060},
    {"SAVEALLDOCS", 220},
    {"SAVEDOC", 180},
    {"SAVEDOCAS", 200},
    {"SAVEPICTURE", 3700},
    {"SAVESELECTION", 3680},
    {"SCROLLPAGEDOWN", 4226},
    {"SCROLLPAGEUP", 4225},
    {"SETTINGS", 640},
    {"SHRINKFONTSIZE", 12220},
    {"SHRINKPAGECOUNT", 12310},
    {"SMALL", 4000},
    {"SORT_AZ", 3930},
    {"SORT_ZA", 3931},
    {"SPACEAFTER", 9243},
    {"SPACEBEFORE", 9240},
    {"SPACEBEFOREAFTER", 9246},
    {"SPECIALSYMBOLS", 6000},
    {"SPELLCHECK", 800},
    {"SPLITPARS", 3925},
    {"STRIKETHROUGH", 12170},
    {"SUBSCRIPT", 12200},
    {"SUPERSCRIPT", 12180},
    {"SWITCHTOOLBARCOMMANDSET", 6263},
    {"TABS", 9280},
    {"TILEHOR", 90020},
    {"TILEVER", 90040},
    {"UNDERLINE", 12160},
    {"UNDO", 3840},
    {"UNDOALL", 3880},
    {"UNDOMINIMIZEALL", 90080},
    {"VIEWCLIPPYBANK", 6400},
    {"ZOOM100", 6175},
    {"ZOOMONEPAGE", 6173},
    {"ZOOMPAGEWIDTH", 6170},
    {"ZOOMTEXTWIDTH", 6171},
    {"ZOOMTWOPAGES", 6174},
    {"ZOOMWHOLEPAGE", 6172},
};

}  // namespace

std::span<const TCommandName> CommandNames() { return Names; }

int32_t FindCommandByName(std::string_view name) {
  std::string upper(name);
  // Only ASCII a-z are folded, so "copy" finds COPY (3340) while non-ASCII letters never match.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  const auto less = [](const TCommandName& e, const std::string& key) {
    return std::strcmp(e.Name, key.c_str()) < 0;
  };
  // lower_bound gives the first entry not less than the key, and the equality test rejects a near
  // miss: "COP" lands on COPY and yields -1, as does an empty name.
  const auto* it = std::lower_bound(std::begin(Names), std::end(Names), upper, less);
  return it != std::end(Names) && upper == it->Name ? it->Id : -1;
}

std::function<std::string(int32_t)>& CommandKeyTextHook() {
  // One hook for the whole program, empty until assigned through the returned reference.
  static std::function<std::string(int32_t)> hook;
  return hook;
}

std::string CommandKeyText(int32_t commandId) {
  const auto& hook = CommandKeyTextHook();
  return hook ? hook(commandId) : std::string();
}

std::string GetHint(int32_t commandId, bool withHotKey) {
  // The table is read in place from the embedded resource, so there is nothing to load or free.
  static const TResourceData hints = LoadNamedResource("COMMANDHINTS", "COMMANDHINTS");
  // A negative id is never looked up, so it falls to the unknown-command message below just like
  // an id with no entry.
  std::string text = commandId >= 0 ? FindIdString(hints, uint32_t(commandId)) : std::string();
  if (text.empty()) return LoadMsg(msgUnknownCommand);
  if (withHotKey) {
    const std::string key = CommandKeyText(commandId);
    // With an empty key, or when withHotKey is false, the plain hint is returned.
    if (!key.empty()) return FormatMsg(MsgHintWithKey, {text, key});
  }
  return text;
}

std::string AddHotKeyToCaption(const std::string& caption, int32_t commandId) {
  const std::string key = CommandKeyText(commandId);
  // Caption "New" with key "Ctrl+N" gives "New\tCtrl+N".
  return key.empty() ? caption : caption + '\t' + key;
}
