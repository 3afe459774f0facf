#!/usr/bin/env python3
"""Generates the accessors of the message catalogue.

The catalogue is every .tsv file of app/l10n/: one entry a line, its key then its English,
French and Arabic texts, separated by tabs. This script turns the keys into the member
functions of `CatalogueTexts` (the base of AppLocalizations), so that a page asks for
`l10n.employeesTitle()` and a mistyped key fails to compile instead of showing the key.

  employees.title                 -> employeesTitle()
  lastBackupAt(time)              -> lastBackupAt(const QString& time)    (%1 is `time`)
  paginationFooter(shown: int, total: int)
                                  -> paginationFooter(qint64 shown, qint64 total)
  warrantyDaysCount.one / .other  -> warrantyDaysCount(qint64 count)      (a counted entry)

Arguments are declared in the key cell, in the order of their markers %1, %2, ...; a text
argument is the default, `int` makes it a whole number written in plain decimal. The forms
of a counted entry are its lines ending in .zero, .none, .one, .two, .few, .many or .other;
%1 in a form is the count. Standard-library Python only.

Usage: cataloguegen.py OUTPUT_DIR CATALOGUE.tsv...
"""

import os
import re
import sys

COUNT_FORMS = ("zero", "none", "one", "two", "few", "many", "other")
ARG_TYPES = {"text": ("const QString&", "%s"), "int": ("qint64", "QString::number(%s)")}
# Names AppLocalizations already uses, and C++ keywords a key may spell.
RESERVED = {"text", "hasKey", "countText", "keys", "of", "isSupported", "pluralCategory",
            "isCountForm", "localeName", "entryText", "countedEntryText", "generatedKeys"}
KEYWORDS = {"delete", "new", "void", "default", "class", "private", "public", "protected",
            "return", "switch", "case", "break", "continue", "this", "operator", "template",
            "typename", "union", "enum", "struct", "namespace", "register", "export", "auto",
            "bool", "char", "int", "long", "short", "float", "double", "signed", "unsigned",
            "const", "static", "virtual", "friend", "inline", "goto", "if", "else", "for",
            "while", "do", "try", "catch", "throw", "true", "false", "and", "or", "not", "xor"}

KEY_RE = re.compile(r"^([A-Za-z][A-Za-z0-9]*(?:\.[A-Za-z][A-Za-z0-9]*)*)(?:\((.*)\))?$")
ARG_RE = re.compile(r"^\s*([a-z][A-Za-z0-9]*)\s*(?::\s*(text|int)\s*)?$")
MARKER_RE = re.compile(r"%(\d+)")


class Entry:
    def __init__(self, key, args, where):
        self.key = key
        self.args = args  # [(name, type)]
        self.where = where
        self.forms = []  # full keys of a counted entry's forms

    @property
    def counted(self):
        return bool(self.forms)


def fail(where, message):
    raise SystemExit("%s: %s" % (where, message))


def accessor_name(key):
    parts = key.split(".")
    name = parts[0] + "".join(p[0].upper() + p[1:] for p in parts[1:])
    if name in KEYWORDS:
        name += "_"
    return name


def read_catalogue(paths):
    entries = {}  # accessor name -> Entry
    order = []
    seen = set()
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                where = "%s:%d" % (os.path.basename(path), number)
                line = line.rstrip("\n")
                if not line.strip() or line.startswith("#"):
                    continue
                cells = line.split("\t")
                if len(cells) != 4:
                    fail(where, "expected a key and three texts separated by tabs")
                match = KEY_RE.match(cells[0])
                if not match:
                    fail(where, "malformed key %r" % cells[0])
                key, arg_text = match.group(1), match.group(2)
                if key in seen:
                    fail(where, "the key %s is declared twice" % key)
                seen.add(key)
                parts = key.split(".")
                counted = len(parts) > 1 and parts[-1] in COUNT_FORMS
                base = ".".join(parts[:-1]) if counted else key
                name = accessor_name(base)
                if name in RESERVED:
                    fail(where, "the key %s would hide AppLocalizations::%s" % (key, name))
                markers = sorted({int(m) for m in MARKER_RE.findall(cells[1])})
                if counted:
                    if arg_text is not None:
                        fail(where, "a counted form takes only its count")
                    if any(m != 1 for m in markers):
                        fail(where, "a counted form may insert only its count, as %1")
                    entry = entries.get(name)
                    if entry is None:
                        entry = entries[name] = Entry(base, [("count", "int")], where)
                        order.append(name)
                    elif not entry.counted or entry.key != base:
                        fail(where, "%s clashes with the entry of %s" % (key, entry.where))
                    entry.forms.append(key)
                    continue
                args = []
                if arg_text is not None and arg_text.strip():
                    for arg in arg_text.split(","):
                        am = ARG_RE.match(arg)
                        if not am:
                            fail(where, "malformed argument %r" % arg)
                        args.append((am.group(1), am.group(2) or "text"))
                if markers != list(range(1, len(args) + 1)):
                    fail(where, "the English text inserts %s but the key declares %d "
                                "argument(s)" % (markers or "nothing", len(args)))
                if name in entries:
                    fail(where, "%s has the same accessor as the entry of %s"
                         % (key, entries[name].where))
                entries[name] = Entry(key, args, where)
                order.append(name)
    for name in order:
        entry = entries[name]
        if entry.counted and not any(k.endswith(".other") for k in entry.forms):
            fail(entry.where, "the counted entry %s has no .other form" % entry.key)
    return [(name, entries[name]) for name in order]


def signature(name, entry):
    params = ", ".join("%s %s" % (ARG_TYPES[t][0], n) for n, t in entry.args)
    return "QString %s(%s) const" % (name, params)


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def generate(out_dir, paths):
    entries = read_catalogue(paths)
    header = [
        "// Generated by tools/cataloguegen.py from app/l10n/*.tsv; edit the catalogue instead.",
        "#pragma once",
        "",
        "#include <QString>",
        "#include <QStringList>",
        "#include <QStringView>",
        "",
        "namespace varnek {",
        "",
        "class CatalogueTexts",
        "{",
        "public:",
        "    virtual ~CatalogueTexts() = default;",
        "",
    ]
    source = [
        "// Generated by tools/cataloguegen.py from app/l10n/*.tsv; edit the catalogue instead.",
        '#include "core/l10n/catalogue_texts.h"',
        "",
        "namespace varnek {",
        "",
    ]
    all_keys = []
    for name, entry in entries:
        header.append("    %s;" % signature(name, entry))
        body = signature(name, entry).replace(" %s(" % name, " CatalogueTexts::%s(" % name, 1)
        if entry.counted:
            value = 'countedEntryText(u"%s", count)' % entry.key
            all_keys.extend(entry.forms)
        elif entry.args:
            inserted = ", ".join(ARG_TYPES[t][1] % n for n, t in entry.args)
            value = 'entryText(u"%s").arg(%s)' % (entry.key, inserted)
            all_keys.append(entry.key)
        else:
            value = 'entryText(u"%s")' % entry.key
            all_keys.append(entry.key)
        source.append("%s { return %s; }" % (body, value))
    header += [
        "",
        "    // Every key of the catalogue the accessors were generated from (each form of a",
        "    // counted entry), in catalogue order.",
        "    static QStringList generatedKeys();",
        "",
        "protected:",
        "    virtual QString entryText(QStringView key) const = 0;",
        "    virtual QString countedEntryText(QStringView key, qint64 count) const = 0;",
        "};",
        "",
        "} // namespace varnek",
        "",
    ]
    source += [
        "",
        "QStringList CatalogueTexts::generatedKeys()",
        "{",
        "    return {",
    ]
    source += ['        QStringLiteral("%s"),' % k for k in all_keys]
    source += ["    };", "}", "", "} // namespace varnek", ""]
    write_if_changed(os.path.join(out_dir, "core/l10n/catalogue_texts.h"), "\n".join(header))
    write_if_changed(os.path.join(out_dir, "core/l10n/catalogue_texts.cpp"), "\n".join(source))


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    generate(argv[1], argv[2:])


if __name__ == "__main__":
    main(sys.argv)
