#!/usr/bin/env python3
"""Generates the row record, value set and schema of each declared table.

Every table is declared once, in app/core/database/schema/<table>.py, as a call to
table(...) with its columns in order. This script turns each declaration into
<table>_table.h/.cpp (the C++ row record, the `...Companion` value set, the schema the
table layer works from) and turns schema/registry.txt into the fixed list of declared
tables. Standard-library Python only.

With --records it writes instead the one source through which the tests walk every
declared table's record (declared defaults as values, the insert factory).

Usage: tablegen.py SCHEMA_DIR OUTPUT_DIR
       tablegen.py --records SCHEMA_DIR OUTPUT_FILE
"""

import os
import re
import sys

# --- the declaration language ------------------------------------------------------------

INTEGER, REAL, TEXT, BOOLEAN, DATETIME, BLOB = "integer", "real", "text", "boolean", "datetime", "blob"
NOW = object()  # the current time in unix seconds, evaluated by SQLite at insert
UUID_V4 = "uuid_v4"  # a client default: a fresh random UUID computed by the program


class Sql:
    """A default given as SQL text, written in parentheses."""

    def __init__(self, text):
        self.text = text


class Column:
    def __init__(self, sql_name, kind, nullable=False, default=None, constraint=None, custom=None,
                 autoincrement=False, length=None, client_default=None, secret=False, field=None):
        self.sql_name = sql_name
        self.kind = kind
        self.default = default
        self.constraint = constraint
        self.custom = custom
        self.autoincrement = autoincrement
        self.length = length
        self.client_default = client_default
        self.secret = secret
        self.field = field or camel(sql_name)
        # A custom constraint states its own nullability.
        self.nullable = nullable if custom is None else not custom.startswith("NOT NULL")
        if kind == BOOLEAN and constraint is None and custom is None:
            self.constraint = 'CHECK ("%s" IN (0, 1))' % sql_name
        if autoincrement:
            self.constraint = "PRIMARY KEY AUTOINCREMENT"

    @property
    def required(self):
        return (not self.nullable and self.default is None and self.client_default is None
                and not self.autoincrement)


class Table:
    def __init__(self, sql_name, row, companion=None, accessor=None, key=None, columns=()):
        self.sql_name = sql_name
        self.row = row
        self.companion = companion or upper_camel(sql_name) + "Companion"
        self.accessor = accessor or camel(sql_name)
        self.columns = list(columns)
        names = [c.sql_name for c in self.columns]
        if len(set(names)) != len(names):
            raise SystemExit("%s: a column is declared twice" % sql_name)
        auto = [c.sql_name for c in self.columns if c.autoincrement]
        self.key = key or auto
        for k in self.key:
            if k not in names:
                raise SystemExit("%s: key column %s is not declared" % (sql_name, k))
        key_columns = [c for c in self.columns if c.sql_name in self.key]
        self.has_rowid = not (len(key_columns) == 1 and key_columns[0].kind == INTEGER)


def column(*args, **kwargs):
    return Column(*args, **kwargs)


def table(*args, **kwargs):
    return Table(*args, **kwargs)


CPP_KEYWORDS = {"template", "default", "class", "operator", "new", "delete", "public", "private", "protected",
                "register", "switch", "case", "union", "signals", "slots", "emit", "export", "friend"}


def member(field):
    """The C++ name of a field: the field name, with "_" added where it is a C++ keyword."""
    return field + "_" if field in CPP_KEYWORDS else field


def camel(snake):
    head, *rest = snake.split("_")
    return head + "".join(p[:1].upper() + p[1:] for p in rest)


def upper_camel(snake):
    c = camel(snake)
    return c[:1].upper() + c[1:]


# --- C++ output ---------------------------------------------------------------------------

CPP_TYPE = {INTEGER: "qint64", REAL: "double", TEXT: "QString", BOOLEAN: "bool", DATETIME: "qint64",
            BLOB: "QByteArray"}
KIND_ENUM = {INTEGER: "Integer", REAL: "Real", TEXT: "Text", BOOLEAN: "Boolean", DATETIME: "DateTime",
             BLOB: "Blob"}


def cpp_string(text):
    if text is None:
        return "nullptr"
    escaped = text.replace("\\", "\\\\").replace('"', '\\"')
    return '"%s"' % escaped


def default_sql(col):
    d = col.default
    if d is None:
        return None
    if d is NOW:
        return "(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))"
    if isinstance(d, Sql):
        return "(%s)" % d.text
    if isinstance(d, bool):
        return "1" if d else "0"
    if isinstance(d, int):
        return str(d)
    if isinstance(d, float):
        text = repr(d)
        return text if ("." in text or "e" in text) else text + ".0"
    if isinstance(d, str):
        return "'" + d.replace("'", "''") + "'"
    raise SystemExit("%s: unsupported default %r" % (col.sql_name, d))


def field_type(col):
    base = CPP_TYPE[col.kind]
    return "std::optional<%s>" % base if col.nullable else base


def member_init(col):
    if col.nullable:
        return ""
    return {INTEGER: " = 0", REAL: " = 0.0", BOOLEAN: " = false", DATETIME: " = 0"}.get(col.kind, "")


def text_form(col, expr):
    if col.secret:
        # A secret that is set shows as a mask; an unset one still shows as null.
        if col.nullable:
            return '(%s ? field_form::hiddenText() : QStringLiteral("null"))' % expr
        return "field_form::hiddenText()"
    if col.kind == DATETIME:
        return "field_form::dateTimeText(%s)" % expr
    return "field_form::text(%s)" % expr


def json_form(col, expr):
    if col.kind == DATETIME:
        return "field_form::dateTimeJson(%s)" % expr
    return "field_form::json(%s)" % expr


def generate(t, out_dir):
    stem = t.sql_name + "_table"
    cols = t.columns
    required = [c for c in cols if c.required]
    guard_ns = "namespace varnek {"

    h = []
    h.append("// Generated by tools/tablegen.py from app/core/database/schema/%s.py: do not edit." % t.sql_name)
    h.append("#pragma once\n")
    h.append('#include "core/database/table_schema.h"\n')
    h.append(guard_ns + "\n")
    h.append("struct %s;\n" % t.companion)
    h.append("// One stored row of `%s`." % t.sql_name)
    h.append("struct %s\n{" % t.row)
    for c in cols:
        h.append("    %s %s%s;" % (field_type(c), member(c.field), member_init(c)))
    h.append("")
    h.append("    static constexpr const char* typeName = \"%s\";" % t.row)
    h.append("    using Companion = %s;" % t.companion)
    h.append("    static const TableSchema& schema();")
    h.append("    template <class Source>")
    h.append("    static %s read(const Source& source, const ColumnIndexes& indexes);" % t.row)
    h.append("    ColumnValues toColumns() const;")
    h.append("    // Fields in declaration order, keyed by field name; date-times in milliseconds.")
    h.append("    JsonFields toJson() const;")
    h.append("    QString toString() const;")
    h.append("    // Every slot present; with NullsAsAbsent a null field gives an absent slot.")
    h.append("    enum class NullsAs { Values, Absent };")
    h.append("    %s toCompanion(NullsAs nulls = NullsAs::Values) const;" % t.companion)
    h.append("    bool operator==(const %s&) const = default;" % t.row)
    h.append("};")
    h.append("size_t qHash(const %s& row, size_t seed = 0);\n" % t.row)

    h.append("// Values to insert into or update `%s`; each slot absent, null or a value." % t.sql_name)
    h.append("struct %s\n{" % t.companion)
    for c in cols:
        h.append("    Value<%s> %s;" % (field_type(c), member(c.field)))
    if t.has_rowid:
        h.append("    Value<qint64> rowid;")
    h.append("")
    if required:
        args = ", ".join("%s %s" % (field_type(c), member(c.field)) for c in required)
        h.append("    // The columns an insert must give, as plain values; every other slot absent.")
        h.append("    static %s insert(%s);" % (t.companion, args))
    h.append("    static constexpr const char* typeName = \"%s\";" % t.companion)
    h.append("    static const TableSchema& schema();")
    h.append("    ColumnValues toColumns() const;")
    h.append("    QString toString() const;")
    h.append("    bool operator==(const %s&) const = default;" % t.companion)
    h.append("};\n")

    # reading is a template (cursor or SqlRows row), so it lives in the header
    h.append("template <class Source>")
    h.append("%s %s::read(const Source& source, const ColumnIndexes& indexes)\n{" % (t.row, t.row))
    h.append("    using namespace column_read;")
    h.append("    %s row;" % t.row)
    for i, c in enumerate(cols):
        base = CPP_TYPE[c.kind]
        if c.kind in (BOOLEAN,):
            base = "bool"
        fn = "readOptionalAt" if c.nullable else "readAt"
        h.append("    row.%s = %s<%s>(source, indexes, %d);" % (member(c.field), fn, base, i))
    h.append("    return row;\n}\n")
    h.append("} // namespace varnek")

    s = []
    s.append("// Generated by tools/tablegen.py from app/core/database/schema/%s.py: do not edit." % t.sql_name)
    s.append('#include "core/database/tables/%s.h"\n' % stem)
    s.append(guard_ns)
    s.append("namespace {\n")
    s.append("const TableSchema& tableSchema()\n{")
    s.append("    static const TableSchema schema{")
    s.append("        %s, %s, %s, %s," % (cpp_string(t.sql_name), cpp_string(t.row), cpp_string(t.companion),
                                        cpp_string(t.accessor)))
    s.append("        {")
    for c in cols:
        length = c.length or (-1, -1)
        s.append("            ColumnSchema{%s, %s, ColumnKind::%s, %s, %s, %s, %s, %s, %d, %d, %s, %s}," % (
            cpp_string(c.sql_name), cpp_string(c.field), KIND_ENUM[c.kind], "true" if c.nullable else "false",
            cpp_string(default_sql(c)), cpp_string(c.constraint), cpp_string(c.custom),
            "true" if c.autoincrement else "false", length[0], length[1],
            "ClientDefault::UuidV4" if c.client_default == UUID_V4 else "ClientDefault::None",
            "true" if c.secret else "false"))
    s.append("        },")
    key_idx = [str([c.sql_name for c in cols].index(k)) for k in t.key]
    s.append("        {%s}," % ", ".join(key_idx))
    s.append("        %s};" % ("true" if t.has_rowid else "false"))
    s.append("    return schema;\n}\n")
    s.append("} // namespace\n")

    s.append("const TableSchema& %s::schema() { return tableSchema(); }" % t.row)
    s.append("const TableSchema& %s::schema() { return tableSchema(); }\n" % t.companion)

    s.append("ColumnValues %s::toColumns() const\n{" % t.row)
    s.append("    ColumnValues values;")
    s.append("    values.reserve(%d);" % len(cols))
    for i, c in enumerate(cols):
        if c.nullable:
            s.append("    if (%s)" % member(c.field))
            s.append("        values.push_back({%d, field_form::bound(*%s)});" % (i, member(c.field)))
        else:
            s.append("    values.push_back({%d, field_form::bound(%s)});" % (i, member(c.field)))
    s.append("    return values;\n}\n")

    s.append("JsonFields %s::toJson() const\n{" % t.row)
    s.append("    JsonFields fields;")
    for c in cols:
        if c.secret:
            continue
        s.append('    fields.append({QStringLiteral("%s"), %s});' % (c.field, json_form(c, member(c.field))))
    s.append("    return fields;\n}\n")

    s.append("QString %s::toString() const\n{" % t.row)
    parts = ['QStringLiteral("%s: ") + %s' % (c.field, text_form(c, member(c.field))) for c in cols]
    s.append('    return QStringLiteral("%s(")' % t.row)
    for i, p in enumerate(parts):
        sep = 'QStringLiteral(", ") + ' if i else ""
        s.append("        + %s%s" % (sep, p))
    s.append("        + QLatin1Char(')');\n}\n")

    s.append("%s %s::toCompanion(NullsAs nulls) const\n{" % (t.companion, t.row))
    s.append("    Q_UNUSED(nulls); // tables without nullable columns")
    s.append("    %s companion;" % t.companion)
    for c in cols:
        if c.nullable:
            s.append("    if (%s || nulls == NullsAs::Values)" % member(c.field))
            s.append("        companion.%s = %s;" % (member(c.field), member(c.field)))
        else:
            s.append("    companion.%s = %s;" % (member(c.field), member(c.field)))
    s.append("    return companion;\n}\n")

    s.append("size_t qHash(const %s& row, size_t seed)\n{" % t.row)
    for c in cols:
        s.append("    seed = hashValue(seed, row.%s);" % member(c.field))
    s.append("    return seed;\n}\n")

    if required:
        args = ", ".join("%s %s" % (field_type(c), member(c.field)) for c in required)
        s.append("%s %s::insert(%s)\n{" % (t.companion, t.companion, args))
        s.append("    %s companion;" % t.companion)
        for c in required:
            s.append("    companion.%s = std::move(%s);" % (member(c.field), member(c.field)))
        s.append("    return companion;\n}\n")

    s.append("ColumnValues %s::toColumns() const\n{" % t.companion)
    s.append("    ColumnValues values;")
    for i, c in enumerate(cols):
        s.append("    if (%s.present())" % member(c.field))
        s.append("        values.push_back({%d, field_form::bound(%s.value())});" % (i, member(c.field)))
    if t.has_rowid:
        s.append("    if (rowid.present())")
        s.append("        values.push_back({kRowIdColumn, field_form::bound(rowid.value())});")
    s.append("    return values;\n}\n")

    s.append("QString %s::toString() const\n{" % t.companion)
    s.append('    return QStringLiteral("%s(")' % t.companion)
    entries = list(cols) + (["rowid"] if t.has_rowid else [])
    for i, c in enumerate(entries):
        sep = 'QStringLiteral(", ") + ' if i else ""
        if c == "rowid":
            s.append('        + %sQStringLiteral("rowid: ") + field_form::slot(rowid, [](const auto& v) { return field_form::text(v); })' % sep)
            continue
        if c.secret and c.nullable:
            form = '[](const auto& v) { return v ? field_form::hiddenText() : QStringLiteral("null"); }'
        elif c.secret:
            form = "[](const auto&) { return field_form::hiddenText(); }"
        elif c.kind == DATETIME:
            form = "[](const auto& v) { return field_form::dateTimeText(v); }"
        else:
            form = "[](const auto& v) { return field_form::text(v); }"
        s.append('        + %sQStringLiteral("%s: ") + field_form::slot(%s, %s)' % (sep, c.field, member(c.field), form))
    s.append("        + QLatin1Char(')');\n}\n")
    s.append("} // namespace varnek")

    write_if_changed(os.path.join(out_dir, stem + ".h"), "\n".join(h) + "\n")
    write_if_changed(os.path.join(out_dir, stem + ".cpp"), "\n".join(s) + "\n")


def generate_registry(tables, order, out_dir):
    by_accessor = {t.accessor: t for t in tables}
    unknown = set(by_accessor) - set(order)
    if unknown:
        raise SystemExit("declared but not in registry.txt: %s" % ", ".join(sorted(unknown)))
    present = [a for a in order if a in by_accessor]
    s = ["// Generated by tools/tablegen.py from app/core/database/schema/registry.txt: do not edit."]
    s.append('#include "core/database/table_registry.h"\n')
    for a in present:
        s.append('#include "core/database/tables/%s_table.h"' % by_accessor[a].sql_name)
    s.append("\nnamespace varnek {\n")
    s.append("const std::vector<const TableSchema*>& declaredTables()\n{")
    s.append("    static const std::vector<const TableSchema*> tables{")
    for a in present:
        s.append("        &%s::schema()," % by_accessor[a].row)
    s.append("    };")
    s.append("    return tables;\n}\n")
    s.append("} // namespace varnek")
    write_if_changed(os.path.join(out_dir, "table_registry_generated.cpp"), "\n".join(s) + "\n")


def default_value(col):
    """The declared default as a C++ value of the column's kind, for tests that check what an
    insert leaving the column out stores."""
    d = col.default
    if d is None:
        return "DeclaredDefault{}"
    if d is NOW:
        return "DeclaredDefault{DeclaredDefault::Kind::CurrentTime, {}}"
    if isinstance(d, Sql):
        return "DeclaredDefault{DeclaredDefault::Kind::Expression, {}}"
    if col.kind == BOOLEAN:
        value = "true" if d else "false"
    elif col.kind == REAL:
        value = "double(%s)" % default_sql(col)
    elif col.kind in (INTEGER, DATETIME):
        value = "qint64(%s)" % default_sql(col)
    elif col.kind == TEXT:
        value = "QString::fromUtf8(%s)" % cpp_string(d)
    else:
        raise SystemExit("%s: unsupported default %r" % (col.sql_name, d))
    return "DeclaredDefault{DeclaredDefault::Kind::Value, QVariant(%s)}" % value


def generate_records(tables, out_path):
    """The declared tables seen through their generated records, for the test that walks the
    registry: each table's declared defaults as values and its `insert(...)` factory behind a
    plain function."""
    s = ["// Generated by tools/tablegen.py from app/core/database/schema/: do not edit."]
    s.append('#include "support/declared_records.h"\n')
    for t in tables:
        s.append('#include "core/database/tables/%s_table.h"' % t.sql_name)
    s.append("\nnamespace varnek::testing {\n")
    s.append("const std::vector<DeclaredRecord>& declaredRecords()\n{")
    s.append("    static const std::vector<DeclaredRecord> records{")
    for t in tables:
        required = [c for c in t.columns if c.required]
        args = ", ".join("valueAs<%s>(v.at(%d))" % (field_type(c), i) for i, c in enumerate(required))
        factory = ("%s::insert(%s)" % (t.companion, args)) if required else ("%s{}" % t.companion)
        s.append("        recordOf<%s>(" % t.row)
        s.append("            {")
        for c in t.columns:
            s.append("                %s," % default_value(c))
        s.append("            },")
        s.append("            [](SqlConnection& c, const std::vector<QVariant>& v) {")
        if not required:
            s.append("                Q_UNUSED(v);")
        s.append("                return insertRow(c, %s);" % factory)
        s.append("            }),")
    s.append("    };")
    s.append("    return records;\n}\n")
    s.append("} // namespace varnek::testing")
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    write_if_changed(out_path, "\n".join(s) + "\n")


def write_if_changed(path, text):
    # Unchanged output keeps its time stamp, so nothing that includes it recompiles.
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def load(path):
    scope = {name: value for name, value in globals().items()
             if name in ("INTEGER", "REAL", "TEXT", "BOOLEAN", "DATETIME", "BLOB", "NOW", "UUID_V4",
                         "Sql", "column", "table")}
    with open(path, encoding="utf-8") as f:
        exec(compile(f.read(), path, "exec"), scope)
    t = scope.get("TABLE")
    if not isinstance(t, Table):
        raise SystemExit("%s: declares no TABLE = table(...)" % path)
    expected = os.path.splitext(os.path.basename(path))[0]
    if t.sql_name != expected:
        raise SystemExit("%s: file name must be the table name %s" % (path, t.sql_name))
    return t


def main():
    if sys.argv[1] == "--records":
        schema_dir, out_path = sys.argv[2], sys.argv[3]
        tables = [load(os.path.join(schema_dir, n)) for n in sorted(os.listdir(schema_dir)) if n.endswith(".py")]
        generate_records(tables, out_path)
        return
    schema_dir, out_dir = sys.argv[1], sys.argv[2]
    tables_dir = os.path.join(out_dir, "core", "database", "tables")
    os.makedirs(tables_dir, exist_ok=True)
    tables = [load(os.path.join(schema_dir, n)) for n in sorted(os.listdir(schema_dir)) if n.endswith(".py")]
    for t in tables:
        generate(t, tables_dir)
    with open(os.path.join(schema_dir, "registry.txt"), encoding="utf-8") as f:
        order = [line.split("#")[0].strip() for line in f]
    generate_registry(tables, [o for o in order if o], os.path.join(out_dir, "core", "database"))


if __name__ == "__main__":
    main()
