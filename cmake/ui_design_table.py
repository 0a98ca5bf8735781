#!/usr/bin/env python3
"""Turns the window's Qt form (src/ui/emulationp.ui) into a C++ table of its
design values, for the Win32 window: one source of geometry, texts, items,
fonts, colours, visibility and tab order for both windows.

  ui_design_table.py FORM.ui OUTPUT.h
"""
import sys
import xml.etree.ElementTree as ET

KINDS = {"QLabel": "Label", "QLineEdit": "Edit", "QPushButton": "Button", "langset::PrefixComboBox": "ComboBox"}


def c_string(text):
    out = '"'
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '"\\':
            out += "\\" + ch
        elif 0x20 <= byte < 0x7F:
            out += ch
        else:
            out += f'\\x{byte:02X}""'  # a new literal, so that no hex digit follows the escape
    return out + '"'


def prop(widget, name):
    for p in widget.findall("property"):
        if p.get("name") == name:
            return p
    return None


def font_of(widget, default_family, default_bold):
    p = prop(widget, "font")
    family, bold = default_family, default_bold
    if p is not None:
        f = p.find("font")
        if f.find("family") is not None:
            family = f.find("family").text
        bold = f.find("bold") is not None and f.find("bold").text == "true"
    return family, bold


def pixel_size(widget, default):
    p = prop(widget, "pixelSize")
    return int(p.find("number").text) if p is not None else default


def colour_of(widget):
    p = prop(widget, "palette")
    if p is None:
        return -1
    for role in p.find("palette").find("active").findall("colorrole"):
        if role.get("role") in ("WindowText", "Text", "ButtonText"):
            c = role.find("brush").find("color")
            return (int(c.find("red").text) << 16) | (int(c.find("green").text) << 8) | int(c.find("blue").text)
    return -1


def main():
    form_path, out_path = sys.argv[1], sys.argv[2]
    root = ET.parse(form_path).getroot()
    form = root.find("widget")
    g = prop(form, "geometry").find("rect")
    form_family, _ = font_of(form, "Arial", False)
    form_pixels = pixel_size(form, 13)
    tab_order = [t.text for t in root.find("tabstops").findall("tabstop")]

    lines = [
        "#pragma once",
        f"// Generated from {form_path.split('/src/')[-1] if '/src/' in form_path else form_path}"
        " by cmake/ui_design_table.py: do not edit.",
        "// The design values of the window, for the Win32 window.",
        "",
        "namespace langset::design {",
        "",
        "enum class Kind { Label, Edit, Button, ComboBox };",
        "",
        "struct Control {",
        "    const char* name;",
        "    Kind kind;",
        "    int x, y, width, height;     // client pixels at 96 dpi",
        "    const char* family;          // font family",
        "    bool bold;",
        "    int pixelSize;               // character height in pixels",
        "    const char* text;            // UTF-8; a list's items are apart",
        "    const char* const* items;",
        "    int itemCount;",
        "    int currentIndex;            // a list's selected item as the window opens",
        "    int maxVisibleItems;",
        "    bool visible;",
        "    int textColour;              // 0xRRGGBB, or -1 for the system's",
        "    int tabOrder;                // place in the tab order, -1 for none",
        "};",
        "",
        f"inline constexpr const char* kTitle = {c_string(prop(form, 'windowTitle').find('string').text)};",
        f"inline constexpr int kLeft = {g.find('x').text}, kTop = {g.find('y').text};",
        f"inline constexpr int kClientWidth = {g.find('width').text}, kClientHeight = {g.find('height').text};",
        f"inline constexpr const char* kFontFamily = {c_string(form_family)};",
        f"inline constexpr int kFontPixelSize = {form_pixels};",
        "",
    ]
    rows = []
    for w in form.findall("widget"):
        name, kind = w.get("name"), KINDS[w.get("class")]
        r = prop(w, "geometry").find("rect")
        family, bold = font_of(w, form_family, False)
        text_prop = prop(w, "text")
        text = text_prop.find("string").text or "" if text_prop is not None else ""
        items = [i.find("property").find("string").text for i in w.findall("item")]
        if items:
            lines.append(f"inline constexpr const char* const k{name}Items[] = {{"
                         + ", ".join(c_string(i) for i in items) + "};")
        index_prop = prop(w, "currentIndex")
        index = int(index_prop.find("number").text) if index_prop is not None else (0 if items else -1)
        visible_prop = prop(w, "visible")
        visible = visible_prop is None or visible_prop.find("bool").text == "true"
        max_prop = prop(w, "maxVisibleItems")
        max_items = int(max_prop.find("number").text) if max_prop is not None else 10
        rows.append(
            f"    {{{c_string(name)}, Kind::{kind}, {r.find('x').text}, {r.find('y').text}, {r.find('width').text}, "
            f"{r.find('height').text}, {c_string(family)}, {'true' if bold else 'false'}, "
            f"{pixel_size(w, form_pixels)}, {c_string(text)}, "
            f"{f'k{name}Items' if items else 'nullptr'}, {len(items)}, {index}, {max_items}, "
            f"{'true' if visible else 'false'}, {colour_of(w)}, "
            f"{tab_order.index(name) if name in tab_order else -1}}},")
    lines += ["", "inline constexpr Control kControls[] = {"] + rows + ["};", "", "}  // namespace langset::design", ""]
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
