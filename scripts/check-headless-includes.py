#!/usr/bin/python3
"""Fails when a headless layer reaches Qt's Gui or Widgets modules.

The store, the engine and the layers under them run without a display (the CLI and the tests use
them so). Their sources may include the headers of Qt Core and Qt Network only, and their CMake
files may link only those modules. A header is judged by the folder it comes from in Qt's include
tree, so class headers such as <QColor> or <qpixmap.h> are caught as well as <QtGui/...>.

Usage: check-headless-includes.py [REPO_ROOT]   (exit 1 and one line per finding on a violation)
"""

import os
import re
import subprocess
import sys

HEADLESS_LAYERS = ["json", "platform", "mongowire", "recordstore", "engine"]

# Qt modules that need a display: Gui, Widgets and the modules built on them.
GUI_MODULES = [
    "QtGui", "QtWidgets", "QtOpenGL", "QtOpenGLWidgets", "QtPrintSupport", "QtSvg", "QtSvgWidgets",
    "QtUiTools", "QtUiPlugin", "QtDesigner", "QtDesignerComponents", "QtHelp", "QtQuick",
    "QtQuickWidgets", "QtMultimediaWidgets", "QtInputSupport", "QtFbSupport", "QtKmsSupport",
]
HEADLESS_MODULES = ["QtCore", "QtNetwork"]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CMAKE_GUI_LINK = re.compile(r"\bQt6?::(%s)\b" % "|".join(m[2:] for m in GUI_MODULES))
CMAKE_QT_LIST = re.compile(r"\btavi_add_layer\s*\(\s*[\w/]+\s+QT\s+([^)]*?)(?:\s+(?:DEPENDS|LIBS|SOURCES)\b|\))")


def qt_headers_dir():
    for tool in (["qtpaths6", "--query", "QT_INSTALL_HEADERS"], ["qmake6", "-query", "QT_INSTALL_HEADERS"]):
        try:
            out = subprocess.run(tool, capture_output=True, text=True, check=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError):
            continue
        if out and os.path.isdir(out):
            return out
    for guess in ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/qt6"):
        if os.path.isdir(guess):
            return guess
    sys.exit("check-headless-includes: Qt's include folder not found")


def module_headers(root, modules):
    names = set()
    for module in modules:
        folder = os.path.join(root, module)
        if os.path.isdir(folder):
            names.update(os.listdir(folder))
    return names


def main():
    repo = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    qt_root = qt_headers_dir()
    if not os.path.isdir(os.path.join(qt_root, "QtGui")) or not os.path.isdir(os.path.join(qt_root, "QtWidgets")):
        sys.exit("check-headless-includes: no QtGui/QtWidgets headers under " + qt_root)
    headless_names = module_headers(qt_root, HEADLESS_MODULES)
    gui_names = module_headers(qt_root, GUI_MODULES) - headless_names

    findings = []
    for layer in HEADLESS_LAYERS:
        folder = os.path.join(repo, layer)
        if not os.path.isdir(folder):
            continue
        for dirpath, _, files in os.walk(folder):
            for name in sorted(files):
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, repo)
                if name == "CMakeLists.txt" or name.endswith(".cmake"):
                    findings += check_cmake(rel, path)
                elif re.search(r"\.(h|hpp|cpp|cc|cxx|ui)$", name):
                    findings += check_source(rel, path, gui_names)
    for finding in findings:
        print(finding)
    if findings:
        print("check-headless-includes: %d Gui/Widgets use(s) in headless layers (%s)"
              % (len(findings), ", ".join(HEADLESS_LAYERS)))
        return 1
    return 0


def check_source(rel, path, gui_names):
    if path.endswith(".ui"):
        return ["%s: a form belongs to a widget layer" % rel]
    findings = []
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            header = match.group(2).strip()
            parts = header.split("/")
            module = parts[0] if len(parts) > 1 else None
            base = parts[-1]
            if module in GUI_MODULES or header in GUI_MODULES:
                bad = True
            elif module is None and match.group(1) == "<" and base in gui_names:
                bad = True
            else:
                bad = base.startswith("ui_") and base.endswith(".h")  # a form compiled by uic
            if bad:
                findings.append("%s:%d: includes <%s>, a Qt Gui/Widgets header" % (rel, number, header))
    return findings


def check_cmake(rel, path):
    with open(path, encoding="utf-8", errors="replace") as cmake:
        text = re.sub(r"#[^\n]*", "", cmake.read())
    findings = ["%s: links Qt6::%s" % (rel, m) for m in CMAKE_GUI_LINK.findall(text)]
    for modules in CMAKE_QT_LIST.findall(text):
        for module in modules.split():
            if "Qt" + module not in HEADLESS_MODULES:
                findings.append("%s: links Qt %s" % (rel, module))
    return findings


if __name__ == "__main__":
    sys.exit(main())
