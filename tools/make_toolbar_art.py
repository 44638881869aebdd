# Writes the toolbar drawings (resources/toolbar/*.svg): single-colour 16 x 16 SVGs that the program
# tints to the palette. Run: python3 tools/make_toolbar_art.py resources/toolbar
import os, sys
out = sys.argv[1]
S = 'fill="none" stroke="#000" stroke-width="1.2" stroke-linecap="round" stroke-linejoin="round"'
F = 'fill="#000"'

def one_width(tag):
    # A later stroke-width in a tag overrides the shared one.
    m = tag.group(0)
    if m.count('stroke-width=') > 1:
        m = m.replace('stroke-width="1.2" ', '', 1)
    return m

def svg(body):
    import re
    body = re.sub(r'<[^>]*>', one_width, body)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">\n' + body + '\n</svg>\n')

def doc(x=3, y=1.5, w=10, h=13):
    c = 3
    return (f'<path {S} d="M{x} {y}h{w-c}l{c} {c}v{h-c}h-{w}z M{x+w-c} {y}v{c}h{c}"/>')

def lines(x, y, w, n, gap=2.5, ws=None):
    r = ''
    for i in range(n):
        ww = ws[i] if ws else w
        r += f'<path {S} d="M{x} {y+i*gap}h{ww}"/>'
    return r

def text(x, y, s, size=9, weight='bold', anchor='middle', style='', family='DejaVu Sans, sans-serif'):
    s = s.replace('&', '&amp;').replace('<', '&lt;')
    return (f'<text x="{x}" y="{y}" font-family="{family}" font-size="{size}" '
            f'font-weight="{weight}" text-anchor="{anchor}" {style} {F}>{s}</text>')

def arrow_right(x, y, l=5):
    return f'<path {S} d="M{x} {y}h{l} M{x+l-2} {y-2}l2 2l-2 2"/>'

def arrow_left(x, y, l=5):
    return f'<path {S} d="M{x+l} {y}h-{l} M{x+2} {y-2}l-2 2l2 2"/>'

def arrow_up(x, y, l=5):
    return f'<path {S} d="M{x} {y}v-{l} M{x-2} {y-l+2}l2 -2l2 2"/>'

def arrow_down(x, y, l=5):
    return f'<path {S} d="M{x} {y}v{l} M{x-2} {y+l-2}l2 2l2 -2"/>'

def rect(x, y, w, h, fill=False):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" {F if fill else S}/>'

def disk():  # a floppy disk
    return (f'<path {S} d="M2.5 2.5h9l2 2v9h-11z"/>' + rect(5, 2.5, 5, 3.5) + rect(4.5, 9, 7, 4.5))

def envelope(x=1.5, y=4, w=13, h=9):
    return f'<path {S} d="M{x} {y}h{w}v{h}h-{w}z M{x} {y}l{w/2} {h*0.55}l{w/2} -{h*0.55}"/>'

def clipboard():
    return f'<path {S} d="M4 3h-1.5v11.5h11v-11.5h-1.5"/>' + rect(5, 1.5, 6, 3)

def piggy():  # our clippy bank: a jar with a slot
    return (f'<path {S} d="M3 6.5c0-2 2-3 5-3s5 1 5 3v5c0 2-2 3-5 3s-5-1-5-3z"/>'
            f'<path {S} d="M6.5 5.5h3"/>')

def magnifier(x=6.5, y=6.5, r=4):
    return f'<circle cx="{x}" cy="{y}" r="{r}" {S}/><path {S} stroke-width="2" d="M{x+r*0.7} {y+r*0.7}l3.5 3.5"/>'

def window(x, y, w, h):
    return rect(x, y, w, h) + f'<path {S} d="M{x} {y+2}h{w}"/>'

def para():
    return text(8, 13, '\u00b6', 13, 'bold')

def brush():
    return (f'<path {S} d="M9.5 1.5l4 4l-5 5l-4-4z"/>' + f'<path {F} d="M4.5 7.5l3.5 3.5c-1 2-3 3.5-6.5 3.5c0.5-3.5 1.5-5.5 3-7z"/>')

D = {}
D['closealldocs'] = doc(5, 1.5, 9, 10) + doc(2, 4.5, 9, 10).replace('stroke="#000"', 'stroke="#000"') + f'<path {S} stroke-width="1.5" d="M4.5 9l4 4m0-4l-4 4"/>'
D['savealldocs'] = f'<path {S} d="M5.5 1.5h8v8"/><path {S} d="M4 3h8v8"/>' + f'<path {S} d="M1.5 4.5h8l1 1v9h-9z"/>' + rect(3.5, 10, 5, 3)
D['emailalldocs'] = envelope(3, 2, 11, 7) + envelope(1.5, 7, 11, 7)
D['easyhand'] = (f'<path {S} d="M5 14.5l-2.5-5c-.5-1 .8-1.8 1.5-1l1.5 2v-7.5a1 1 0 0 1 2 0v5v-6.5a1 1 0 0 1 2 0v6.5v-5.5a1 1 0 0 1 2 0v6v-4a1 1 0 0 1 2 0v6c0 2-1 4-2 4.5z"/>')
D['formatbytemplate'] = brush()
D['magnifyingglass'] = magnifier(6.5, 6.5, 4.5)
D['highlight'] = (f'<path {S} d="M10 1.5l3 3l-6 6l-3-3z M4 7.5l-1.5 3l3 0l1.5-1"/>' + rect(1, 12.5, 14, 3, True))
D['fontcolor'] = text(8, 10.5, 'A', 11, 'bold') + rect(1, 12.5, 14, 3, True)
D['pasteasplaintext'] = clipboard() + text(8, 13, 'T', 8, 'bold')
D['appendtoclippybank'] = piggy() + f'<path {S} d="M8 7.5v5m-2.5-2.5h5"/>'
D['cuttoclippybank'] = piggy() + f'<circle cx="6" cy="12" r="1.2" {S}/><circle cx="10" cy="12" r="1.2" {S}/><path {S} d="M6.8 11l3-4m-0.6 4l-3-4"/>'
D['clearclippybank'] = piggy() + f'<path {S} d="M6 8l4 4m0-4l-4 4"/>'
D['pasteclippybank'] = piggy() + f'<path {S} d="M8 7v5.5m-2-2l2 2l2-2"/>'
D['quickdate'] = rect(1.5, 2.5, 13, 12) + f'<path {S} d="M1.5 5.5h13 M4.5 1v3 M11.5 1v3"/>' + text(8, 13.5, '31', 7, 'bold')
D['quicktime'] = f'<circle cx="8" cy="8" r="6.5" {S}/><path {S} d="M8 3.5v4.5l3 2"/>'
D['insertsymbol'] = text(8, 13.5, '\u03a9', 14, 'bold')
D['insertfile'] = doc(4, 1.5, 10, 13) + lines(6.5, 7, 5, 3) + arrow_right(0.5, 4, 4)
D['findnext'] = magnifier(6, 6, 4) + f'<path {S} d="M11 2.5l3 2l-3 2"/>'
D['saveselection'] = disk() + f'<path {S} stroke-dasharray="1.5 1" d="M5 10h6v3h-6z"/>'
D['savepicture'] = disk() + f'<path {F} d="M4.5 13.5l2.5-3l2 2l1.5-1.5l1.5 2.5z"/>'
D['undoall'] = f'<path {S} d="M5 4.5h5a4 4 0 0 1 0 8h-4 M7.5 2l-2.5 2.5l2.5 2.5"/><path {S} d="M1.5 2v5"/>'
D['redoall'] = f'<path {S} d="M11 4.5h-5a4 4 0 0 0 0 8h4 M8.5 2l2.5 2.5l-2.5 2.5"/><path {S} d="M14.5 2v5"/>'
D['joinpars'] = lines(1.5, 2.5, 13, 2, 2.5, [13, 8]) + arrow_up(8, 11.5, 3.5) + lines(1.5, 13.5, 13, 1)
D['splitpars'] = lines(1.5, 2.5, 13, 1) + arrow_down(8, 5, 3.5) + lines(1.5, 11, 13, 2, 2.5, [13, 8])
D['quickkeylayout'] = rect(1.5, 4.5, 13, 8) + f'<path {S} d="M4 7.5h1M7 7.5h1M10 7.5h1M4.5 10h7"/>' + f'<path {F} d="M11 0.5l3 2.5l-3 2.5z"/>'
D['keylayout'] = rect(1.5, 4.5, 13, 8) + f'<path {S} d="M4 7.5h1M7 7.5h1M10 7.5h1M4.5 10h7"/>'
D['caps'] = text(8, 12, 'AB', 9, 'bold')
D['small'] = text(8, 12, 'ab', 10, 'bold')
D['invertcapitals'] = text(8, 12, 'aB', 9.5, 'bold')
D['hotcalcidentlist'] = lines(6, 3.5, 8, 4, 3) + text(3, 14, 'x', 8, 'bold')
D['calculate'] = rect(2.5, 1.5, 11, 13) + rect(4.5, 3.5, 7, 3) + f'<path {S} stroke-width="1.6" d="M5 9.5h.5M8 9.5h.5M11 9.5h.5M5 12h.5M8 12h.5M11 12h.5"/>'
D['specialsymbols'] = para()
D['pagemarginborders'] = rect(2.5, 1.5, 11, 13) + f'<path {S} stroke-dasharray="1.5 1" d="M5 4h6v8h-6z"/>'
D['ruler'] = rect(0.5, 5, 15, 6) + f'<path {S} d="M3 5v2.5M5.5 5v1.5M8 5v2.5M10.5 5v1.5M13 5v2.5"/>'
D['zoompagewidth'] = rect(4.5, 1.5, 7, 13) + f'<path {S} d="M1 8h4M15 8h-4M2.5 6.5l-1.5 1.5l1.5 1.5M13.5 6.5l1.5 1.5l-1.5 1.5"/>'
D['zoomtextwidth'] = lines(4.5, 3.5, 7, 4, 3) + f'<path {S} d="M1 2v12M15 2v12"/>'
D['zoomwholepage'] = rect(3.5, 1.5, 9, 13) + lines(5.5, 4.5, 5, 4, 2.2)
D['zoomonepage'] = doc(3.5, 1.5, 9, 13) + text(8, 12.5, '1', 7, 'bold')
D['zoomtwopages'] = rect(1, 2.5, 6.5, 11) + rect(8.5, 2.5, 6.5, 11)
D['customisetoolbars'] = rect(1.5, 2.5, 13, 5) + f'<path {S} d="M4.5 2.5v5M7.5 2.5v5"/>' + f'<path {S} d="M9 14.5l4-4m-1.5-1.5l3 3"/>'
D['switchtoolbarcommandset'] = rect(1.5, 2, 13, 4.5) + rect(1.5, 9.5, 13, 4.5) + f'<path {S} d="M5 6.5v3M4 8.5l1 1l1-1M11 9.5v-3M10 7.5l1-1l1 1"/>'
D['viewclippybank'] = piggy() + f'<circle cx="8" cy="10.5" r="1.8" {S}/>'
D['hideall'] = rect(1.5, 2.5, 13, 11) + f'<path {S} stroke-dasharray="1.5 1.2" d="M1.5 5.5h13"/>'
D['formatpalette'] = (f'<path {S} d="M8 1.5c-4 0-6.5 3-6.5 6.5c0 3.5 2.5 6.5 6 6.5c1.5 0 1.5-1.5 1-2.5c-.5-1 0-2 1.5-2h2c1.5 0 2.5-1 2.5-2.5c0-3-3-6-6.5-6z"/>'
                      f'<circle cx="5" cy="6.5" r="1.2" {F}/><circle cx="8" cy="4.5" r="1.2" {F}/><circle cx="11" cy="6" r="1.2" {F}/><circle cx="4.5" cy="10" r="1.2" {F}/>')
D['parformat'] = text(5, 11, '\u00b6', 11, 'bold') + lines(9, 3.5, 5.5, 4, 3)
D['copyparformat'] = text(5, 11, '\u00b6', 11, 'bold') + f'<path {F} d="M9 9.5l5 3l-2 .5l1.2 2l-1 .5l-1.2-2l-1.5 1.5z"/>' + lines(9, 3.5, 5.5, 2, 3)
D['pasteparformat'] = text(5, 11, '\u00b6', 11, 'bold') + brush().replace('M9.5 1.5l4 4l-5 5l-4-4z', 'M12 5.5l3 3l-3.5 3.5l-3-3z').replace('M4.5 7.5l3.5 3.5c-1 2-3 3.5-6.5 3.5c0.5-3.5 1.5-5.5 3-7z', 'M8.5 9l2.5 2.5c-.8 1.5-2 2.5-4.5 3c.3-2.5 1-4 2-5.5z')
D['increaseoutdent'] = lines(6, 2.5, 8.5, 1) + lines(1.5, 6.5, 13, 3, 3) + arrow_left(1, 2.5, 3.5)
D['decreaseoutdent'] = lines(1.5, 2.5, 13, 1) + lines(1.5, 6.5, 13, 3, 3) + arrow_right(1, 2.5, 3.5).replace('M1 2.5h3.5', 'M1 2.5h0')
D['decreaseoutdent'] = lines(6, 2.5, 8.5, 1) + lines(1.5, 6.5, 13, 3, 3) + arrow_right(0.5, 2.5, 4)
D['linespacing1'] = lines(6, 3, 8.5, 5, 2.5) + text(2.5, 14.5, '1', 7, 'bold')
D['linespacing15'] = lines(6.5, 2, 8, 4, 3.5) + text(3, 14.5, '1\u00bd', 6.5, 'bold')
D['linespacing2'] = lines(6, 2, 8.5, 3, 5.5) + text(2.5, 14.5, '2', 7, 'bold')
D['spacebefore'] = arrow_up(3, 6, 4.5) + f'<path {S} d="M1 1.5h4"/>' + lines(7, 7, 7.5, 3, 3)
D['spaceafter'] = lines(7, 2, 7.5, 3, 3) + arrow_down(3, 9.5, 4.5) + f'<path {S} d="M1 14.5h4"/>'
D['spacebeforeafter'] = f'<path {S} d="M1 1.5h4M1 14.5h4M3 3.5v9M1.5 5l1.5-1.5l1.5 1.5M1.5 11l1.5 1.5l1.5-1.5"/>' + lines(7, 5, 7.5, 3, 3)
D['deformatpar'] = text(6, 12, '\u00b6', 12, 'bold') + f'<path {S} stroke-width="1.5" d="M10.5 9.5l4 4m0-4l-4 4"/>'
D['tabs'] = f'<path {S} d="M1.5 14.5h13 M4 14.5v-9h3 M11.5 4v7.5 M9.5 9.5l2 2l2-2"/>'
D['stylelist'] = text(5, 11, 'A', 10, 'bold') + lines(10, 3.5, 4.5, 4, 3)
D['updatestyle'] = text(5, 10, 'A', 10, 'bold') + f'<path {S} d="M13.5 7a4.5 4.5 0 1 1-1.5-3.4 M12.5 1.5v2.5h-2.5"/>'.replace('M13.5 7a4.5 4.5 0 1 1-1.5-3.4', 'M14.5 10a3.5 3.5 0 1 1-1.2-2.6').replace('M12.5 1.5v2.5h-2.5', 'M13.5 5.5v2.2h-2.2')
D['bullet'] = f'<circle cx="3" cy="3.5" r="1.4" {F}/><circle cx="3" cy="8" r="1.4" {F}/><circle cx="3" cy="12.5" r="1.4" {F}/>' + lines(6.5, 3.5, 8, 3, 4.5)
D['fontformat'] = text(6, 12.5, 'A', 12, 'bold', family='DejaVu Serif, serif') + text(12.5, 12.5, 'a', 8, 'normal')
D['copyfontformat'] = text(5, 11, 'A', 10, 'bold') + f'<path {F} d="M9 6.5l6 3.5l-2.5 .5l1.4 2.5l-1.2 .6l-1.4-2.5l-2 1.6z"/>'
D['pastefontformat'] = text(5, 11, 'A', 10, 'bold') + f'<path {S} d="M12 3.5l3 3l-3.5 3.5l-3-3z"/><path {F} d="M8.5 7l2.5 2.5c-.8 1.5-2 2.5-4.5 3c.3-2.5 1-4 2-5.5z"/>'
D['superscript'] = text(6, 13.5, 'x', 11, 'bold') + text(13, 7, '2', 7, 'bold')
D['subscript'] = text(6, 10.5, 'x', 11, 'bold') + text(13, 15, '2', 7, 'bold')
D['shrinkfontsize'] = text(6, 13, 'A', 11, 'bold') + f'<path {S} d="M11 5.5l2 2.5l2-2.5"/>'
D['growfontsize'] = text(6, 13, 'A', 11, 'bold') + f'<path {S} d="M11 8l2-2.5l2 2.5"/>'
D['shrinkpagecount'] = rect(1.5, 2.5, 6, 9) + rect(8.5, 2.5, 6, 9) + f'<path {S} d="M2 14h12M4.5 12.5l-1.5 1.5l1.5 1.5M11.5 12.5l1.5 1.5l-1.5 1.5"/>'.replace('M2 14h12M4.5 12.5l-1.5 1.5l1.5 1.5M11.5 12.5l1.5 1.5l-1.5 1.5', 'M1 14h5M15 14h-5M4 12.5l2 1.5l-2 1.5M12 12.5l-2 1.5l2 1.5')
D['deformatfont'] = text(6, 12, 'A', 12, 'bold') + f'<path {S} stroke-width="1.5" d="M10.5 9.5l4 4m0-4l-4 4"/>'
D['compresstext'] = text(8, 10, 'ab', 8, 'bold') + f'<path {S} d="M1 13.5h4M15 13.5h-4M3.5 12l1.5 1.5l-1.5 1.5M12.5 12l-1.5 1.5l1.5 1.5"/>'
D['expandtext'] = text(8, 10, 'a b', 8, 'bold') + f'<path {S} d="M6 13.5h-5M10 13.5h5M2.5 12l-1.5 1.5l1.5 1.5M13.5 12l1.5 1.5l-1.5 1.5"/>'
D['offsetup'] = text(5.5, 13.5, 'a', 10, 'bold') + text(11.5, 9, 'b', 10, 'bold') + f'<path {S} d="M14.5 5.5v-4M13 3l1.5-1.5"/>'.replace('M13 3l1.5-1.5', 'M13 3l1.5-1.5l1.5 1.5')
D['offsetdown'] = text(5.5, 9, 'a', 10, 'bold') + text(11.5, 13.5, 'b', 10, 'bold') + f'<path {S} d="M1.5 10.5v4M0 13l1.5 1.5l1.5-1.5"/>'
D['cascade'] = window(1.5, 1.5, 8, 6) + window(4, 4.5, 8, 6) + window(6.5, 7.5, 8, 7)
D['tilehor'] = window(1.5, 1.5, 13, 5.5) + window(1.5, 9, 13, 5.5)
D['tilever'] = window(1.5, 1.5, 5.5, 13) + window(9, 1.5, 5.5, 13)
D['minimizeall'] = f'<path {S} stroke-width="1.6" d="M2 13.5h4M10 13.5h4"/>' + arrow_down(8, 2, 7)
D['undominimizeall'] = window(2.5, 1.5, 11, 7) + f'<path {S} stroke-width="1.6" d="M2 14h4M10 14h4"/>' + arrow_up(8, 14.5, 4)
D['browseurl'] = (f'<circle cx="8" cy="8" r="6.5" {S}/><ellipse cx="8" cy="8" rx="2.8" ry="6.5" {S}/><path {S} d="M1.5 8h13M2.5 4.5h11M2.5 11.5h11"/>')
D['combobox'] = rect(1.5, 4.5, 13, 7) + f'<path {S} d="M10.5 4.5v7"/><path {F} d="M11.5 7l1.5 2l1.5-2z"/>' + lines(3.5, 8, 5, 1)
# Stand-ins for the commands the icon theme usually draws, used when it has none.
D['newdoc'] = doc()
D['opendoc'] = f'<path {S} d="M1.5 3.5h4l1.5 1.5h6.5v2 M1.5 3.5v10l2.5-6h11l-2.5 6h-11"/>'
D['closedoc'] = doc() + f'<path {S} stroke-width="1.5" d="M6 7l4 4m0-4l-4 4"/>'
D['savedoc'] = disk()
D['savedocas'] = disk() + f'<path {S} d="M11 14.5l3.5-3.5"/>'
D['pagesettings'] = doc() + f'<circle cx="8" cy="9" r="2.2" {S}/>'
D['printdoc'] = rect(1.5, 6.5, 13, 5.5) + f'<path {S} d="M4 6.5v-5h8v5 M4 10h8v4.5h-8z"/>'
D['preview'] = doc(2, 1.5, 9, 12) + magnifier(10, 10, 3).replace('l3.5 3.5', 'l2.5 2.5')
D['emaildoc'] = envelope()
D['docstatistics'] = doc() + f'<path {S} stroke-width="1.6" d="M5.5 12.5v-2M8 12.5v-5M10.5 12.5v-3.5"/>'
D['settings'] = f'<circle cx="8" cy="8" r="2.2" {S}/><path {S} stroke-width="1.8" d="M8 1.5v2.5M8 12v2.5M1.5 8h2.5M12 8h2.5M3.4 3.4l1.8 1.8M10.8 10.8l1.8 1.8M3.4 12.6l1.8-1.8M10.8 5.2l1.8-1.8"/>'
D['spellcheck'] = text(6, 9, 'abc', 6.5, 'bold') + f'<path {S} stroke-width="1.5" d="M6 12l2.5 2.5l5-6"/>'
D['delete'] = f'<path {S} stroke-width="1.8" d="M3.5 3.5l9 9m0-9l-9 9"/>'
D['copy'] = rect(1.5, 1.5, 8, 10) + rect(6.5, 4.5, 8, 10)
D['paste'] = clipboard() + lines(5, 8, 6, 3, 2)
D['cut'] = f'<circle cx="4.5" cy="12" r="2.3" {S}/><circle cx="11.5" cy="12" r="2.3" {S}/><path {S} d="M6 10.2l6-8.7M10 10.2l-6-8.7"/>'
D['insertpicture'] = rect(1.5, 2.5, 13, 11) + f'<path {F} d="M3 12l3.5-4.5l2.5 3l2-2l2 3.5z"/><circle cx="11" cy="5.5" r="1.3" {F}/>'
D['find'] = magnifier()
D['replacenext'] = magnifier(5.5, 5.5, 3.8) + f'<path {S} d="M9.5 13.5h5M12.5 11.5l2 2l-2 2"/>'.replace('M9.5 13.5h5M12.5 11.5l2 2l-2 2', 'M10 10h4.5v4.5M12.5 12.5l2 2')
D['undo'] = f'<path {S} d="M4 5.5h6a4 4 0 0 1 0 8h-5 M6.5 3l-2.5 2.5l2.5 2.5"/>'
D['redo'] = f'<path {S} d="M12 5.5h-6a4 4 0 0 0 0 8h5 M9.5 3l2.5 2.5l-2.5 2.5"/>'
D['sortaz'] = text(5, 7, 'A', 6.5, 'bold') + text(5, 15, 'Z', 6.5, 'bold') + arrow_down(12, 2, 11)
D['sortza'] = text(5, 7, 'Z', 6.5, 'bold') + text(5, 15, 'A', 6.5, 'bold') + arrow_down(12, 2, 11)
D['zoom100'] = magnifier() + text(6.5, 9, '1', 6, 'bold')
D['fullscreen'] = f'<path {S} d="M1.5 5.5v-4h4M10.5 1.5h4v4M14.5 10.5v4h-4M5.5 14.5h-4v-4"/>'
D['leftalign'] = lines(1.5, 2.5, 13, 5, 2.7, [13, 8, 13, 8, 13])
D['centeredalign'] = ''.join(f'<path {S} d="M{8-w/2} {2.5+i*2.7}h{w}"/>' for i, w in enumerate([13, 8, 13, 8, 13]))
D['rightalign'] = ''.join(f'<path {S} d="M{14.5-w} {2.5+i*2.7}h{w}"/>' for i, w in enumerate([13, 8, 13, 8, 13]))
D['justifiedalign'] = lines(1.5, 2.5, 13, 5, 2.7)
D['increaseleftindent'] = lines(1.5, 2.5, 13, 1) + lines(7, 5.5, 7.5, 3, 3) + arrow_right(1, 8.5, 4) + lines(1.5, 14.5, 13, 1)
D['decreaseleftindent'] = lines(1.5, 2.5, 13, 1) + lines(7, 5.5, 7.5, 3, 3) + arrow_left(1, 8.5, 4) + lines(1.5, 14.5, 13, 1)
D['helpcontents'] = f'<circle cx="8" cy="8" r="6.5" {S}/>' + text(8, 12, '?', 10, 'bold')
D['bold'] = text(8, 13, 'B', 12, 'bold')
D['italic'] = text(8, 13, 'I', 12, 'bold', style='font-style="italic"', family='DejaVu Serif, serif')
D['underline'] = text(8, 11, 'U', 11, 'bold') + f'<path {S} d="M3 14.5h10"/>'
D['strikethrough'] = text(8, 12.5, 'S', 12, 'bold') + f'<path {S} stroke-width="1.4" d="M2 8h12"/>'

os.makedirs(out, exist_ok=True)
for name, body in D.items():
    with open(os.path.join(out, name + '.svg'), 'w') as f:
        f.write(svg(body))
print(len(D))
